#!/usr/bin/python3
"""Imports a sample of KiCad's own footprint library with the real kestrin
binary and compares every imported footprint with pcbnew's own reading of
the original file (pcbnew.FootprintLoad, under Debian's /usr/bin/python3).

The sample: the first footprint of every folder (in file-name order), every
footprint that uses one of the mapping rules the first ones may miss (named
in RULE_FILES), and a seeded random part of the rest. Kestrin imports them
with -I into one library; the test-only dump program prints Kestrin's
reading of it, and for each footprint that was imported (refusals are the
fixture tests' business) this checks, in whole nanometres and exact angles:

- the copper pads, in file order: one pin per pad (an SMD pad on both outer
  layers is two), number (an empty number is the pin "~"), position, angle,
  shape, size, corner radius, drill and copper layers;
- every mask and paste opening, against the opening KiCad computes from the
  pad and its margins (pad.GetSolderMaskMargin, GetSolderPasteMargin); an
  aperture-only pad centred on a pin counts as that pin's opening;
- the front silkscreen as point sets: every end of every KiCad item is a
  corner of Kestrin's outlines, and every corner lies within 0.001 mm of a
  KiCad item;
- the selection rectangle against the courtyard's extent.

With --pictures N, the first N footprints that imported without a warning
and whose pins stand at quarter turns are plotted twice: the originals by
pcbnew's plot controller, the imports by Kestrin's Plot, at the same places;
gerbv renders both, and copper, silkscreen (without texts) and drill must
agree but along edges, with the tolerance of the export's picture test
(mask and paste have no layer in Kestrin's Plot; their openings are compared
as numbers above).

With --round-trip the imported library is also exported with `KiCad` and
every exported file is loaded with pcbnew and compared with the original
pad by pad (position, angle, shape, size, radius, drill, copper layers,
number) to 1 nm, its front silkscreen (every end of an original item is an
end of an exported one, and every exported end lies within 0.001 mm of an
original item) and its courtyard's extent, and for footprints imported
without a warning every mask and paste opening as KiCad computes it from
each file; the normalisations
allowed are stated in docs/kicad-import.md.

As root (as CI runs) a missing pcbnew is a failure; otherwise SKIPPED (77).
"""
import argparse
import json
import math
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from test_outcome import SKIPPED, give_up  # noqa: E402
from kicad_pads import nm, pcbnew, real  # noqa: E402
from kicad_pads import picture as dumped_picture  # noqa: E402
# What was compared, for the summary line.
COUNTS = {"pins": 0, "openings": 0, "silk corners": 0, "courtyards": 0,
          "exported openings": 0, "exported pads": 0, "exported silk ends": 0,
          "exported courtyards": 0}
EMPTY_NUMBER = "~"
CHORD_TOLERANCE_NM = 1000

