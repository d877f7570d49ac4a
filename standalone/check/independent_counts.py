#!/usr/bin/env python3
"""An independent count of what `maploom check` reports, from the OBJ file itself, with numpy:
per object (g or o), its triangles, zero-area, flipped, overlapping and outside faces, its
islands (faces joined through shared map vertices: corners with the same position and the
same texture coordinate) with their faces and UV and world areas; and at 256 x 256 (on the
objects of at most 400 triangles) the smallest gap between islands from every pair of faces,
and the first bleeding mip level from every texel of every level. The maploom report must agree on every count, and on the areas (tolerances
below, with their reasons).

    independent_counts.py MAPLOOM MODEL.obj...

Prints one line per model and 'N passed, N failed'; exits 77 (skipped) without numpy or
without any of the models, 1 when a count differs.
"""
import json
import os
import subprocess
import sys

try:
    import numpy as np
except ImportError:
    print("numpy is missing (Debian: python3-numpy): skipped")
    sys.exit(77)

GRID = 1 << 20  # the analysis grid of u and v: 2^-20


def read_obj(path):
    """Positions, texture coordinates (as float32, as the import keeps them) and per object
    its triangles: (position index triple, uv index triple), fanned from the first corner."""
    positions, uvs, objects = [], [], []
    current = None
    with open(path, errors="replace") as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            if parts[0] == "v":
                positions.append([float(x) for x in parts[1:4]])
            elif parts[0] == "vt":
                uvs.append([float(x) for x in parts[1:3]])
            elif parts[0] in ("g", "o"):
                current = None
                name = " ".join(parts[1:])
                objects.append((name, []))
                current = objects[-1][1]
            elif parts[0] == "f":
                if current is None:
                    objects.append(("defaultobject", []))
                    current = objects[-1][1]
                corners = []
                for c in parts[1:]:
                    fields = c.split("/")
                    p = int(fields[0])
                    t = int(fields[1]) if len(fields) > 1 and fields[1] else None
                    corners.append((p - 1 if p > 0 else len(positions) + p,
                                    None if t is None else (t - 1 if t > 0 else len(uvs) + t)))
                for k in range(1, len(corners) - 1):
                    tri = (corners[0], corners[k], corners[k + 1])
                    current.append(([c[0] for c in tri], [c[1] for c in tri]))
    return (np.array(positions, dtype=np.float32).astype(np.float64), np.array(uvs, dtype=np.float32),
            [(n, t) for n, t in objects if t])


def snapped_orientation(s):
    """Twice the signed area of each snapped triangle, exactly (Python integers)."""
    return [(b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]) for a, b, c in s]


def overlapping(s, area):
    """Faces of positive area whose interiors overlap another's (separating axes on the
    snapped, counter-clockwise triangles; touching is no overlap)."""
    tris = []
    for t, a in zip(s, area):
        tris.append(None if a == 0 else (t if a > 0 else (t[0], t[2], t[1])))
    hit = [False] * len(tris)

    def separated(t, o):
        for e in range(3):
            a, b = t[e], t[(e + 1) % 3]
            if all((b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]) <= 0 for p in o):
                return True
        return False

    box = [None if t is None else (min(p[0] for p in t), min(p[1] for p in t), max(p[0] for p in t),
                                   max(p[1] for p in t)) for t in tris]
    for i in range(len(tris)):
        if tris[i] is None:
            continue
        for j in range(i + 1, len(tris)):
            if tris[j] is None:
                continue
            bi, bj = box[i], box[j]
            if bi[2] <= bj[0] or bj[2] <= bi[0] or bi[3] <= bj[1] or bj[3] <= bi[1]:
                continue
            if not separated(tris[i], tris[j]) and not separated(tris[j], tris[i]):
                hit[i] = hit[j] = True
    return sum(hit)


def islands(positions, uvs, triangles):
    """Islands through shared map vertices: as the import builds them, corners share a map
    vertex when they share the position (by value) and the texture coordinate (by value)."""
    parent = {}

    def key(p, t):
        return tuple(float(x) for x in positions[p]) + tuple(float(x) for x in uvs[t])

    def find(x):
        while parent.setdefault(x, x) != x:
            parent[x] = parent[parent[x]]
            x = parent[x]
        return x

    for p, t in triangles:
        for k in (1, 2):
            a, b = find(key(p[0], t[0])), find(key(p[k], t[k]))
            if a != b:
                parent[b] = a
    number, island = {}, []
    for p, t in triangles:
        island.append(number.setdefault(find(key(p[0], t[0])), len(number)))
    return island


