"""Measures of a rendered mix, as a listener (or a phone speaker) would judge it.

- K-weighted integrated loudness in LUFS (ITU-R BS.1770: the K pre-filter, 400 ms blocks
  overlapping by 75 %, an absolute gate at -70 LUFS and a relative one 10 LU under the
  ungated level);
- true peak in dBTP (the signal oversampled four times);
- how far an event stands over what sounded just before it (its loudest 100 ms against the
  300 ms before it, both K-weighted), also through a 300 Hz high-pass, a phone speaker's
  stand-in;
- the longest stretch of silence, and the share of energy below a frequency.

Signals are numpy arrays of shape (frames, channels), float, full scale 1.0.
"""
import numpy as np
from scipy import signal

ABSOLUTE_GATE = -70.0  # LUFS
RELATIVE_GATE = -10.0  # LU under the ungated loudness
PHONE_CUTOFF = 300.0  # Hz


def as_frames(x):
    x = np.asarray(x, dtype=np.float64)
    return x[:, None] if x.ndim == 1 else x


def db(power_ratio):
    return 10.0 * np.log10(np.maximum(power_ratio, 1e-20))


def k_weighting(rate):
    """The two biquads of the K pre-filter (a high shelf of about +4 dB above 1.5 kHz, then a
    high-pass near 38 Hz), as second-order sections for `rate`: the analogue prototypes of
    BS.1770 through the bilinear transform, which give its published 48 kHz coefficients."""
    # High shelf.
    f0, gain_db, q = 1681.974450955533, 3.999843853973347, 0.7071752369554196
    k = np.tan(np.pi * f0 / rate)
    vh = 10.0 ** (gain_db / 20.0)
    vb = vh ** 0.4996667741545416
    a0 = 1.0 + k / q + k * k
    shelf = [(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
             1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0]
    # High-pass.
    f0, q = 38.13547087602444, 0.5003270373238773
    k = np.tan(np.pi * f0 / rate)
    a0 = 1.0 + k / q + k * k
    high = [1.0, -2.0, 1.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0]
    return np.array([shelf, high])


def k_weighted(x, rate):
    return signal.sosfilt(k_weighting(rate), as_frames(x), axis=0)


def phone_filter(x, rate, cutoff=PHONE_CUTOFF):
    """A 4th-order Butterworth high-pass: what a small phone speaker leaves of the sound."""
    sos = signal.butter(4, cutoff, btype="highpass", fs=rate, output="sos")
    return signal.sosfilt(sos, as_frames(x), axis=0)


def block_powers(kx, rate, seconds=0.4, overlap=0.75):
    """Mean square of each block, summed over the channels (every channel weighs 1)."""
    n = int(round(seconds * rate))
    hop = max(1, int(round(n * (1.0 - overlap))))
    if len(kx) < n:
        return np.array([])
    sq = np.concatenate([np.zeros(1), np.cumsum(np.sum(kx * kx, axis=1))])
    starts = np.arange(0, len(kx) - n + 1, hop)
    return (sq[starts + n] - sq[starts]) / n


def integrated_loudness(x, rate):
    """LUFS; -inf when everything is under the absolute gate."""
    z = block_powers(k_weighted(x, rate), rate)
    loud = -0.691 + db(z)
    z = z[loud > ABSOLUTE_GATE]
    if len(z) == 0:
        return float("-inf")
    threshold = -0.691 + db(np.mean(z)) + RELATIVE_GATE
    z = z[-0.691 + db(z) > threshold]
    return float(-0.691 + db(np.mean(z)))


def true_peak(x, rate, oversample=4):
    """dBTP: the highest absolute value of the signal oversampled `oversample` times."""
    up = signal.resample_poly(as_frames(x), oversample, 1, axis=0)
    return float(20.0 * np.log10(max(np.max(np.abs(up)), 1e-10)))


def sample_peak(x):
    return float(20.0 * np.log10(max(np.max(np.abs(as_frames(x))), 1e-10)))


def power_db(kx, start, end):
    """Mean square over frames [start, end) summed over channels, in dB."""
    start, end = max(0, start), min(len(kx), end)
    if end <= start:
        return float("-inf")
    return float(db(np.mean(np.sum(kx[start:end] ** 2, axis=1))))


def loudest_window_db(kx, start, end, window):
    start, end = max(0, start), min(len(kx), end)
    if end - start <= window:
        return power_db(kx, start, end)
    sq = np.concatenate([np.zeros(1), np.cumsum(np.sum(kx[start:end] ** 2, axis=1))])
    return float(db(np.max(sq[window:] - sq[:-window]) / window))


def event_over_background(kx, rate, frame, length, loudest=0.1, before=0.3, longest=0.6):
    """dB by which the loudest `loudest` seconds of an event starting at `frame` (looked for
    in its first `longest` seconds, or its length if shorter) stand over the `before`
    seconds before it; kx is the mix, already weighted."""
    end = frame + int(round(min(max(length, loudest), longest) * rate))
    event = loudest_window_db(kx, frame, end, int(round(loudest * rate)))
    background = power_db(kx, frame - int(round(before * rate)), frame)
    return event - background


def longest_silence(x, rate, threshold_db=-60.0, window=0.05):
    """Seconds of the longest run of `window`-long stretches whose RMS (over the channels) is
    under threshold_db dBFS."""
    x = as_frames(x)
    n = int(round(window * rate))
    count = len(x) // n
    if count == 0:
        return 0.0
    ms = np.mean(np.sum(x[:count * n] ** 2, axis=1).reshape(count, n), axis=1) / x.shape[1]
    quiet = db(ms) < threshold_db
    best = run = 0
    for q in quiet:
        run = run + 1 if q else 0
        best = max(best, run)
    return best * window


def share_below(x, rate, cutoff=PHONE_CUTOFF):
    """Fraction of the signal's energy below `cutoff` Hz (from its power spectrum)."""
    x = as_frames(x)
    total = below = 0.0
    for c in range(x.shape[1]):
        spectrum = np.abs(np.fft.rfft(x[:, c])) ** 2
        freqs = np.fft.rfftfreq(len(x), 1.0 / rate)
        total += float(np.sum(spectrum))
        below += float(np.sum(spectrum[freqs < cutoff]))
    return below / total if total > 0 else 0.0


def spectrogram_db(x, rate, window=2048, hop=1024):
    """Power in dB of the mono sum, frequency by time: (freqs, times, values)."""
    mono = np.mean(as_frames(x), axis=1)
    f, t, s = signal.spectrogram(mono, fs=rate, nperseg=window, noverlap=window - hop, scaling="spectrum")
    return f, t, db(s)
