// What the loopback device mixed: blocks of stereo float samples and the measures the
// sound tests make of them (loudness, peak, how fast the signal swings).
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/audio_system.h"

namespace bz::testing {

struct MixBlock {
    std::vector<float> samples;  // stereo, interleaved, at AudioSystem::kLoopbackRate

    size_t frames() const { return samples.size() / 2; }
    double Rms(int channel) const {
        double sum = 0.0;
        for (size_t i = channel; i < samples.size(); i += 2) sum += samples[i] * samples[i];
        return frames() ? std::sqrt(sum / frames()) : 0.0;
    }
    // Both ears together.
    double Rms() const { return std::sqrt(0.5 * (Rms(0) * Rms(0) + Rms(1) * Rms(1))); }
    double Peak() const {
        double peak = 0.0;
        for (float s : samples) peak = std::max(peak, static_cast<double>(std::fabs(s)));
        return peak;
    }
    // RMS (both ears) of the loudest window: how loud a short sound strikes the ear.
    double LoudestRms(double windowSeconds = 0.1) const {
        const size_t w = std::clamp<size_t>(static_cast<size_t>(windowSeconds * AudioSystem::kLoopbackRate), 1,
                                            std::max<size_t>(frames(), 1));
        if (frames() < w) return Rms();
        double run = 0.0, best = 0.0;
        auto energy = [&](size_t f) { return 0.5 * (samples[2 * f] * samples[2 * f] + samples[2 * f + 1] * samples[2 * f + 1]); };
        for (size_t f = 0; f < frames(); ++f) {
            run += energy(f);
            if (f >= w) run -= energy(f - w);
            if (f + 1 >= w) best = std::max(best, run);
        }
        return std::sqrt(std::max(best, 0.0) / w);
    }
    // Sign changes of the left channel per second, halved: the frequency of a pure tone,
    // and for any sound a rate that scales with its playback pitch.
    double Frequency() const {
        int crossings = 0;
        for (size_t i = 2; i < samples.size(); i += 2)
            if ((samples[i - 2] < 0.0f) != (samples[i] < 0.0f)) ++crossings;
        return frames() ? crossings / 2.0 / (static_cast<double>(frames()) / AudioSystem::kLoopbackRate) : 0.0;
    }
    // The RMS frequency of the left channel, Hz: from how fast it changes against how large
    // it is (exact for a pure tone). Unlike zero crossings it adds up over several sounds by
    // their power, so it rises with the pitch of a mix of detuned copies too.
    double RmsFrequency() const {
        double signal = 0.0, change = 0.0;
        for (size_t i = 2; i < samples.size(); i += 2) {
            signal += samples[i] * samples[i];
            const double d = samples[i] - samples[i - 2];
            change += d * d;
        }
        if (signal <= 0.0) return 0.0;
        const double ratio = std::min(std::sqrt(change / signal) / 2.0, 1.0);
        return AudioSystem::kLoopbackRate / 3.14159265358979323846 * std::asin(ratio);
    }
};

// Mixes the next `seconds` of the loopback output.
inline MixBlock RenderMix(AudioSystem& audio, double seconds) {
    MixBlock b;
    const int frames = std::max(1, static_cast<int>(seconds * AudioSystem::kLoopbackRate));
    b.samples.resize(2 * static_cast<size_t>(frames));
    audio.RenderLoopback(b.samples.data(), frames);
    return b;
}

inline double Decibels(double ratio) { return 20.0 * std::log10(std::max(ratio, 1e-12)); }

}  // namespace bz::testing
