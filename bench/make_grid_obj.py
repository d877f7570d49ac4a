#!/usr/bin/env python3
"""Writes the benchmark grid as an OBJ file: a wavy sheet of COLUMNS x ROWS quads (two
triangles each), its layout cut into islands of 50 columns with gaps between, the same grid
that end_to_end_bench generates (1000 x 500 quads: 1,000,000 triangles). With --texture the
OBJ also names a material (an .mtl beside it) whose diffuse map is a 256 x 256 16-bit PNG
checker, so that `maploom render` runs the bake pass.

    bench/make_grid_obj.py OUT.obj [--columns 1000] [--rows 500] [--texture]
"""
import argparse
import math
import os
import struct
import zlib


def write_png(path, side):
    """A side x side 16-bit RGBA checker of 16-pixel squares."""
    rows = bytearray()
    for y in range(side):
        rows.append(0)
        for x in range(side):
            on = ((x ^ y) & 16) != 0
            r, g, b = (0xFF00, 0x8000, 0) if on else (0, 0x4000 + 64 * x, 0xC000)
            rows += struct.pack(">HHHH", r, g, b, 0xFFFF)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 16, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(rows), 6)))
        f.write(chunk(b"IEND", b""))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("--columns", type=int, default=1000)
    parser.add_argument("--rows", type=int, default=500)
    parser.add_argument("--island-columns", type=int, default=50)
    parser.add_argument("--texture", action="store_true")
    a = parser.parse_args()
    cols, rows, ic = a.columns, a.rows, a.island_columns
    if cols % ic:
        parser.error("--columns must be a multiple of --island-columns")
    islands = cols // ic
    width = cols + (islands - 1) * 4.0  # 4 columns of gap between islands

    lines = ["# {:,} triangles as {:,} quads\n".format(2 * cols * rows, cols * rows)]
    if a.texture:
        stem = os.path.splitext(os.path.basename(a.out))[0]
        folder = os.path.dirname(os.path.abspath(a.out))
        write_png(os.path.join(folder, stem + "_checker.png"), 256)
        with open(os.path.join(folder, stem + ".mtl"), "w") as m:
            m.write("newmtl checker\nKd 1 1 1\nmap_Kd %s_checker.png\n" % stem)
        lines.append("mtllib %s.mtl\n" % stem)
    with open(a.out, "w") as out:
        out.writelines(lines)
        out.writelines("v %g %g %g\n" % (c * 0.01, r * 0.01, 0.05 * math.sin(c * 0.05))
                       for r in range(rows + 1) for c in range(cols + 1))
        out.writelines("vt %g %g\n" % ((island * (ic + 4) + c) / width, r / float(rows))
                       for island in range(islands) for r in range(rows + 1) for c in range(ic + 1))
        if a.texture:
            out.write("usemtl checker\n")

        def v(r, c):
            return r * (cols + 1) + c + 1

        def vt(r, c):
            island, local = divmod(c, ic)
            return island * (rows + 1) * (ic + 1) + r * (ic + 1) + local + 1

        def t(r, c, island, left):
            # The quad's texture corners all come from the island of its left column.
            return vt(r, left - left % ic) + ic if c == (island + 1) * ic else vt(r, c)

        for r in range(rows):
            out.writelines(
                "f %d/%d %d/%d %d/%d %d/%d\n" % (
                    v(r, c), t(r, c, c // ic, c), v(r, c + 1), t(r, c + 1, c // ic, c),
                    v(r + 1, c + 1), t(r + 1, c + 1, c // ic, c), v(r + 1, c), t(r + 1, c, c // ic, c))
                for c in range(cols))


if __name__ == "__main__":
    main()
