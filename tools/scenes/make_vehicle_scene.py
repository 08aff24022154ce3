#!/usr/bin/env python3
"""Writes assets/scenes/demo_vehicle.json: a little tank on a yard with obstacles.

The tank's two tracks are looped Bezier paths (a stadium round the wheels, in the track's
local y-z plane) with their shoes written into the file where TrackDriver puts them at its
starting progress of 1, so the tracks look right before the tank first moves. Change the
track's size here, not in the scene file, and run the script again:

    python3 tools/scenes/make_vehicle_scene.py
"""
import json
import math
import os

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "scenes", "demo_vehicle.json")

TRACK_RADIUS = 0.45           # round ends of a track
TRACK_HALF = math.pi * TRACK_RADIUS  # half the straight run: each straight segment is as long as a quarter end
STRAIGHT_SEGMENTS = 4         # per straight run, so every segment of the path has about one length
SHOES = 36                    # per track
TRACK_X = 1.0                 # sideways distance of each track from the middle
TRACK_Y = 0.5                 # height of the track's centre
WHEEL_RADIUS = 0.34
WHEEL_Z = [-TRACK_HALF, -TRACK_HALF / 2, 0.0, TRACK_HALF / 2, TRACK_HALF]
K = 0.5523                    # cubic handle of a quarter circle


def r(v, n=4):
    return round(v + 0.0, n)


def track_points():
    """(y, z) control points: along the bottom to the front, up, back along the top, down."""
    h, rad, k = TRACK_HALF, TRACK_RADIUS, K * TRACK_RADIUS
    pts = [(-rad, -h)]

    def straight(y, z0, z1):
        for i in range(STRAIGHT_SEGMENTS):
            a = z0 + (z1 - z0) * i / STRAIGHT_SEGMENTS
            b = z0 + (z1 - z0) * (i + 1) / STRAIGHT_SEGMENTS
            pts.extend([(y, a + (b - a) / 3), (y, a + 2 * (b - a) / 3), (y, b)])

    straight(-rad, -h, h)
    pts.extend([(-rad, h + k), (-k, h + rad), (0.0, h + rad)])
    pts.extend([(k, h + rad), (rad, h + k), (rad, h)])
    straight(rad, h, -h)
    pts.extend([(rad, -h - k), (k, -h - rad), (0.0, -h - rad)])
    pts.extend([(-k, -h - rad), (-rad, -h - k), (-rad, -h)])
    return pts


def bezier(pts, t):
    """Point and derivative at t over the whole looped path, as the engine's BezierSpline."""
    count = (len(pts) - 1) // 3
    t = min(max(t, 0.0), 1.0)
    if t >= 1.0:
        seg, u = count - 1, 1.0
    else:
        seg = min(int(math.floor(t * count)), count - 1)
        u = t * count - seg
    p = [pts[seg * 3 + j] if seg * 3 + j < len(pts) - 1 else pts[0] for j in range(4)]
    v = 1 - u
    point = tuple(p[0][c] * v * v * v + p[1][c] * 3 * v * v * u + p[2][c] * 3 * v * u * u + p[3][c] * u * u * u
                  for c in range(2))
    d = tuple((p[1][c] - p[0][c]) * 3 * v * v + (p[2][c] - p[1][c]) * 6 * v * u + (p[3][c] - p[2][c]) * 3 * u * u
              for c in range(2))
    return point, d


def shoes(side):
    pts = track_points()
    out = []
    for i in range(SHOES):
        # TrackDriver's progress starts at 1: piece i sits at 1 + i / n, wrapped once.
        t = 1.0 + i / SHOES
        if t > 1.0:
            t -= 1.0
        (y, z), (dy, dz) = bezier(pts, t)
        # Looking along the path with its up away from the track's centre: with the path in
        # the y-z plane that is a pitch of the half-turned shoe.
        pitch = math.degrees(math.atan2(-dy, -dz))
        out.append({"template": "vehicle/track_shoe", "name": "Shoe%02d" % i,
                    "position": [0, r(y), r(z)], "rotation": [r(pitch, 3), 180, 0]})
    return out


