#!/usr/bin/env python3
"""Writes a large, valid footprint library for benchmarks and stress tests.

The library is laid out exactly as Kestrin writes libraries, so it loads
without any error or warning and a Save writes it back unchanged. Footprints
alternate between MIL and NM units and between surface-mount and
through-hole families; together they use every record kind. The output
depends only on the arguments (the random generator is seeded).

  tools/gen_library.py big.fpl                  8192 footprints
  tools/gen_library.py big.fpl --count 100 --seed 7 --min-pins 8 --max-pins 64
"""
import argparse
import random

MIL, NM = "MIL", "NM"


def scale(unit):
    """File units per mil."""
    return 1 if unit == MIL else 25400


def number(value):
    """A length the way the writer prints it: at most six decimals, trailing
    zeros and point removed, never a negative zero."""
    text = "%.6f" % (value + 0.0)
    text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


class Writer:
    def __init__(self, unit):
        self.unit = unit
        self.lines = []

    def mil(self, value):
        """A length given in mils, written in the footprint's unit. MIL
        values stay on a tenth of a mil and NM values on whole nanometres,
        so nothing changes when the file is read and written back."""
        if self.unit == MIL:
            return number(round(value, 1))
        return number(round(value * 25400))

    def add(self, line):
        self.lines.append(line)


def pad_lines(w, keyword_prefix, shape, width, length, radius, connect=None, mask=True,
              paste=True, grow=4):
    """One side's pad, with mask and paste lines (which need their pad)."""
    half = length / 2
    # Round, square and octagon pads have no length; keep their lengths 0.
    grow_length = grow / 2 if length else 0
    copper = "      %s_pad: %d %s %s %s %s" % (keyword_prefix, shape, w.mil(width),
                                              w.mil(half), w.mil(half), w.mil(radius))
    if connect is not None:
        copper += " %d" % connect
    w.add(copper)
    if mask:
        w.add("      %s_mask: %d %s %s %s %s" % (keyword_prefix, shape, w.mil(width + grow),
                                                 w.mil(half + grow_length), w.mil(half + grow_length),
                                                 w.mil(radius)))
    if paste:
        w.add("      %s_paste: %d %s %s %s %s" % (keyword_prefix, shape, w.mil(width - grow),
                                                  w.mil(half - grow_length), w.mil(half - grow_length),
                                                  w.mil(radius)))