def count(positions, uvs, triangles):
    uv = [[uvs[i] for i in t] for _, t in triangles]
    s = [[(int(round(float(p[0]) * GRID)), int(round(float(p[1]) * GRID))) for p in t] for t in uv]
    area = snapped_orientation(s)
    outside = sum(1 for t in uv if any(not (0 <= p[0] <= 1 and 0 <= p[1] <= 1) for p in t))
    island = islands(positions, uvs, triangles)
    n = max(island) + 1 if island else 0
    faces, uv_area, world_area = [0] * n, [0.0] * n, [0.0] * n
    for k, ((p, _), t) in enumerate(zip(triangles, uv)):
        a = island[k]
        faces[a] += 1
        e1, e2 = t[1].astype(np.float64) - t[0], t[2].astype(np.float64) - t[0]
        uv_area[a] += 0.5 * abs(e1[0] * e2[1] - e1[1] * e2[0])
        w = positions[p]
        world_area[a] += 0.5 * np.linalg.norm(np.cross(w[1] - w[0], w[2] - w[0]))
    return {"faces": len(triangles), "zero_area": sum(1 for a in area if a == 0),
            "flipped": sum(1 for a in area if a < 0), "overlapping": overlapping(s, area), "outside": outside,
            "island_faces": faces, "uv_area": uv_area, "world_area": world_area}


SIZE = 256  # the texture size of the gap and mip comparison (small: the count below is plain)


def clip_to_square(poly):
    """Sutherland-Hodgman against 0 <= x, y <= SIZE."""
    for axis, keep in ((0, lambda v: v), (0, lambda v: SIZE - v), (1, lambda v: v), (1, lambda v: SIZE - v)):
        out = []
        for i, s in enumerate(poly):
            e = poly[(i + 1) % len(poly)]
            vs, ve = keep(s[axis]), keep(e[axis])
            if vs >= 0:
                out.append(s)
            if (vs >= 0) != (ve >= 0):
                t = vs / (vs - ve)
                out.append((s[0] + t * (e[0] - s[0]), s[1] + t * (e[1] - s[1])))
        poly = out
        if not poly:
            break
    return poly


def polygon_area(p):
    return 0.5 * abs(sum(p[i][0] * p[(i + 1) % len(p)][1] - p[(i + 1) % len(p)][0] * p[i][1] for i in range(len(p))))


def point_segment(p, a, b):
    d = np.subtract(b, a)
    n = float(np.dot(d, d))
    t = 0.0 if n == 0 else min(1.0, max(0.0, float(np.dot(np.subtract(p, a), d)) / n))
    return float(np.hypot(a[0] + t * d[0] - p[0], a[1] + t * d[1] - p[1]))


def polygons_apart(p, q):
    """0 when the convex polygons meet, else the least corner-to-side distance."""
    def cross(o, a, b):
        return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])

    def inside(pt, poly):
        signs = [cross(poly[i], poly[(i + 1) % len(poly)], pt) for i in range(len(poly))]
        return not (any(c > 0 for c in signs) and any(c < 0 for c in signs))

    for i in range(len(p)):
        for j in range(len(q)):
            a, b, c, d = p[i], p[(i + 1) % len(p)], q[j], q[(j + 1) % len(q)]
            d1, d2, d3, d4 = cross(a, b, c), cross(a, b, d), cross(c, d, a), cross(c, d, b)
            if d1 * d2 < 0 and d3 * d4 < 0:
                return 0.0
    if inside(p[0], q) or inside(q[0], p):
        return 0.0
    return min(min(point_segment(x, q[j], q[(j + 1) % len(q)]) for x in p for j in range(len(q))),
               min(point_segment(x, p[i], p[(i + 1) % len(p)]) for x in q for i in range(len(p))))


def meeting_texels(tri, side):
    """Texels of a side x side grid whose open square holds a point of the triangle (corners in
    texels of that grid): the square and the triangle are apart on no axis, strictly."""
    t = np.array(tri, dtype=np.float64)
    x0, y0 = max(0, int(np.floor(t[:, 0].min()))), max(0, int(np.floor(t[:, 1].min())))
    x1, y1 = min(side, int(np.ceil(t[:, 0].max()))), min(side, int(np.ceil(t[:, 1].max())))
    if x0 >= x1 or y0 >= y1:
        return None
    i, j = np.meshgrid(np.arange(x0, x1), np.arange(y0, y1))
    hit = (i < t[:, 0].max()) & (i + 1 > t[:, 0].min()) & (j < t[:, 1].max()) & (j + 1 > t[:, 1].min())
    for k in range(3):
        a, b = t[k], t[(k + 1) % 3]
        n = np.array([a[1] - b[1], b[0] - a[0]])
        proj = t @ n
        lo, hi = proj.min(), proj.max()
        corners = [i * n[0] + j * n[1] + dx * n[0] + dy * n[1] for dx in (0, 1) for dy in (0, 1)]
        smin, smax = np.minimum.reduce(corners), np.maximum.reduce(corners)
        hit &= (smin < hi) & (smax > lo)
    return (j[hit], i[hit])


