#!/usr/bin/python3
"""Writes the game's sounds to assets/sounds/ as Ogg Vorbis files at 44100 Hz.

Every sound is made here from oscillators, filtered noise and envelopes (numpy and scipy
from Debian); noise and the music's choices come from generators with fixed seeds, so the
same run gives the same sound. One-shots are mono (the game pans them by where they happen
on screen); the three pieces of music are stereo. Each one-shot is brought to one loudness
(the RMS of its loudest 100 ms) with its peak under a ceiling, so no file clips and all
strike the ear alike; how loud each plays against the others is set by GameAudio's volumes
in the scene (tools/synth/README.md has the measurements).

Phones play little below 300 Hz: every sound keeps its weight above that, the low end is
only a support (a click and a body in the 0.3-4 kHz range for every impact; the saws' teeth
and chain in 1-4 kHz).

    tools/synth/make_sounds.py [--out DIR] [--only NAME...]
    tools/synth/make_sounds.py --check assets/sounds   (exit 1 unless they match)
"""
import argparse
import os
import struct
import subprocess
import sys
import tempfile

import numpy as np
from scipy import signal

RATE = 44100
TAU = 2.0 * np.pi
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "sounds")


# Building blocks. Signals are float arrays (mono: n; stereo: n x 2), full scale 1.0.

def n_of(seconds):
    return int(round(seconds * RATE))


def times_of(n):
    return np.arange(n) / RATE


def noise(seed, n):
    return np.random.Generator(np.random.PCG64(seed)).uniform(-1.0, 1.0, n)


def mix_into(dst, src, at=0.0, gain=1.0):
    """Adds src into dst from `at` seconds on (clipped at dst's end); returns dst."""
    start = n_of(at)
    if start >= len(dst):
        return dst
    end = min(len(dst), start + len(src))
    dst[start:end] += gain * src[:end - start]
    return dst


def sos_filter(x, kind, cutoff, order=2):
    sos = signal.butter(order, cutoff, btype=kind, fs=RATE, output="sos")
    return signal.sosfilt(sos, x, axis=0)


def bandpass(x, centre, q=2.0):
    """A resonant band-pass (RBJ, constant peak gain) at a fixed centre."""
    w = TAU * centre / RATE
    alpha = np.sin(w) / (2.0 * q)
    b = np.array([alpha, 0.0, -alpha])
    a = np.array([1.0 + alpha, -2.0 * np.cos(w), 1.0 - alpha])
    return signal.lfilter(b / a[0], a / a[0], x)


def sweep_bandpass(x, start_hz, end_hz, q=2.0, blocks=64):
    """A band-pass whose centre glides (exponentially) from start_hz to end_hz, in blocks."""
    out = np.zeros_like(x)
    zi = np.zeros(2)
    edges = np.linspace(0, len(x), blocks + 1).astype(int)
    for k in range(blocks):
        f = start_hz * (end_hz / start_hz) ** (k / max(blocks - 1, 1))
        w = TAU * min(f, RATE * 0.45) / RATE
        alpha = np.sin(w) / (2.0 * q)
        b = np.array([alpha, 0.0, -alpha]) / (1.0 + alpha)
        a = np.array([1.0, -2.0 * np.cos(w) / (1.0 + alpha), (1.0 - alpha) / (1.0 + alpha)])
        out[edges[k]:edges[k + 1]], zi = signal.lfilter(b, a, x[edges[k]:edges[k + 1]], zi=zi)
    return out


def env_exp(n, attack, tau):
    t = times_of(n)
    a = max(attack, 1e-4)
    return np.where(t < a, t / a, np.exp(-(t - a) / tau))


def env_adsr(n, attack, decay, sustain, release):
    t = times_of(n)
    length = n / RATE
    e = np.interp(t, [0.0, attack, attack + decay, length], [0.0, 1.0, sustain, sustain])
    fade = np.clip((length - t) / max(release, 1e-4), 0.0, 1.0)
    return e * fade


