#!/usr/bin/python3
"""Exports footprint libraries with the real kestrin binary and proves that
KiCad reads them as Kestrin does and plots the same picture.

Runs under Debian's own /usr/bin/python3, the interpreter KiCad's pcbnew
module is built for. For every library given:

1. `KiCad out` writes out.pretty; every .kicad_mod in it is loaded with
   pcbnew.FootprintLoad and compared with Kestrin's own reading of the
   library (the JSON printed by the test-only dump program): the copper pads
   (number, kind, shape, position, angle, size, corner radius, chamfer,
   drill, copper layers), every mask and paste opening, the texts and the
   glue spots, to 1 nm.
2. Kestrin plots the library (with a font without strokes: KiCad draws text
   in its own font, so text is left out of the pictures on both sides), the
   loaded footprints are placed on a board where Plot's sheet layout puts
   them, and pcbnew plots the board's copper, silkscreen and drill layers.
   gerbv renders each pair of files to PNG at the same resolution and extent,
   and the pictures must agree except within EDGE_PIXELS of an edge.

With --load-only only the first step runs (for footprints whose pictures
Plot draws more coarsely: pads at angles that are not quarter turns).

As root (as CI runs) a missing pcbnew or gerbv is a failure; otherwise the
test says SKIPPED and exits with 77.
"""
import argparse
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from run_kestrin import run_kestrin  # noqa: E402
from test_outcome import SKIPPED, give_up  # noqa: E402
from kicad_pads import nm, pcbnew, picture, real  # noqa: E402


DPI = 1000
# Both pictures are rasterised from exact outlines that differ by less than a
# pixel: Plot's sizes are rounded to 0.00001 in, its arcs are 18 chords (at
# most 0.1 % of the radius off the arc), KiCad rounds lengths to 1 nm and
# draws rounded corners as polygons within 0.005 mm. A pixel whose centre
# lies that close to an edge may come out either way.
EDGE_PIXELS = 1

PLOT_WIDTH = 7.695
CELL_GAP = 0.05
ROW_GAP = 0.1


def name_of(raw):
    """A name of the dump (bytes as code points 0-255) as KiCad shows it."""
    data = raw.encode("latin-1")
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return "".join(bytes([b]).decode("cp1252", errors="replace") if b >= 0x80 else chr(b)
                       for b in data).replace("\ufffd", "?")


# --- what the documented mapping promises, worked out from Kestrin's reading

SHAPES = {1: "circle", 2: "square", 3: "rect", 4: "roundrect", 5: "oval", 6: "octagon"}


def expected_copper_pads(pin):
    """(number, kind, picture, front, inner, back) of each copper pad."""
    pads = pin["pads"]
    top, inner, bottom = pads[0], pads[3], pads[4]
    has = [pin["has"][0] and real(top), pin["has"][1] and real(inner),
           pin["has"][2] and real(bottom)]
    result = []
    if pin["hole"] > 0:
        main = inner if has[1] else top if has[0] else bottom if has[2] else None
        if main is None:
            return [("", "npth", (1, nm(pin["hole"]), nm(pin["hole"]), 0), True, True, True)]
        front = has[0] and picture(top) == picture(main)
        back = has[2] and picture(bottom) == picture(main)
        result.append((pin["name"], "pth", picture(main), front, has[1], back))
        if has[0] and not front:
            result.append((pin["name"], "smd", picture(top), True, False, False))
        if has[2] and not back:
            result.append((pin["name"], "smd", picture(bottom), False, False, True))
    else:
        if has[0]:
            result.append((pin["name"], "smd", picture(top), True, False, False))
        if has[2]:
            result.append((pin["name"], "smd", picture(bottom), False, False, True))
    return result


# --- what KiCad read

