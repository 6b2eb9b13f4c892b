/*
 * Turns interleaved samples into FLAC frames through one reusable libFLAC encoder and gathers them
 * in a part's growing buffer. libFLAC hands its output to take, which finds the destination
 * through part_, set only while add, finish or encode is at work. A part is encoded whole by
 * encode, or a stream in pieces by begin, add and finish. flac_ is non-null from a successful
 * begin until the stream is finished, and the later calls depend on it.
 */
#include "plugins/flac/partencoder.h"

#include <cstdlib>
#include <cstring>
#include <span>

#include "plugins/flac/flacframe.h"

namespace zvflac {

namespace {

// Room for size more bytes at the part's end; false when memory ran out.
bool reserve(EncodedPart& part, std::size_t size) {
  if (part.capacity - part.size >= size) return true;
  // Doubles from 64 KiB: with 60000 of 65536 bytes used and 10000 wanted, only 5536 are free, so
  // the capacity becomes 131072.
  std::size_t capacity = part.capacity > 0 ? part.capacity : 1 << 16;
  while (capacity - part.size < size) capacity *= 2;
  void* grown = std::realloc(part.bytes, capacity);
  // The old block is still valid and still the part's, whose destructor frees it.
  if (grown == nullptr) return false;
  part.bytes = static_cast<std::uint8_t*>(grown);
  part.capacity = capacity;
  return true;
}

}  // namespace

EncodedPart::~EncodedPart() { std::free(bytes); }

PartEncoder::~PartEncoder() {
  if (encoder_ != nullptr) delete_(encoder_);
}

// libFLAC hands over each frame whole; the stream's own header (no
// samples) is the joined stream's to write, not the part's.
FLAC__StreamEncoderWriteStatus PartEncoder::take(const FLAC__StreamEncoder*,
                                                 const FLAC__byte* buffer, std::size_t bytes,
                                                 std::uint32_t samples, std::uint32_t current_frame,
                                                 void* self) noexcept {
  if (samples == 0) return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
  auto& encoder = *static_cast<PartEncoder*>(self);
  EncodedPart& part = *encoder.part_;
  // The new block number may take more bytes than the one it replaces.
  const std::size_t room = bytes + kMostNumberGrowth;
  std::size_t size = 0;
  // frame_ends has kMostPartBlocks + 1 entries, so a count of 16 still fits one more frame and 17
  // is refused.
  if (part.frame_count <= kMostPartBlocks && reserve(part, room)) {
    // A stream's first part is numbered as it should be already.
    if (encoder.first_block_ == 0) {
      std::memcpy(part.bytes + part.size, buffer, bytes);
      size = bytes;
    } else {
      // With first_block_ 32, libFLAC's own frame 3 becomes 35.
      size = renumberFrame({buffer, bytes}, encoder.first_block_ + current_frame,
                           {part.bytes + part.size, room});
    }
  }
  // The fatal status makes the libFLAC call in progress fail too, so add or finish reports it.
  if (size == 0) {
    part.failed = true;
    return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
  }
  part.size += size;
  part.frame_ends[part.frame_count++] = static_cast<std::uint32_t>(part.size);
  return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

// libFLAC's finish puts back every setting, so each stream sets them anew.
bool PartEncoder::begin(const FlacLibrary& flac, const StreamFormat& format,
                        std::uint32_t first_block) noexcept {
  if (encoder_ == nullptr) {
    encoder_ = flac.FLAC__stream_encoder_new();
    // Kept because the destructor is given no library.
    delete_ = flac.FLAC__stream_encoder_delete;
  }
  if (encoder_ == nullptr) return false;
  first_block_ = first_block;
  const auto channels = static_cast<std::uint32_t>(format.channels);
  const auto bits = static_cast<std::uint32_t>(format.bits);
  const auto rate = static_cast<std::uint32_t>(format.rate);
  // MD5 is off because an encoder here may see only some of the stream's samples.
  const bool begun =
      flac.FLAC__stream_encoder_set_channels(encoder_, channels) &&
      flac.FLAC__stream_encoder_set_bits_per_sample(encoder_, bits) &&
      flac.FLAC__stream_encoder_set_sample_rate(encoder_, rate) &&
      flac.FLAC__stream_encoder_set_compression_level(encoder_, kCompression) &&
      flac.FLAC__stream_encoder_set_do_md5(encoder_, false) &&
      flac.FLAC__stream_encoder_init_stream(encoder_, take, nullptr, nullptr, nullptr, this) ==
          FLAC__STREAM_ENCODER_INIT_STATUS_OK;
  flac_ = begun ? &flac : nullptr;
  return begun;
}

// Keeps the buffer and its capacity for reuse. Without a begun stream the part starts out failed,
// which keeps add and finish from calling through a null flac_.
void PartEncoder::empty(EncodedPart& part) noexcept {
  part.size = 0;
  part.frame_count = 0;
  part.failed = flac_ == nullptr;
  part_ = &part;
}

bool PartEncoder::add(const std::int32_t* samples, std::uint32_t frames,
                      EncodedPart& part) noexcept {
  empty(part);
  if (!part.failed && !flac_->FLAC__stream_encoder_process_interleaved(encoder_, samples, frames))
    part.failed = true;
  part_ = nullptr;
  return !part.failed;
}

bool PartEncoder::finish(EncodedPart& part) noexcept {
  empty(part);
  if (!part.failed && !flac_->FLAC__stream_encoder_finish(encoder_)) part.failed = true;
  part_ = nullptr;
  flac_ = nullptr;
  return !part.failed;
}

bool PartEncoder::encode(const FlacLibrary& flac, const StreamFormat& format,
                         const std::int32_t* samples, std::uint32_t frames,
                         std::uint32_t first_block, EncodedPart& part) noexcept {
  if (!begin(flac, format, first_block) || !add(samples, frames, part)) {
    // Finishing lets the encoder be set up again for the next part. When begin itself failed, part
    // was never emptied, so only its failed flag tells that old frames in it don't count.
    if (begun()) flac.FLAC__stream_encoder_finish(encoder_);
    flac_ = nullptr;
    part.failed = true;
    return false;
  }
  // What add put in the part stays: finish adds the last frames to it.
  part_ = &part;
  // For 65536 frames, 16 blocks, add yields 15 frames and this call the last.
  const bool finished = flac.FLAC__stream_encoder_finish(encoder_);
  flac_ = nullptr;
  part_ = nullptr;
  part.failed = part.failed || !finished;
  return !part.failed;
}

}  // namespace zvflac