def first_bleeding_level(tris, island):
    """The mip rule, level by level, every level from the faces."""
    level = 0
    while True:
        side = -(-SIZE // (1 << level))
        masks = {}
        for tri, a in zip(tris, island):
            texels = meeting_texels([(x * side / SIZE, y * side / SIZE) for x, y in tri], side)
            if texels is not None and len(texels[0]):
                masks.setdefault(a, np.zeros((side, side), dtype=bool))[texels] = True
        if len(masks) < 2:
            return None
        grown = {}
        for a, m in masks.items():
            g = np.zeros((side + 2, side + 2), dtype=bool)
            for dy in range(3):
                for dx in range(3):
                    g[dy:dy + side, dx:dx + side] |= m
            grown[a] = g[1:side + 1, 1:side + 1]
        if any((grown[a] & masks[b]).any() for a in masks for b in masks if a < b):
            return level
        if side == 1:
            return None
        level += 1


def gaps_and_mips(uvs, triangles, island):
    """The smallest gap between islands in texels at SIZE (faces clipped to the unit square)
    and the first bleeding level, both from every pair of faces and every texel."""
    solid = []
    for (p, t), a in zip(triangles, island):
        tri = [(float(uvs[k][0]) * SIZE, float(uvs[k][1]) * SIZE) for k in t]
        s = [(int(round(float(uvs[k][0]) * GRID)), int(round(float(uvs[k][1]) * GRID))) for k in t]
        if snapped_orientation([s])[0] == 0:
            continue
        clipped = clip_to_square(tri)
        solid.append((tri, clipped if len(clipped) >= 3 and polygon_area(clipped) > 0 else None, a))
    gap = None
    for i in range(len(solid)):
        for j in range(i + 1, len(solid)):
            if solid[i][2] == solid[j][2] or solid[i][1] is None or solid[j][1] is None:
                continue
            d = polygons_apart(solid[i][1], solid[j][1])
            gap = d if gap is None else min(gap, d)
    return gap, first_bleeding_level([s[0] for s in solid], [s[2] for s in solid])


def compare(maploom, model):
    positions, uvs, objects = read_obj(model)
    run = subprocess.run([maploom, "check", model, "--json", "-q"], capture_output=True, text=True)
    if run.returncode != 0:
        return ["maploom check exited %d: %s" % (run.returncode, run.stderr.strip())]
    nodes = json.loads(run.stdout)["nodes"]
    problems = []
    mine = [(name, tris) for name, tris in objects if all(t is not None for _, tri in tris for t in tri)]
    if [n["name"] for n in nodes] != [name for name, _ in mine]:
        return ["nodes %s, expected %s" % ([n["name"] for n in nodes], [name for name, _ in mine])]
    for node, (name, tris) in zip(nodes, mine):
        want = count(positions, uvs, tris)
        for key in ("faces", "zero_area", "flipped", "overlapping", "outside"):
            if node[key] != want[key]:
                problems.append("%s: %s %d, counted %d" % (name, key, node[key], want[key]))
        got_faces = [i["faces"] for i in node["islands"]]
        if got_faces != want["island_faces"]:
            problems.append("%s: island faces %s, counted %s" % (name, got_faces, want["island_faces"]))
            continue
        # The OBJ reader's own number parsing may round a coordinate's last float bit
        # otherwise than Python does (6e-8 of it): UV areas to 1e-6. World positions also pass
        # through the node's transform in single precision, whose rounding the areas of small
        # triangles magnify: 1e-5.
        for key, rtol in (("uv_area", 1e-6), ("world_area", 1e-5)):
            got = np.array([i[key] for i in node["islands"]])
            if not np.allclose(got, want[key], rtol=rtol, atol=1e-12):
                problems.append("%s: %s %s, counted %s" % (name, key, got, want[key]))
    # The gaps and mip levels at SIZE, on the nodes small enough for every pair of faces.
    run = subprocess.run([maploom, "check", model, "--json", "-q", "--size", str(SIZE)], capture_output=True, text=True)
    for node, (name, tris) in zip(json.loads(run.stdout)["nodes"], mine):
        if len(tris) > 400:
            continue
        gap, mip = gaps_and_mips(uvs, tris, islands(positions, uvs, tris))
        got_gap = node["min_gap"]["texels"] if node["min_gap"] else None
        if (gap is None) != (got_gap is None) or (gap is not None and abs(gap - got_gap) > 1e-6 * (1 + gap)):
            problems.append("%s: min gap %s, measured %s" % (name, got_gap, gap))
        if node["first_bleeding_mip"] != mip:
            problems.append("%s: first bleeding mip %s, found %s" % (name, node["first_bleeding_mip"], mip))
    return problems


def main():
    maploom, models = sys.argv[1], [m for m in sys.argv[2:] if os.path.exists(m)]
    if not models:
        print("none of the models is here (Debian: assimp-testmodels): skipped")
        sys.exit(77)
    failed = 0
    for model in models:
        problems = compare(maploom, model)
        print("%s: %s" % (model, "agrees" if not problems else "; ".join(problems)))
        failed += bool(problems)
    print("%d passed, %d failed" % (len(models) - failed, failed))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
