#include "plugins/input_ffmpeg/decoder.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zv/sampledata.h"

namespace zvav {

namespace {

// How long one open, read or seek may take before libavformat's reads give
// up: far more than any file on a local disk needs.
constexpr std::int64_t kCallBudgetMs = 10000;
// How much of a file probing and the stream analysis look at.
constexpr int kProbeBytes = 1 << 20;
// The buffer libavformat reads the file through.
constexpr int kIoBufferBytes = 1 << 16;
constexpr std::int64_t kAnalyzeMicroseconds = 5 * 1000 * 1000;
// Packets of the stream read in a row without a decoded sample before the
// stream is taken as damaged: a decoder's delay is a few packets.
constexpr int kMaxPacketsWithoutSound = 500;

// A seek this far ahead decodes its way there, which is exact whatever the
// codec keeps from one packet to the next; farther seeks start at a key
// point before the frame.
constexpr std::int64_t kDecodeAheadSeconds = 30;
// Sound decoded before the frame a key-point seek asks for, so that
// codecs whose output depends on the packets before (overlapping
// transforms) are settled when the frame is reached.
constexpr std::int64_t kSettleFrames = 8192;
// The widest layout the host is handed.
constexpr int kMaxChannels = 64;

// The nearest whole number to x, halves away from zero, as llround gives
// it; without the maths library, which the plugin scan would otherwise
// load with this plugin. Beyond 2^62, where llround's result would be no
// frame count either, the limit on that side; for NaN, the lower one.
std::int64_t nearest(long double x) {
  constexpr long double kLimit = 0x1p62L;
  constexpr std::int64_t kLimitFrames = std::int64_t{1} << 62;
  if (!(x > -kLimit && x < kLimit)) return x > 0 ? kLimitFrames : -kLimitFrames;
  return static_cast<std::int64_t>(x < 0 ? x - 0.5L : x + 0.5L);
}

// Whether the demuxer's length of a stream is the count of its frames
// (sample tables, a packet table, a frame count) rather than a duration in
// coarser units. FFmpeg's WAV and W64 demuxers give the size of what data
// the file holds, never what the header states.
bool countsFrames(const char* demuxer) {
  static constexpr const char* kCounting[] = {"mov,mp4,m4a,3gp,3g2,mj2", "aiff", "caf", "flac"};
  for (const char* name : kCounting) {
    if (std::strcmp(name, demuxer) == 0) return true;
  }
  return false;
}

std::int64_t monotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// samp_bit of a decoder's sample format; 0 for one the host has no
// container for without loss.
int sampBitOf(int sample_format) {
  switch (sample_format) {
    case AV_SAMPLE_FMT_U8: case AV_SAMPLE_FMT_U8P:
    case AV_SAMPLE_FMT_S16: case AV_SAMPLE_FMT_S16P: return 16;
    case AV_SAMPLE_FMT_S32: case AV_SAMPLE_FMT_S32P: return 32;
    case AV_SAMPLE_FMT_FLT: case AV_SAMPLE_FMT_FLTP: return ZV_SAMP_BIT_FLOAT;
    case AV_SAMPLE_FMT_DBL: case AV_SAMPLE_FMT_DBLP: return ZV_SAMP_BIT_DOUBLE;
    default: return 0;
  }
}

bool isPlanar(int sample_format) {
  switch (sample_format) {
    case AV_SAMPLE_FMT_U8P: case AV_SAMPLE_FMT_S16P: case AV_SAMPLE_FMT_S32P:
    case AV_SAMPLE_FMT_FLTP: case AV_SAMPLE_FMT_DBLP: return true;
    default: return false;
  }
}

// count frames of frame from frame index at, interleaved into out, each
// sample through convert.
template <typename In, typename Out, typename Convert>
void interleave(const AVFrame& frame, int channels, int at, int count, Out* out, Convert convert) {
  if (isPlanar(frame.format)) {
    for (int c = 0; c < channels; ++c) {
      const In* plane = reinterpret_cast<const In*>(frame.extended_data[c]) + at;
      for (int i = 0; i < count; ++i) out[i * channels + c] = convert(plane[i]);
    }
  } else {
    const In* packed = reinterpret_cast<const In*>(frame.extended_data[0]) + at * channels;
    for (int i = 0; i < count * channels; ++i) out[i] = convert(packed[i]);
  }
}

template <typename T>
T same(T value) { return value; }

// Unsigned 8-bit moved to the top of a signed 16-bit container: exact.
std::int16_t fromU8(std::uint8_t value) {
  return static_cast<std::int16_t>((value - 128) * 256);
}

double fromFloat(float value) { return value; }

}  // namespace

// --- Opening -------------------------------------------------------------------

bool Decoder::open(const char* path) noexcept {
  close();
  const Listening listening(library(), errors_);
  failed_ = false;
  recognised_ = false;
  reason_[0] = '\0';
  path_ = path != nullptr ? strdup(path) : nullptr;
  if (path_ == nullptr) return fail("no file name");
  if (!openStream(path_)) {
    close();
    return false;
  }
  return true;
}

bool Decoder::openStream(const char* path) {
  startCall();
  av_ = library();
  if (av_ == nullptr) return fail(loadFailure());
  if (!openInput(path) || !chooseStream() || !openCodec()) return false;
  packet_ = av_->av_packet_alloc();
  frame_ = av_->av_frame_alloc();
  if (packet_ == nullptr || frame_ == nullptr) return fail("out of memory");
  // An error FFmpeg tells on the way to the first frame fails the first
  // read, unless it failed the frame.
  const int first = nextFrame();
  if (first < 0 && errors_.any()) return fail(errors_.text());
  if (first <= 0) return first < 0 ? false : fail("the file holds no sound that can be decoded");
  return takeFormat();
}

// Only a regular file is opened: a FIFO would keep the open waiting for
// a writer, and FFmpeg's own opening would take a name such as
// "http://..." or "concat:..." for something else than a file.
bool Decoder::openFile(const char* path) {
  struct stat status {};
  if (stat(path, &status) != 0) return fail(std::strerror(errno));
  if (!S_ISREG(status.st_mode)) return fail("not a regular file");
  file_ = std::fopen(path, "rb");
  if (file_ == nullptr) return fail(std::strerror(errno));
  auto* buffer = static_cast<unsigned char*>(av_->av_malloc(kIoBufferBytes));
  if (buffer != nullptr)
    io_ = av_->avio_alloc_context(buffer, kIoBufferBytes, 0, this, readFile, nullptr, seekFile);
  if (io_ == nullptr) {
    av_->av_freep(&buffer);
    return fail("out of memory");
  }
  return true;
}

void Decoder::closeFile() {
  if (io_ != nullptr) {
    av_->av_freep(&io_->buffer);  // it may have been replaced
    av_->avio_context_free(&io_);
  }
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

int Decoder::readFile(void* opaque, std::uint8_t* buffer, int size) {
  auto* decoder = static_cast<Decoder*>(opaque);
  if (interrupted(decoder)) return AVERROR_EXIT;
  const std::size_t got = std::fread(buffer, 1, static_cast<std::size_t>(size), decoder->file_);
  if (got > 0) return static_cast<int>(got);
  return std::ferror(decoder->file_) != 0 ? AVERROR(EIO) : AVERROR_EOF;
}

std::int64_t Decoder::seekFile(void* opaque, std::int64_t offset, int whence) {
  std::FILE* file = static_cast<Decoder*>(opaque)->file_;
  if ((whence & AVSEEK_SIZE) != 0) {
    struct stat status {};
    return fstat(fileno(file), &status) == 0 ? status.st_size : -1;
  }
  whence &= ~AVSEEK_FORCE;
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
  if (fseeko(file, offset, whence) != 0) return -1;
  return ftello(file);
}

// Playlists and references to other files are not followed.
int Decoder::refuseOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
  return AVERROR(EPERM);
}

bool Decoder::openInput(const char* path) {
  if (!openFile(path)) return false;
  format_ = av_->avformat_alloc_context();
  if (format_ == nullptr) return fail("out of memory");
  format_->interrupt_callback = {interrupted, this};
  format_->io_open = refuseOpen;
  // A guess that libavformat itself would only take for want of a better
  // one is no reason to claim a file.
  const AVInputFormat* input_format = nullptr;
  const int score = av_->av_probe_input_buffer2(io_, &input_format, path, nullptr, 0, kProbeBytes);
  if (score < 0) return failWith(score, "not a format FFmpeg recognises");
  if (score <= AVPROBE_SCORE_RETRY) return fail("not recognised with confidence");
  recognised_ = true;
  format_->pb = io_;
  format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  format_->probesize = kProbeBytes;
  format_->max_analyze_duration = kAnalyzeMicroseconds;
  if (const int opened = av_->avformat_open_input(&format_, path, input_format, nullptr);
      opened < 0)
    return failWith(opened, "cannot read the file");  // format_ is freed and cleared
  if (const int found = av_->avformat_find_stream_info(format_, nullptr); found < 0)
    return failWith(found, "cannot read the streams");
  // What was told while every stream was looked at may concern another
  // one: the decoder of a recorded video complains of a start mid-way. The
  // sound's own damage is told again when it is decoded.
  errors_.clear();
  return true;
}

// The first audio stream, or the first that is marked as the default.
bool Decoder::chooseStream() {
  for (unsigned i = 0; i < format_->nb_streams; ++i) {
    const AVStream* stream = format_->streams[i];
    if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    if (stream_ < 0 || (stream->disposition & AV_DISPOSITION_DEFAULT) != 0) stream_ = static_cast<int>(i);
    if ((stream->disposition & AV_DISPOSITION_DEFAULT) != 0) break;
  }
  if (stream_ < 0) return fail("the file holds no sound");
  // The demuxer then skips the packets of every other stream.
  for (unsigned i = 0; i < format_->nb_streams; ++i) {
    if (static_cast<int>(i) != stream_) format_->streams[i]->discard = AVDISCARD_ALL;
  }
  return true;
}

bool Decoder::openCodec() {
  const AVStream* stream = format_->streams[stream_];
  const AVCodec* codec = av_->avcodec_find_decoder(stream->codecpar->codec_id);
  if (codec == nullptr) return fail("FFmpeg has no decoder for this sound");
  codec_ = av_->avcodec_alloc_context3(codec);
  if (codec_ == nullptr) return fail("out of memory");
  if (const int copied = av_->avcodec_parameters_to_context(codec_, stream->codecpar); copied < 0)
    return failWith(copied, "cannot set up the decoder");
  // Lets the decoder drop its start padding and keep the timestamps of
  // what it gives in the stream's time base.
  codec_->pkt_timebase = stream->time_base;
  if (const int opened = av_->avcodec_open2(codec_, codec, nullptr); opened < 0)
    return failWith(opened, "cannot open the decoder");
  return true;
}

// The format of the first frame holds for the whole stream.
bool Decoder::takeFormat() {
  sample_format_ = frame_->format;
  samp_bit_ = sampBitOf(sample_format_);
  channels_ = frame_->ch_layout.nb_channels;
  rate_ = frame_->sample_rate;
  if (samp_bit_ == 0) return fail("the decoder's sample format cannot be handed on without loss");
  if (channels_ < 1 || channels_ > kMaxChannels) return fail("unsupported number of channels");
  if (rate_ < 1) return fail("no sampling rate");
  const AVRational base = format_->streams[stream_]->time_base;
  // Frames are placed by their timestamps only when a tick is a sample or
  // finer: WebM's milliseconds cannot place a frame that begins after the
  // decoder dropped its start padding.
  first_pts_ = frame_->best_effort_timestamp;
  pts_exact_ = first_pts_ != AV_NOPTS_VALUE &&
               static_cast<std::int64_t>(base.num) * rate_ <= base.den;
  block_frames_ = std::max(format_->streams[stream_]->codecpar->frame_size, frame_->nb_samples);
  takeLength();
  return true;
}

// A length estimated from the bit rate is a guess, not the container's.
void Decoder::takeLength() {
  length_ = -1;
  length_kind_ = LengthKind::kUnknown;
  if (format_->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) return;
  const AVStream* stream = format_->streams[stream_];
  long double seconds = -1;
  const bool own = stream->duration != AV_NOPTS_VALUE && stream->duration > 0;
  if (own) {
    seconds = static_cast<long double>(stream->duration) * stream->time_base.num /
              stream->time_base.den;
  } else if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0) {
    seconds = static_cast<long double>(format_->duration) / AV_TIME_BASE;
  }
  if (seconds <= 0 || seconds > 1e9L) return;
  length_ = nearest(seconds * rate_);
  if (own && countsFrames(format_->iformat->name)) {
    length_kind_ = LengthKind::kCounted;
  } else {
    length_kind_ = own || format_->nb_streams == 1 ? LengthKind::kEstimated : LengthKind::kFileOnly;
  }
}

