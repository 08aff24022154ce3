#!/usr/bin/env python3
"""Writes the game's sounds to assets/sounds/ as Ogg Vorbis files (mono, 22050 Hz).

Every sound is made here from oscillators, filtered noise and envelopes; the same run gives
the same bytes (noise comes from a fixed-seed generator). Each file is brought to one
loudness (the RMS of its loudest 100 ms, -14 dBFS) with its peak at most -1 dBFS, so no file
clips and all strike the ear alike; how loud each plays against the others is set by the
volumes of GameAudio in the scene (tools/synth/README.md has the measurements).

    python3 tools/synth/make_sounds.py [--out DIR]
    python3 tools/synth/make_sounds.py --check assets/sounds   (exit 1 unless they match)
"""
import argparse
import math
import os
import struct
import subprocess
import sys
import tempfile

RATE = 22050
TAU = 2.0 * math.pi
OUT = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "sounds")


class Noise:
    """xorshift32 white noise in [-1, 1]; a fixed seed per sound."""

    def __init__(self, seed):
        self.s = seed or 1

    def __call__(self):
        s = self.s
        s ^= (s << 13) & 0xFFFFFFFF
        s ^= s >> 17
        s ^= (s << 5) & 0xFFFFFFFF
        self.s = s
        return s / 2147483647.5 - 1.0


def n_of(seconds):
    return int(round(seconds * RATE))


def silence(seconds):
    return [0.0] * n_of(seconds)


def mix_into(dst, src, at=0.0, gain=1.0):
    start = n_of(at)
    need = start + len(src)
    if len(dst) < need:
        dst.extend([0.0] * (need - len(dst)))
    for i, v in enumerate(src):
        dst[start + i] += v * gain
    return dst


def lowpass(x, cutoff):
    """One-pole low-pass; cutoff in Hz, or a function of the sample index."""
    y, out = 0.0, []
    for i, v in enumerate(x):
        c = cutoff(i) if callable(cutoff) else cutoff
        a = 1.0 - math.exp(-TAU * c / RATE)
        y += a * (v - y)
        out.append(y)
    return out


def highpass(x, cutoff):
    lp = lowpass(x, cutoff)
    return [a - b for a, b in zip(x, lp)]


def bandpass(x, centre, q=2.0):
    """RBJ biquad band-pass (constant peak gain); centre in Hz or a function of the index."""
    out = []
    x1 = x2 = y1 = y2 = 0.0
    for i, v in enumerate(x):
        f = centre(i) if callable(centre) else centre
        w = TAU * min(f, RATE * 0.45) / RATE
        alpha = math.sin(w) / (2.0 * q)
        b0, b2 = alpha, -alpha
        a0, a1, a2 = 1.0 + alpha, -2.0 * math.cos(w), 1.0 - alpha
        y = (b0 * v + b2 * x2 - a1 * y1 - a2 * y2) / a0
        x2, x1, y2, y1 = x1, v, y1, y
        out.append(y)
    return out


def env_adsr(n, attack, decay, sustain, release):
    a, d, r = n_of(attack), n_of(decay), n_of(release)
    out = []
    for i in range(n):
        if i < a:
            e = i / max(a, 1)
        elif i < a + d:
            e = 1.0 - (1.0 - sustain) * (i - a) / max(d, 1)
        else:
            e = sustain
        if i >= n - r:
            e *= max(0.0, (n - i) / max(r, 1))
        out.append(e)
    return out


def env_exp(n, attack, tau):
    a = n_of(attack)
    return [(i / a if i < a else 1.0) * math.exp(-max(0, i - a) / (tau * RATE)) for i in range(n)]


def tone(freq, seconds, harmonics=((1, 1.0),), vibrato=0.0, vib_rate=5.0, glide=None):
    """Additive tone: harmonics are (multiple, amplitude); partials above 9 kHz are left out.
    glide(t) gives the frequency factor at t seconds."""
    n = n_of(seconds)
    out = [0.0] * n
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = freq * (glide(t) if glide else 1.0) * (1.0 + vibrato * math.sin(TAU * vib_rate * t))
        phase += f / RATE
        v = 0.0
        for k, amp in harmonics:
            if f * k < 9000.0:
                v += amp * math.sin(TAU * k * phase)
        out[i] = v
    return out


def saw_harmonics(count, falloff=1.0):
    return tuple((k, 1.0 / k ** falloff) for k in range(1, count + 1))


