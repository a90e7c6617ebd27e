#!/usr/bin/python3
"""View's picture is the Gerber plot: pixel comparisons and a real browser.

For each library given, Kestrin plots it (Plot) and draws it (View) with the
same selection. Then:

  layers   every layer group of the SVG, rendered alone by rsvg-convert, and
           the same layer's Gerber file, rendered by gerbv, at the same DPI
           over the same window, binarised at half intensity, must agree
           on the edges: a differing pixel of the copper and hole layers must
           lie within EDGE_PIXELS of an edge of both pictures, one of the
           silkscreen layers of either (a stroke under two pixels wide may be
           one pixel's line in one picture and nothing in the other). Both
           renderers anti-alias, and where an edge falls inside a pixel the
           coverage each computes for it may land on either side of one half:
           that moves an edge by up to one pixel, never more. The Gerber
           coordinates are rounded to a millionth of an inch and the aperture
           sizes to 1e-5 in, far below a pixel at this DPI. Lines thinner
           than a pixel (the markers' 0.0005 in) count as edges throughout.
  browser  headless Chromium opens the SVG as a user's browser would; its
           screenshot must not be blank, the legend swatches must show the
           layer colours, and pixels that only one layer covers (found from
           the layer pictures above) must show that layer's colour over the
           board: top copper red, bottom copper blue, silk light, holes in
           the board's colour.

  page     the same layer comparison on the drawing of View's page: the page,
           opened in headless Chromium, draws every footprint from its files
           and gives back each layer group's elements as one picture
           (tests/view/page_picture.mjs).

View must also leave the Gerber files byte for byte as Plot wrote them.

Run as root (as CI is), a missing tool is a failure naming it; otherwise the
test says SKIPPED and exits with 77.
"""
import argparse
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from run_kestrin import run_kestrin  # noqa: E402
from test_outcome import SKIPPED, give_up  # noqa: E402


HERE = os.path.dirname(os.path.abspath(__file__))
DPI = 576  # six device pixels to a CSS pixel in the browser
EDGE_PIXELS = 1
LAYERS = ["Top", "Inner", "Bottom", "Silk", "BSilk", "Holes"]
SVG_NS = "http://www.w3.org/2000/svg"
ET.register_namespace("", SVG_NS)


def need_tools(browser):
    try:
        import numpy  # noqa: F401
        from PIL import Image  # noqa: F401
    except ImportError:
        give_up("python3-numpy and python3-pil are needed (Debian's /usr/bin/python3)")
    tools = ["gerbv", "rsvg-convert"] + (["chromium", "node"] if browser else [])
    for tool in tools:
        if not shutil.which(tool):
            give_up(tool + " not found on PATH")


def digests(directory):
    return {name: hashlib.sha256(open(os.path.join(directory, name), "rb").read()).hexdigest()
            for name in sorted(os.listdir(directory)) if name.endswith(".gbr")}


def view_box(root):
    return [float(v) for v in root.get("viewBox").split()]


def window_of(root):
    """The picture's window snapped outwards to whole pixels: x0, y0 (lower
    left, y up) and the size in pixels."""
    import math
    left, top_down, width, height = view_box(root)
    x0 = math.floor(left * DPI) / DPI
    y0 = math.floor((-top_down - height) * DPI) / DPI
    w = math.ceil((left + width - x0) * DPI)
    h = math.ceil((-top_down - y0) * DPI)
    return x0, y0, w, h


def layer_svg(root, layer, window, target, hairlines_only=False):
    """The one layer group in white on black over the window; with
    `hairlines_only`, only its lines thinner than a pixel, drawn a pixel wide."""
    x0, y0, w, h = window
    svg = ET.Element("{%s}svg" % SVG_NS, {
        "width": str(w), "height": str(h),
        "viewBox": "%r %r %r %r" % (x0, -(y0 + h / DPI), w / DPI, h / DPI)})
    ET.SubElement(svg, "{%s}rect" % SVG_NS, {
        "x": "-1000", "y": "-1000", "width": "3000", "height": "3000", "fill": "#000000"})
    group = root.find("{%s}g[@id='%s']" % (SVG_NS, layer))
    if group is None:
        raise RuntimeError("no group " + layer)
    group.set("color", "#ffffff")
    group.attrib.pop("opacity", None)
    # gerbv draws a line thinner than a pixel (the 0.0005 in lines of the
    # centroid, angle and glue markers) one pixel wide; so does this picture.
    for element in list(group):
        width = element.get("stroke-width")
        thin = width is not None and float(width) < 1.0 / DPI
        if thin:
            element.set("stroke-width", repr(1.0 / DPI))
        elif hairlines_only:
            group.remove(element)
    svg.append(group)
    ET.ElementTree(svg).write(target)


def rsvg(svg, png):
    subprocess.run(["rsvg-convert", "-o", png, svg], check=True)


