#!/usr/bin/env python3
"""Checks that every file named on the command line is a complete PNG: the
signature, every chunk's length and CRC, an IEND at the end, and IDAT data
that inflates to exactly the rows the header promises. Prints each bad file
with the reason; exit status 1 when there was one."""
import struct
import sys
import zlib

CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


def problem(path):
    data = open(path, 'rb').read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        return 'no PNG signature (%d bytes)' % len(data)
    pos, idat, header, ended = 8, b'', None, False
    while pos < len(data):
        if pos + 12 > len(data):
            return 'cut inside a chunk header at byte %d' % pos
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if len(body) != length or pos + 12 + length > len(data):
            return 'cut inside %s at byte %d' % (kind.decode('latin-1'), pos)
        (crc,) = struct.unpack('>I', data[pos + 8 + length:pos + 12 + length])
        if crc != zlib.crc32(kind + body):
            return 'bad CRC in %s' % kind.decode('latin-1')
        if kind == b'IHDR':
            header = struct.unpack('>IIBB', body[:10])
        elif kind == b'IDAT':
            idat += body
        elif kind == b'IEND':
            ended = True
            break
        pos += 12 + length
    if not header or not ended:
        return 'no IHDR or no IEND'
    width, height, depth, colour = header
    row = 1 + (width * CHANNELS[colour] * depth + 7) // 8
    try:
        pixels = zlib.decompress(idat)
    except zlib.error as e:
        return 'IDAT does not inflate: %s' % e
    if len(pixels) != row * height:
        return 'IDAT holds %d bytes, %d expected' % (len(pixels), row * height)
    return None


bad = 0
for name in sys.argv[1:]:
    why = problem(name)
    if why:
        print('%s: %s' % (name, why))
        bad = 1
sys.exit(bad)
