// The metadata that starts a FLAC stream: the "fLaC" mark, the stream
// information, and the tags in a comment block signed by the encoder, as
// libFLAC lays them out for libsndfile's tag names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "plugins/flac/partencoder.h"
#include "zv/songinfo.h"

namespace zvflac {

struct StreamInfo {
  StreamFormat format;
  // The smallest and largest frame in bytes, 0 when unknown.
  std::uint32_t min_frame = 0;
  std::uint32_t max_frame = 0;
  // 0 when unknown, and then so is the signature (all zeros).
  std::uint64_t total_frames = 0;
  std::uint8_t md5[16] = {};
};

// Where the stream information lies in the stream, and its size.
inline constexpr std::size_t kStreamInfoAt = 8;
inline constexpr std::size_t kStreamInfoBytes = 34;

void putStreamInfo(const StreamInfo& info, std::span<std::uint8_t, kStreamInfoBytes> out) noexcept;

// The whole metadata into out; its size, or 0 when out is too small.
std::size_t buildMetadata(const StreamInfo& info, const char* vendor, const zvSongInfo& tags,
                          std::span<std::uint8_t> out) noexcept;

}  // namespace zvflac