void Decoder::close() noexcept {
  if (av_ != nullptr) {
    av_->av_frame_free(&frame_);
    av_->av_packet_free(&packet_);
    av_->avcodec_free_context(&codec_);
    av_->avformat_close_input(&format_);
    closeFile();
  }
  std::free(path_);
  path_ = nullptr;
  stream_ = -1;
  frame_ready_ = false;
  frame_used_ = 0;
  draining_ = false;
  ended_ = false;
  end_judged_ = false;
  position_ = 0;
  errors_.clear();
}

const AVDictionary* Decoder::fileTags() const noexcept {
  return format_ != nullptr ? format_->metadata : nullptr;
}

const AVDictionary* Decoder::streamTags() const noexcept {
  return format_ != nullptr && stream_ >= 0 ? format_->streams[stream_]->metadata : nullptr;
}

// --- Decoding ------------------------------------------------------------------

// 1 with a frame of sound in frame_, 0 at the end, -1 on failure.
int Decoder::nextFrame() {
  frame_ready_ = false;
  frame_used_ = 0;
  if (ended_) return 0;
  for (int idle = 0; idle <= kMaxPacketsWithoutSound;) {
    const int received = av_->avcodec_receive_frame(codec_, frame_);
    if (received == 0) {
      if (frame_->nb_samples <= 0) {
        av_->av_frame_unref(frame_);
        ++idle;
        continue;
      }
      if (sample_format_ >= 0 && !frameMatches()) return failRead("the sound changes its format");
      block_frames_ = std::max(block_frames_, frame_->nb_samples);
      frame_ready_ = true;
      return 1;
    }
    if (received == AVERROR_EOF) {
      ended_ = true;
      return 0;
    }
    if (received != AVERROR(EAGAIN)) return failRead(received, "cannot decode");
    if (draining_) return failRead("the decoder did not finish");
    const int fed = feedPacket();
    if (fed < 0) return -1;
    idle += fed;
  }
  return failRead("the stream gives no sound");
}