def wheel(side, i, z):
    x = -TRACK_X if side == "Left" else TRACK_X
    out = 1 if side == "Right" else -1  # towards the outside of the tank
    return {
        "name": "Wheel%s%d" % (side, i), "position": [x, TRACK_Y, r(z)],
        "children": [
            {"name": "Tyre", "rotation": [0, 0, 90], "scale": [WHEEL_RADIUS * 2, 0.13, WHEEL_RADIUS * 2],
             "components": [{"type": "MeshRenderer", "mesh": "Cylinder", "materials": ["VehicleWheel"]}]},
            {"name": "Hub", "position": [out * 0.1, 0, 0], "rotation": [0, 0, 90], "scale": [0.34, 0.08, 0.34],
             "components": [{"type": "MeshRenderer", "mesh": "Cylinder", "materials": ["VehicleBody"]}]},
            {"name": "Spoke", "position": [out * 0.2, 0, 0], "scale": [0.04, 0.56, 0.1],
             "components": [{"type": "MeshRenderer", "mesh": "Box", "materials": ["VehicleHub"]}]},
        ],
    }


def track(side):
    x = -TRACK_X if side == "Left" else TRACK_X
    pts = track_points()
    name = "Track" + side
    return {
        "name": name, "position": [x, TRACK_Y, 0],
        "components": [
            {"type": "BezierSpline", "loop": True, "points": [[0, r(y), r(z)] for (y, z) in pts]},
            {"type": "TrackDriver", "bezierSpline": "Showcase/Tank/%s:BezierSpline" % name,
             "items": ["Showcase/Tank/%s/Shoe%02d" % (name, i) for i in range(SHOES)]},
        ],
        "children": shoes(side),
    }


def box(name, pos, scale, material, rot=None, mesh="Box", **extra):
    o = {"name": name, "position": pos, "scale": scale,
         "components": [dict({"type": "MeshRenderer", "mesh": mesh, "materials": [material]}, **extra)]}
    if rot:
        o["rotation"] = rot
    return o


def tank():
    wheels = [wheel(s, i, z) for s in ("Left", "Right") for i, z in enumerate(WHEEL_Z)]
    hull = [
        box("Hull", [0, 0.78, -0.05], [1.36, 0.5, 3.3], "VehicleBody"),
        box("Glacis", [0, 0.72, 1.66], [1.36, 0.34, 0.42], "VehicleBodyDark", rot=[38, 0, 0]),
        box("LampLeft", [-0.48, 0.86, 1.71], [0.26, 0.14, 0.06], "VehicleLamp", castShadows=False),
        box("LampRight", [0.48, 0.86, 1.71], [0.26, 0.14, 0.06], "VehicleLamp", castShadows=False),
        box("Stripe", [0, 1.04, 0.9], [1.38, 0.02, 0.18], "VehicleHub"),
        {"name": "Turret", "position": [0, 1.1, -0.35], "children": [
            box("Ring", [0, 0.2, 0], [1.3, 0.2, 1.3], "VehicleBody", mesh="Cylinder"),
            box("Dome", [0, 0.42, -0.05], [1.05, 0.5, 1.05], "VehicleBody", mesh="Sphere"),
            box("Hatch", [0.2, 0.66, -0.2], [0.36, 0.04, 0.36], "VehicleBodyDark", mesh="Cylinder"),
            box("Barrel", [0, 0.34, 1.15], [0.16, 0.8, 0.16], "VehicleWheel", rot=[90, 0, 0], mesh="Cylinder"),
            box("Muzzle", [0, 0.34, 1.95], [0.26, 0.12, 0.26], "VehicleBodyDark", rot=[90, 0, 0], mesh="Cylinder"),
        ]},
    ]
    ref = lambda path: "Showcase/Tank/" + path
    return {
        "name": "Tank", "position": [0, 0, 0],
        "components": [
            {"type": "Rigidbody", "isKinematic": True, "useGravity": False},
            {"type": "BoxCollider", "center": [0, 0.7, 0], "size": [2.6, 1.4, 3.8]},
            {"type": "TrackedVehicleController", "trackLeft": ref("TrackLeft:TrackDriver"),
             "trackRight": ref("TrackRight:TrackDriver"),
             "wheelsLeft": [ref("WheelLeft%d" % i) for i in range(len(WHEEL_Z))],
             "wheelsRight": [ref("WheelRight%d" % i) for i in range(len(WHEEL_Z))],
             "moveSpeed": 3.5, "turnSpeed": 90, "wheelRadius": WHEEL_RADIUS},
        ],
        "children": [track("Left"), track("Right")] + wheels + hull,
    }


