#!/usr/bin/python3
"""Renders seeded levels with `buzzline --render-audio-stems` and checks their sound: for
each win seed a win (the built-in player) and a loss in the arena (the winning run's input,
let go some seconds before its end), and a loss on the road (a player who only presses
Play). Several win seeds keep the check from resting on one level's luck. Should a seed
not end so (the game changed), the next ones are tried. Each run goes on
past the end panel to the next level's start (the built-in player taps on; the losers press
"ReplayButton" 8 s after the loss), so the end panel's sound is measured too.

    tools/soundcheck/levels.py BUZZLINE OUTDIR [--seed-win 19 [SEED ...]] [--seed-road 2] [--check]
        [--spectrogram NAME]   (draw that level's spectrogram to OUTDIR/NAME.png)
        [--keep]               (keep the rendered stems; by default only their log stays)

Writes OUTDIR/<level>.json (the figures), OUTDIR/<level>/oneshots.jsonl and prints the
tables. Exit 0, 1 when --check finds a problem, 2 when a level cannot be played or read.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import soundcheck  # noqa: E402

PANEL_WAIT = 8.0  # seconds from a loss to the press of the end panel's button
AFTER_PRESS = 3.0  # seconds rendered after it


ASSETS = []  # ["--assets", DIR] when the levels are played from another assets folder


def run(buzzline, args, data):
    # Every run from a fresh data folder: what an earlier run saved (the next level, the
    # coins, a hint already shown) would play another level.
    shutil.rmtree(data, ignore_errors=True)
    cmd = [buzzline, "--headless", "--data-dir", data] + ASSETS + args
    done = subprocess.run(cmd, capture_output=True, text=True)
    if done.returncode != 0:
        raise RuntimeError(" ".join(cmd) + f": exit {done.returncode}: {done.stderr.strip()}")
    return done


def summary(buzzline, args, out, name):
    path = os.path.join(out, name + ".summary.json")
    run(buzzline, args + ["--one-level", "--summary", path], os.path.join(out, name + ".data1"))
    with open(path) as f:
        return json.load(f)


def write_script(path, header, events):
    with open(path, "w") as f:
        if header:
            f.write(json.dumps(header) + "\n")
        for e in events:
            f.write(json.dumps(e) + "\n")


SEARCH = 20  # seeds tried after the one asked for, should it not end as wanted


def arena_loss(buzzline, out, record, tag):
    """The arena loss made of a win's recorded input (let go some seconds before its end), as
    (input events, summary), or None when no moment to let go loses in the arena."""
    with open(record) as f:
        lines = [json.loads(line) for line in f if line.strip()]
    header, events = lines[0], lines[1:]
    header = {k: v for k, v in header.items() if k != "frames"}
    arena_script = os.path.join(out, f"arena{tag}.input.jsonl")
    last_t = max(e["t"] for e in events)
    for before_end in (10.0, 8.0, 12.0, 6.0, 14.0, 4.0):
        cut = last_t - before_end
        kept = [e for e in events if e["t"] <= cut]
        last = kept[-1] if kept else {"x": 270, "y": 700}
        kept.append({"t": cut + 0.02, "type": "up", "x": last.get("x", 270), "y": last.get("y", 700)})
        write_script(arena_script, header, kept)
        s = summary(buzzline, ["--input", arena_script, "--seconds", "300"], out, f"arena{tag}")
        if s.get("result") == "killed":
            end = s["time"] + PANEL_WAIT
            kept.append({"t": end, "type": "press", "control": "ReplayButton"})
            write_script(arena_script, header, kept)
            return arena_script, end
    return None


def win_and_arena(buzzline, out, seed_win, tag, taken):
    """The win on the first seed from seed_win on (none of `taken`) that the built-in player
    wins and whose input, let go before its end, loses in the arena; the levels are named
    win<tag> and arena<tag>."""
    record = os.path.join(out, f"win{tag}.record.jsonl")
    for seed in range(seed_win, seed_win + SEARCH):
        if seed in taken:
            continue
        for old in (record, record + ".tmp"):
            if os.path.exists(old):
                os.remove(old)  # the program writes no recording over an old file
        s = summary(buzzline, ["--seed", str(seed), "--autoplay", "--record", record], out, f"win{tag}")
        if s.get("result") != "won":
            continue
        arena = arena_loss(buzzline, out, record, tag)
        if arena is None:
            continue
        taken.add(seed)
        script, end = arena
        win = (f"win{tag}", ["--seed", str(seed), "--autoplay", "--seconds", f"{s['time'] + 6.0:.3f}"], "won")
        return win, (f"arena{tag}", ["--input", script, "--seconds", f"{end + AFTER_PRESS:.3f}"], "arena")
    raise RuntimeError(f"seeds {seed_win}-{seed_win + SEARCH - 1}: the built-in player won none whose input, "
                       "let go before its end, lost in the arena")


def levels(buzzline, out, seeds_win, seed_road):
    """(name, args to render, result wanted) of each level: a win and an arena loss for each
    win seed (named win, arena for one seed; win-S, arena-S for several), and the road loss.
    When a seed does not end as wanted (the game changed), the next seeds are tried, and the
    arena's input is let go at other moments, so the check keeps its kinds of level; the seeds
    used are printed."""
    os.makedirs(out, exist_ok=True)
    plan, taken = [], set()
    for seed in seeds_win:
        plan += win_and_arena(buzzline, out, seed, f"-{seed}" if len(seeds_win) > 1 else "", taken)
    # The road loss: Play, then nothing.
    play = {"t": 0.5, "type": "press", "control": "PlayButton"}
    script = os.path.join(out, "road.input.jsonl")
    write_script(script, None, [play])
    for seed in range(seed_road, seed_road + SEARCH):
        s = summary(buzzline, ["--seed", str(seed), "--input", script], out, "road")
        if s.get("result") in ("cutDown", "fell"):
            break
    else:
        raise RuntimeError(f"seeds {seed_road}-{seed_road + SEARCH - 1}: none was lost on the road")
    end = s["time"] + PANEL_WAIT
    write_script(script, None, [play, {"t": end, "type": "press", "control": "ReplayButton"}])
    plan.append(("road", ["--seed", str(seed), "--input", script, "--seconds", f"{end + AFTER_PRESS:.3f}"], "road"))
    return plan


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("buzzline")
    parser.add_argument("out")
    parser.add_argument("--seed-win", type=int, nargs="+", default=[19], metavar="SEED",
                        help="the win seeds: a win and an arena loss are played for each")
    parser.add_argument("--seed-road", type=int, default=2)
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--spectrogram", help="the level whose spectrogram to draw (win, road or arena; "
                                              "win-S or arena-S with several win seeds)")
    parser.add_argument("--keep", action="store_true", help="keep the rendered WAV files")
    parser.add_argument("--scene-as-written", metavar="ASSETS",
                        help="play the level scene as written: a copy of ASSETS with an empty level table "
                             "(the mix is measured on the levels it was tuned on, whatever levels.json makes of them)")
    args = parser.parse_args()
    if args.scene_as_written:
        copy = os.path.join(args.out, "assets")
        shutil.rmtree(copy, ignore_errors=True)
        shutil.copytree(args.scene_as_written, copy)
        with open(os.path.join(copy, "levels.json"), "w") as f:
            f.write('{"entries": []}\n')
        ASSETS[:] = ["--assets", copy]
    failed = []
    try:
        plan = levels(args.buzzline, args.out, args.seed_win, args.seed_road)
        for name, render, _ in plan:
            stems = os.path.join(args.out, name)
            run(args.buzzline, render + ["--render-audio-stems", stems], os.path.join(args.out, name + ".data2"))
            rate, parts, events = soundcheck.read_stems(stems)
            report = soundcheck.analyse(rate, parts, events)
            with open(os.path.join(args.out, name + ".json"), "w") as f:
                json.dump(report, f, indent=1)
            print(f"== {name}: buzzline {' '.join(render)}")
            print(soundcheck.table(report))
            if args.spectrogram == name:
                soundcheck.spectrogram_png(os.path.join(args.out, name + ".png"), rate,
                                           parts["effects"] + parts["music"] + parts["loops"], events)
            for p in soundcheck.problems_of(report):
                print("FAIL " + p)
                failed.append(f"{name}: {p}")
            if not args.keep:
                # A minute of stems is some 70 MB.
                for stem in soundcheck.STEMS:
                    os.remove(os.path.join(stems, stem + ".wav"))
    except (RuntimeError, OSError, ValueError) as e:
        print(f"levels: {e}", file=sys.stderr)
        return 2
    if args.check and failed:
        print(f"{len(failed)} check(s) failed")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
