// The bit widths the shipped plugins read and write, and the data formats
// the host exchanges with a plugin for each of them.
#pragma once

namespace zvplug {

// samp_bit values: 33 is 32-bit and 64 is 64-bit floating point.
inline constexpr int kFloatBits = 33;
inline constexpr int kDoubleBits = 64;

// 8, 16, 24 and 32-bit integers, 32 and 64-bit floating point.
constexpr bool isShippedWidth(int samp_bit) noexcept {
  switch (samp_bit) {
    case 8: case 16: case 24: case 32: case kFloatBits: case kDoubleBits: return true;
    default: return false;
  }
}

// How samples travel between host and plugin.
enum class SampleData { Int16, Int32, Float, Double };

// What a reader delivers: 8 to 16 bits in int16_t (8-bit values on their
// own scale), 17 to 32 in int32_t (24-bit values on their own scale),
// floating point as double.
constexpr SampleData readerData(int samp_bit) noexcept {
  if (samp_bit <= 16) return SampleData::Int16;
  if (samp_bit <= 32) return SampleData::Int32;
  return SampleData::Double;
}

// What a writer receives, for a record with ZV_PLUGIN_FLOAT_DATA: below 24
// bits int16_t, 24 to 32 int32_t, 33 float, 64 double.
constexpr SampleData writerData(int samp_bit) noexcept {
  if (samp_bit < 24) return SampleData::Int16;
  if (samp_bit <= 32) return SampleData::Int32;
  if (samp_bit == kFloatBits) return SampleData::Float;
  return SampleData::Double;
}

// Left shift that puts an 8-bit value into the top of an int16_t, or a
// 24-bit value into the top of an int32_t; 0 for the other widths.
constexpr int widenShift(int samp_bit) noexcept {
  return samp_bit == 8 || samp_bit == 24 ? 8 : 0;
}

}  // namespace zvplug
