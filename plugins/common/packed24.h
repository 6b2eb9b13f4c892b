// 24-bit samples as WAV stores them, three little-endian bytes each, to and
// from the 32-bit containers the host hands over. The commonest width
// that is not stored as the machine holds it, so the loops are built for
// AVX2 too, taken where the processor has it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zvplug {

// Widens count samples stored from raw into out. raw may lie in the same
// block as out, from count bytes past its start on (a reader's samples
// read into the end of the block they are widened in): each sample is
// read before anything is written over it.
void unpack24(const unsigned char* raw, std::int32_t* out, std::size_t count) noexcept;

// Stores count samples, each clipped to the 24-bit range, from in at out.
void pack24(const std::int32_t* in, unsigned char* out, std::size_t count) noexcept;

}  // namespace zvplug
