// Test signals: samples every width keeps exactly, and a tone to measure
// what a lossy codec keeps of it.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "tests/shipped/shippedhost.h"

namespace shipped {

// The full-scale factor of an integer width: a file value v stands for
// v / factor.
inline double scaleOf(int samp_bit) { return std::ldexp(1.0, samp_bit - 1); }

// frames frames of num_channel channels holding the extremes of the width
// (full scale both ways, one step either side of zero, half scale) and then
// a deterministic walk through its whole range, each value exactly
// representable at that width.
inline Sound exactSound(int samp_bit, int num_channel, double samp_freq, int frames) {
  Sound sound{samp_bit, num_channel, samp_freq, {}};
  const bool floating = samp_bit == 33 || samp_bit == 64;
  const double scale = floating ? 1.0 : scaleOf(samp_bit);
  const double step = floating ? (samp_bit == 33 ? std::ldexp(1.0, -23) : std::ldexp(1.0, -52)) : 1.0;
  const std::vector<double> edges = {-scale, scale - step, -step, 0.0, step, scale / 2, -scale / 2};
  std::uint64_t state = 12345;
  for (int i = 0; i < frames * num_channel; ++i) {
    double value;
    if (i < static_cast<int>(edges.size())) {
      value = edges[i];
    } else {
      state = state * 6364136223846793005u + 1442695040888963407u;
      // A value in [-scale, scale), on the width's grid.
      const double unit = static_cast<double>(state >> 11) / std::ldexp(1.0, 53);
      value = std::floor((2.0 * unit - 1.0) * scale / step) * step;
      if (samp_bit == 33) value = static_cast<float>(value);
    }
    sound.samples.push_back(value / scale);
  }
  return sound;
}

// A tone at half scale, each channel at its own frequency.
inline Sound tone(int num_channel, double samp_freq, int frames) {
  Sound sound{16, num_channel, samp_freq, {}};
  for (int i = 0; i < frames; ++i) {
    for (int c = 0; c < num_channel; ++c) {
      const double frequency = 440.0 * (c + 1);
      sound.samples.push_back(0.5 * std::sin(2.0 * std::numbers::pi * frequency * i / samp_freq));
    }
  }
  return sound;
}

// Signal-to-noise ratio in dB of decoded against original, over the frames
// both have.
inline double snrDb(const Sound& original, const Sound& decoded) {
  const std::size_t count = std::min(original.samples.size(), decoded.samples.size());
  double signal = 0.0, noise = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    signal += original.samples[i] * original.samples[i];
    const double error = decoded.samples[i] - original.samples[i];
    noise += error * error;
  }
  return 10.0 * std::log10(signal / std::max(noise, 1e-30));
}

}  // namespace shipped
