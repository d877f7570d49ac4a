#!/usr/bin/env python3
"""Writes a UV sphere as an OBJ file for the camera projection's benchmarks: LONGITUDES x
LATITUDES cells (two triangles each, one at the poles), radius 1, its layout the
latitude-longitude rectangle filling 0..1 (the seam at u = 0 = 1 has its own layout
vertices). The default 250 x 201 cells make exactly 100,000 triangles. With --texture IMAGE
the OBJ names a material (an .mtl beside it) whose diffuse map is IMAGE.

    bench/make_sphere_obj.py OUT.obj [--longitudes 250] [--latitudes 201] [--texture IMAGE]
"""
import argparse
import math
import os

parser = argparse.ArgumentParser()
parser.add_argument("out")
parser.add_argument("--longitudes", type=int, default=250)
parser.add_argument("--latitudes", type=int, default=201)
parser.add_argument("--texture")
args = parser.parse_args()
lon, lat = args.longitudes, args.latitudes

lines = []
if args.texture:
    mtl = os.path.splitext(args.out)[0] + ".mtl"
    with open(mtl, "w") as f:
        f.write("newmtl sphere\nKd 1 1 1\nmap_Kd %s\n" % args.texture)
    lines += ["mtllib %s" % os.path.basename(mtl), "usemtl sphere"]
# Vertices: the poles once, the rings between them.
lines.append("v 0 1 0")
for j in range(1, lat):
    theta = math.pi * j / lat
    for i in range(lon):
        phi = 2 * math.pi * i / lon
        lines.append("v %.6f %.6f %.6f" % (math.sin(theta) * math.cos(phi), math.cos(theta), -math.sin(theta) * math.sin(phi)))
lines.append("v 0 -1 0")
south = 2 + (lat - 1) * lon
# Layout vertices: a full (lon + 1) x (lat + 1) grid, so the seam and the poles have their own.
for j in range(lat + 1):
    for i in range(lon + 1):
        lines.append("vt %.6f %.6f" % (i / lon, 1 - j / lat))


def vert(i, j):  # 1-based OBJ index of ring j (0 = north pole, lat = south pole), longitude i
    if j == 0:
        return 1
    if j == lat:
        return south
    return 2 + (j - 1) * lon + (i % lon)


def tex(i, j):
    return 1 + j * (lon + 1) + i


faces = 0
for j in range(lat):
    for i in range(lon):
        a, b, c, d = (i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1)
        corners = [a, d, c] if j == 0 else [a, d, b] if j == lat - 1 else None
        if corners is None:
            for tri in ([a, d, c], [a, c, b]):
                lines.append("f " + " ".join("%d/%d" % (vert(*p), tex(*p)) for p in tri))
                faces += 1
        else:
            if j == lat - 1:
                corners = [a, d, b]
            lines.append("f " + " ".join("%d/%d" % (vert(*p), tex(*p)) for p in corners))
            faces += 1
with open(args.out, "w") as f:
    f.write("# UV sphere, %d triangles\n" % faces)
    f.write("\n".join(lines) + "\n")
print("%s: %d triangles" % (args.out, faces))