def square_harmonics(count):
    return tuple((k, 1.0 / k) for k in range(1, 2 * count, 2))


def times(x, e):
    return [a * b for a, b in zip(x, e)]


def loudest_rms(x, window=0.1):
    """RMS of the loudest window (100 ms) of the sound: how loud it strikes the ear."""
    w = max(1, min(n_of(window), len(x)))
    sq = [v * v for v in x]
    run = sum(sq[:w])
    best = run
    for i in range(w, len(x)):
        run += sq[i] - sq[i - w]
        best = max(best, run)
    return math.sqrt(max(best, 0.0) / w)


def normalise(x, loudness, peak):
    """Scales to the loudness (loudest-window RMS, fraction of full scale), unless that would
    put the peak above `peak`: then the peak decides."""
    top = max(abs(v) for v in x) or 1.0
    gain = min(loudness / (loudest_rms(x) or 1.0), peak / top)
    return [v * gain for v in x]


def fade_edges(x, seconds=0.004):
    n = min(n_of(seconds), len(x) // 2)
    for i in range(n):
        x[i] *= i / n
        x[-1 - i] *= i / n
    return x


def note(name):
    """'A4' -> Hz (equal temperament, A4 = 440)."""
    names = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    semis = names[name[0]]
    rest = name[1:]
    if rest.startswith("#"):
        semis += 1
        rest = rest[1:]
    elif rest.startswith("b"):
        semis -= 1
        rest = rest[1:]
    return 440.0 * 2.0 ** ((semis + 12 * (int(rest) - 4)) / 12.0)


# The sounds

def saw_idle():
    """A two-stroke idle: 1 s loop (every partial a whole number of cycles, so it loops
    without a click) of a 50 Hz firing pulse with a chain whine and a rattle."""
    seconds = 1.0
    n = n_of(seconds)
    body = tone(50.0, seconds, saw_harmonics(24, 1.1))
    whine = tone(400.0, seconds, ((1, 1.0), (2, 0.35), (3, 0.12)))
    noise = Noise(7)
    rattle = bandpass([noise() for _ in range(n)], 1800.0, 1.2)
    out = []
    for i in range(n):
        t = i / RATE
        # The firing strokes: a sharp swell 25 times a second.
        stroke = 0.55 + 0.45 * max(0.0, math.sin(TAU * 25.0 * t)) ** 3
        out.append(stroke * (0.8 * body[i] + 0.9 * rattle[i]) + 0.12 * whine[i])
    # Smooth without leaving the loop: a filter warmed up on the loop's own end.
    warm = lowpass(out + out, 3500.0)[n:]
    return warm


def gate_blue():
    """A bright rising chime: three bell notes C6, E6, G6."""
    out = silence(0.9)
    for k, name in enumerate(("C6", "E6", "G6")):
        n = tone(note(name), 0.7, ((1, 1.0), (2.01, 0.35), (3.0, 0.12), (4.2, 0.06)))
        mix_into(out, times(n, env_exp(len(n), 0.004, 0.18)), at=0.07 * k, gain=0.8)
    return out


def gate_red():
    """A falling buzz: a square wave sliding down a fifth, closed in by a low-pass."""
    seconds = 0.55
    buzz = tone(196.0, seconds, square_harmonics(14), glide=lambda t: 1.0 - 0.33 * min(t / 0.45, 1.0))
    buzz = lowpass(buzz, lambda i: 2600.0 - 2000.0 * i / n_of(seconds))
    return times(buzz, env_adsr(len(buzz), 0.01, 0.1, 0.8, 0.12))


def obstacle_hit():
    """A blunt knock with a short metal ring."""
    seconds = 0.5
    n = n_of(seconds)
    noise = Noise(11)
    knock = lowpass([noise() for _ in range(n)], 600.0)
    knock = times(knock, env_exp(n, 0.002, 0.05))
    thump = times(tone(90.0, seconds, glide=lambda t: 1.0 - 0.4 * min(t / 0.2, 1.0)), env_exp(n, 0.002, 0.08))
    ring = times(tone(720.0, seconds, ((1, 1.0), (2.76, 0.5), (5.4, 0.25))), env_exp(n, 0.001, 0.09))
    return [3.0 * a + 0.9 * b + 0.25 * c for a, b, c in zip(knock, thump, ring)]


def saw_damage():
    """A grinding screech: a saw tone dropping in pitch over harsh band-passed noise."""
    seconds = 0.6
    n = n_of(seconds)
    noise = Noise(13)
    grit = bandpass([noise() for _ in range(n)], lambda i: 3200.0 - 1800.0 * i / n, 3.0)
    screech = tone(880.0, seconds, saw_harmonics(8), glide=lambda t: 1.0 - 0.5 * t / 0.6, vibrato=0.02,
                   vib_rate=31.0)
    e = env_adsr(n, 0.005, 0.15, 0.6, 0.25)
    return [x * (2.5 * a + 0.35 * b) for x, a, b in zip(e, grit, screech)]


def scenery_break():
    """Wood giving way: a crack, then a crumble of small knocks."""
    seconds = 0.7
    n = n_of(seconds)
    noise = Noise(17)
    out = [0.0] * n
    crack = highpass([noise() for _ in range(n_of(0.05))], 900.0)
    mix_into(out, times(crack, env_exp(len(crack), 0.001, 0.012)), gain=1.6)
    hits = Noise(19)
    t = 0.03
    while t < 0.55:
        size = 0.03 + 0.02 * abs(hits())
        grain = bandpass([noise() for _ in range(n_of(size))], 500.0 + 700.0 * abs(hits()), 2.5)
        mix_into(out, times(grain, env_exp(len(grain), 0.001, size / 4)), at=t, gain=1.5 * (1.0 - t / 0.7))
        t += 0.025 + 0.04 * abs(hits())
    body = times(tone(140.0, seconds, ((1, 1.0), (2.3, 0.4))), env_exp(n, 0.001, 0.06))
    return [a + 0.5 * b for a, b in zip(out[:n], body)]


def enemy_cut():
    """A slash: a quick swoosh of noise sweeping up, and a soft wet thud."""
    seconds = 0.45
    n = n_of(seconds)
    noise = Noise(23)
    swoosh = bandpass([noise() for _ in range(n)], lambda i: 600.0 + 4000.0 * min(i / n_of(0.15), 1.0), 1.5)
    swoosh = times(swoosh, env_adsr(n, 0.03, 0.1, 0.1, 0.2))
    thud = times(tone(110.0, seconds, ((1, 1.0), (1.5, 0.3)), glide=lambda t: 1.0 - 0.5 * min(t / 0.3, 1.0)),
                 env_exp(n, 0.005, 0.07))
    out = [1.6 * a for a in swoosh]
    return mix_into(out, thud, at=0.06, gain=0.9)[:n]


def coin():
    """The classic ring: a short B5 then a held E6, square-ish and bright."""
    out = silence(0.45)
    first = tone(note("B5"), 0.07, square_harmonics(4))
    mix_into(out, times(first, env_adsr(len(first), 0.002, 0.0, 1.0, 0.01)), gain=0.6)
    second = tone(note("E6"), 0.38, square_harmonics(4))
    mix_into(out, times(second, env_exp(len(second), 0.002, 0.12)), at=0.07, gain=0.6)
    return out


def enemy_hit():
    """A punch on the runner: a low thump with a slap on top."""
    seconds = 0.35
    n = n_of(seconds)
    noise = Noise(29)
    slap = times(bandpass([noise() for _ in range(n)], 1500.0, 1.0), env_exp(n, 0.001, 0.015))
    thump = times(tone(75.0, seconds, ((1, 1.0), (2, 0.3)), glide=lambda t: 1.0 - 0.45 * min(t / 0.15, 1.0)),
                  env_exp(n, 0.002, 0.09))
    return [1.4 * a + b for a, b in zip(slap, thump)]


def chest_land():
    """A heavy chest on the ground: a deep boom, a wooden knock and a jingle of coins."""
    out = silence(1.0)
    n = n_of(0.8)
    boom = times(tone(55.0, 0.8, ((1, 1.0), (2, 0.4), (3, 0.15)), glide=lambda t: 1.0 - 0.3 * min(t / 0.3, 1.0)),
                 env_exp(n, 0.003, 0.16))
    mix_into(out, boom)
    noise = Noise(31)
    knock = times(bandpass([noise() for _ in range(n_of(0.2))], 400.0, 1.5), env_exp(n_of(0.2), 0.001, 0.03))
    mix_into(out, knock, gain=2.2)
    jingle = Noise(37)
    for k in range(6):
        f = note("E6") * (1.0 + 0.25 * abs(jingle()))
        ping = tone(f, 0.25, ((1, 1.0), (2.7, 0.3)))
        mix_into(out, times(ping, env_exp(len(ping), 0.001, 0.05)), at=0.08 + 0.06 * k + 0.02 * abs(jingle()),
                 gain=0.18)
    return out


def brass(name, seconds, gain=1.0):
    h = saw_harmonics(12, 1.3)
    x = tone(note(name), seconds, h, vibrato=0.004, vib_rate=5.5)
    x = lowpass(x, 3000.0)
    return [v * gain for v in times(x, env_adsr(len(x), 0.02, 0.08, 0.75, 0.08))]


def win():
    """A fanfare: G4 C5 E5 then a held G5 over a C major chord."""
    out = silence(1.7)
    for k, name in enumerate(("G4", "C5", "E5")):
        mix_into(out, brass(name, 0.16), at=0.14 * k)
    mix_into(out, brass("G5", 1.1), at=0.42)
    for name in ("C4", "E4", "G4"):
        mix_into(out, brass(name, 1.1, 0.35), at=0.42)
    return out


def lose():
    """A falling sigh: three notes down and a long, sagging last one."""
    out = silence(1.6)
    for k, name in enumerate(("E4", "D#4", "D4")):
        mix_into(out, brass(name, 0.3, 0.9), at=0.3 * k)
    last = tone(note("C#4"), 0.75, saw_harmonics(10, 1.3), vibrato=0.012, vib_rate=4.5,
                glide=lambda t: 1.0 - 0.03 * t)
    last = times(lowpass(last, 2000.0), env_adsr(len(last), 0.02, 0.1, 0.8, 0.35))
    return mix_into(out, last, at=0.9, gain=0.9)


def ui_click():
    """A short tick: a 2.4 kHz blip with a click of noise."""
    n = n_of(0.05)
    noise = Noise(41)
    blip = times(tone(2400.0, 0.05, ((1, 1.0), (2, 0.2))), env_exp(n, 0.0005, 0.008))
    click = times(highpass([noise() for _ in range(n)], 2000.0), env_exp(n, 0.0002, 0.002))
    return [a + 0.6 * b for a, b in zip(blip, click)]


def music_loop():
    """A light, bouncy loop: 4 bars at 120 beats a minute in C (C Am F G), bass, plucked
    chords on the off-beats, a small lead and a soft hat. 8 s; it loops on the bar."""
    beat = 0.5
    bars = (("C3", ("C4", "E4", "G4")), ("A2", ("A3", "C4", "E4")), ("F2", ("F3", "A3", "C4")),
            ("G2", ("G3", "B3", "D4")))
    length = 16 * beat
    out = [0.0] * n_of(length)
    pluck_h = ((1, 1.0), (2, 0.5), (3, 0.25), (4, 0.12))
    for b, (bass, chord) in enumerate(bars):
        t0 = 4 * b * beat
        for k in range(4):
            bn = tone(note(bass), beat * 0.9, ((1, 1.0), (2, 0.35), (3, 0.1)))
            mix_into(out, times(bn, env_exp(len(bn), 0.005, 0.18)), at=t0 + k * beat, gain=0.55)
            for name in chord:
                p = tone(note(name), beat * 0.45, pluck_h)
                mix_into(out, times(p, env_exp(len(p), 0.003, 0.07)), at=t0 + k * beat + beat / 2, gain=0.16)
    lead = (("E5", 0, 1), ("G5", 1, 1), ("A5", 2, 0.5), ("G5", 2.5, 0.5), ("E5", 3, 1),
            ("C5", 4, 1.5), ("E5", 5.5, 0.5), ("A4", 6, 2),
            ("A5", 8, 1), ("F5", 9, 1), ("C5", 10, 1), ("F5", 11, 1),
            ("G5", 12, 1), ("F5", 13, 0.5), ("E5", 13.5, 0.5), ("D5", 14, 2))
    for name, at, beats in lead:
        x = tone(note(name), beats * beat * 0.95, ((1, 1.0), (2, 0.2), (3, 0.08)), vibrato=0.004, vib_rate=5.0)
        mix_into(out, times(x, env_adsr(len(x), 0.01, 0.1, 0.6, 0.08)), at=at * beat, gain=0.3)
    noise = Noise(43)
    for k in range(32):
        h = highpass([noise() for _ in range(n_of(0.04))], 6000.0)
        mix_into(out, times(h, env_exp(len(h), 0.0005, 0.01)), at=k * beat / 2, gain=0.35 if k % 2 else 0.2)
    # Whatever rang past the end comes round to the start, so the loop has no seam.
    n = n_of(length)
    for i in range(n, len(out)):
        out[i - n] += out[i]
    return out[:n]


LOUDNESS = 10.0 ** (-14.0 / 20.0)  # loudest-window RMS of every file
PEAK = 10.0 ** (-1.0 / 20.0)  # the most any sample may reach

# name: maker
SOUNDS = {
    "saw_idle": saw_idle,
    "gate_blue": gate_blue,
    "gate_red": gate_red,
    "obstacle_hit": obstacle_hit,
    "saw_damage": saw_damage,
    "scenery_break": scenery_break,
    "enemy_cut": enemy_cut,
    "coin": coin,
    "enemy_hit": enemy_hit,
    "chest_land": chest_land,
    "win": win,
    "lose": lose,
    "ui_click": ui_click,
    "music_loop": music_loop,
}
LOOPS = {"saw_idle", "music_loop"}


def wav_bytes(samples):
    data = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(v * 32767.0))))) for v in samples)
    return (b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE" +
            b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE * 2, 2, 16) +
            b"data" + struct.pack("<I", len(data)) + data)


