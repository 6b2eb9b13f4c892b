// One libFLAC encoder that encodes parts of a stream, each on its own, into
// frames numbered for their place in the whole: at libFLAC's default
// compression every frame depends on its own block alone, so the parts
// joined are the frames one encoder would have made of the whole stream.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plugins/flac/flaclibrary.h"

namespace zvflac {

struct StreamFormat {
  int bits;
  int channels;
  int rate;
};

// libFLAC's default compression and its block.
inline constexpr unsigned kCompression = 5;
inline constexpr std::uint32_t kBlockFrames = 4096;
// The most blocks of a part.
inline constexpr std::uint32_t kMostPartBlocks = 16;

// A part's frames, in memory from malloc, and where each ends.
struct EncodedPart {
  EncodedPart() = default;
  EncodedPart(const EncodedPart&) = delete;
  EncodedPart& operator=(const EncodedPart&) = delete;
  ~EncodedPart();

  std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
  std::size_t capacity = 0;
  // A part's blocks, and one held back from the piece before.
  std::uint32_t frame_ends[kMostPartBlocks + 1] = {};
  std::uint32_t frame_count = 0;
  // Something went wrong: the encoder refused, memory ran out, or a frame
  // was not what libFLAC makes.
  bool failed = false;
};

class PartEncoder {
 public:
  PartEncoder() = default;
  PartEncoder(const PartEncoder&) = delete;
  PartEncoder& operator=(const PartEncoder&) = delete;
  ~PartEncoder();

  // Encodes frames interleaved samples of format into part (emptied
  // first), the first of their blocks numbered first_block; false when
  // part failed. frames is whole blocks unless the part ends the stream,
  // and at most kMostPartBlocks of them.
  bool encode(const FlacLibrary& flac, const StreamFormat& format, const std::int32_t* samples,
              std::uint32_t frames, std::uint32_t first_block, EncodedPart& part) noexcept;

  // One stream encoded in pieces instead, where only one thread encodes:
  // begin once, then add pieces of whole blocks and finish, each putting
  // the frames done so far into part (emptied first). libFLAC holds back
  // a block until the next one starts, so a piece's frames can be one
  // behind.
  bool begin(const FlacLibrary& flac, const StreamFormat& format,
             std::uint32_t first_block) noexcept;
  bool add(const std::int32_t* samples, std::uint32_t frames, EncodedPart& part) noexcept;
  bool finish(EncodedPart& part) noexcept;
  bool begun() const noexcept { return flac_ != nullptr; }

 private:
  static FLAC__StreamEncoderWriteStatus take(const FLAC__StreamEncoder*, const FLAC__byte* buffer,
                                             std::size_t bytes, std::uint32_t samples,
                                             std::uint32_t current_frame, void* self) noexcept;
  void empty(EncodedPart& part) noexcept;

  FLAC__StreamEncoder* encoder_ = nullptr;
  void (*delete_)(FLAC__StreamEncoder*) = nullptr;
  // The library while a stream is begun.
  const FlacLibrary* flac_ = nullptr;
  EncodedPart* part_ = nullptr;
  std::uint32_t first_block_ = 0;
};

}  // namespace zvflac