def tone(freq, seconds, harmonics=((1, 1.0),), glide=None, vibrato=0.0, vib_rate=5.0, top=16000.0):
    """Additive tone; harmonics are (multiple, amplitude); partials above `top` Hz are left
    out. glide(t) gives the frequency factor at t seconds (array in, array out)."""
    n = n_of(seconds)
    t = times_of(n)
    f = freq * (glide(t) if glide else 1.0) * (1.0 + vibrato * np.sin(TAU * vib_rate * t))
    f = np.broadcast_to(f, t.shape)
    phase = np.cumsum(f) / RATE
    out = np.zeros(n)
    for k, amp in harmonics:
        out += amp * np.sin(TAU * k * phase) * (f * k < top)
    return out


def saw_harmonics(count, falloff=1.0):
    return tuple((k, 1.0 / k ** falloff) for k in range(1, count + 1))


def square_harmonics(count):
    return tuple((k, 1.0 / k) for k in range(1, 2 * count, 2))


def click(seed, seconds=0.006, low=2000.0, high=7000.0):
    """A short bright tick: band-limited noise with a fast decay, the attack the ear finds."""
    n = n_of(seconds * 4)
    x = sos_filter(noise(seed, n), "bandpass", [low, high], 2)
    return x * env_exp(n, 0.0003, seconds / 3)


def body(freqs, seconds, tau, seed=0, strike=0.0):
    """Struck modes (frequency, amplitude) decaying together: what a knock rings at."""
    n = n_of(seconds)
    t = times_of(n)
    out = np.zeros(n)
    for k, (f, amp) in enumerate(freqs):
        out += amp * np.sin(TAU * f * t + k) * np.exp(-t / (tau / (1.0 + 0.3 * k)))
    if strike:
        out += strike * bandpass(noise(seed, n), freqs[0][0], 3.0) * env_exp(n, 0.0005, 0.02)
    return out


def loudest_rms(x, window=0.1):
    sq = np.mean(np.atleast_2d(x.T).T ** 2, axis=1) if x.ndim > 1 else x ** 2
    w = max(1, min(n_of(window), len(x)))
    run = np.convolve(sq, np.ones(w), "valid") / w
    return float(np.sqrt(np.max(run)))


def true_peak(x):
    return float(np.max(np.abs(signal.resample_poly(x, 4, 1, axis=0))))


def normalise(x, loudness, peak):
    """Scales to the loudness (loudest-100 ms RMS, of full scale) unless that would put the
    true peak above `peak`: then the peak decides."""
    return x * min(loudness / (loudest_rms(x) or 1.0), peak / (true_peak(x) or 1.0))