def header(w, rng, name, half_x, half_y, index):
    w.add('name: "%s"' % name)
    if index % 3 != 2:
        w.add('author: "Generator %d"' % (index % 17))
    if index % 4 == 0:
        w.add('source: "Synthetic land pattern set %d"' % (index // 4 % 100))
    w.add('description: "Generated footprint %d, %s units"' % (index, w.unit))
    w.add("  units: %s" % w.unit)
    w.add("  sel_rect: %s %s %s %s" % (w.mil(-half_x), w.mil(-half_y), w.mil(half_x),
                                       w.mil(half_y)))
    w.add("  ref_text: %s %s %s %d %s" % (w.mil(40), w.mil(0), w.mil(half_y + 30),
                                           rng.choice((0, 90, 180, 270)), w.mil(6)))
    if index % 5 != 4:
        w.add("  value_text: %s %s %s %d %s" % (w.mil(30), w.mil(0), w.mil(-half_y - 30),
                                                 rng.choice((0, 90)), w.mil(5)))
    if index % 3 == 0:
        w.add("  centroid: 0 %s %s" % (w.mil(0), w.mil(0)))
    elif index % 3 == 1:
        w.add("  centroid: 1 %s %s %d" % (w.mil(rng.randint(-5, 5)), w.mil(rng.randint(-5, 5)),
                                          rng.choice((0, 90, 180, 270))))
    for tag in range(index % 3):
        w.add("  adhesive: %d %s %s %s" % (tag + 1, w.mil(20), w.mil(10 * tag - 5), w.mil(0)))
    if index % 2 == 0:
        w.add('  text: "T%d" %s %s %s %d %s %d %d' % (index, w.mil(40), w.mil(-half_x / 2),
                                                      w.mil(half_y / 2), rng.choice((0, 90)),
                                                      w.mil(6), index % 4 == 0, index % 3))


def outline(w, rng, half_x, half_y):
    x, y = half_x - 5, half_y - 5
    w.add("  outline_polyline: %s %s %s" % (w.mil(8), w.mil(-x), w.mil(-y)))
    w.add("    next_corner: %s %s 0" % (w.mil(x), w.mil(-y)))
    w.add("    next_corner: %s %s 0" % (w.mil(x), w.mil(y)))
    w.add("    next_corner: %s %s 0" % (w.mil(10), w.mil(y)))
    # A notch with two arc sides marks pin 1.
    w.add("    next_corner: %s %s %d" % (w.mil(0), w.mil(y - 10), rng.choice((1, 2))))
    w.add("    next_corner: %s %s %d" % (w.mil(-10), w.mil(y), rng.choice((1, 2))))
    w.add("    next_corner: %s %s 0" % (w.mil(-x), w.mil(y)))
    w.add("    close_polyline: 0")
    if rng.random() < 0.5:
        w.add("  outline_polyline: %s %s %s" % (w.mil(6), w.mil(-x - 10), w.mil(y)))
        w.add("    next_corner: %s %s 0" % (w.mil(-x - 10), w.mil(y - 40)))


def smt_footprint(w, rng, name, index, pins):
    per_side = (pins + 1) // 2
    pitch = rng.choice((25, 50))
    span = pitch * (per_side - 1)
    row = rng.choice((120, 150, 200))
    half_x, half_y = row + 60, span / 2 + 40
    header(w, rng, name, half_x, half_y, index)
    outline(w, rng, half_x, half_y)
    w.add("  n_pins: %d" % pins)
    shape = rng.choice((3, 4, 5))
    width = pitch * 0.6
    length = 60
    radius = width / 4 if shape == 4 else 0
    for p in range(pins):
        side = 0 if p < per_side else 1
        k = p if side == 0 else p - per_side
        x = -row if side == 0 else row
        y = span / 2 - pitch * k if side == 0 else -span / 2 + pitch * k
        w.add('    pin: "%d" 0 %s %s %d' % (p + 1, w.mil(x), w.mil(y), 0 if side == 0 else 180))
        if index % 7 == 6:
            # A bottom-side part: the pad, mask and paste of the bottom.
            pad_lines(w, "bottom", shape, width, length, radius)
        else:
            pad_lines(w, "top", shape, width, length, radius, paste=p % 5 != 4)


def through_hole_footprint(w, rng, name, index, pins, paste=False):
    per_side = (pins + 1) // 2
    span = 100 * (per_side - 1)
    row = rng.choice((150, 300))
    half_x, half_y = row + 60, span / 2 + 60
    header(w, rng, name, half_x, half_y, index)
    outline(w, rng, half_x, half_y)
    w.add("  n_pins: %d" % pins)
    hole = rng.choice((28, 32, 36, 40))
    for p in range(pins):
        side = 0 if p < per_side else 1
        k = p if side == 0 else p - per_side
        x = -row if side == 0 else row
        y = span / 2 - 100 * k if side == 0 else -span / 2 + 100 * k
        w.add('    pin: "%d" %s %s %s 0' % (p + 1, w.mil(hole), w.mil(x), w.mil(y)))
        shape = 2 if p == 0 else rng.choice((1, 6))
        connect = p % 4 if p % 9 == 8 else None
        pad_lines(w, "top", shape, hole + 24, 0, 0, connect, paste=paste)
        inner = "      inner_pad: 1 %s 0 0 0" % w.mil(hole + 20)
        if connect is not None:
            inner += " %d" % connect
        w.add(inner)
        pad_lines(w, "bottom", shape, hole + 24, 0, 0, connect, paste=paste)


def generate(count, seed, min_pins, max_pins, all_pads=False):
    rng = random.Random(seed)
    blocks = []
    for index in range(count):
        unit = MIL if index % 2 == 0 else NM
        w = Writer(unit)
        pins = rng.randint(min_pins, max_pins)
        if all_pads:
            # Every pin with all seven pad slots filled: the most memory a
            # pin takes for its text.
            through_hole_footprint(w, rng, "TH%d-%05d" % (pins, index), index, pins, paste=True)
        elif index % 3 == 2:
            through_hole_footprint(w, rng, "TH%d-%05d" % (pins, index), index, pins)
        else:
            smt_footprint(w, rng, "SMT%d-%05d" % (pins, index), index, pins)
        blocks.append("\n".join(w.lines) + "\n")
    return "\n".join(blocks) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("path")
    parser.add_argument("--count", type=int, default=8192)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--min-pins", type=int, default=8)
    parser.add_argument("--max-pins", type=int, default=64)
    parser.add_argument("--all-pads", action="store_true",
                        help="through-hole pins with all seven pad records each")
    options = parser.parse_args()
    if options.count < 0 or options.min_pins < 1 or options.max_pins < options.min_pins:
        parser.error("need count >= 0 and 1 <= min-pins <= max-pins")
    text = generate(options.count, options.seed, options.min_pins, options.max_pins,
                    options.all_pads)
    with open(options.path, "w", newline="\n") as f:
        f.write(text)


if __name__ == "__main__":
    main()
