"""What the KiCad tests share: KiCad's pcbnew module (None when it is not
installed), lengths in KiCad's nanometres, and the picture of a pad of a
footprint dump (tests/kicad/dump_footprints.cpp)."""

try:
    import pcbnew  # noqa: F401
except ImportError:
    pcbnew = None

NM_PER_INCH = 25400000


def nm(inches):
    return round(inches * NM_PER_INCH)


def real(pad):
    """Whether the dumped pad has a shape that is drawn."""
    return 1 <= pad["shape"] <= 6


def picture(pad, square_as_rect=False):
    """Shape code, length along x at angle 0, width across, corner radius
    (nm); with `square_as_rect` a square (2) reads as a rectangle (3)."""
    shape, w = pad["shape"], nm(pad["width"])
    if shape in (3, 4, 5):
        return (shape, nm(pad["len1"] + pad["len2"]), w, nm(pad["radius"]) if shape == 4 else 0)
    if shape == 2 and square_as_rect:
        return (3, w, w, 0)
    return (shape, w, w, 0)
