#!/usr/bin/env python3
"""Writes the chainsaw's meshes to assets/meshes/ as OBJ files.

saw_bar.obj: the guide bar, pivoted at its root so that scaling y stretches it to any length
(y from 0 to 1, 0.4 tall along x, 0.07 thick along z). Submesh 0 is the two flat faces (blade
colour), submesh 1 the rim (stroke colour).
saw_tip.obj: the rounded nose (a disc of radius 0.2 about z, 0.07 thick). Submesh 0 is the rim
(stroke colour), submesh 1 the two faces (blade colour), matching how the saw tints them.
"""
import math
import os

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "meshes")


def write(name, groups):
    lines = ["# " + name + " (made by tools/meshes/make_saw_meshes.py)"]
    vi = vt = vn = 0
    body = []
    for group, quads in groups:
        body.append("usemtl " + group)
        for quad, normal in quads:
            for p in quad:
                lines.append("v %.5f %.5f %.5f" % p)
            for p in quad:
                lines.append("vt %.5f %.5f" % (p[0] + 0.5, p[1]))
            lines.append("vn %.5f %.5f %.5f" % normal)
            vn += 1
            idx = [f"{vi + k + 1}/{vt + k + 1}/{vn}" for k in range(len(quad))]
            body.append("f " + " ".join(idx))
            vi += len(quad)
            vt += len(quad)
    with open(os.path.join(OUT, name), "w") as f:
        f.write("\n".join(lines + body) + "\n")


def bar():
    hx, hz = 0.2, 0.035
    faces = [
        ([(-hx, 0, hz), (hx, 0, hz), (hx, 1, hz), (-hx, 1, hz)], (0, 0, 1)),
        ([(hx, 0, -hz), (-hx, 0, -hz), (-hx, 1, -hz), (hx, 1, -hz)], (0, 0, -1)),
    ]
    rim = [
        ([(hx, 0, hz), (hx, 0, -hz), (hx, 1, -hz), (hx, 1, hz)], (1, 0, 0)),
        ([(-hx, 0, -hz), (-hx, 0, hz), (-hx, 1, hz), (-hx, 1, -hz)], (-1, 0, 0)),
        ([(-hx, 1, hz), (hx, 1, hz), (hx, 1, -hz), (-hx, 1, -hz)], (0, 1, 0)),
        ([(-hx, 0, -hz), (hx, 0, -hz), (hx, 0, hz), (-hx, 0, hz)], (0, -1, 0)),
    ]
    write("saw_bar.obj", [("blade", faces), ("stroke", rim)])


def tip():
    r, hz, n = 0.2, 0.035, 24
    rim, faces = [], []
    for i in range(n):
        a0 = 2 * math.pi * i / n
        a1 = 2 * math.pi * (i + 1) / n
        p0 = (r * math.cos(a0), r * math.sin(a0))
        p1 = (r * math.cos(a1), r * math.sin(a1))
        mid = (a0 + a1) / 2
        rim.append(([(p0[0], p0[1], -hz), (p1[0], p1[1], -hz), (p1[0], p1[1], hz), (p0[0], p0[1], hz)],
                    (math.cos(mid), math.sin(mid), 0)))
        faces.append(([(0, 0, hz), (p0[0], p0[1], hz), (p1[0], p1[1], hz)], (0, 0, 1)))
        faces.append(([(0, 0, -hz), (p1[0], p1[1], -hz), (p0[0], p0[1], -hz)], (0, 0, -1)))
    write("saw_tip.obj", [("stroke", rim), ("blade", faces)])


if __name__ == "__main__":
    bar()
    tip()