// Hands the decoder the stream's next packet, or the end; the packets it
// took, -1 on failure.
int Decoder::feedPacket() {
  const int got = av_->av_read_frame(format_, packet_);
  if (got == AVERROR_EOF) {
    draining_ = true;
    av_->avcodec_send_packet(codec_, nullptr);
    return 0;
  }
  if (got == AVERROR_EXIT) return failRead("reading the file took too long");
  if (got < 0) return failRead(got, "cannot read");
  const int sent =
      packet_->stream_index == stream_ ? av_->avcodec_send_packet(codec_, packet_) : 0;
  av_->av_packet_unref(packet_);
  // FFmpeg's own programs leave a packet the decoder refuses out and go
  // on: the sound after it would come early, and the file would end short.
  if (sent < 0) return failRead(sent, "cannot decode");
  return 1;
}

// The next frame for the host: nextFrame, failing at an error FFmpeg told
// on the way, and judging the end the first time it is reached.
int Decoder::advance() {
  const int next = nextFrame();
  if (errors_.any()) return failRead(errors_.text());
  if (next != 0 || end_judged_) return next;
  end_judged_ = true;
  return endOfStream();
}

// The stream ended after position_ frames: a failure when the end comes
// more than a block before the frames the header counts; a warning when
// it comes well before a length the header estimates, which may count a
// decoder's start padding (WMA) besides.
int Decoder::endOfStream() {
  const std::int64_t missing = length_ - position_;
  if (length_kind_ == LengthKind::kCounted && missing > block_frames_) {
    char text[96];
    std::snprintf(text, sizeof text, "the file ends before the %lld frames its header counts",
                  static_cast<long long>(length_));
    return failRead(text);
  }
  if (length_kind_ == LengthKind::kEstimated &&
      missing > std::max<std::int64_t>(length_ / 100, 2 * std::int64_t{block_frames_})) {
    std::fprintf(stderr,
                 "input_ffmpeg: %s ends after %lld frames, short of the %lld its header "
                 "estimates\n",
                 path_, static_cast<long long>(position_), static_cast<long long>(length_));
  }
  return 0;
}

