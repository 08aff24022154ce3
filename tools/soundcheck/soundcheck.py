#!/usr/bin/python3
"""Measures a level's mix from the files `buzzline --render-audio-stems DIR` writes and,
with --check, says whether it carries on a phone speaker:

- every kind of one-shot (by clip) stands at least 6 dB over what sounded in the 300 ms
  before it (the median of its plays), also through a 300 Hz high-pass;
- integrated loudness -16 +/- 1 LUFS and true peak at most -1 dBTP;
- no silence longer than 2 s.

    tools/soundcheck/soundcheck.py DIR [--check] [--json FILE] [--spectrogram FILE.png]

Exit 0 when the checks pass (or none were asked for), 1 when one fails, 2 on bad input.
"""
import argparse
import json
import os
import struct
import sys
import zlib

import numpy as np
from scipy.io import wavfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measure  # noqa: E402

STEMS = ("effects", "music", "loops")
LOUDNESS_TARGET, LOUDNESS_TOLERANCE = -16.0, 1.0  # LUFS
PEAK_LIMIT = -1.0  # dBTP
EVENT_MARGIN = 6.0  # dB over the background
LONGEST_SILENCE = 2.0  # seconds


def read_stems(folder):
    parts = {}
    rate = None
    for name in STEMS:
        path = os.path.join(folder, name + ".wav")
        r, x = wavfile.read(path)
        if rate is not None and r != rate:
            raise ValueError(f"{path}: {r} Hz, not {rate} Hz as the others")
        rate = r
        parts[name] = measure.as_frames(x)
    events = []
    with open(os.path.join(folder, "oneshots.jsonl")) as f:
        for n, line in enumerate(f, 1):
            if line.strip():
                try:
                    events.append(json.loads(line))
                except json.JSONDecodeError as e:
                    raise ValueError(f"oneshots.jsonl:{n}: {e}")
    return rate, parts, events


def kind_of(event):
    return os.path.splitext(event["clip"])[0]


def analyse(rate, parts, events):
    """Every figure of the report, as a dict."""
    mix = parts["effects"] + parts["music"] + parts["loops"]
    background = parts["music"] + parts["loops"]
    k_mix = measure.k_weighted(mix, rate)
    k_phone = measure.k_weighted(measure.phone_filter(mix, rate), rate)
    kinds = {}
    for e in events:
        frame = int(e["frame"])
        if frame >= len(mix):
            continue
        length = float(e.get("length", 0.5))
        k = kinds.setdefault(kind_of(e), {"count": 0, "over": [], "overPhone": [], "below300": []})
        k["count"] += 1
        k["over"].append(measure.event_over_background(k_mix, rate, frame, length))
        k["overPhone"].append(measure.event_over_background(k_phone, rate, frame, length))
        end = min(len(mix), frame + int(round(length * rate)))
        if end - frame > 64:
            k["below300"].append(measure.share_below(parts["effects"][frame:end], rate))
    for k in kinds.values():
        for field in ("over", "overPhone", "below300"):
            values = k.pop(field)
            k[field + "Median"] = float(np.median(values)) if values else None
            if field != "below300":
                k[field + "Min"] = float(np.min(values)) if values else None
    saws = parts["loops"]
    return {
        "seconds": len(mix) / rate,
        "integratedLufs": measure.integrated_loudness(mix, rate),
        "truePeakDbtp": measure.true_peak(mix, rate),
        "samplePeakDbfs": measure.sample_peak(mix),
        "longestSilence": measure.longest_silence(mix, rate),
        "below300": {"mix": measure.share_below(mix, rate), "music": measure.share_below(parts["music"], rate),
                     "saws": measure.share_below(saws, rate), "oneShots": measure.share_below(parts["effects"], rate)},
        "sawsThroughPhoneDb": measure.power_db(measure.phone_filter(saws, rate), 0, len(saws)) -
                              measure.power_db(saws, 0, len(saws)),
        "backgroundLufs": measure.integrated_loudness(background, rate),
        "events": dict(sorted(kinds.items())),
    }


def problems_of(report):
    out = []
    lufs = report["integratedLufs"]
    if not abs(lufs - LOUDNESS_TARGET) <= LOUDNESS_TOLERANCE:
        out.append(f"integrated loudness {lufs:.1f} LUFS, not {LOUDNESS_TARGET:.0f} +/- {LOUDNESS_TOLERANCE:.0f}")
    if report["truePeakDbtp"] > PEAK_LIMIT:
        out.append(f"true peak {report['truePeakDbtp']:.1f} dBTP, above {PEAK_LIMIT:.0f}")
    if report["longestSilence"] > LONGEST_SILENCE:
        out.append(f"{report['longestSilence']:.1f} s of silence, more than {LONGEST_SILENCE:.0f}")
    for name, k in report["events"].items():
        for field, what in (("overMedian", "over its background"), ("overPhoneMedian", "through a 300 Hz high-pass")):
            if k[field] is not None and k[field] < EVENT_MARGIN:
                out.append(f"{name}: {k[field]:+.1f} dB {what} (median of {k['count']}), under +{EVENT_MARGIN:.0f}")
    return out