def gerbv(gerber, png, window):
    x0, y0, w, h = window
    subprocess.run(["gerbv", "-x", "png", "-D", str(DPI), "-O", "%.6fx%.6f" % (x0, y0),
                    "-W", "%.6fx%.6f" % ((w + 0.5) / DPI, (h + 0.5) / DPI), "-b", "#000000", "-f", "#FFFFFFFF",
                    "-B", "0", "-o", png, gerber],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def grey(png):
    import numpy
    from PIL import Image
    return numpy.asarray(Image.open(png).convert("L"))


def bitmap(png):
    return grey(png) > 127


def shifted(picture, dy, dx):
    import numpy
    out = numpy.zeros_like(picture)
    h, w = picture.shape
    out[max(dy, 0):h + min(dy, 0), max(dx, 0):w + min(dx, 0)] = \
        picture[max(-dy, 0):h + min(-dy, 0), max(-dx, 0):w + min(-dx, 0)]
    return out


def grown_and_shrunk(picture, reach):
    grown, shrunk = picture.copy(), picture.copy()
    for dy in range(-reach, reach + 1):
        for dx in range(-reach, reach + 1):
            s = shifted(picture, dy, dx)
            grown |= s
            shrunk &= s
    return grown, shrunk


def near_edge(picture):
    grown, shrunk = grown_and_shrunk(picture, EDGE_PIXELS)
    return grown & ~shrunk


def compare_layers(work, root, problems, report):
    import numpy
    window = window_of(root)
    maps = {}
    for layer in LAYERS:
        gerber = os.path.join(work, "lib_%s.gbr" % layer)
        if not os.path.exists(gerber):
            continue
        svg_path = os.path.join(work, "layer_%s.svg" % layer)
        layer_svg(ET.fromstring(ET.tostring(root)), layer, window, svg_path)
        rsvg(svg_path, svg_path + ".png")
        gerbv(gerber, gerber + ".png", window)
        a, b = bitmap(svg_path + ".png"), bitmap(gerber + ".png")
        if a.shape != b.shape:
            problems.append("%s: picture sizes differ, %s and %s" % (layer, a.shape, b.shape))
            continue
        # A line thinner than a pixel is all edge: gerbv lights every pixel
        # it crosses, rsvg-convert a fraction of each. Its pixels count as
        # edges.
        layer_svg(ET.fromstring(ET.tostring(root)), layer, window, svg_path + ".thin.svg",
                  hairlines_only=True)
        rsvg(svg_path + ".thin.svg", svg_path + ".thin.png")
        thin = grown_and_shrunk(grey(svg_path + ".thin.png") > 0, EDGE_PIXELS)[0]
        differ = a != b
        # Pads and holes are wide: a pixel where they differ lies on the
        # edge of both pictures. Silkscreen strokes may be under two pixels
        # wide, which one renderer can leave out where the other draws a
        # pixel's line: there the edge of either picture explains it.
        edges = near_edge(a) | near_edge(b) if "Silk" in layer else near_edge(a) & near_edge(b)
        off_edges = int((differ & ~(edges | thin)).sum())
        report.append("  %-6s %8d pixels on, %6d differ at edges, %d elsewhere"
                      % (layer, int(b.sum()), int(differ.sum()), off_edges))
        if b.sum() == 0:
            problems.append("%s: the Gerber picture is empty" % layer)
        if off_edges:
            problems.append("%s: %d pixels differ away from every edge" % (layer, off_edges))
        maps[layer] = (grey(svg_path + ".png"), thin)
    return window, maps


def hex_colour(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


def over(colour, board, opacity):
    return tuple(round(c * opacity + b * (1 - opacity)) for c, b in zip(colour, board))


def browser_check(work, svg_path, root, window, maps, problems, report):
    import numpy
    from PIL import Image
    left, top_down, width, height = view_box(root)
    css_w, css_h = round(width * 96), round(height * 96)
    args = ["chromium", "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--hide-scrollbars", "--force-device-scale-factor=%d" % (DPI // 96),
            "--user-data-dir=" + tempfile.mkdtemp(dir=work),
            "--window-size=%d,%d" % (css_w, css_h)]
    if os.geteuid() == 0:
        args.append("--no-sandbox")
    shot = os.path.join(work, "browser.png")
    subprocess.run(args + ["--screenshot=" + shot, "file://" + svg_path], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    picture = numpy.asarray(Image.open(shot).convert("RGB")).astype(int)
    if picture.std() < 5:
        problems.append("browser: the screenshot is blank")
        return
    board = hex_colour(root.find("{%s}rect[@id='Board']" % SVG_NS).get("fill"))

    def pixel_of(x, y):  # plot inches (y up) to the screenshot's pixel
        return int((-y - top_down) * DPI), int((x - left) * DPI)

    def expect(what, row, col, want, slack=24, quiet=False):
        got = tuple(picture[row, col])
        if max(abs(g - w) for g, w in zip(got, want)) > slack:
            if quiet:
                if os.environ.get("VIEW_DEBUG"):
                    print("miss", what, col, row, got, want)
                return False
            problems.append("browser: %s at pixel (%d, %d) is %s, not %s"
                            % (what, col, row, got, want))
            return False
        return True

    # The legend: one swatch per layer, its colour at its centre.
    legend = root.find("{%s}g[@id='Legend']" % SVG_NS)
    swatches = legend.findall("{%s}rect" % SVG_NS)
    for layer, swatch in zip(LAYERS, swatches):
        x = float(swatch.get("x")) + float(swatch.get("width")) / 2
        y = -(float(swatch.get("y")) + float(swatch.get("height")) / 2)
        expect("legend " + layer, *pixel_of(x, y), hex_colour(swatch.get("fill")))

    # Pixels well inside one layer's drawing and clear of every other layer
    # (of even a faint edge of it) show that layer's colour over the board;
    # the holes are drawn last, over everything, in the board's colour.
    x0, y0, w, h = window
    checked = []
    for layer, (mask, thin) in maps.items():
        group = root.find("{%s}g[@id='%s']" % (SVG_NS, layer))
        colour = hex_colour(group.get("color"))
        want = over(colour, board, float(group.get("opacity", "1")))
        # The markers' hairlines are drawn a pixel wide in `mask`, not in
        # the browser.
        alone = grown_and_shrunk(mask > 127, 1)[1] & ~grown_and_shrunk(thin, 2)[0]
        if layer != "Holes":
            for other, (other_mask, _) in maps.items():
                if other != layer:
                    alone &= ~grown_and_shrunk(other_mask > 8, 2)[0]
        rows, cols = numpy.nonzero(alone)
        if len(rows) == 0:
            continue
        samples = range(0, len(rows), max(1, len(rows) // 60))
        good = 0
        for k in samples:
            x = x0 + (cols[k] + 0.5) / DPI
            y = y0 + h / DPI - (rows[k] + 0.5) / DPI
            r, c = pixel_of(x, y)
            if 0 <= r < picture.shape[0] and 0 <= c < picture.shape[1]:
                good += expect(layer, r, c, want, quiet=True)
        # A sample may fall a pixel off a thin stroke: nine in ten must hit.
        if good < 0.9 * len(samples):
            problems.append("browser: %s shows its colour %s at %d of %d places"
                            % (layer, want, good, len(samples)))
        checked.append("%s %d/%d" % (layer, good, len(samples)))
    report.append("  browser %dx%d px, colours right at %s" % (
        picture.shape[1], picture.shape[0], ", ".join(checked)))
    for must in ("Top", "Silk", "Holes"):
        if must in maps and not any(c.startswith(must + " ") for c in checked):
            problems.append("browser: no pixel of %s alone to check" % must)


def check_library(args, library, problems):
    work = tempfile.mkdtemp(prefix="kestrin-view-")
    try:
        shutil.copy(library, os.path.join(work, "lib.fpl"))
        commands = "".join(line + "\n" for line in args.commands)
        run_kestrin(args.binary, args.font_dir, work, "lib.fpl", commands + "Plot /D *\nQ\n")
        before = digests(work)
        output = run_kestrin(args.binary, args.font_dir, work, "lib.fpl",
                             commands + "View /D *\nQ\n")
        if not re.search(r"lib\.svg written, \d+ footprints? drawn", output):
            problems.append("View did not say it wrote lib.svg:\n" + output)
            return
        if digests(work) != before:
            problems.append("View changed the Gerber files")
        svg_path = os.path.join(work, "lib.svg")
        root = ET.parse(svg_path).getroot()
        report = []
        window, maps = compare_layers(work, root, problems, report)
        if args.browser:
            browser_check(work, svg_path, ET.parse(svg_path).getroot(), window, maps, problems,
                          report)
            page_problems = []
            page_report = []
            page_picture = os.path.join(work, "page_picture.svg")
            result = subprocess.run(["node", os.path.join(HERE, "page_picture.mjs"),
                                     os.path.join(work, "lib.html"), page_picture],
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                    timeout=300)
            if result.returncode != 0:
                problems.append("the page's drawing could not be had:\n" + result.stdout)
            else:
                page_root = ET.parse(page_picture).getroot()
                if page_root.get("viewBox").split() != root.get("viewBox").split():
                    problems.append("the page's window %s is not the picture's %s"
                                    % (page_root.get("viewBox"), root.get("viewBox")))
                compare_layers(work, page_root, page_problems, page_report)
                problems.extend("page: " + p for p in page_problems)
                report.append("  the page's drawing:")
                report.extend("  " + line for line in page_report)
        print(os.path.basename(library) + ":\n" + "\n".join(report))
        if args.screenshot and args.browser:
            shutil.copy(os.path.join(work, "browser.png"), args.screenshot)
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("kept " + work)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--font-dir", required=True)
    parser.add_argument("--browser", action="store_true", help="also check headless Chromium")
    parser.add_argument("--command", dest="commands", action="append", default=[],
                        help="a command to run before Plot and View (Rot, say)")
    parser.add_argument("--screenshot", help="keep the browser's screenshot here")
    parser.add_argument("--keep", action="store_true")
    parser.add_argument("libraries", nargs="+")
    args = parser.parse_args()
    need_tools(args.browser)
    problems = []
    for library in args.libraries:
        check_library(args, library, problems)
    for problem in problems:
        print("FAILED: " + problem)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