# Footprints the sample always holds: each shows a rule of the mapping.
RULE_FILES = [
    "Resistor_SMD.pretty/R_0603_1608Metric.kicad_mod",            # roundrect, paste, mask
    "Package_SO.pretty/TSOP-I-32_14.4x8mm_P0.5mm.kicad_mod",      # the older (module) form
    "Connector_PinHeader_2.54mm.pretty/PinHeader_1x02_P2.54mm_Vertical.kicad_mod",  # rect, oval, holes
    "MountingHole.pretty/MountingHole_3.2mm_M3.kicad_mod",         # non-plated hole, empty number
    "MountingHole.pretty/MountingHole_3.2mm_M3_Pad.kicad_mod",     # plated hole, empty number
    "Package_DFN_QFN.pretty/QFN-16-1EP_3x3mm_P0.5mm_EP1.7x1.7mm.kicad_mod",  # paste-only pads
    "Capacitor_THT.pretty/CP_Radial_D5.0mm_P2.00mm.kicad_mod",     # circles, arcs
    "LED_THT.pretty/LED_D5.0mm.kicad_mod",                         # arcs that are not quarters
    "Package_TO_SOT_SMD.pretty/SOT-23.kicad_mod",
    "Package_BGA.pretty/BGA-64_9.0x9.0mm_Layout10x10_P0.8mm.kicad_mod",
    "Fiducial.pretty/Fiducial_1mm_Mask2mm.kicad_mod",              # mask margin
    "Connector_Card.pretty/microSD_HC_Hirose_DM3AT-SF-PEJM5.kicad_mod",
    "Package_QFP.pretty/LQFP-48_7x7mm_P0.5mm.kicad_mod",
    "Button_Switch_SMD.pretty/SW_SPST_B3U-1000P.kicad_mod",
    "Transformer_THT.pretty/Transformer_Wuerth_760871131.kicad_mod",  # older arcs
    "Potentiometer_THT.pretty/Potentiometer_Alps_RK09L_Single_Vertical.kicad_mod",
    "Capacitor_SMD.pretty/CP_Elec_CAP-XX_DMF3Zxxxxxxxx3D.kicad_mod",   # fp_rect on silk
    "Diode_THT.pretty/D_DO-247_Vertical.kicad_mod",                 # silk polygon
    "LED_SMD.pretty/LED_SK6812_EC15_1.5x1.5mm.kicad_mod",
    "Inductor_SMD.pretty/L_Wuerth_WE-PD4-Typ-X.kicad_mod",          # paste margin
    "Package_SO.pretty/TSSOP-14-1EP_4.4x5mm_P0.65mm.kicad_mod",
    "Package_TO_SOT_SMD.pretty/TDSON-8-1.kicad_mod",                 # paste ratio
    "MountingHole.pretty/MountingHole_6.4mm_M6_ISO14580_Pad_TopBottom.kicad_mod",  # B.Cu SMD
]


def picture(pad):
    """The dumped pad's picture, a square read as a rectangle as KiCad has it."""
    return dumped_picture(pad, square_as_rect=True)


def kicad_shape(pad, sx, sy, margin_x=0, margin_y=0):
    """The picture of a KiCad pad of size sx, sy grown by the margins, as KiCad
    plots its openings: a rectangle grown by a positive margin gets round
    corners of that radius."""
    shape = pad.GetShape()
    gx, gy = sx + 2 * margin_x, sy + 2 * margin_y
    if shape == pcbnew.PAD_SHAPE_CIRCLE:
        return (1, gx, gx, 0)
    if shape == pcbnew.PAD_SHAPE_OVAL:
        return (5, gx, gy, 0)
    if shape == pcbnew.PAD_SHAPE_RECT:
        if margin_x > 0 and margin_x == margin_y:
            return (4, gx, gy, margin_x)
        return (3, gx, gy, 0)
    if shape == pcbnew.PAD_SHAPE_ROUNDRECT:
        radius = pad.GetRoundRectCornerRadius() + min(margin_x, margin_y)
        if radius <= 0:
            return (3, gx, gy, 0)
        return (4, gx, gy, min(radius, min(gx, gy) / 2))
    if shape == pcbnew.PAD_SHAPE_CHAMFERED_RECT:
        return (6, gx, gx, 0)
    return (-1, gx, gy, 0)


def turned(pic, quarter):
    if quarter % 2 == 1 and pic[0] != 1:
        return (pic[0], pic[2], pic[1], pic[3])
    return pic


def same(a, b):
    return a[0] == b[0] and all(abs(x - y) <= 1 for x, y in zip(a[1:], b[1:]))


def copper_layers(pad):
    layers = pad.GetLayerSet()
    inner = any(layers.Contains(pcbnew.In1_Cu + i) for i in range(30))
    return layers.Contains(pcbnew.F_Cu), inner, layers.Contains(pcbnew.B_Cu)


def is_npth(pad):
    return pad.GetAttribute() == pcbnew.PAD_ATTRIB_NPTH


def mask_margins(pad):
    m = pad.GetSolderMaskMargin()
    return m, m


