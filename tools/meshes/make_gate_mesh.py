#!/usr/bin/env python3
"""Writes the gate's frame to assets/meshes/gate_frame.obj.

Two posts and a top beam around a 2.2 x 2.7 opening, standing on y = 0, the opening centred on
x = 0. Submesh 0 is the frame (the gate's colour), submesh 1 the glowing strips on the inside of
the opening, which a blue gate tints by its kind.
"""
import os

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "meshes", "gate_frame.obj")

FACES = [  # normal, then the four corners as (x, y, z) picks of min/max
    ((1, 0, 0), [(1, 0, 0), (1, 1, 0), (1, 1, 1), (1, 0, 1)]),
    ((-1, 0, 0), [(0, 0, 1), (0, 1, 1), (0, 1, 0), (0, 0, 0)]),
    ((0, 1, 0), [(0, 1, 0), (0, 1, 1), (1, 1, 1), (1, 1, 0)]),
    ((0, -1, 0), [(0, 0, 1), (0, 0, 0), (1, 0, 0), (1, 0, 1)]),
    ((0, 0, 1), [(1, 0, 1), (1, 1, 1), (0, 1, 1), (0, 0, 1)]),
    ((0, 0, -1), [(0, 0, 0), (0, 1, 0), (1, 1, 0), (1, 0, 0)]),
]


def cuboid(lo, hi):
    quads = []
    for normal, corners in FACES:
        quad = [tuple(hi[k] if c[k] else lo[k] for k in range(3)) for c in corners]
        quads.append((quad, normal))
    return quads


def main():
    frame = (cuboid((-1.38, 0.0, -0.16), (-1.1, 3.0, 0.16)) + cuboid((1.1, 0.0, -0.16), (1.38, 3.0, 0.16)) +
             cuboid((-1.38, 2.78, -0.16), (1.38, 3.06, 0.16)))
    glow = (cuboid((-1.12, 0.05, -0.1), (-1.04, 2.76, 0.1)) + cuboid((1.04, 0.05, -0.1), (1.12, 2.76, 0.1)) +
            cuboid((-1.1, 2.7, -0.1), (1.1, 2.8, 0.1)))
    lines = ["# gate_frame.obj (made by tools/meshes/make_gate_mesh.py)"]
    body = []
    v = n = 0
    for group, quads in (("frame", frame), ("glow", glow)):
        body.append("usemtl " + group)
        for quad, normal in quads:
            for p in quad:
                lines.append("v %.4f %.4f %.4f" % p)
            lines.append("vn %d %d %d" % normal)
            n += 1
            # Faces wind so that Cross(b - a, c - a) points out of the box.
            body.append("f " + " ".join("%d//%d" % (v + k + 1, n) for k in range(4)))
            v += 4
    with open(OUT, "w") as f:
        f.write("\n".join(lines + body) + "\n")


if __name__ == "__main__":
    main()