def crate(name, pos, rot, material):
    return {"name": name, "position": pos, "rotation": [0, rot, 0], "scale": 0.9,
            "components": [{"type": "MeshRenderer", "mesh": "Box", "materials": [material]},
                           {"type": "BoxCollider", "size": [1, 1, 1]},
                           {"type": "Rigidbody", "mass": 1.5}]}


def barrel(name, pos, material):
    return {"name": name, "position": pos,
            "components": [{"type": "CapsuleCollider", "radius": 0.38, "height": 1.0},
                           {"type": "Rigidbody", "mass": 1.0}],
            "children": [box("Drum", [0, 0, 0], [0.76, 0.5, 0.76], material, mesh="Cylinder"),
                         box("Band", [0, 0.2, 0], [0.8, 0.04, 0.8], "VehicleBodyDark", mesh="Cylinder")]}


def yard():
    tiles = []
    size, n = 3.0, 6
    for i in range(n):
        for j in range(n + 2):
            x = (i - (n - 1) / 2) * size
            z = -3.0 + j * size
            tiles.append(box("Tile%d_%d" % (i, j), [x, -0.05, z], [size, 0.1, size],
                             "DemoTileB" if (i + j) % 2 == 0 else "VehicleYard"))
    half = n * size / 2
    far = -3.0 + (n + 2) * size - size / 2
    near = -3.0 - size / 2
    kerbs = [box("KerbLeft", [-half - 0.2, 0.05, (far + near) / 2], [0.4, 0.3, far - near], "DemoKerbRed"),
             box("KerbRight", [half + 0.2, 0.05, (far + near) / 2], [0.4, 0.3, far - near], "DemoKerbRed"),
             box("KerbFar", [0, 0.05, far + 0.2], [2 * half + 0.8, 0.3, 0.4], "DemoKerbWhite")]
    return [
        {"name": "Ground", "position": [0, -0.12, 20], "scale": [10, 1, 10],
         "components": [{"type": "MeshRenderer", "mesh": "Plane", "materials": ["DemoGround"]}]},
        {"name": "Floor", "position": [0, -0.5, 9], "components": [{"type": "BoxCollider", "size": [60, 1, 60]}]},
        {"name": "Yard", "children": tiles + kerbs},
    ]


