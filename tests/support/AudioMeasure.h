#pragma once
// Listen-free checks on rendered samples: loudness, pitch by zero crossings, and a WAV writer
// for when an ear is wanted after all.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/Audio.h"

struct SampleSpan {
    const std::vector<float>& s;
    size_t from = 0;
    size_t to = 0;  // exclusive

    SampleSpan(const std::vector<float>& samples, double fromFraction = 0, double toFraction = 1)
        : s(samples),
          from(static_cast<size_t>(
              std::llround(fromFraction * static_cast<double>(samples.size())))),
          to(static_cast<size_t>(std::llround(toFraction * static_cast<double>(samples.size())))) {}

    float Peak() const {
        float p = 0;
        for (size_t i = from; i < to; ++i)
            p = std::max(p, std::fabs(s[i]));
        return p;
    }
    float Rms() const {
        if (to <= from) return 0;
        double e = 0;
        for (size_t i = from; i < to; ++i)
            e += static_cast<double>(s[i]) * s[i];
        return static_cast<float>(std::sqrt(e / static_cast<double>(to - from)));
    }
    // Sign changes per second over two: the frequency of a plain tone, the brightness of a
    // noisy one.
    double CrossingHz(int sampleRate = 44100) const {
        if (to <= from + 1) return 0;
        int crossings = 0;
        for (size_t i = from + 1; i < to; ++i)
            if ((s[i - 1] < 0) != (s[i] < 0)) ++crossings;
        return crossings / (static_cast<double>(to - from) / sampleRate) / 2;
    }
};

// 16-bit mono PCM.
inline bool WriteWav(const AudioClip& clip, const std::string& path) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    const auto n = static_cast<uint32_t>(clip.samples().size());
    const auto rate = static_cast<uint32_t>(clip.sampleRate);
    f << "RIFF";
    u32(36 + n * 2);
    f << "WAVEfmt ";
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    f << "data";
    u32(n * 2);
    for (float s : clip.samples())
        u16(static_cast<uint16_t>(
            static_cast<int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f))));
    return static_cast<bool>(f);
}
