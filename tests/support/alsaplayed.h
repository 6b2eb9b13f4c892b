// What output_audio gave an ALSA "file" device, which records the samples
// it is handed in the device's format, read back on the full scale.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace alsaplayed {

// The recorded bytes as the ALSA format output_audio plays samp_bit in:
// 8 and 16 bits as S16, 24 as S24 in 32 bits, 32 as S32, 33 as FLOAT and
// 64 as FLOAT64.
inline std::vector<double> playedSamples(const std::string& bytes, int samp_bit) {
  std::vector<double> samples;
  auto take = [&](auto sample, double scale) {
    for (std::size_t at = 0; at + sizeof sample <= bytes.size(); at += sizeof sample) {
      std::memcpy(&sample, bytes.data() + at, sizeof sample);
      samples.push_back(static_cast<double>(sample) / scale);
    }
  };
  switch (samp_bit) {
    case 8: case 16: take(std::int16_t{}, std::ldexp(1.0, 15)); break;
    case 24: take(std::int32_t{}, std::ldexp(1.0, 23)); break;
    case 32: take(std::int32_t{}, std::ldexp(1.0, 31)); break;
    case 33: take(float{}, 1.0); break;
    default: take(double{}, 1.0); break;
  }
  return samples;
}

}  // namespace alsaplayed
