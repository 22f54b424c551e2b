"""Screenshots of the X server and what the scenarios read in them.

  screen_pixels.py png SHOT.xwd SHOT.png   the xwd dump (X Window Dump, as
                                           xwd writes it) as an RGB PNG
  screen_pixels.py series SHOT.png X Y W H  the chart's two series in the
                                           window at that place: a red one and
                                           a blue one, each spread over its
                                           own axis's height
  screen_pixels.py painted SHOT.png X Y W H  the window at that place is drawn:
                                           text (dark pixels) on its face

Only the standard library: the PNG is written without filters, and read
back the same way.
"""

import struct
import sys
import zlib


def read_xwd(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = struct.unpack(">25I", data[:100])
    header_size, _version, pixmap_format, depth, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    masks = fields[14:17]
    ncolors = fields[19]
    if pixmap_format != 2 or bits_per_pixel not in (24, 32) or depth < 24:
        sys.exit(f"unexpected xwd dump: format {pixmap_format}, depth {depth}, {bits_per_pixel} bpp")
    start = header_size + 12 * ncolors
    step = bits_per_pixel // 8
    # The byte of each pixel that holds red, green and blue (8 bits each).
    places = []
    for mask in masks:
        byte = ((mask & -mask).bit_length() - 1) // 8
        places.append(byte if byte_order == 0 else step - 1 - byte)
    rows = []
    for y in range(height):
        line = data[start + y * bytes_per_line : start + y * bytes_per_line + step * width]
        row = bytearray(3 * width)
        for channel, place in enumerate(places):
            row[channel::3] = line[place::step]
        rows.append(bytes(row))
    return width, height, rows


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def write_png(path, width, height, rows):
    raw = b"".join(b"\0" + row for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        f.write(chunk(b"IEND", b""))


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    at, idat = 8, b""
    while at < len(data):
        (length,) = struct.unpack(">I", data[at : at + 4])
        kind, body = data[at + 4 : at + 8], data[at + 8 : at + 8 + length]
        if kind == b"IHDR":
            width, height = struct.unpack(">II", body[:8])
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = 1 + 3 * width
    return width, height, [raw[y * stride + 1 : (y + 1) * stride] for y in range(height)]


def pixels(rows, test):
    """(x, y) of every pixel whose (r, g, b) passes the test."""
    for y, row in enumerate(rows):
        for x in range(len(row) // 3):
            if test(row[3 * x], row[3 * x + 1], row[3 * x + 2]):
                yield x, y


def window(path, x, y, w, h):
    """The rows of the screenshot inside the window at that place."""
    _, _, rows = read_png(path)
    return [row[3 * x : 3 * (x + w)] for row in rows[y : y + h]]


def series(path, x, y, w, h):
    rows = window(path, x, y, w, h)
    red = list(pixels(rows, lambda r, g, b: r > 200 and g < 70 and b < 70))
    blue = list(pixels(rows, lambda r, g, b: b > 200 and r < 70 and g < 70))
    if len(red) < 50 or len(blue) < 50:
        sys.exit(f"{path}: the series are not drawn ({len(red)} red, {len(blue)} blue pixels)")
    red_span = max(y for _, y in red) - min(y for _, y in red)
    blue_span = max(y for _, y in blue) - min(y for _, y in blue)
    print(f"red series over {red_span} rows, blue series over {blue_span} rows")
    # Both run from their lowest to their highest value over most of the plot:
    # a series drawn on the other's scale lies flat, a thousandth of its height.
    if min(red_span, blue_span) < 100 or min(red_span, blue_span) < 0.5 * max(red_span, blue_span):
        sys.exit(f"{path}: one series is flattened, the axes do not have their own scales")


def painted(path, x, y, w, h):
    face = window(path, x, y, w, h)
    dark = sum(1 for _ in pixels(face, lambda r, g, b: r + g + b < 200))
    light = sum(1 for _ in pixels(face, lambda r, g, b: r + g + b > 600))
    print(f"window at {x},{y} {w}x{h}: {dark} dark pixels, {light} light ones")
    if dark < 30 or light < w * h // 4:
        sys.exit(f"{path}: the window at {x},{y} shows no text on its face")


def main(argv):
    if argv[1] == "png":
        write_png(argv[3], *read_xwd(argv[2]))
    elif argv[1] == "series":
        series(argv[2], *map(int, argv[3:7]))
    elif argv[1] == "painted":
        painted(argv[2], *map(int, argv[3:7]))
    else:
        sys.exit(f"unknown command {argv[1]}")


main(sys.argv)
