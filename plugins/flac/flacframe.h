// FLAC frames moved to another place in a stream: a frame of a stream of
// fixed-size blocks carries its own number in its header, guarded by the
// header's CRC-8 and the frame's CRC-16. Frames encoded apart as streams
// of their own are joined by renumbering them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zvflac {

// A header grows by at most this many bytes when its number grows.
inline constexpr std::size_t kMostNumberGrowth = 6;

// Writes frame, a whole frame of a stream of fixed-size blocks, into out
// as frame number; the size written, or 0 when frame is no such frame or
// out is too small (frame.size() + kMostNumberGrowth always suffices).
std::size_t renumberFrame(std::span<const std::uint8_t> frame, std::uint32_t number,
                          std::span<std::uint8_t> out) noexcept;

// The checks of FLAC's frames, from crc over the bytes before.
std::uint8_t crc8(std::span<const std::uint8_t> bytes, std::uint8_t crc = 0) noexcept;
std::uint16_t crc16(std::span<const std::uint8_t> bytes, std::uint16_t crc = 0) noexcept;

}  // namespace zvflac