bool Decoder::frameMatches() const {
  return frame_->format == sample_format_ && frame_->ch_layout.nb_channels == channels_ &&
         frame_->sample_rate == rate_;
}

void Decoder::copyFrames(void* out, int at, int count) const {
  switch (sample_format_) {
    case AV_SAMPLE_FMT_U8: case AV_SAMPLE_FMT_U8P:
      return interleave<std::uint8_t>(*frame_, channels_, at, count, static_cast<std::int16_t*>(out), fromU8);
    case AV_SAMPLE_FMT_S16: case AV_SAMPLE_FMT_S16P:
      return interleave<std::int16_t>(*frame_, channels_, at, count, static_cast<std::int16_t*>(out), same<std::int16_t>);
    case AV_SAMPLE_FMT_S32: case AV_SAMPLE_FMT_S32P:
      return interleave<std::int32_t>(*frame_, channels_, at, count, static_cast<std::int32_t*>(out), same<std::int32_t>);
    case AV_SAMPLE_FMT_FLT: case AV_SAMPLE_FMT_FLTP:
      return interleave<float>(*frame_, channels_, at, count, static_cast<double*>(out), fromFloat);
    default:
      return interleave<double>(*frame_, channels_, at, count, static_cast<double*>(out), same<double>);
  }
}

