// One audio stream of a file, demuxed by libavformat and decoded by
// libavcodec into whole frames of interleaved samples. Every call is
// bounded: libavformat's reads give up at a deadline, probing looks at a
// limited part of the file, and a stream that keeps giving packets but no
// sound is taken as damaged. Damage is a failure, never a quiet end: a
// packet the decoder refuses, an error FFmpeg tells, or an end more than a
// block short of the frames the header counts.
#pragma once

#include <cstdint>
#include <cstdio>

#include "plugins/ffmpeg/avlibrary.h"
#include "plugins/input_ffmpeg/errorlog.h"

namespace zvav {

class Decoder {
 public:
  Decoder() = default;
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;
  ~Decoder() { close(); }

  // Opens the first audio stream of path, or its default one, and decodes
  // its first frame; false, with reason(), when there is none to decode.
  bool open(const char* path) noexcept;
  void close() noexcept;
  bool isOpen() const noexcept { return codec_ != nullptr; }

  // The decoder's own format: 16 or 32 for integers, 33 for float, 64 for
  // double.
  int sampBit() const noexcept { return samp_bit_; }
  int channels() const noexcept { return channels_; }
  int rate() const noexcept { return rate_; }
  // Frames, when the container states them; -1 otherwise.
  std::int64_t length() const noexcept { return length_; }
  // The frame the next read begins with.
  std::int64_t position() const noexcept { return position_; }

  // Up to frames whole frames into out, in the container zvReaderSampleData
  // gives for sampBit(); fewer at the end. failed() tells a failure from
  // the end. An end well short of a length the header only estimates is
  // a warning on the error stream.
  int read(void* out, int frames) noexcept;
  bool failed() const noexcept { return failed_; }
  // Moves to frame, sample-exact; a frame past the end is the end.
  bool seek(std::int64_t frame) noexcept;

  // The file's container and the decoder of the stream read, while open.
  const AVFormatContext* container() const noexcept { return format_; }
  const AVCodecContext* codecContext() const noexcept { return codec_; }

  // The tags of the file and of the stream read.
  const AVDictionary* fileTags() const noexcept;
  const AVDictionary* streamTags() const noexcept;

  // Why the last open, read or seek failed.
  const char* reason() const noexcept { return reason_; }
  // Whether the last open knew the file's format with confidence, opened
  // or not: a file of a format FFmpeg reads is FFmpeg's to refuse.
  bool recognised() const noexcept { return recognised_; }

 private:
  bool openStream(const char* path);
  bool openInput(const char* path);
  bool chooseStream();
  bool openCodec();
  bool takeFormat();
  void takeLength();
  int advance();
  int endOfStream();
  int nextFrame();
  int feedPacket();
  bool frameMatches() const;
  std::int64_t frameIndexOf(std::int64_t pts) const;
  bool skip(std::int64_t frames);
  bool seekToKeyPoint(std::int64_t frame);
  bool restart();
  void copyFrames(void* out, int at, int count) const;
  bool fail(const char* text);
  bool failWith(int av_error, const char* what);
  // The same, as the -1 of a failed decoding step.
  int failRead(const char* text);
  int failRead(int av_error, const char* what);
  void startCall();
  static int interrupted(void* opaque);

  bool openFile(const char* path);
  void closeFile();
  static int readFile(void* opaque, std::uint8_t* buffer, int size);
  static std::int64_t seekFile(void* opaque, std::int64_t offset, int whence);
  static int refuseOpen(AVFormatContext* format, AVIOContext** io, const char* url, int flags,
                        AVDictionary** options);

  const Library* av_ = nullptr;
  char* path_ = nullptr;
  // libavformat reads the file through io_, which reads file_; it opens
  // nothing itself.
  std::FILE* file_ = nullptr;
  AVIOContext* io_ = nullptr;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  int stream_ = -1;

  int samp_bit_ = 16;
  int sample_format_ = -1;
  int channels_ = 0;
  int rate_ = 0;
  std::int64_t length_ = -1;
  // What length_ is: the frames the header counts, a duration it states
  // for this stream or for a file of this stream alone, or the file's,
  // which is its longest stream's and no measure of this one.
  enum class LengthKind { kUnknown, kCounted, kEstimated, kFileOnly };
  LengthKind length_kind_ = LengthKind::kUnknown;
  // The most frames one decoded frame has held: what an end may lack.
  int block_frames_ = 0;
  // The timestamp of the first frame, and whether timestamps place frames
  // to the sample.
  std::int64_t first_pts_ = 0;
  bool pts_exact_ = false;

  // The frame being handed out, and how many of its frames are gone.
  bool frame_ready_ = false;
  int frame_used_ = 0;
  bool draining_ = false;
  bool ended_ = false;
  bool end_judged_ = false;
  std::int64_t position_ = 0;

  // What FFmpeg told since the file was opened.
  ErrorLog errors_;

  std::int64_t deadline_ms_ = 0;
  bool failed_ = false;
  bool recognised_ = false;
  char reason_[160] = "";
};

}  // namespace zvav