def fade_edges(x, seconds=0.003):
    n = min(n_of(seconds), len(x) // 2)
    ramp = np.arange(n) / max(n, 1)
    x = x.copy()
    x[:n] *= ramp if x.ndim == 1 else ramp[:, None]
    x[len(x) - n:] *= ramp[::-1] if x.ndim == 1 else ramp[::-1, None]
    return x


def note(name):
    """'A4' -> Hz (equal temperament, A4 = 440)."""
    names = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    semis = names[name[0]]
    rest = name[1:]
    if rest.startswith("#"):
        semis, rest = semis + 1, rest[1:]
    elif rest.startswith("b"):
        semis, rest = semis - 1, rest[1:]
    return 440.0 * 2.0 ** ((semis + 12 * (int(rest) - 4)) / 12.0)


def midi_hz(m):
    return 440.0 * 2.0 ** ((m - 69) / 12.0)


# The one-shots and the saws' motor.

def saw_idle():
    """The saw's motor and chain, a 2 s loop (every periodic part a whole number of cycles, the
    noise filtered round the loop): a two-stroke body firing 25 times a second, the chain's
    teeth striking 160 times a second in a 1-4 kHz rattle, and a whine at 1.2 kHz."""
    seconds = 2.0
    n = n_of(seconds)
    t = times_of(n)
    motor = tone(50.0, seconds, saw_harmonics(30, 1.0))
    stroke = 0.5 + 0.5 * np.maximum(0.0, np.sin(TAU * 25.0 * t)) ** 3
    grit = noise(7, 2 * n)
    chain = sos_filter(grit, "bandpass", [1000.0, 4200.0], 2)[n:]
    teeth = 0.35 + 0.65 * np.maximum(0.0, np.sin(TAU * 160.0 * t)) ** 6
    tick = sos_filter(grit, "bandpass", [2200.0, 3600.0], 2)[n:] * (np.sin(TAU * 80.0 * t) > 0.9)
    whine = tone(1200.0, seconds, ((1, 1.0), (2, 0.4), (3, 0.15)), vibrato=0.003, vib_rate=2.0)
    motor = sos_filter(np.concatenate([motor, motor]), "highpass", 180.0, 2)[n:]
    x = stroke * 0.55 * motor + 1.1 * teeth * chain + 0.6 * tick + 0.08 * whine
    # Nothing above 7 kHz: the motor is played up to 2.2 times faster, and what would pass
    # the output's upper limit then would only fold back down as hiss.
    return sos_filter(np.concatenate([x, x]), "lowpass", 7000.0, 6)[n:]


def gate_blue():
    """A bright rising chime: C6 E6 G6 bells and a sparkle on top."""
    out = np.zeros(n_of(0.9))
    for k, name in enumerate(("C6", "E6", "G6")):
        b = tone(note(name), 0.7, ((1, 1.0), (2.01, 0.4), (3.0, 0.15), (4.2, 0.08)))
        mix_into(out, b * env_exp(len(b), 0.003, 0.2), at=0.06 * k, gain=0.8)
    mix_into(out, click(3, 0.004, 3000.0, 9000.0), gain=0.6)
    return out


def gate_red():
    """A falling, grating buzz: a square wave from G4 down a fifth, its edge in 1-3 kHz, on a
    hard knock; it dies away quickly, so the saws' damage that may follow it is heard."""
    seconds = 0.4
    n = n_of(seconds)
    buzz = tone(392.0, seconds, square_harmonics(10), glide=lambda t: 1.0 - 0.33 * np.minimum(t / 0.3, 1.0))
    rasp = tone(392.0 * 1.06, seconds, square_harmonics(6), glide=lambda t: 1.0 - 0.36 * np.minimum(t / 0.3, 1.0))
    x = sos_filter(0.7 * buzz + 0.4 * rasp, "lowpass", 3500.0, 2) * env_exp(n, 0.005, 0.07)
    mix_into(x, click(5, 0.006, 1500.0, 6000.0), gain=1.2)
    return x


def obstacle_hit():
    """The saws strike an obstacle: a click, a knock ringing at 650 Hz and 1.4 kHz, a little
    metal."""
    seconds = 0.5
    out = body(((650.0, 1.0), (1400.0, 0.6), (2300.0, 0.3)), seconds, 0.07, seed=11, strike=1.5)
    mix_into(out, body(((180.0, 0.5),), 0.3, 0.05), gain=0.6)
    mix_into(out, click(13, 0.008, 2000.0, 8000.0), gain=1.4)
    return out


def saw_damage():
    """The saws are cut down: a screech falling over grinding noise."""
    seconds = 0.6
    n = n_of(seconds)
    grit = sweep_bandpass(noise(13, n), 3400.0, 1500.0, 3.0)
    screech = tone(880.0, seconds, saw_harmonics(8), glide=lambda t: 1.0 - 0.5 * t / 0.6, vibrato=0.02, vib_rate=31.0)
    x = (2.6 * grit + 0.35 * screech) * env_adsr(n, 0.004, 0.15, 0.6, 0.25)
    mix_into(x, click(17, 0.006), gain=1.0)
    return x


def scenery_break():
    """Wood giving way: a sharp crack, a 420 Hz body and a burst of splinters at once, then a
    crumble of small knocks."""
    seconds = 0.7
    out = np.zeros(n_of(seconds))
    mix_into(out, click(19, 0.012, 1800.0, 9000.0), gain=2.0)
    mix_into(out, body(((420.0, 1.0), (910.0, 0.6), (1650.0, 0.3)), 0.4, 0.07, seed=21, strike=1.0), gain=1.0)
    rng = np.random.Generator(np.random.PCG64(23))
    t = 0.0
    while t < 0.55:
        size = 0.02 + 0.02 * rng.random()
        m = n_of(size)
        grain = bandpass(noise(int(rng.integers(1 << 30)), m), 700.0 + 1600.0 * rng.random(), 2.5)
        # Dense in the first tenth of a second, where the ear judges the break.
        gain = 1.6 if t < 0.1 else 1.4 * (1.0 - t / 0.7)
        mix_into(out, grain * env_exp(m, 0.0005, size / 4), at=t, gain=gain)
        t += (0.008 + 0.012 * rng.random()) if t < 0.1 else (0.02 + 0.035 * rng.random())
    return out


def enemy_cut():
    """A slash: a swoosh of noise sweeping up to 4.5 kHz, a click, a wet thud at 350 Hz; short,
    so that a sweep through a crowd is a run of cuts, not a smear."""
    seconds = 0.22
    n = n_of(seconds)
    swoosh = sweep_bandpass(noise(29, n), 900.0, 4600.0, 1.5) * env_adsr(n, 0.01, 0.05, 0.12, 0.1)
    out = 1.8 * swoosh
    mix_into(out, body(((350.0, 1.0), (760.0, 0.5)), 0.19, 0.03, seed=31, strike=0.8), at=0.03, gain=1.0)
    mix_into(out, click(33, 0.006), at=0.03, gain=1.4)
    return out


def coin():
    """The ring of coins: B5 then E6, square-ish and bright."""
    out = np.zeros(n_of(0.24))
    first = tone(note("B5"), 0.06, square_harmonics(4))
    mix_into(out, first * env_adsr(len(first), 0.002, 0.0, 1.0, 0.01), gain=0.6)
    second = tone(note("E6"), 0.18, square_harmonics(4))
    mix_into(out, second * env_exp(len(second), 0.002, 0.045), at=0.06, gain=0.6)
    return out


def enemy_hit():
    """A punch on the runner: a slap, a 480 Hz thump with a low support."""
    seconds = 0.35
    n = n_of(seconds)
    slap = bandpass(noise(37, n), 1800.0, 1.2) * env_exp(n, 0.0005, 0.02)
    thump = tone(480.0, seconds, ((1, 1.0), (2.1, 0.4)), glide=lambda t: 1.0 - 0.3 * np.minimum(t / 0.12, 1.0))
    low = tone(110.0, seconds, ((1, 1.0),), glide=lambda t: 1.0 - 0.3 * np.minimum(t / 0.12, 1.0))
    out = 1.6 * slap + thump * env_exp(n, 0.001, 0.06) + 0.5 * low * env_exp(n, 0.002, 0.08)
    mix_into(out, click(39, 0.006), gain=0.9)
    return out


def chest_land():
    """A heavy chest on the ground: a click, a wooden knock at 320 Hz and 760 Hz, a low boom
    under it, and a jingle of coins."""
    out = np.zeros(n_of(1.0))
    mix_into(out, click(41, 0.01, 1500.0, 7000.0), gain=1.6)
    mix_into(out, body(((320.0, 1.0), (760.0, 0.7), (1350.0, 0.35)), 0.5, 0.09, seed=43, strike=1.2))
    boom = tone(60.0, 0.6, ((1, 1.0), (2, 0.4)), glide=lambda t: 1.0 - 0.3 * np.minimum(t / 0.3, 1.0))
    mix_into(out, boom * env_exp(len(boom), 0.003, 0.14), gain=0.5)
    rng = np.random.Generator(np.random.PCG64(47))
    for k in range(8):
        ping = tone(note("E6") * (1.0 + 0.3 * rng.random()), 0.25, ((1, 1.0), (2.7, 0.3)))
        mix_into(out, ping * env_exp(len(ping), 0.001, 0.05), at=0.06 + 0.05 * k + 0.02 * rng.random(), gain=0.3)
    return out


def brass(freq, seconds, gain=1.0, cutoff=4000.0):
    x = tone(freq, seconds, saw_harmonics(14, 1.15), vibrato=0.004, vib_rate=5.5)
    x = sos_filter(x, "lowpass", cutoff, 2)
    return gain * x * env_adsr(len(x), 0.02, 0.08, 0.75, 0.08)


def win():
    """A fanfare: G4 C5 E5 then a held G5 over a C major chord."""
    out = np.zeros(n_of(1.7))
    for k, name in enumerate(("G4", "C5", "E5")):
        mix_into(out, brass(note(name), 0.16), at=0.14 * k)
    mix_into(out, brass(note("G5"), 1.1), at=0.42)
    for name in ("C4", "E4", "G4"):
        mix_into(out, brass(note(name), 1.1, 0.35), at=0.42)
    return out


def lose():
    """A falling sigh: three notes down and a long, sagging last one."""
    out = np.zeros(n_of(1.6))
    for k, name in enumerate(("E4", "D#4", "D4")):
        mix_into(out, brass(note(name), 0.3, 0.9), at=0.3 * k)
    last = tone(note("C#4"), 0.75, saw_harmonics(12, 1.2), vibrato=0.012, vib_rate=4.5,
                glide=lambda t: 1.0 - 0.03 * t)
    last = sos_filter(last, "lowpass", 3000.0, 2) * env_adsr(len(last), 0.02, 0.1, 0.8, 0.35)
    return mix_into(out, last, at=0.9, gain=0.9)


def ui_click():
    """A short tick: a 2.4 kHz blip over a 1.2 kHz knock, with a click of noise."""
    n = n_of(0.08)
    blip = tone(2400.0, 0.08, ((1, 1.0), (2, 0.2))) * env_exp(n, 0.0005, 0.02)
    knock = tone(1200.0, 0.08, ((1, 1.0), (1.5, 0.3))) * env_exp(n, 0.0005, 0.015)
    return blip + 0.7 * knock + 0.6 * sos_filter(noise(49, n), "highpass", 2000.0, 2) * env_exp(n, 0.0002, 0.002)


# The music: three stereo pieces, each a loop of more than 30 s in which no bar comes back
# the same (the melody, the fills and the voicings are drawn bar by bar from a seeded
# generator), so the ear hears no repeat within a level's half minute.

def pan(x, position):
    """Mono to stereo at position -1 (left) .. 1 (right), constant power."""
    a = (position + 1.0) * np.pi / 4.0
    return np.stack([x * np.cos(a), x * np.sin(a)], axis=1)


class Piece:
    """A stereo buffer laid out in beats, wrapping at its end so that it loops seamlessly."""

    def __init__(self, bpm, bars, beats_per_bar=4):
        self.beat = 60.0 / bpm
        self.bar = beats_per_bar * self.beat
        self.length = bars * self.bar
        self.n = n_of(self.length)
        self.out = np.zeros((self.n + n_of(4.0), 2))

    def add(self, x, at_beats, position=0.0, gain=1.0):
        mix_into(self.out, pan(x, position), at=at_beats * self.beat, gain=gain)

    def done(self):
        # Whatever rang past the end comes round to the start: the loop has no seam.
        y = self.out[:self.n].copy()
        tail = self.out[self.n:]
        y[:len(tail)] += tail[:self.n]
        return y


def pluck(freq, seconds, bright=1.0):
    x = tone(freq, seconds, ((1, 1.0), (2, 0.55 * bright), (3, 0.3 * bright), (4, 0.18 * bright), (5, 0.1 * bright)))
    return x * env_exp(len(x), 0.003, 0.12)


def pad(freqs, seconds):
    x = sum(tone(f, seconds, saw_harmonics(10, 1.4), vibrato=0.003, vib_rate=0.3 + 0.1 * k) for k, f in enumerate(freqs))
    x = sos_filter(x, "lowpass", 2200.0, 2)
    return x * env_adsr(len(x), 0.3, 0.2, 0.8, 0.4) / max(len(freqs), 1)


def bass(freq, seconds):
    # Its weight in the harmonics, which a phone plays, more than in the fundamental.
    x = tone(freq, seconds, ((1, 0.5), (2, 0.8), (3, 0.6), (4, 0.4), (5, 0.25), (6, 0.15), (8, 0.08)))
    return x * env_adsr(len(x), 0.004, 0.08, 0.7, 0.05)


def lead(freq, seconds):
    x = tone(freq, seconds, ((1, 1.0), (2, 0.35), (3, 0.2), (4, 0.08)), vibrato=0.005, vib_rate=5.5)
    return x * env_adsr(len(x), 0.012, 0.1, 0.65, 0.06)


def kick():
    n = n_of(0.25)
    x = tone(160.0, 0.25, ((1, 1.0), (2, 0.3)), glide=lambda t: 0.5 + 0.5 * np.exp(-t / 0.03)) * env_exp(n, 0.001, 0.06)
    return mix_into(x, click(51, 0.004, 1500.0, 5000.0), gain=0.8)


def snare(seed):
    n = n_of(0.2)
    x = sos_filter(noise(seed, n), "bandpass", [1200.0, 7000.0], 2) * env_exp(n, 0.001, 0.05)
    return x + 0.5 * tone(220.0, 0.2, ((1, 1.0), (1.5, 0.5))) * env_exp(n, 0.001, 0.03)


def hat(seed, open_hat=False):
    n = n_of(0.15 if open_hat else 0.05)
    return sos_filter(noise(seed, n), "highpass", 7000.0, 2) * env_exp(n, 0.0005, 0.05 if open_hat else 0.012)


def melody_bar(rng, scale, chord_root, beats, density, low, high, last):
    """One bar of melody: (beat, length in beats, midi note) drawn step by step, leaning on the
    chord's notes, moving mostly by steps."""
    notes = []
    t = 0.0
    current = last
    while t < beats - 1e-6:
        length = rng.choice([0.5, 0.5, 1.0, 1.0, 1.5, 2.0] if density < 0.5 else [0.25, 0.5, 0.5, 0.5, 1.0])
        length = min(length, beats - t)
        if rng.random() < 0.15 and t > 0:
            t += length  # a rest
            continue
        step = int(rng.choice([-2, -1, -1, 0, 1, 1, 2, 3, -3]))
        index = int(np.clip(scale.index(current) + step if current in scale else len(scale) // 2, 0, len(scale) - 1))
        candidate = scale[index]
        if t == 0.0 and rng.random() < 0.7:
            # Bars start on a chord note near the line.
            chord = [m for m in scale if (m - chord_root) % 12 in (0, 3, 4, 7)]
            candidate = min(chord, key=lambda m: abs(m - candidate))
        candidate = int(np.clip(candidate, low, high))
        notes.append((t, length, candidate))
        current = candidate
        t += length
    return notes, current


def scale_notes(root, minor, low=36, high=96):
    steps = (0, 2, 3, 5, 7, 8, 10) if minor else (0, 2, 4, 5, 7, 9, 11)
    return [m for m in range(low, high) if (m - root) % 12 in steps]


def chord_of(root, minor_chord):
    return [root, root + (3 if minor_chord else 4), root + 7]


def build_piece(seed, bpm, bars, key, minor, progression, style):
    """progression: (semitones above the key, minor chord?) per bar, cycled."""
    rng = np.random.Generator(np.random.PCG64(seed))
    p = Piece(bpm, bars)
    scale = scale_notes(key, minor)
    last = key + 24
    for b in range(bars):
        offset, chord_minor = progression[b % len(progression)]
        root = key + offset
        chord = chord_of(root + 12, chord_minor)
        at = 4 * b
        section = (b // 4) % 4  # four-bar phrases: some thinner, some fuller
        # Bass.
        if style["bass"] == "eighths":
            for k in range(8):
                octave = 12 if (k % 4 == 3 and rng.random() < 0.5) else 0
                p.add(bass(midi_hz(root - 12 + octave), p.beat * 0.45), at + k * 0.5, 0.0, 0.4)
        else:
            for k in range(0, 4, 2):
                p.add(bass(midi_hz(root - 12), p.beat * 1.8), at + k, 0.0, 0.35)
        # Harmony.
        if style["harmony"] == "pad":
            voicing = [midi_hz(m + int(rng.choice([0, 0, 12]))) for m in chord]
            p.add(pad(voicing, p.bar), at, -0.3, 0.5)
            p.add(pad([midi_hz(chord[1] + 12)], p.bar), at, 0.4, 0.25)
        else:
            pattern = rng.permutation(chord + [chord[0] + 12])
            for k in range(8):
                m = int(pattern[k % 4]) + (12 if section == 3 and k % 2 else 0)
                p.add(pluck(midi_hz(m), p.beat * 0.45, 0.8), at + k * 0.5, 0.5 if k % 2 else -0.5, 0.2)
        # Melody, resting in some phrases.
        if section != 1 or style["always_lead"]:
            notes, last = melody_bar(rng, scale, root, 4, style["density"], key + 12, key + 31, last)
            for t, length, m in notes:
                p.add(lead(midi_hz(m), length * p.beat * 0.92), at + t, 0.15, style["lead_gain"])
        # Drums.
        if style["drums"]:
            for k in range(4):
                if k in (0, 2) or (k == 3 and rng.random() < 0.25):
                    p.add(kick(), at + k + (0.5 if k == 3 else 0.0), 0.0, 0.4)
                if k in (1, 3):
                    p.add(snare(int(rng.integers(1 << 30))), at + k, 0.1, 0.35)
            for k in range(8):
                p.add(hat(int(rng.integers(1 << 30)), open_hat=(k == 7 and rng.random() < 0.5)), at + 0.5 * k,
                      -0.4, 0.18 if k % 2 else 0.1)
            if b % 4 == 3:
                # A fill into the next phrase, different every time.
                for k in range(int(rng.integers(2, 5))):
                    p.add(snare(int(rng.integers(1 << 30))), at + 3.0 + 0.25 * k, 0.3 - 0.2 * k, 0.25)
        else:
            for k in range(4):
                p.add(hat(int(rng.integers(1 << 30))), at + k + 0.5, -0.4, 0.08)
    return p.done()


def phone_friendly(x):
    """The music's lowest octave thinned (a gentle high-pass at 120 Hz): a phone would not
    play it, and it would only spend the headroom."""
    return sos_filter(x, "highpass", 120.0, 2)


def music_menu():
    """The menu and the end panels: relaxed, 100 beats a minute in C, pads and plucks."""
    return build_piece(61, 100, 13, 48, False, ((0, False), (9, True), (5, False), (7, False)),
                       {"bass": "halves", "harmony": "pad", "drums": False, "density": 0.3, "lead_gain": 0.3,
                        "always_lead": False})


def music_road():
    """The run: driving, 128 beats a minute in E minor, eighth-note bass, drums, plucks."""
    return build_piece(67, 128, 17, 40, True, ((0, True), (8, False), (3, False), (10, False)),
                       {"bass": "eighths", "harmony": "pluck", "drums": True, "density": 0.7, "lead_gain": 0.3,
                        "always_lead": False})


def music_arena():
    """The fight: tense, 140 beats a minute in D minor, pads over eighth-note bass and drums."""
    return build_piece(71, 140, 18, 38, True, ((0, True), (0, True), (10, False), (8, False), (7, True), (5, True)),
                       {"bass": "eighths", "harmony": "pad", "drums": True, "density": 0.8, "lead_gain": 0.28,
                        "always_lead": True})


ONE_SHOT_LOUDNESS = 10.0 ** (-7.5 / 20.0)  # loudest-100 ms RMS of every one-shot
MUSIC_LOUDNESS = 10.0 ** (-12.0 / 20.0)
PEAK = 10.0 ** (-3.3 / 20.0)  # the most any sample may reach (true peak)

# name: (maker, loops?)
SOUNDS = {
    "saw_idle": (saw_idle, True),
    "gate_blue": (gate_blue, False),
    "gate_red": (gate_red, False),
    "obstacle_hit": (obstacle_hit, False),
    "saw_damage": (saw_damage, False),
    "scenery_break": (scenery_break, False),
    "enemy_cut": (enemy_cut, False),
    "coin": (coin, False),
    "enemy_hit": (enemy_hit, False),
    "chest_land": (chest_land, False),
    "win": (win, False),
    "lose": (lose, False),
    "ui_click": (ui_click, False),
    "music_menu": (music_menu, True),
    "music_road": (music_road, True),
    "music_arena": (music_arena, True),
}


def wav_bytes(x):
    x = np.atleast_2d(x.T).T if x.ndim > 1 else x[:, None]
    channels = x.shape[1]
    data = np.clip(np.round(x * 32767.0), -32767, 32767).astype("<i2").tobytes()
    return (b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE" +
            b"fmt " + struct.pack("<IHHIIHH", 16, 1, channels, RATE, RATE * 2 * channels, 2 * channels, 16) +
            b"data" + struct.pack("<I", len(data)) + data)


# Vorbis quality (oggenc -q, -1 to 10) and the stream's serial number: a fixed serial makes
# the same samples give the same file. The music is long, so it is coded leaner.
OGG_QUALITY = {"music": -1, "other": 2}
OGG_SERIAL = 1


def ogg_bytes(wav, quality):
    """Encodes WAV bytes with Debian's oggenc (vorbis-tools)."""
    with tempfile.TemporaryDirectory() as tmp:
        src, dst = os.path.join(tmp, "in.wav"), os.path.join(tmp, "out.ogg")
        with open(src, "wb") as f:
            f.write(wav)
        subprocess.run(["oggenc", "-Q", "-q", str(quality), "-s", str(OGG_SERIAL), "-o", dst, src], check=True)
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
    return np.frombuffer(data[at:at + (len(data) - at) // 2 * 2], dtype="<i2").astype(np.float64)


def same_sound(a, b):
    """Two Ogg files hold the same sound: the same bytes, or (another machine's floating point
    may move a sample by one step before encoding) decodings within -60 dB of each other."""
    if a == b:
        return True
    x, y = decoded_pcm(a), decoded_pcm(b)
    if len(x) != len(y):
        return False
    return float(np.sum((x - y) ** 2)) / (float(np.sum(x * x)) or 1.0) < 1e-6


def saturate(x, drive=2.0):
    """Rounds the tops off (tanh): a one-shot's peaks come down against its body, so it can
    strike louder under the same ceiling."""
    top = np.max(np.abs(x)) or 1.0
    return np.tanh(drive * x / top) / np.tanh(drive)


# How hard each sound is rounded off (saturate's drive) where the default 2 leaves it held
# down by its peaks: clicks, cracks and the saws' rattle.
DRIVE = {"saw_idle": 3.0, "scenery_break": 4.0, "enemy_cut": 4.0, "ui_click": 4.0, "obstacle_hit": 3.0,
         "enemy_hit": 3.0, "chest_land": 3.0, "saw_damage": 4.0}


def make(name):
    maker, loops = SOUNDS[name]
    x = maker()
    if name in DRIVE or not loops:
        x = saturate(x, DRIVE.get(name, 2.0))
    if not loops:
        x = fade_edges(x)
    music = name.startswith("music_")
    if music:
        # Filtered round the loop, so that its end flows into its start.
        x = phone_friendly(np.concatenate([x, x]))[len(x):]
    x = normalise(x, MUSIC_LOUDNESS if music else ONE_SHOT_LOUDNESS, PEAK)
    return x, ogg_bytes(wav_bytes(x), OGG_QUALITY["music" if music else "other"])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=OUT, help="folder to write into (default assets/sounds)")
    parser.add_argument("--only", nargs="*", help="names of the sounds to make (default all)")
    parser.add_argument("--check", metavar="DIR", help="compare with the files in DIR instead of writing")
    args = parser.parse_args()
    if not args.check:
        os.makedirs(args.out, exist_ok=True)
    stale = []
    total = 0
    for name in SOUNDS:
        if args.only and name not in args.only:
            continue
        x, data = make(name)
        total += len(data)
        if args.check:
            path = os.path.join(args.check, name + ".ogg")
            if not os.path.exists(path) or not same_sound(open(path, "rb").read(), data):
                stale.append(path)
            continue
        with open(os.path.join(args.out, name + ".ogg"), "wb") as f:
            f.write(data)
        print(f"{name}.ogg  {len(x) / RATE:6.2f} s  {len(data) / 1024:6.1f} KB")
    if not args.check:
        print(f"all  {total / 1024:.1f} KB")
    if stale:
        print("not what tools/synth/make_sounds.py makes (run it again): " + ", ".join(stale))
        sys.exit(1)


if __name__ == "__main__":
    main()