def kicad_picture(pad):
    size = pad.GetSize()
    shape = pad.GetShape()
    if shape == pcbnew.PAD_SHAPE_CIRCLE:
        code = 1
    elif shape == pcbnew.PAD_SHAPE_RECT:
        code = 2 if size.x == size.y else 3
    elif shape == pcbnew.PAD_SHAPE_ROUNDRECT:
        code = 4
    elif shape == pcbnew.PAD_SHAPE_OVAL:
        code = 5
    elif shape == pcbnew.PAD_SHAPE_CHAMFERED_RECT:
        regular = abs(pad.GetChamferRectRatio() - (1 - math.sqrt(0.5))) < 1e-9
        code = 6 if regular and pad.GetChamferPositions() == 15 else -1
    else:
        code = -shape - 100
    radius = pad.GetRoundRectCornerRadius() if code == 4 else 0
    return (code, size.x, size.y, radius)


def same_picture(expected, actual):
    """Square pads written as rect read back as rect of equal sides."""
    e = (3 if expected[0] == 2 else expected[0],) + expected[1:]
    a = (3 if actual[0] == 2 else actual[0],) + actual[1:]
    return e[0] == a[0] and all(abs(x - y) <= 1 for x, y in zip(e[1:], a[1:]))


def copper_of(pad):
    layers = pad.GetLayerSet()
    inner = [layers.Contains(pcbnew.In1_Cu + i) for i in range(30)]
    if any(inner) and not all(inner):
        return None
    return (layers.Contains(pcbnew.F_Cu), all(inner), layers.Contains(pcbnew.B_Cu))


def kind_of(pad):
    return {pcbnew.PAD_ATTRIB_PTH: "pth", pcbnew.PAD_ATTRIB_SMD: "smd",
            pcbnew.PAD_ATTRIB_NPTH: "npth"}.get(pad.GetAttribute(), "other")


