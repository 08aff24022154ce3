"""The sound check's measures on signals whose answers are known."""
import os
import sys
import unittest

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "tools", "soundcheck"))
import measure  # noqa: E402

RATE = 48000


def sine(hz, seconds, amplitude, rate=RATE, phase=0.0):
    t = np.arange(int(round(seconds * rate))) / rate
    return amplitude * np.sin(2 * np.pi * hz * t + phase)


def stereo(x):
    return np.stack([x, x], axis=1)


def dbfs(amplitude):
    return 20 * np.log10(amplitude)


class LoudnessTest(unittest.TestCase):
    def test_the_k_filter_at_48_khz_is_the_published_one(self):
        published = [[1.53512485958697, -2.69169618940638, 1.19839281085285, 1.0, -1.69065929318241, 0.73248077421585],
                     [1.0, -2.0, 1.0, 1.0, -1.99004745483398, 0.99007225036621]]
        np.testing.assert_allclose(measure.k_weighting(48000), published, atol=1e-9)

    def test_sines_read_as_the_standard_says(self):
        # A 1 kHz sine at 0 dBFS in one channel reads -3.01 LUFS; in both, 0; K-weighting
        # lifts high frequencies by about 4 dB and cuts the lowest.
        cases = [
            ("1 kHz at -20 dBFS, both channels", stereo(sine(1000, 5, 0.1)), -20.0, 0.05),
            ("1 kHz at 0 dBFS, one channel", sine(1000, 5, 1.0), -3.01, 0.05),
            ("1 kHz at -30 dBFS at 44.1 kHz", stereo(sine(1000, 5, 10 ** -1.5, 44100)), -30.0, 0.05),
            # The filter's gain there (+4.04 dB, -10.39 dB) against its +0.69 dB at 1 kHz.
            ("10 kHz at -20 dBFS: the shelf", stereo(sine(10000, 5, 0.1)), -20.0 - 0.691 + 4.04, 0.05),
            ("25 Hz at -20 dBFS: the high-pass", stereo(sine(25, 5, 0.1)), -20.0 - 0.691 - 10.39, 0.05),
        ]
        for name, x, want, tolerance in cases:
            with self.subTest(name):
                rate = 44100 if "44.1" in name else RATE
                self.assertAlmostEqual(measure.integrated_loudness(x, rate), want, delta=tolerance)

    def test_gates_leave_out_silence_and_quiet_stretches(self):
        loud = stereo(sine(1000, 6, 0.1))
        # 6 s hold 57 whole 400 ms blocks of the tone; the three blocks across the change
        # hold 3/4, 1/2 and 1/4 of it, and are counted too.
        edge = 10 * np.log10((57 + 0.75 + 0.5 + 0.25) / 60) - 20.0
        cases = [
            ("silence after", np.concatenate([loud, np.zeros((6 * RATE, 2))]), edge),
            # Ungated, -20 and -40 in equal parts average to -23: the relative gate at -33
            # leaves the -40 part out.
            ("20 dB quieter after", np.concatenate([loud, stereo(sine(1000, 6, 0.01))]), edge),
            # 6 dB quieter is inside the relative gate: both halves count.
            ("6 dB quieter after", np.concatenate([loud, stereo(sine(1000, 6, 0.05))]),
             10 * np.log10((1 + 10 ** -0.6) / 2) - 20.0),
        ]
        for name, x, want in cases:
            with self.subTest(name):
                self.assertAlmostEqual(measure.integrated_loudness(x, RATE), want, delta=0.02)
        self.assertEqual(measure.integrated_loudness(np.zeros((RATE, 2)), RATE), float("-inf"))