int Decoder::read(void* out, int frames) noexcept {
  failed_ = false;
  if (!isOpen() || out == nullptr || frames <= 0) return 0;
  const Listening listening(av_, errors_);
  startCall();
  const int bytes = zvSampleDataBytes(zvReaderSampleData(samp_bit_)) * channels_;
  int done = 0;
  while (done < frames) {
    if (!frame_ready_ || frame_used_ == frame_->nb_samples) {
      const int next = advance();
      if (next < 0) failed_ = true;
      if (next <= 0) break;
    }
    const int count = std::min(frames - done, frame_->nb_samples - frame_used_);
    copyFrames(static_cast<char*>(out) + static_cast<std::ptrdiff_t>(done) * bytes, frame_used_, count);
    frame_used_ += count;
    done += count;
    position_ += count;
  }
  return done;
}

// --- Seeking -------------------------------------------------------------------

bool Decoder::seek(std::int64_t frame) noexcept {
  failed_ = false;
  if (!isOpen()) return false;
  const Listening listening(av_, errors_);
  startCall();
  // The container's length may fall short of what the decoder gives (the
  // end padding of AAC in MP4 is kept), so it does not bound the seek.
  frame = std::max<std::int64_t>(frame, 0);
  if (frame >= position_ && frame - position_ <= kDecodeAheadSeconds * rate_)
    return skip(frame - position_);
  if (pts_exact_ && frame > kSettleFrames && seekToKeyPoint(frame)) return true;
  if (failed_) return false;
  return restart() && skip(frame);
}