def check_footprint(entry, fp, problems):
    label = entry["name"]
    report = lambda message: problems.append("%s: %s" % (label, message))
    kicad_pads = list(fp.Pads())
    copper_pads = [p for p in kicad_pads
                   if kind_of(p) == "npth" or any(copper_of(p) or (False,))]
    for pin in entry["pins"]:
        at = (nm(pin["at"][0]), -nm(pin["at"][1]))
        here = [p for p in kicad_pads
                if abs(p.GetPosition().x - at[0]) <= 1 and abs(p.GetPosition().y - at[1]) <= 1]
        expected = expected_copper_pads(pin)
        found = [p for p in here if p in copper_pads]
        unmatched = list(found)
        for number, kind, pic, front, inner, back in expected:
            match = None
            for p in unmatched:
                if (p.GetNumber() == name_of(number) and kind_of(p) == kind
                        and same_picture(pic, kicad_picture(p))
                        and (kind == "npth" or copper_of(p) == (front, inner, back))
                        and abs(p.GetOrientationDegrees() - pin["angle"] % 360) < 1e-9
                        and (kind == "smd" or abs(p.GetDrillSize().x - nm(pin["hole"])) <= 1)):
                    match = p
                    break
            if match is None:
                report("pin %s: no KiCad pad %s %s %s layers %s at %s (found %s)" % (
                    pin["name"], kind, pic, number, (front, inner, back), at,
                    [(p.GetNumber(), kind_of(p), kicad_picture(p), copper_of(p)) for p in unmatched]))
            else:
                unmatched.remove(match)
        for p in unmatched:
            report("pin %s: unexpected KiCad pad %s" % (pin["name"], kicad_picture(p)))
        # Mask and paste openings: top/bottom mask, top/bottom paste slots.
        for slot, flag, layer, margin_of in (
                (1, 0x4, pcbnew.F_Mask, lambda p: p.GetLocalSolderMaskMargin()),
                (5, 0x10, pcbnew.B_Mask, lambda p: p.GetLocalSolderMaskMargin()),
                (2, 0x8, pcbnew.F_Paste, lambda p: p.GetLocalSolderPasteMargin()),
                (6, 0x20, pcbnew.B_Paste, lambda p: p.GetLocalSolderPasteMargin())):
            opening = pin["pads"][slot]
            wanted = bool(pin["flags"] & flag) and real(opening)
            holders = [p for p in here if p.GetLayerSet().Contains(layer)]
            if not wanted:
                if holders:
                    report("pin %s: unexpected opening on %s" % (pin["name"], layer))
                continue
            if len(holders) != 1:
                report("pin %s: %d openings on layer %s" % (pin["name"], len(holders), layer))
                continue
            p = holders[0]
            code, sx, sy, radius = kicad_picture(p)
            m = margin_of(p)
            # KiCad's drawing of a margin: a rectangle grows with rounded
            # corners, a chamfered pad grows or shrinks with rounded chamfers.
            if code in (2, 3) and m > 0:
                grown = (4, sx + 2 * m, sy + 2 * m, m)
            elif code == 6 and m != 0:
                grown = (-1, sx + 2 * m, sy + 2 * m, 0)
            else:
                grown = (code, sx + 2 * m, sy + 2 * m, radius + m if code == 4 else 0)
            if not same_picture(picture(opening), grown):
                report("pin %s: opening on %s is %s, not %s" % (pin["name"], layer, grown,
                                                                picture(opening)))
    expected_pad_count = sum(len(expected_copper_pads(pin)) for pin in entry["pins"])
    if len(copper_pads) != expected_pad_count:
        report("%d copper pads, expected %d" % (len(copper_pads), expected_pad_count))

    # Free texts on the silkscreen; KiCad's library convention adds a
    # ${REFERENCE} text on F.Fab where the reference stands, and puts the
    # value (the footprint's name) on F.Fab.
    texts = [g for g in fp.GraphicalItems() if g.GetClass() == "MTEXT"]
    got = sorted((t.GetText(), t.GetPosition().x, t.GetPosition().y, t.GetTextAngleDegrees(),
                  t.GetLayer()) for t in texts)
    ref_at = (nm(entry["ref"][0]), -nm(entry["ref"][1]))
    want = sorted([(name_of(t["text"]), nm(t["at"][0]), -nm(t["at"][1]),
                    float(t["angle"] % 360), pcbnew.F_SilkS) for t in entry["texts"]]
                  + [("${REFERENCE}", ref_at[0], ref_at[1], float(entry["refAngle"] % 360),
                      pcbnew.F_Fab)])
    if len(got) != len(want) or any(
            g[0] != w[0] or abs(g[1] - w[1]) > 1 or abs(g[2] - w[2]) > 1 or g[3] != w[3]
            or g[4] != w[4] for g, w in zip(got, want)):
        report("texts %s, expected %s" % (got, want))
    if fp.Reference().GetPosition() != pcbnew.wxPoint(*ref_at):
        report("reference text at %s" % fp.Reference().GetPosition())
    if fp.Reference().GetLayer() != pcbnew.F_SilkS or fp.Value().GetLayer() != pcbnew.F_Fab:
        report("reference on layer %d, value on layer %d" % (fp.Reference().GetLayer(),
                                                            fp.Value().GetLayer()))
    if fp.Value().GetText() != name_of(entry["name"]):
        report("value text %r" % fp.Value().GetText())
    glue = [g for g in fp.GraphicalItems()
            if g.GetClass() == "MGRAPHIC" and g.GetLayer() == pcbnew.F_Adhes]
    wanted_glue = len(entry["glue"]) if entry["flags"] & 0x2 else 0
    if len(glue) != wanted_glue:
        report("%d glue spots, expected %d" % (len(glue), wanted_glue))


# --- pictures

