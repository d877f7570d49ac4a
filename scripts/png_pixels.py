#!/usr/bin/env python3
# Prints the decoded pixels of PNG files as one digest each (width, height, bit depth, colour
# type and a SHA-256 of the unfiltered rows), so that two renders compare by their pixels, not
# by how the writer compressed them. Standard library only.
import hashlib
import struct
import sys
import zlib


def unfilter(data, height, stride, bpp):
    rows, prev, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = data[pos], bytearray(data[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], (prev[i - bpp] if i >= bpp else 0)
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + ((a + b) >> 1)) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
            elif kind != 0:
                raise ValueError(f"unknown filter {kind}")
        rows.append(bytes(line))
        prev = line
    return b"".join(rows)


def digest(path):
    with open(path, "rb") as f:
        blob = f.read()
    if blob[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    pos, idat, header = 8, [], None
    while pos < len(blob):
        length, kind = struct.unpack(">I4s", blob[pos:pos + 8])
        body = blob[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if interlace:
        raise ValueError(f"{path}: interlaced PNG")
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    bpp = max(1, channels * depth // 8)
    stride = (width * channels * depth + 7) // 8
    pixels = unfilter(zlib.decompress(b"".join(idat)), height, stride, bpp)
    return f"{width}x{height} depth {depth} colour {colour} {hashlib.sha256(pixels).hexdigest()}"


if __name__ == "__main__":
    status = 0
    for name in sys.argv[1:]:
        try:
            print(f"{digest(name)}  {name}")
        except (OSError, ValueError, KeyError, zlib.error) as e:
            print(f"error: {e}", file=sys.stderr)
            status = 1
    sys.exit(status)