def paste_margins(pad):
    m = pad.GetSolderPasteMargin()
    return m.x, m.y


def expected_pins(fp):
    """(kicad pad, side) of every pin Kestrin makes, in file order; side is
    None for a pin with a hole."""
    pins = []
    for pad in fp.Pads():
        front, inner, back = copper_layers(pad)
        if pad.GetAttribute() in (pcbnew.PAD_ATTRIB_PTH, pcbnew.PAD_ATTRIB_NPTH):
            pins.append((pad, None))
        elif front or back:
            if front:
                pins.append((pad, 0))
            if back:
                pins.append((pad, 1))
    return pins


def openings_of(pad, side_layers):
    """The openings a pad gives on each of (F.Mask, F.Paste, B.Mask, B.Paste)."""
    size = pad.GetSize()
    result = {}
    for key, layer, margins in (("top_mask", pcbnew.F_Mask, mask_margins),
                                ("top_paste", pcbnew.F_Paste, paste_margins),
                                ("bottom_mask", pcbnew.B_Mask, mask_margins),
                                ("bottom_paste", pcbnew.B_Paste, paste_margins)):
        if key in side_layers and pad.GetLayerSet().Contains(layer):
            mx, my = margins(pad)
            if size.x + 2 * mx > 0 and size.y + 2 * my > 0:
                result[key] = kicad_shape(pad, size.x, size.y, mx, my)
    return result


SLOTS = {"top_mask": (1, 0x4), "top_paste": (2, 0x8), "bottom_mask": (5, 0x10),
         "bottom_paste": (6, 0x20)}