def sheet_layout(entries):
    """Plot's cells: (entry, x, y of the cell's lower left corner)."""
    rows = []
    for e in entries:
        x1, y1, x2, y2 = e["selRect"]
        w, h = max(x2 - x1, 0.025 * len(e["name"])), y2 - y1
        if not rows:
            rows.append([0.0, 0.0, 0.0])  # height, used width, baseline
        if rows[-1][1] > 0 and rows[-1][1] + w + CELL_GAP > PLOT_WIDTH:
            rows.append([0.0, 0.0, rows[-1][2] - ROW_GAP])
        row = rows[-1]
        row[1] += w + CELL_GAP
        if h > row[0]:
            row[0] = h
            if len(rows) > 1:
                row[2] = rows[-2][2] - h - ROW_GAP
    cells, x, current = [], 0.0, 0
    for e in entries:
        x1, y1, x2, y2 = e["selRect"]
        w = max(x2 - x1, 0.025 * len(e["name"]))
        if x > 0 and x + w + CELL_GAP > PLOT_WIDTH:
            current += 1
            x = 0.0
        cells.append((e, x, rows[current][2]))
        x += w + CELL_GAP
    widest = max(r[1] for r in rows)
    extent = (-0.2, rows[-1][2] - 0.3, widest + 0.2, rows[0][0] + 0.2)
    return cells, extent


OP = re.compile(r"^(?:X(-?\d+))?(?:Y(-?\d+))?D0?([123])\*$")
SELECT = re.compile(r"^(?:G54)?D(\d{2,})\*$")


def kestrin_layer(source, target, keep_flashes, keep_strokes, drop_last_rectangle=False):
    """Kestrin's layer file with only the flashes or only the strokes, every
    kept operation with both coordinates (the dropped ones set them)."""
    header, ops, x, y, seen_op = [], [], None, None, False
    for line in open(source, encoding="latin-1").read().splitlines():
        match = OP.match(line)
        if not match:
            if SELECT.match(line) or line.startswith("G04") or line == "M02*" or not line:
                if SELECT.match(line):
                    ops.append(line)
                elif not seen_op and line != "M02*":
                    header.append(line)
                continue
            header.append(line)
            continue
        seen_op = True
        if match.group(1) is not None:
            x = match.group(1)
        if match.group(2) is not None:
            y = match.group(2)
        ops.append("X%sY%sD0%s*" % (x, y, match.group(3)))
    if drop_last_rectangle:
        # The sheet frame is the plot's last stroke: one move and four lines.
        last_move = max(i for i, op in enumerate(ops) if op.endswith("D02*"))
        ops = ops[:last_move]
    kept = [op for op in ops if SELECT.match(op)
            or (op.endswith("D03*") and keep_flashes)
            or (not op.endswith("D03*") and keep_strokes)]
    with open(target, "w", encoding="latin-1") as f:
        f.write("\n".join(header + kept + ["M02*"]) + "\n")