class PeakTest(unittest.TestCase):
    def test_true_peak_finds_the_peak_between_samples(self):
        # A sine at a quarter of the rate, sampled 45 degrees off its crests: every sample
        # is at 0.707 of the crest, which true peak finds again.
        x = stereo(sine(RATE / 4, 1, 0.5, phase=np.pi / 4))
        self.assertAlmostEqual(measure.sample_peak(x), dbfs(0.5) - 3.01, delta=0.05)
        self.assertAlmostEqual(measure.true_peak(x, RATE), dbfs(0.5), delta=0.3)
        # A low tone's samples already hold its peak.
        y = stereo(sine(100, 1, 0.25))
        self.assertAlmostEqual(measure.true_peak(y, RATE), dbfs(0.25), delta=0.05)


class PhoneFilterTest(unittest.TestCase):
    def test_the_high_pass_takes_the_low_end_away(self):
        # A 4th-order Butterworth: -3 dB at the cutoff, 24 dB less an octave below.
        cases = [(60, -57.0, -55.0), (150, -25.0, -23.0), (300, -3.5, -2.5), (1000, -0.2, 0.05), (4000, -0.05, 0.05)]
        for hz, low, high in cases:
            with self.subTest(hz=hz):
                x = stereo(sine(hz, 2, 0.5))
                y = measure.phone_filter(x, RATE)[RATE:]  # past the filter's start
                change = measure.power_db(y, 0, len(y)) - measure.power_db(x[RATE:], 0, RATE)
                self.assertGreater(change, low)
                self.assertLess(change, high)

    def test_share_below_splits_the_energy_at_the_cutoff(self):
        cases = [("equal tones either side", sine(100, 1, 0.3) + sine(1000, 1, 0.3), 0.5),
                 ("the low one 3 times the amplitude", sine(100, 1, 0.3) + sine(1000, 1, 0.1), 0.9),
                 ("only above", sine(2000, 1, 0.3), 0.0)]
        for name, x, want in cases:
            with self.subTest(name):
                self.assertAlmostEqual(measure.share_below(stereo(x), RATE), want, delta=0.01)


class EventTest(unittest.TestCase):
    def test_an_event_is_measured_against_the_time_before_it(self):
        bed = 0.02
        cases = [("four times the amplitude", 0.08, 12.04), ("twice", 0.04, 6.02), ("as loud", 0.02, 0.0)]
        for name, amplitude, want in cases:
            with self.subTest(name):
                x = sine(1000, 3, bed)
                start, end = RATE, RATE + RATE // 2
                x[start:end] = sine(1000, 0.5, amplitude, phase=2 * np.pi * 1000 * start / RATE)
                kx = measure.k_weighted(stereo(x), RATE)
                got = measure.event_over_background(kx, RATE, start, 0.5)
                self.assertAlmostEqual(got, want, delta=0.15)

    def test_only_the_loudest_tenth_of_a_second_counts(self):
        # A 20 ms click 10 dB over the bed, averaged over 100 ms, stands 10 dB * 0.2 of power.
        x = sine(1000, 2, 0.02)
        start = RATE
        x[start:start + RATE // 50] *= 10 ** 0.5
        kx = measure.k_weighted(stereo(x), RATE)
        want = 10 * np.log10(0.2 * 10 + 0.8)
        self.assertAlmostEqual(measure.event_over_background(kx, RATE, start, 0.5), want, delta=0.2)


class SilenceTest(unittest.TestCase):
    def test_the_longest_quiet_stretch_is_found(self):
        tone = sine(440, 1, 0.1)
        cases = [
            ("a gap of 2.5 s between", [tone, np.zeros(int(2.5 * RATE)), tone, np.zeros(RATE // 2), tone], 2.5),
            ("no gap", [tone, tone], 0.0),
            # -70 dBFS is silence; -50 is not.
            ("a very quiet stretch", [tone, sine(440, 3, 10 ** -3.5), tone], 3.0),
            ("a quiet but heard stretch", [tone, sine(440, 3, 10 ** -2.5), tone], 0.0),
        ]
        for name, parts, want in cases:
            with self.subTest(name):
                got = measure.longest_silence(stereo(np.concatenate(parts)), RATE)
                self.assertAlmostEqual(got, want, delta=0.051)


if __name__ == "__main__":
    unittest.main()
