// The bit widths the shipped plugins read and write. Which container
// carries each width is <zv/sampledata.h>'s rule.
#pragma once

#include "zv/sampledata.h"

namespace zvplug {

// 8, 16, 24 and 32-bit integers, 32 and 64-bit floating point.
constexpr bool isShippedWidth(int samp_bit) noexcept {
  switch (samp_bit) {
    case 8: case 16: case 24: case 32: case ZV_SAMP_BIT_FLOAT: case ZV_SAMP_BIT_DOUBLE: return true;
    default: return false;
  }
}

// Left shift that puts an 8-bit value into the top of an int16_t, or a
// 24-bit value into the top of an int32_t; 0 for the other widths.
constexpr int widenShift(int samp_bit) noexcept {
  return samp_bit == 8 || samp_bit == 24 ? 8 : 0;
}

}  // namespace zvplug