def render(gerber, png, extent):
    x0, y0, x1, y1 = extent
    subprocess.run(["gerbv", "-x", "png", "-D", str(DPI), "-O", "%.4fx%.4f" % (x0, y0),
                    "-W", "%.4fx%.4f" % (x1 - x0, y1 - y0), "-b", "#000000",
                    "-f", "#FFFFFFFF", "-o", png, gerber],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def compare_pictures(png_a, png_b):
    """(pixels that differ, of those how many lie off every edge)."""
    import numpy
    from PIL import Image
    a = numpy.asarray(Image.open(png_a).convert("L")) > 127
    b = numpy.asarray(Image.open(png_b).convert("L")) > 127
    if a.shape != b.shape:
        return (-1, -1)

    def near_edge(picture):
        grown, shrunk = picture.copy(), picture.copy()
        for dy in range(-EDGE_PIXELS, EDGE_PIXELS + 1):
            for dx in range(-EDGE_PIXELS, EDGE_PIXELS + 1):
                shifted = numpy.roll(numpy.roll(picture, dy, 0), dx, 1)
                grown |= shifted
                shrunk &= shifted
        return grown & ~shrunk

    differ = a != b
    off_edges = differ & ~(near_edge(a) | near_edge(b))
    return int(differ.sum()), int(off_edges.sum()), int(a.sum())


OPENINGS = (("TopMask", 1, 0x4, "F_Mask"), ("BottomMask", 5, 0x10, "B_Mask"),
            ("TopPaste", 2, 0x8, "F_Paste"), ("BottomPaste", 6, 0x20, "B_Paste"))


def opening_gerber(cells, slot, flag, target):
    """The library's mask or paste openings of one side (as Kestrin read
    them) as Gerber regions at the places of Plot's sheet layout: every pad
    centred on its pin, its length along the pin's direction."""
    mm = lambda inches: "%d" % round(inches * 25.4e6)
    lines = ["%FSLAX46Y46*%", "%MOMM*%", "%LPD*%", "G75*", "%ADD10C,0.001*%", "D10*"]

    def region(points_and_arcs):
        lines.append("G36*")
        (x, y), rest = points_and_arcs[0], points_and_arcs[1:]
        lines.append("X%sY%sD02*" % (mm(x), mm(y)))
        for step in rest:
            if len(step) == 2:
                x, y = step
                lines.append("G01X%sY%sD01*" % (mm(x), mm(y)))
            else:  # counter-clockwise arc to (x2, y2) about (cx, cy)
                x2, y2, cx, cy = step
                lines.append("G03X%sY%sI%sJ%sD01*" % (mm(x2), mm(y2), mm(cx - x), mm(cy - y)))
                x, y = x2, y2
        lines.append("G37*")

    for entry, ox, oy in cells:
        x0, y0 = ox - entry["selRect"][0], oy - entry["selRect"][1]
        for pin in entry["pins"]:
            opening = pin["pads"][slot]
            if not (pin["flags"] & flag) or not real(opening):
                continue
            shape, w = opening["shape"], opening["width"]
            length = opening["len1"] + opening["len2"] if shape in (3, 4, 5) else w
            sx, sy = (length, w) if pin["angle"] % 180 == 0 else (w, length)
            cx, cy = x0 + pin["at"][0], y0 + pin["at"][1]
            if shape == 6:
                h = w * (math.sqrt(0.5) - 0.5)
                r = w / 2
                region([(cx + r, cy - h), (cx + r, cy + h), (cx + h, cy + r), (cx - h, cy + r),
                        (cx - r, cy + h), (cx - r, cy - h), (cx - h, cy - r), (cx + h, cy - r),
                        (cx + r, cy - h)])
                continue
            radius = {1: w / 2, 2: 0, 3: 0, 4: opening["radius"], 5: min(sx, sy) / 2}[shape]
            hx, hy = sx / 2 - radius, sy / 2 - radius
            path = [(cx + sx / 2, cy - hy), (cx + sx / 2, cy + hy)]
            for (ex, ey, kx, ky, nx, ny) in (
                    (cx + hx, cy + sy / 2, cx + hx, cy + hy, cx - hx, cy + sy / 2),
                    (cx - sx / 2, cy + hy, cx - hx, cy + hy, cx - sx / 2, cy - hy),
                    (cx - hx, cy - sy / 2, cx - hx, cy - hy, cx + hx, cy - sy / 2),
                    (cx + sx / 2, cy - hy, cx + hx, cy - hy, None, None)):
                if radius > 0:
                    path.append((ex, ey, kx, ky))
                else:
                    path.append((ex, ey))
                if nx is not None:
                    path.append((nx, ny))
            region(path)
    lines.append("M02*")
    with open(target, "w") as f:
        f.write("\n".join(lines) + "\n")


def plot_board(footprints, cells, directory):
    board = pcbnew.BOARD()
    board.SetCopperLayerCount(4)
    board.SetFileName(os.path.join(directory, "board.kicad_pcb"))
    for entry, ox, oy in cells:
        fp = footprints[entry["name"]]
        for item in fp.GraphicalItems():
            if item.GetClass() == "MTEXT":
                item.SetVisible(False)
        fp.Reference().SetVisible(False)
        fp.Value().SetVisible(False)
        x1, y1 = entry["selRect"][0], entry["selRect"][1]
        fp.SetPosition(pcbnew.wxPoint(nm(ox - x1), -nm(oy - y1)))
        board.Add(fp)
    controller = pcbnew.PLOT_CONTROLLER(board)
    options = controller.GetPlotOptions()
    options.SetOutputDirectory(directory)
    options.SetPlotFrameRef(False)
    options.SetPlotValue(False)
    options.SetPlotReference(False)
    options.SetPlotInvisibleText(False)
    options.SetUseAuxOrigin(False)
    options.SetSubtractMaskFromSilk(False)
    options.SetDrillMarksType(pcbnew.PCB_PLOT_PARAMS.NO_DRILL_SHAPE)
    options.SetUseGerberProtelExtensions(False)
    options.SetCreateGerberJobFile(False)
    options.SetScale(1)
    options.SetMirror(False)
    files = {}
    for name, layer in (("Top", pcbnew.F_Cu), ("Inner", pcbnew.In1_Cu),
                        ("Bottom", pcbnew.B_Cu), ("Silk", pcbnew.F_SilkS)) + tuple(
                            (o[0], getattr(pcbnew, o[3])) for o in OPENINGS):
        controller.SetLayer(layer)
        controller.OpenPlotfile("kicad_" + name, pcbnew.PLOT_FORMAT_GERBER, name)
        controller.PlotLayer()
        files[name] = controller.GetPlotFileName()
        controller.ClosePlot()
    drill = pcbnew.GERBER_WRITER(board)
    drill.SetOptions(pcbnew.wxPoint(0, 0))
    drill.SetFormat(5)
    drill.CreateDrillandMapFilesSet(directory, True, False)
    files["Holes"] = [os.path.join(directory, f) for f in sorted(os.listdir(directory))
                      if f.endswith("-drl.gbr")]
    return files


def merge_gerbers(paths, target, directory, extent):
    """The drill files of plated and non-plated holes as one picture."""
    import numpy
    from PIL import Image
    pictures = []
    for i, path in enumerate(paths):
        png = os.path.join(directory, "drill%d.png" % i)
        render(path, png, extent)
        pictures.append(numpy.asarray(Image.open(png).convert("L")) > 127)
    union = pictures[0]
    for p in pictures[1:]:
        union = union | p
    Image.fromarray((union * 255).astype("uint8")).save(target)


def check_library(args, library_path, work):
    problems = []
    name = os.path.basename(library_path)
    shutil.copy(library_path, os.path.join(work, name))
    output = run_kestrin(args.binary, args.font_dir, work, name, "KiCad out\nQuit\n")
    dump = json.loads(subprocess.run([args.dump, name], cwd=work, check=True,
                                     stdout=subprocess.PIPE, text=True).stdout)
    exported = [e for e in dump if e["errors"] == 0]
    folder = os.path.join(work, "out.pretty")
    footprints = {}
    for fp_name in pcbnew.FootprintEnumerate(folder):
        fp = pcbnew.FootprintLoad(folder, fp_name)
        if fp is None:
            problems.append("%s: KiCad cannot load it" % fp_name)
            continue
        footprints[fp.GetValue()] = fp
    for entry in exported:
        fp = footprints.get(name_of(entry["name"]))
        if fp is None:
            problems.append("%s: not in out.pretty\n%s" % (entry["name"], output))
            continue
        check_footprint(entry, fp, problems)
    if len(footprints) != len(exported):
        problems.append("%d footprints in out.pretty, %d exported" % (len(footprints),
                                                                      len(exported)))
    print("%s: %d footprints loaded by KiCad and compared" % (name, len(footprints)))
    if problems or args.load_only:
        return problems

    if shutil.which("gerbv") is None:
        give_up("gerbv is not installed (apt-get install gerbv)")
    silent_font = os.path.join(work, "silent_font")
    os.mkdir(silent_font)
    with open(os.path.join(args.font_dir, "font.xml")) as f:
        font = re.sub(r"<draw:line [^>]*/>", "", f.read())
    with open(os.path.join(silent_font, "font.xml"), "w") as f:
        f.write(font)
    run_kestrin(args.binary, silent_font, work, name, "Plot\nQuit\n")
    cells, extent = sheet_layout(exported)
    kicad_dir = os.path.join(work, "kicad_plot")
    os.mkdir(kicad_dir)
    kicad_files = plot_board(footprints, cells, kicad_dir)
    base = os.path.splitext(name)[0]
    for layer in ("Top", "Inner", "Bottom", "Silk", "Holes"):
        ours = os.path.join(work, "%s_%s.gbr" % (base, layer))
        if not os.path.exists(ours):
            continue
        filtered = os.path.join(work, "filtered_%s.gbr" % layer)
        if layer == "Silk":
            kestrin_layer(ours, filtered, False, True, drop_last_rectangle=True)
        else:
            kestrin_layer(ours, filtered, True, False)
        ours_png = os.path.join(work, "kestrin_%s.png" % layer)
        theirs_png = os.path.join(work, "kicad_%s.png" % layer)
        render(filtered, ours_png, extent)
        if layer == "Holes":
            merge_gerbers(kicad_files["Holes"], theirs_png, work, extent)
        else:
            render(kicad_files[layer], theirs_png, extent)
        differ, off_edges, lit = compare_pictures(ours_png, theirs_png)
        print("  %-6s %8d lit pixels, %6d differ along edges, %d elsewhere" % (
            layer, lit, differ - off_edges, off_edges))
        if off_edges != 0 or lit == 0:
            problems.append("%s layer: %d pixels differ off the edges (pictures kept in %s)"
                            % (layer, off_edges, work))
    # Mask and paste: Plot draws none, so KiCad's plot is compared with the
    # openings Kestrin read, drawn as exact Gerber regions.
    opening_pixels = 0
    for layer, slot, flag, _ in OPENINGS:
        ours = os.path.join(work, "expected_%s.gbr" % layer)
        opening_gerber(cells, slot, flag, ours)
        ours_png = os.path.join(work, "kestrin_%s.png" % layer)
        theirs_png = os.path.join(work, "kicad_%s.png" % layer)
        render(ours, ours_png, extent)
        render(kicad_files[layer], theirs_png, extent)
        differ, off_edges, lit = compare_pictures(ours_png, theirs_png)
        print("  %-11s %8d lit pixels, %6d differ along edges, %d elsewhere" % (
            layer, lit, differ - off_edges, off_edges))
        opening_pixels += lit
        if off_edges != 0:
            problems.append("%s layer: %d pixels differ off the edges (pictures kept in %s)"
                            % (layer, off_edges, work))
    if opening_pixels == 0:
        problems.append("no mask or paste opening drawn")
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--dump", required=True)
    parser.add_argument("--font-dir", required=True)
    parser.add_argument("--load-only", action="store_true")
    parser.add_argument("--keep", action="store_true")
    parser.add_argument("libraries", nargs="+")
    args = parser.parse_args()
    args.binary, args.dump = os.path.abspath(args.binary), os.path.abspath(args.dump)
    args.font_dir = os.path.abspath(args.font_dir)
    if pcbnew is None:
        give_up("KiCad's pcbnew Python module is not installed for %s (apt-get install kicad)"
                % sys.executable)
    failures = []
    for library in args.libraries:
        work = tempfile.mkdtemp(prefix="kestrin-kicad-")
        problems = check_library(args, library, work)
        failures += problems
        if not problems and not args.keep:
            shutil.rmtree(work)
    for problem in failures:
        print("FAILED: " + problem)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