def check_pads(entry, fp, report):
    pins = entry["pins"]
    wanted = expected_pins(fp)
    if len(pins) != len(wanted):
        report("%d pins, KiCad has %d copper pads and holes" % (len(pins), len(wanted)))
        return
    apertures = [p for p in fp.Pads() if not any(copper_layers(p)) and not is_npth(p)]
    for pin, (pad, side) in zip(pins, wanted):
        COUNTS["pins"] += 1
        label = "pin %s" % pin["name"]
        number = pad.GetNumber() or EMPTY_NUMBER
        if pin["name"].encode("latin-1").decode("cp1252", "replace") != number and \
                pin["name"] != number:
            report("%s: number %r" % (label, number))
        at = (nm(pin["at"][0]), -nm(pin["at"][1]))
        if at != (pad.GetPosition().x, pad.GetPosition().y):
            report("%s: at %s, KiCad %s" % (label, at, pad.GetPosition()))
        if pin["angle"] != pad.GetOrientationDegrees() % 360:
            report("%s: angle %s, KiCad %s" % (label, pin["angle"], pad.GetOrientationDegrees()))
        size = pad.GetSize()
        copper = kicad_shape(pad, size.x, size.y)
        front, inner, back = copper_layers(pad)
        slots = pin["pads"]
        if side is None:
            if nm(pin["hole"]) != pad.GetDrillSize().x:
                report("%s: drill %s, KiCad %s" % (label, nm(pin["hole"]), pad.GetDrillSize()))
            plated = not is_npth(pad)
            has = [pin["has"][0] and real(slots[0]), pin["has"][1] and real(slots[3]),
                   pin["has"][2] and real(slots[4])]
            if has != [plated and front, plated and inner, plated and back]:
                report("%s: copper layers %s, KiCad %s" % (label, has, (front, inner, back)))
            for slot, present in ((0, has[0]), (3, has[1]), (4, has[2])):
                if present and not same(picture(slots[slot]), copper):
                    report("%s: pad %s, KiCad %s" % (label, picture(slots[slot]), copper))
            sides = ("top_mask", "top_paste", "bottom_mask", "bottom_paste")
        else:
            if pin["hole"] != 0:
                report("%s: a hole on an SMD pad" % label)
            slot = 0 if side == 0 else 4
            if not same(picture(slots[slot]), copper):
                report("%s: pad %s, KiCad %s" % (label, picture(slots[slot]), copper))
            sides = ("top_mask", "top_paste") if side == 0 else ("bottom_mask", "bottom_paste")
        expected = openings_of(pad, sides)
        # Aperture-only pads centred here fill what the pad leaves free.
        for ap in apertures:
            if ap.GetPosition() != pad.GetPosition():
                continue
            turn = int(round((ap.GetOrientationDegrees() - pad.GetOrientationDegrees()) % 360))
            if turn % 90:
                continue
            for key, pic in openings_of(ap, sides).items():
                if key not in expected:
                    expected[key] = turned(pic, turn // 90)
        for key, (slot, flag) in SLOTS.items():
            have = bool(pin["flags"] & flag) and real(slots[slot])
            if key not in expected:
                if have:
                    report("%s: %s %s that KiCad has not" % (label, key, picture(slots[slot])))
            elif not have:
                # An aperture-only pad may have found another pin of this place.
                if not any(ap.GetPosition() == pad.GetPosition() for ap in apertures) or \
                        pad.GetLayerSet().Contains({"top_mask": pcbnew.F_Mask, "top_paste": pcbnew.F_Paste,
                                                    "bottom_mask": pcbnew.B_Mask,
                                                    "bottom_paste": pcbnew.B_Paste}[key]):
                    report("%s: no %s, KiCad %s" % (label, key, expected[key]))
            elif not same(picture(slots[slot]), expected[key]) or not COUNTS.update(
                    openings=COUNTS["openings"] + 1) is None:
                report("%s: %s %s, KiCad %s" % (label, key, picture(slots[slot]), expected[key]))


def silk_items(fp, layer):
    return [g for g in fp.GraphicalItems()
            if g.GetClass() == "MGRAPHIC" and g.GetLayer() == layer]


def distance_to_segment(p, a, b):
    ax, ay, bx, by = a[0], a[1], b[0], b[1]
    dx, dy = bx - ax, by - ay
    length = dx * dx + dy * dy
    t = 0 if length == 0 else max(0, min(1, ((p[0] - ax) * dx + (p[1] - ay) * dy) / length))
    return math.hypot(p[0] - ax - t * dx, p[1] - ay - t * dy)


def item_geometry(g):
    """(ends, distance function) of a KiCad drawing."""
    shape = g.GetShape()
    xy = lambda v: (v.x, v.y)
    if shape == pcbnew.SHAPE_T_SEGMENT:
        a, b = xy(g.GetStart()), xy(g.GetEnd())
        return [a, b], lambda p: distance_to_segment(p, a, b)
    if shape == pcbnew.SHAPE_T_RECT:
        corners = [xy(c) for c in g.GetRectCorners()]
        edges = list(zip(corners, corners[1:] + corners[:1]))
        return corners, lambda p: min(distance_to_segment(p, a, b) for a, b in edges)
    if shape == pcbnew.SHAPE_T_POLY:
        outline = g.GetPolyShape().Outline(0)
        corners = [(outline.CPoint(i).x, outline.CPoint(i).y) for i in range(outline.PointCount())]
        edges = list(zip(corners, corners[1:] + corners[:1]))
        return corners, lambda p: min(distance_to_segment(p, a, b) for a, b in edges)
    c, r = xy(g.GetCenter()), g.GetRadius()
    on_circle = lambda p: abs(math.hypot(p[0] - c[0], p[1] - c[1]) - r)
    if shape == pcbnew.SHAPE_T_CIRCLE:
        return [(c[0] + r, c[1])], on_circle
    return [xy(g.GetStart()), xy(g.GetEnd())], on_circle


def check_silk(entry, fp, report):
    corners = []
    for line in entry["polylines"]:
        corners.append((nm(line["start"][0]), -nm(line["start"][1])))
        corners.extend((nm(c[0]), -nm(c[1])) for c in line["corners"])
    geometries = [item_geometry(g) for g in silk_items(fp, pcbnew.F_SilkS)]
    corner_set = set(corners)
    for ends, _ in geometries:
        for end in ends:
            if not any(abs(end[0] - c[0]) <= 1 and abs(end[1] - c[1]) <= 1
                       for c in corner_set if abs(end[0] - c[0]) <= 1):
                report("silk: KiCad's point %s is no corner" % (end,))
                return
    COUNTS["silk corners"] += len(corner_set)
    for corner in corner_set:
        if not any(distance(corner) <= CHORD_TOLERANCE_NM for _, distance in geometries):
            report("silk: corner %s lies on no KiCad drawing" % (corner,))
            return


def courtyard_extent(fp):
    """(x1, y1, x2, y2) in KiCad's frame and whether an arc is part of it,
    or None without a courtyard."""
    items = silk_items(fp, pcbnew.F_CrtYd) + silk_items(fp, pcbnew.B_CrtYd)
    if not items:
        return None
    points, curved = [], False
    for g in items:
        shape = g.GetShape()
        if shape == pcbnew.SHAPE_T_CIRCLE:
            c, r = g.GetCenter(), g.GetRadius()
            points += [(c.x - r, c.y - r), (c.x + r, c.y + r)]
        elif shape == pcbnew.SHAPE_T_ARC:
            curved = True
            c, r = g.GetCenter(), g.GetRadius()
            start, span = g.GetArcAngleStart() / 10.0, g.GetArcAngle() / 10.0
            for k in range(721):
                a = math.radians(start + span * k / 720)
                points.append((c.x + r * math.cos(a), c.y + r * math.sin(a)))
        else:
            points += item_geometry(g)[0]
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return (min(xs), min(ys), max(xs), max(ys)), curved


def check_courtyard(entry, fp, report):
    extent = courtyard_extent(fp)
    if extent is None:
        return
    (x1, y1, x2, y2), curved = extent
    want = (x1, -y2, x2, -y1)
    got = tuple(nm(v) for v in entry["selRect"])
    tolerance = CHORD_TOLERANCE_NM if curved else 1
    COUNTS["courtyards"] += 1
    if any(abs(a - b) > tolerance for a, b in zip(got, want)):
        report("selection rectangle %s, courtyard extent %s" % (got, want))


def run(binary, args, cwd, font_dir):
    env = dict(os.environ, GorvexFont=font_dir)
    return subprocess.run([binary] + args, cwd=cwd, env=env, input="Quit\n", text=True,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, errors="replace",
                          timeout=600)


def sample_files(corpus, count, seed):
    folders = sorted(f for f in os.listdir(corpus) if f.endswith(".pretty"))
    every = []
    chosen = []
    for folder in folders:
        files = sorted(f for f in os.listdir(os.path.join(corpus, folder))
                       if f.endswith(".kicad_mod"))
        every += [os.path.join(folder, f) for f in files]
        if files:
            chosen.append(os.path.join(folder, files[0]))
    for rule in RULE_FILES:
        if rule not in chosen:
            chosen.append(rule)
    rest = sorted(set(every) - set(chosen))
    chosen += random.Random(seed).sample(rest, min(count, len(rest)))
    return chosen


def compare_export(original, exported, report, exact):
    """Pad by pad, to 1 nm: KiCad's reading of the original and of the file
    the export wrote from the import; for a footprint imported without a
    warning, every mask and paste opening too."""
    def key(pad):
        size, drill = pad.GetSize(), pad.GetDrillSize()
        if is_npth(pad):
            # A non-plated hole is its place and drill: its pad shape and
            # copper layers draw nothing.
            return (pad.GetPosition().x, pad.GetPosition().y, 0, (0, 0, 0, 0), drill.x, "npth")
        layers = copper_layers(pad)
        # The export writes the pin "~" that stands for an empty number as
        # it is: that is the one normalisation of numbers.
        number = pad.GetNumber()
        number = "" if number == EMPTY_NUMBER else number
        return (pad.GetPosition().x, pad.GetPosition().y, pad.GetOrientationDegrees() % 360,
                kicad_shape(pad, size.x, size.y), drill.x if pad.GetAttribute() !=
                pcbnew.PAD_ATTRIB_SMD else 0, layers, number)
    # The front silkscreen's drawings: every end of the original's items is
    # an end of the export's (to 1 nm), and every end of the export's lies on
    # an item of the original (within the chords' 0.001 mm).
    theirs = [item_geometry(g) for g in silk_items(original, pcbnew.F_SilkS)]
    mine = [item_geometry(g) for g in silk_items(exported, pcbnew.F_SilkS)]
    my_ends = [end for ends, _ in mine for end in ends]
    COUNTS["exported silk ends"] += len(my_ends)
    for ends, _ in theirs:
        for end in ends:
            if not any(abs(end[0] - e[0]) <= 1 and abs(end[1] - e[1]) <= 1 for e in my_ends):
                report("export: the original's silk point %s is no end of the export's" % (end,))
                return
    for end in my_ends:
        if not any(distance(end) <= CHORD_TOLERANCE_NM for _, distance in theirs):
            report("export: silk point %s lies on no drawing of the original" % (end,))
            return
    # The courtyard: the export writes the selection rectangle, the
    # original's courtyard extent.
    want, got = courtyard_extent(original), courtyard_extent(exported)
    if want is not None:
        COUNTS["exported courtyards"] += 1
        tolerance = CHORD_TOLERANCE_NM if want[1] else 1
        if got is None or any(abs(a - b) > tolerance for a, b in zip(got[0], want[0])):
            report("export: courtyard extent %s, the original %s" % (got and got[0], want[0]))
            return
    mine = sorted(key(p) for p in exported.Pads() if any(copper_layers(p)) or is_npth(p))
    theirs = sorted(key(p) for p in original.Pads() if any(copper_layers(p)) or is_npth(p))
    COUNTS["exported pads"] += len(theirs)
    if len(mine) != len(theirs):
        report("export: %d copper pads, the original %d" % (len(mine), len(theirs)))
        return
    for a, b in zip(mine, theirs):
        if a[:3] != b[:3] or not same(a[3], b[3]) or abs(a[4] - b[4]) > 1 or a[5:] != b[5:]:
            report("export: pad %s, the original %s" % (a, b))
            return
    if not exact:
        return
    # Every mask and paste opening, as KiCad computes it from each file, in
    # the board's frame (a quarter turn swaps the sides): the export may write
    # an opening as a margin or as an aperture pad of its own.
    def openings(fp):
        result = []
        for pad in fp.Pads():
            turn = int(round(pad.GetOrientationDegrees())) % 360
            for key, pic in openings_of(pad, tuple(SLOTS)).items():
                if turn % 90 == 0:
                    pic, turn_key = turned(pic, turn // 90), 0
                else:
                    turn_key = turn % 180
                result.append((pad.GetPosition().x, pad.GetPosition().y, key, turn_key) + pic)
        return sorted(result)
    mine, theirs = openings(exported), openings(original)
    COUNTS["exported openings"] += len(theirs)
    if len(mine) != len(theirs) or any(
            a[:4] != b[:4] or not same(a[4:], b[4:]) for a, b in zip(mine, theirs)):
        report("export: openings %s, the original %s" % (
            sorted(set(mine) - set(theirs))[:3], sorted(set(theirs) - set(mine))[:3]))


# The height of each strip of the sheet the pictures are compared in.
STRIP_INCHES = 1.0


# pcbnew.FootprintLoad makes a new plugin for every call, which reads the
# whole folder into a cache of its own that is never given back: 460 calls
# on the corpus held some 12 GB. One plugin for each use reads the footprints
# instead, keeping the cache of one folder at a time.
_PLUGINS = {}


def load_footprint(use, folder, name):
    if use not in _PLUGINS:
        _PLUGINS[use] = pcbnew.IO_MGR.PluginFind(pcbnew.IO_MGR.KICAD_SEXP)
    return _PLUGINS[use].FootprintLoad(folder, name)


def compare_pictures_of(args, work, corpus, origin, entries, exact):
    """Pcbnew's plot of the original files against Kestrin's Plot of the
    imported footprints, placed where Plot's sheet layout puts them, for the
    footprints imported without a warning whose pins all stand at quarter
    turns (Plot turns pads by quarter turns only): copper, silkscreen
    without texts and drill, rendered with gerbv as the export's picture
    test renders them (tests/kicad/kicad_roundtrip.py, whose functions this
    uses), with its tolerance."""
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import kicad_roundtrip as pictures
    if shutil.which("gerbv") is None:
        give_up("gerbv is not installed (Debian package gerbv)")
    chosen = [e for e in entries if e["name"] in exact and
              all(pin["angle"] % 90 == 0 for pin in e["pins"])][:args.pictures]
    folder = os.path.join(work, "pictures.pretty")
    os.mkdir(folder)
    for entry in chosen:
        shutil.copy(os.path.join(corpus, origin[entry["name"]], entry["name"] + ".kicad_mod"),
                    folder)
    result = run(args.binary, ["-I" + folder, "pictures.fpl"], work, args.font_dir)
    if result.returncode != 0:
        return ["pictures: the import failed:\n" + result.stdout[-1500:]]
    silent_font = os.path.join(work, "silent_font")
    os.mkdir(silent_font)
    with open(os.path.join(args.font_dir, "font.xml")) as f:
        font = re.sub(r"<draw:line [^>]*/>", "", f.read())
    with open(os.path.join(silent_font, "font.xml"), "w") as f:
        f.write(font)
    with open(os.path.join(work, "plot.txt"), "w") as script:
        script.write("Plot\nQuit\n")
    plotted = run(args.binary, ["-Splot.txt", "pictures.fpl"], work, silent_font)
    if plotted.returncode != 0:
        return ["pictures: Plot failed:\n" + plotted.stdout[-1500:]]
    dump = json.loads(subprocess.run([args.dump, "pictures.fpl"], cwd=work, check=True,
                                     stdout=subprocess.PIPE, text=True).stdout)
    cells, extent = pictures.sheet_layout(dump)
    originals = {e["name"]: load_footprint("pictures", os.path.join(corpus, origin[e["name"]]),
                                           e["name"])
                 for e in sorted(dump, key=lambda e: origin[e["name"]])}
    kicad_dir = os.path.join(work, "kicad_plot")
    os.mkdir(kicad_dir)
    kicad_files = pictures.plot_board(originals, cells, kicad_dir)
    problems = []
    for layer in ("Top", "Inner", "Bottom", "Silk", "Holes"):
        ours = os.path.join(work, "pictures_%s.gbr" % layer)
        if not os.path.exists(ours):
            continue
        filtered = os.path.join(work, "filtered_%s.gbr" % layer)
        if layer == "Silk":
            pictures.kestrin_layer(ours, filtered, False, True, drop_last_rectangle=True)
        else:
            pictures.kestrin_layer(ours, filtered, True, False)
        # The sheet in strips of STRIP_INCHES, each rendered and compared
        # alone: a whole sheet of 40 footprints at the pictures' resolution
        # took some 13 GB of memory.
        differ = off_edges = lit = 0
        x0, y0, x1, y1 = extent
        top = y1
        while top > y0:
            strip = (x0, max(y0, top - STRIP_INCHES), x1, top)
            top -= STRIP_INCHES
            ours_png = os.path.join(work, "kestrin_%s.png" % layer)
            theirs_png = os.path.join(work, "kicad_%s.png" % layer)
            pictures.render(filtered, ours_png, strip)
            if layer == "Holes":
                pictures.merge_gerbers(kicad_files["Holes"], theirs_png, work, strip)
            else:
                pictures.render(kicad_files[layer], theirs_png, strip)
            counts = pictures.compare_pictures(ours_png, theirs_png)
            if counts[0] < 0:
                problems.append("pictures: %s layer: the two pictures differ in size" % layer)
                break
            differ, off_edges, lit = differ + counts[0], off_edges + counts[1], lit + counts[2]
        print("  pictures of %d footprints, %-6s %8d lit pixels, %6d differ along edges, %d "
              "elsewhere" % (len(dump), layer, lit, differ - off_edges, off_edges))
        if off_edges != 0 or lit == 0:
            problems.append("pictures: %s layer: %d pixels differ off the edges" %
                            (layer, off_edges))
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--dump", required=True)
    parser.add_argument("--font-dir", required=True)
    parser.add_argument("--corpus", default="/usr/share/kicad/footprints")
    parser.add_argument("--random", type=int, default=300)
    parser.add_argument("--seed", type=int, default=27)
    parser.add_argument("--round-trip", action="store_true")
    parser.add_argument("--pictures", type=int, default=0,
                        help="compare the plots of this many exactly imported footprints")
    args = parser.parse_args()
    if pcbnew is None:
        give_up("KiCad's pcbnew Python module is not installed (Debian package kicad)")
    if not os.path.isdir(args.corpus):
        give_up("the KiCad footprint library is not installed at %s (Debian package "
                "kicad-footprints)" % args.corpus)
    work = tempfile.mkdtemp(prefix="kestrin-import-oracle-")
    try:
        files = sample_files(args.corpus, args.random, args.seed)
        sample = os.path.join(work, "sample.pretty")
        os.mkdir(sample)
        origin = {}
        for rel in files:
            name = os.path.basename(rel)[:-len(".kicad_mod")]
            if name in origin:
                continue
            origin[name] = os.path.dirname(rel)
            shutil.copy(os.path.join(args.corpus, rel), sample)
        result = run(args.binary, ["-I" + sample, "sample"], work, args.font_dir)
        if result.returncode != 0:
            print(result.stdout[-3000:])
            print("FAILED: the import of the sample did not complete")
            return 1
        dump = subprocess.run([args.dump, os.path.join(work, "sample.fpl")], cwd=work,
                              stdout=subprocess.PIPE, text=True, check=True)
        entries = json.loads(dump.stdout)
        problems = []
        if args.round_trip:
            with open(os.path.join(work, "export.txt"), "w") as script:
                script.write("KiCad out\nQuit\n")
            exported = run(args.binary, ["-Sexport.txt", "sample"], work, args.font_dir)
            if exported.returncode != 0:
                print(exported.stdout[-3000:])
                print("FAILED: the export did not complete")
                return 1
        exact = set(re.findall(r"^  (\S+)\s+imported$", result.stdout, re.M))
        # Folder by folder, so that the reading plugin loads each folder once.
        for entry in sorted(entries, key=lambda e: origin[e["name"]]):
            name = entry["name"]
            report = lambda message, name=name: problems.append("%s: %s" % (name, message))
            if entry["errors"]:
                report("has data errors")
                continue
            fp = load_footprint("corpus", os.path.join(args.corpus, origin[name]), name)
            check_pads(entry, fp, report)
            check_silk(entry, fp, report)
            check_courtyard(entry, fp, report)
            if args.round_trip:
                back = load_footprint("export", os.path.join(work, "out.pretty"), name)
                if back is None:
                    report("export: no file")
                else:
                    compare_export(fp, back, report, name in exact)
        if args.pictures and not problems:
            problems += compare_pictures_of(args, work, args.corpus, origin, entries, exact)
        refused = len(origin) - len(entries)
        print("%d footprints sampled, %d imported and compared with pcbnew, %d refused" %
              (len(origin), len(entries), refused))
        print("compared: " + ", ".join("%d %s" % (v, k) for k, v in COUNTS.items()))
        for problem in problems[:60]:
            print("  " + problem)
        if problems:
            print("FAILED: %d differences" % len(problems))
            return 1
        print("PASSED")
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
