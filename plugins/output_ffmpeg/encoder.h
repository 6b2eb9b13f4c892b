// One file encoded through FFmpeg's libraries: the host's samples in,
// whole codec frames to the encoder, its packets to the muxer, with the
// timestamps the encoder gives, from which the muxer records where its
// priming ends and where the sound ends.
#pragma once

#include <cstdint>

#include "plugins/ffmpeg/avlibrary.h"
#include "plugins/output_ffmpeg/sink.h"
#include "zv/sampledata.h"
#include "zv/songinfo.h"

namespace zvav {

// What to write: libavformat's muxer, libavcodec's encoder and the format.
struct EncodedFormat {
  const char* muxer;
  const char* encoder;
  // Whether the muxer goes back to finish the file.
  bool must_seek;
  // Bits of a lossless codec's samples (16 or 24), or 0 for a lossy one,
  // which takes floating point.
  int lossless_bits;
  int samp_bit;
  int num_channel;
  int samp_freq;
  // Bits per second of a lossy codec.
  std::int64_t bit_rate;
};

class Encoder {
 public:
  Encoder() = default;
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;
  ~Encoder() { end(); }

  // Opens path ("-": the standard output) with the tags; false with the
  // reason kept.
  bool open(const char* path, const EncodedFormat& format, const zvSongInfo& tags) noexcept;
  bool isOpen() const noexcept { return muxer_ != nullptr; }
  // Encodes whole frames of the host's data for the format; false when
  // the file cannot take them.
  bool write(const void* data, std::int64_t frames) noexcept;
  // Flushes the encoder and finishes the file; false when that failed.
  bool close() noexcept;
  const char* reason() const noexcept { return reason_; }

 private:
  bool openCodec(const EncodedFormat& format);
  bool openMuxer(const char* path, const EncodedFormat& format, const zvSongInfo& tags);
  void take(const void* data, std::int64_t from, int count);
  bool sendFrame();
  bool drainPackets();
  bool markEndPadding();
  bool fail(const char* what, int error = 0);
  void end();

  const Library* av_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVFormatContext* muxer_ = nullptr;
  AVIOContext* io_ = nullptr;
  AVStream* stream_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  // Vorbis packets decode to more than their durations at the end: the
  // parser tells how much, which the packet then says to drop.
  AVVorbisParseContext* vorbis_ = nullptr;
  Sink sink_;
  zvSampleData data_ = ZV_SAMPLE_INT16;
  // Full scale of the host's integers, for a codec of floating point.
  float scale_ = 1.0f;
  int lossless_bits_ = 0;
  int channels_ = 1;
  int frame_size_ = 0;
  // Samples of each channel in frame_, and the frames sent before it.
  int filled_ = 0;
  std::int64_t sent_ = 0;
  char reason_[256] = "";
};

}  // namespace zvav
