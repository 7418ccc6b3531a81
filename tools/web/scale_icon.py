#!/usr/bin/env python3
"""The page's home-screen icons: the game's 32 px icon (dist/icons) enlarged
by a whole factor, each of its pixels a sharp square, as the desktop sizes
are. Reads and writes 8-bit RGBA PNG with the standard library alone, the
same bytes on every run.
    scale_icon.py SOURCE.png SIZE OUT.png
"""
import struct
import sys
import zlib

SIGNATURE = b'\x89PNG\r\n\x1a\n'


def chunks(data):
    at = len(SIGNATURE)
    while at < len(data):
        length, kind = struct.unpack('>I4s', data[at:at + 8])
        yield kind, data[at + 8:at + 8 + length]
        at += 12 + length


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read_rgba(path):
    data = open(path, 'rb').read()
    if not data.startswith(SIGNATURE):
        sys.exit(f'{path}: not a PNG')
    header = None
    packed = b''
    for kind, body in chunks(data):
        if kind == b'IHDR':
            header = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            packed += body
    width, height, depth, colour, _, _, interlace = header
    if (depth, colour, interlace) != (8, 6, 0):
        sys.exit(f'{path}: want 8-bit RGBA without interlacing, got depth {depth}, colour {colour}, '
                 f'interlace {interlace}')
    raw = zlib.decompress(packed)
    stride = width * 4
    rows = []
    previous = bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for i in range(stride):
            left = row[i - 4] if i >= 4 else 0
            up = previous[i]
            corner = previous[i - 4] if i >= 4 else 0
            if kind == 1:
                row[i] = (row[i] + left) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + up) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + ((left + up) >> 1)) & 0xFF
            elif kind == 4:
                row[i] = (row[i] + paeth(left, up, corner)) & 0xFF
            elif kind != 0:
                sys.exit(f'{path}: unknown row filter {kind}')
        rows.append(bytes(row))
        previous = row
    return width, height, rows


def write_rgba(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
    raw = b''.join(b'\x00' + row for row in rows)
    png = (SIGNATURE + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)) +
           chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))
    with open(path, 'wb') as out:
        out.write(png)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    source, size, target = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    width, height, rows = read_rgba(source)
    if width != height or size % width != 0:
        sys.exit(f'{source}: {width}x{height} does not enlarge to {size} px by a whole factor')
    factor = size // width
    big = []
    for row in rows:
        line = b''.join(row[x * 4:x * 4 + 4] * factor for x in range(width))
        big.extend([line] * factor)
    write_rgba(target, size, size, big)


if __name__ == '__main__':
    main()