// Drops frames decoded frames; reaching the end is the end, not a failure,
// unless the end is one. Each packet read is bounded in time, not the
// whole way, which is as long as the file.
bool Decoder::skip(std::int64_t frames) {
  while (frames > 0) {
    if (!frame_ready_ || frame_used_ == frame_->nb_samples) {
      startCall();
      const int next = advance();
      if (next < 0) {
        failed_ = true;
        return false;
      }
      if (next == 0) return true;
    }
    const int count = static_cast<int>(std::min<std::int64_t>(frames, frame_->nb_samples - frame_used_));
    frame_used_ += count;
    position_ += count;
    frames -= count;
  }
  return true;
}

std::int64_t Decoder::frameIndexOf(std::int64_t pts) const {
  const AVRational base = format_->streams[stream_]->time_base;
  return nearest(static_cast<long double>(pts - first_pts_) * base.num * rate_ / base.den);
}

// Seeks the demuxer to a key point before frame and decodes up to it; false
// when the key point found lies past the frame or cannot be placed, which
// the caller answers by decoding from the start.
bool Decoder::seekToKeyPoint(std::int64_t frame) {
  const AVRational base = format_->streams[stream_]->time_base;
  const std::int64_t settle = kSettleFrames + format_->streams[stream_]->codecpar->seek_preroll;
  const long double seconds = static_cast<long double>(std::max<std::int64_t>(frame - settle, 0)) / rate_;
  const std::int64_t pts = first_pts_ + static_cast<std::int64_t>(seconds * base.den / base.num);
  if (av_->av_seek_frame(format_, stream_, pts, AVSEEK_FLAG_BACKWARD) < 0) return false;
  av_->avcodec_flush_buffers(codec_);
  draining_ = false;
  ended_ = false;
  if (nextFrame() != 1) return false;
  const std::int64_t at = frame_->best_effort_timestamp;
  if (at == AV_NOPTS_VALUE) return false;
  const std::int64_t index = frameIndexOf(at);
  if (index < 0 || index > frame) return false;
  position_ = index;
  return skip(frame - index);
}

// Opens the file again, for a decode from the very start that gives the
// same samples as the first.
bool Decoder::restart() {
  char* path = path_;
  path_ = nullptr;
  close();
  path_ = path;
  if (openStream(path_)) return true;
  close();
  failed_ = true;
  return false;
}

// --- Failures and time ---------------------------------------------------------

bool Decoder::fail(const char* text) {
  std::snprintf(reason_, sizeof reason_, "%s", text);
  return false;
}

bool Decoder::failWith(int av_error, const char* what) {
  char text[96] = "";
  if (av_->av_strerror(av_error, text, sizeof text) < 0)
    std::snprintf(text, sizeof text, "error %d", av_error);
  if (av_error == AVERROR_EXIT) std::snprintf(text, sizeof text, "took too long");
  std::snprintf(reason_, sizeof reason_, "%s: %s", what, text);
  return false;
}

int Decoder::failRead(const char* text) {
  fail(text);
  return -1;
}

int Decoder::failRead(int av_error, const char* what) {
  failWith(av_error, what);
  return -1;
}

void Decoder::startCall() { deadline_ms_ = monotonicMs() + kCallBudgetMs; }

int Decoder::interrupted(void* opaque) {
  return monotonicMs() > static_cast<const Decoder*>(opaque)->deadline_ms_ ? 1 : 0;
}

}  // namespace zvav