def table(report):
    lines = [f"{report['seconds']:.1f} s  integrated {report['integratedLufs']:.1f} LUFS  "
             f"true peak {report['truePeakDbtp']:.1f} dBTP  longest silence {report['longestSilence']:.2f} s",
             "below 300 Hz: " + "  ".join(f"{k} {100 * v:.0f} %" for k, v in report["below300"].items()) +
             f"  (saws through the high-pass {report['sawsThroughPhoneDb']:+.1f} dB)",
             f"{'event':<16}{'count':>6}{'over bg':>9}{'min':>7}{'phone':>8}{'min':>7}{'<300 Hz':>9}"]
    fmt = lambda v, spec: format(v, spec) if v is not None else "-"  # noqa: E731
    for name, k in report["events"].items():
        lines.append(f"{name:<16}{k['count']:>6}{fmt(k['overMedian'], '+9.1f')}{fmt(k['overMin'], '+7.1f')}"
                     f"{fmt(k['overPhoneMedian'], '+8.1f')}{fmt(k['overPhoneMin'], '+7.1f')}"
                     f"{fmt(None if k['below300Median'] is None else 100 * k['below300Median'], '8.0f')} %")
    return "\n".join(lines)


def write_png(path, rgb):
    """An 8-bit RGB PNG of an array (rows, columns, 3)."""
    h, w, _ = rgb.shape
    raw = b"".join(b"\x00" + rgb[y].astype(np.uint8).tobytes() for y in range(h))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def spectrogram_png(path, rate, mix, events, height=400, top_hz=12000.0, floor_db=-100.0, width=1400):
    """Time left to right (at most `width` columns, each the mean power of its stretch),
    frequency bottom to top on a log scale from 50 Hz; a green line at 300 Hz, grey dotted
    lines at 100 Hz, 1, 3 and 10 kHz, the one-shots' starts as white ticks along the top."""
    f, t, s = measure.spectrogram_db(mix, rate)
    if s.shape[1] > width:
        edges = np.linspace(0, s.shape[1], width + 1).astype(int)
        power = 10.0 ** (s / 10.0)
        s = measure.db(np.stack([power[:, a:b].mean(axis=1) for a, b in zip(edges[:-1], edges[1:])], axis=1))
    rows = np.geomspace(50.0, top_hz, height)[::-1]
    index = np.clip(np.searchsorted(f, rows), 0, len(f) - 1)
    level = np.clip((s[index] - floor_db) / -floor_db, 0.0, 1.0)
    # Dark blue through magenta and orange to pale yellow.
    stops = np.array([[0, 0, 16], [80, 20, 140], [200, 50, 120], [250, 150, 40], [255, 250, 200]], float)
    pos = level * (len(stops) - 1)
    lo = np.floor(pos).astype(int).clip(0, len(stops) - 2)
    frac = (pos - lo)[..., None]
    rgb = stops[lo] * (1 - frac) + stops[lo + 1] * frac
    for hz in (100.0, 1000.0, 3000.0, 10000.0):
        rgb[int(np.argmin(np.abs(rows - hz))), ::6] = [170, 170, 170]
    rgb[int(np.argmin(np.abs(rows - 300.0))), :] = [90, 255, 90]
    columns = rgb.shape[1]
    for e in events:
        x = int(e["frame"] / len(mix) * columns)
        if 0 <= x < columns:
            rgb[:12, x] = [255, 255, 255]
    write_png(path, rgb)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("stems", help="the folder --render-audio-stems wrote")
    parser.add_argument("--check", action="store_true", help="exit 1 unless every check passes")
    parser.add_argument("--json", help="write the figures to this file")
    parser.add_argument("--spectrogram", help="draw the mix's spectrogram to this PNG")
    args = parser.parse_args()
    try:
        rate, parts, events = read_stems(args.stems)
    except (OSError, ValueError) as e:
        print(f"soundcheck: {e}", file=sys.stderr)
        return 2
    report = analyse(rate, parts, events)
    print(table(report))
    if args.json:
        with open(args.json, "w") as f:
            json.dump(report, f, indent=1)
    if args.spectrogram:
        spectrogram_png(args.spectrogram, rate, parts["effects"] + parts["music"] + parts["loops"], events)
    if args.check:
        problems = problems_of(report)
        for p in problems:
            print("FAIL " + p)
        return 1 if problems else 0
    return 0


if __name__ == "__main__":
    sys.exit(main())