def scene():
    cone_line = {
        "name": "ConeLine", "position": [2.6, 0, 8.5],
        "components": [
            {"type": "BezierSpline", "points": [[0, 0, -3], [1.4, 0, -1.5], [-1.4, 0, 1.5], [0, 0, 3]]},
            {"type": "TrackCreator", "bezierSpline": "Showcase/ConeLine:BezierSpline", "frequency": 5,
             "lookForward": False, "items": ["vehicle/cone"]},
        ],
    }
    ring_r, k = 1.7, K * 1.7
    ring = [[ring_r, 0, 0], [ring_r, 0, k], [k, 0, ring_r], [0, 0, ring_r], [-k, 0, ring_r], [-ring_r, 0, k],
            [-ring_r, 0, 0], [-ring_r, 0, -k], [-k, 0, -ring_r], [0, 0, -ring_r], [k, 0, -ring_r], [ring_r, 0, -k],
            [ring_r, 0, 0]]
    tyre_ring = {
        "name": "TyreRing", "position": [-3.0, 0.42, 14.2],
        "components": [
            {"type": "BezierSpline", "loop": True, "points": ring},
            {"type": "TrackCreator", "bezierSpline": "Showcase/TyreRing:BezierSpline", "frequency": 11,
             "items": ["vehicle/tyre"]},
        ],
    }
    showcase = [
        tank(),
        {"name": "Crates", "children": [
            crate("CrateA", [-3.0, 0.45, 7.5], 10, "DemoWood"),
            crate("CrateB", [-3.3, 1.35, 7.6], 35, "DemoCrate"),
            crate("CrateC", [-2.0, 0.45, 8.2], -20, "DemoWood"),
            crate("CrateD", [3.2, 0.45, 14.6], 25, "DemoCrate"),
        ]},
        {"name": "Barrels", "children": [
            barrel("BarrelA", [-4.2, 0.5, 11.0], "DemoRed"),
            barrel("BarrelB", [-3.5, 0.5, 11.6], "DemoBlue"),
            barrel("BarrelC", [0.6, 0.5, 16.8], "DemoRed"),
        ]},
        cone_line,
        tyre_ring,
    ]
    caption = {
        "template": "demo/caption",
        "overrides": {
            "Banner/Title:Text": {"text": "Tracked vehicle"},
            "Banner/Hint:Text": {"text": "W/S or \u2191/\u2193 drive, A/D or \u2190/\u2192 turn, or drag the stick"},
        },
        "children": [{
            "name": "Drive",
            "components": [
                {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 0.82], "sizeDelta": [0, 0]},
                {"type": "FloatingJoystick", "handleRange": 120, "feedsAxes": True,
                 "background": "DemoCanvas/Drive/Background", "handle": "DemoCanvas/Drive/Background/Handle"},
            ],
            "children": [{
                "name": "Background",
                "components": [{"type": "UiRect", "sizeDelta": [300, 300]},
                               {"type": "Image", "color": "#1b223366", "cornerRadius": 150, "raycastTarget": False}],
                "children": [{
                    "name": "Handle",
                    "components": [{"type": "UiRect", "sizeDelta": [150, 150]},
                                   {"type": "Image", "color": "#ffffffd9", "cornerRadius": 75,
                                    "raycastTarget": False}],
                }],
            }],
        }],
    }
    return {"objects": [
        {"name": "Environment", "components": [{"type": "RenderEnvironment", "fogStart": 30, "fogEnd": 90}]},
        {"name": "Sun", "rotation": [52, -35, 0],
         "components": [{"type": "DirectionalLight", "intensity": 0.9, "shadowDistance": 40}]},
        {"name": "MainCamera", "tag": "MainCamera", "position": [0, 9.0, -5.0], "rotation": [43, 0, 0],
         "components": [{"type": "Camera", "fieldOfView": 60}]},
        {"name": "Stage", "children": yard()},
        {"name": "Showcase", "children": showcase},
        caption,
    ]}


def dump(value, indent=0):
    """JSON with every object or list that fits on one line kept on one line."""
    flat = json.dumps(value, ensure_ascii=False)
    if len(flat) + indent <= 160 or not isinstance(value, (dict, list)) or not value:
        return flat
    pad = " " * (indent + 2)
    if isinstance(value, list) and all(isinstance(v, (list, str)) for v in value):
        # Points and paths: as many to a line as fit.
        lines, line = [], ""
        for v in value:
            part = json.dumps(v)
            if line and len(pad) + len(line) + len(part) + 2 > 116:
                lines.append(pad + line)
                line = ""
            line = line + ", " + part if line else part
        lines.append(pad + line)
        return "[\n" + ",\n".join(lines) + "\n" + " " * indent + "]"
    if isinstance(value, list):
        items = [pad + dump(v, indent + 2) for v in value]
        return "[\n" + ",\n".join(items) + "\n" + " " * indent + "]"
    items = [pad + json.dumps(k) + ": " + dump(v, indent + 2) for k, v in value.items()]
    return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"


def main():
    with open(OUT, "w") as f:
        f.write(dump(scene()) + "\n")


if __name__ == "__main__":
    main()
