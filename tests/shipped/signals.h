// Test signals: samples every width keeps exactly, and a tone to measure
// what a lossy codec keeps of it.
#pragma once

#include <cmath>
#include <numbers>
#include <vector>

#include "tests/shipped/shippedhost.h"
#include "tests/support/exactsamples.h"

namespace shipped {

using exactsamples::scaleOf;

// frames frames of num_channel channels of exactsamples::exactSamples.
inline Sound exactSound(int samp_bit, int num_channel, double samp_freq, int frames) {
  return {samp_bit, num_channel, samp_freq,
          exactsamples::exactSamples(samp_bit, frames * num_channel)};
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
