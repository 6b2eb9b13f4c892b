// The whole sampling rate a writer or device takes for the host's rate.
#pragma once

#include <cstdint>

namespace zvplug {

// The rate nearest samp_freq, halves up, or 0 when samp_freq is not from 1
// to most Hz (NaN and infinities included). From 1 on, adding a half
// rounds exactly, as lround would, without the maths library that the
// plugin scan would then load with every plugin calling it.
constexpr std::uint32_t wholeRate(double samp_freq, std::uint32_t most) {
  if (!(samp_freq >= 1.0 && samp_freq <= most)) return 0;
  return static_cast<std::uint32_t>(samp_freq + 0.5);
}

}  // namespace zvplug