# Vorbis quality (oggenc -q, -1 to 10) and the stream's serial number: a fixed serial makes
# the same samples give the same file.
OGG_QUALITY = 2
OGG_SERIAL = 1


def ogg_bytes(wav):
    """Encodes WAV bytes with Debian's oggenc (vorbis-tools)."""
    with tempfile.TemporaryDirectory() as tmp:
        src, dst = os.path.join(tmp, "in.wav"), os.path.join(tmp, "out.ogg")
        with open(src, "wb") as f:
            f.write(wav)
        subprocess.run(["oggenc", "-Q", "-q", str(OGG_QUALITY), "-s", str(OGG_SERIAL), "-o", dst, src], check=True)
        with open(dst, "rb") as f:
            return f.read()


def decoded_pcm(ogg):
    """The 16-bit samples an Ogg file decodes to (oggdec), for comparing two encodings."""
    with tempfile.TemporaryDirectory() as tmp:
        src, dst = os.path.join(tmp, "in.ogg"), os.path.join(tmp, "out.wav")
        with open(src, "wb") as f:
            f.write(ogg)
        subprocess.run(["oggdec", "-Q", "-o", dst, src], check=True)
        with open(dst, "rb") as f:
            data = f.read()
    at = data.index(b"data") + 8
    return struct.unpack("<%dh" % ((len(data) - at) // 2), data[at:at + (len(data) - at) // 2 * 2])


def same_sound(a, b):
    """Two Ogg files hold the same sound: the same bytes, or (another machine's floating point
    may move a sample by one step before encoding) decodings that differ by less than -60 dB."""
    if a == b:
        return True
    x, y = decoded_pcm(a), decoded_pcm(b)
    if len(x) != len(y):
        return False
    signal = sum(v * v for v in x) or 1
    error = sum((p - q) ** 2 for p, q in zip(x, y))
    return error / signal < 1e-6


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=OUT, help="folder to write into (default assets/sounds)")
    parser.add_argument("--only", nargs="*", help="names of the sounds to make (default all)")
    parser.add_argument("--check", metavar="DIR", help="compare with the files in DIR instead of writing")
    args = parser.parse_args()
    if not args.check:
        os.makedirs(args.out, exist_ok=True)
    stale = []
    for name, make in SOUNDS.items():
        if args.only and name not in args.only:
            continue
        x = make()
        if name not in LOOPS:
            x = fade_edges(x)
        data = ogg_bytes(wav_bytes(normalise(x, LOUDNESS, PEAK)))
        if args.check:
            path = os.path.join(args.check, name + ".ogg")
            if not os.path.exists(path) or not same_sound(open(path, "rb").read(), data):
                stale.append(path)
            continue
        with open(os.path.join(args.out, name + ".ogg"), "wb") as f:
            f.write(data)
        print(f"{name}.ogg  {len(x) / RATE:.2f} s  {len(data)} bytes")
    if stale:
        print("not what tools/synth/make_sounds.py makes (run it again): " + ", ".join(stale))
        sys.exit(1)


if __name__ == "__main__":
    main()
