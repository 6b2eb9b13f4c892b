#include "plugins/output_ffmpeg/encoder.h"

#include <cstdio>
#include <cstring>

#include "plugins/ffmpeg/avtags.h"

namespace zvav {

namespace {

// The block a codec without a frame size of its own is handed.
constexpr int kVariableFrameSize = 4096;
constexpr int kIoBufferSize = 1 << 16;

// libavformat writes and seeks through the sink, never through a URL of
// its own: a name such as "concat:a|b" is a file name here.
int writeToSink(void* opaque, std::uint8_t* data, int size) {
  return static_cast<Sink*>(opaque)->write(data, size) ? size : AVERROR(EIO);
}

std::int64_t seekInSink(void* opaque, std::int64_t offset, int whence) {
  return static_cast<Sink*>(opaque)->seek(offset, whence);
}

// The codec's sample format for the host's samples: floating point for a
// lossy codec, integers of the width for a lossless one; planar or
// interleaved, whichever the encoder lists first.
AVSampleFormat sampleFormatFor(const AVCodec& codec, int lossless_bits, const Library& av) {
  const AVSampleFormat wanted = lossless_bits == 0    ? AV_SAMPLE_FMT_FLT
                                : lossless_bits == 16 ? AV_SAMPLE_FMT_S16
                                                      : AV_SAMPLE_FMT_S32;
  for (const AVSampleFormat* f = codec.sample_fmts; f != nullptr && *f != AV_SAMPLE_FMT_NONE; ++f) {
    if (av.av_get_packed_sample_fmt(*f) == wanted) return *f;
  }
  return AV_SAMPLE_FMT_NONE;
}

// The host's samples as a codec of floating point takes them.
float floatSample(const void* data, zvSampleData kind, std::int64_t index, float scale) {
  switch (kind) {
    case ZV_SAMPLE_INT16: return static_cast<const std::int16_t*>(data)[index] * scale;
    case ZV_SAMPLE_INT32:
      return static_cast<float>(static_cast<const std::int32_t*>(data)[index]) * scale;
    case ZV_SAMPLE_FLOAT: return static_cast<const float*>(data)[index];
    case ZV_SAMPLE_DOUBLE: return static_cast<float>(static_cast<const double*>(data)[index]);
  }
  return 0.0f;
}

// A lossless codec's: 16 bits as they are, 24 bits at the top of 32, where
// FFmpeg's encoders of 24 bits read them.
template <typename Target>
Target integerSample(const void* data, std::int64_t index) {
  if constexpr (sizeof(Target) == 2) {
    return static_cast<const std::int16_t*>(data)[index];
  } else {
    const auto value = static_cast<std::uint32_t>(static_cast<const std::int32_t*>(data)[index]);
    return static_cast<Target>(value << 8);
  }
}

// count frames of the host's data from frame from into the frame at
// sample at, planar or interleaved; convert gives one sample by its index.
template <typename Target, typename Convert>
void putSamples(AVFrame& frame, bool planar, int channels, int at, std::int64_t from, int count,
                Convert convert) {
  for (int i = 0; i < count; ++i) {
    for (int c = 0; c < channels; ++c) {
      const Target value = convert((from + i) * channels + c);
      if (planar) {
        reinterpret_cast<Target*>(frame.extended_data[c])[at + i] = value;
      } else {
        reinterpret_cast<Target*>(frame.extended_data[0])[(at + i) * channels + c] = value;
      }
    }
  }
}

}  // namespace

bool Encoder::fail(const char* what, int error) {
  if (error == 0 || av_ == nullptr) {
    std::snprintf(reason_, sizeof reason_, "%s", what);
  } else {
    char text[128] = "";
    av_->av_strerror(error, text, sizeof text);
    std::snprintf(reason_, sizeof reason_, "%s: %s", what, text);
  }
  return false;
}

bool Encoder::openCodec(const EncodedFormat& format) {
  const AVCodec* codec = av_->avcodec_find_encoder_by_name(format.encoder);
  if (codec == nullptr) {
    std::snprintf(reason_, sizeof reason_, "FFmpeg's libavcodec has no encoder %s", format.encoder);
    return false;
  }
  const AVSampleFormat sample_format = sampleFormatFor(*codec, format.lossless_bits, *av_);
  if (sample_format == AV_SAMPLE_FMT_NONE) return fail("the encoder takes no such samples");
  codec_ = av_->avcodec_alloc_context3(codec);
  frame_ = av_->av_frame_alloc();
  packet_ = av_->av_packet_alloc();
  if (codec_ == nullptr || frame_ == nullptr || packet_ == nullptr) return fail("out of memory");
  codec_->sample_fmt = sample_format;
  codec_->sample_rate = format.samp_freq;
  codec_->time_base = {1, format.samp_freq};
  av_->av_channel_layout_default(&codec_->ch_layout, format.num_channel);
  if (format.lossless_bits != 0) codec_->bits_per_raw_sample = format.lossless_bits;
  if (format.lossless_bits == 0) codec_->bit_rate = format.bit_rate;
  if (const AVOutputFormat* muxer = muxer_->oformat; (muxer->flags & AVFMT_GLOBALHEADER) != 0)
    codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (const int error = av_->avcodec_open2(codec_, codec, nullptr); error < 0)
    return fail("the encoder refused the format", error);
  if (codec->id == AV_CODEC_ID_VORBIS) {
    vorbis_ = av_->av_vorbis_parse_init(codec_->extradata, codec_->extradata_size);
    if (vorbis_ == nullptr) return fail("the Vorbis encoder's headers cannot be read");
  }
  const bool variable = (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) != 0;
  frame_size_ = codec_->frame_size > 0 && !variable ? codec_->frame_size : kVariableFrameSize;
  frame_->format = sample_format;
  frame_->sample_rate = format.samp_freq;
  frame_->nb_samples = frame_size_;
  av_->av_channel_layout_default(&frame_->ch_layout, format.num_channel);
  if (const int error = av_->av_frame_get_buffer(frame_, 0); error < 0)
    return fail("out of memory", error);
  return true;
}

bool Encoder::openMuxer(const char* path, const EncodedFormat& format, const zvSongInfo& tags) {
  if (!sink_.open(path, format.must_seek, reason_)) return false;
  auto* buffer = static_cast<unsigned char*>(av_->av_malloc(kIoBufferSize));
  if (buffer == nullptr) return fail("out of memory");
  io_ = av_->avio_alloc_context(buffer, kIoBufferSize, 1, &sink_, nullptr, writeToSink,
                                sink_.seekable() ? seekInSink : nullptr);
  if (io_ == nullptr) {
    av_->av_freep(&buffer);
    return fail("out of memory");
  }
  io_->seekable = sink_.seekable() ? AVIO_SEEKABLE_NORMAL : 0;
  muxer_->pb = io_;
  muxer_->flags |= AVFMT_FLAG_CUSTOM_IO;
  stream_ = av_->avformat_new_stream(muxer_, nullptr);
  if (stream_ == nullptr) return fail("out of memory");
  stream_->time_base = codec_->time_base;
  if (const int error = av_->avcodec_parameters_from_context(stream_->codecpar, codec_); error < 0)
    return fail("the encoder's parameters", error);
  writeTags(*av_, tags, &muxer_->metadata);
  AVDictionary* options = nullptr;
  // ADTS has no tags of its own; an ID3v2 head before it is what readers
  // look for.
  if (tags.info_mask != 0) av_->av_dict_set(&options, "write_id3v2", "1", 0);
  // MP4 counts its edit list in the movie's units, milliseconds unless
  // told: the sound's end would be cut to a whole millisecond.
  char rate[16];
  std::snprintf(rate, sizeof rate, "%d", format.samp_freq);
  av_->av_dict_set(&options, "movie_timescale", rate, 0);
  const int error = av_->avformat_write_header(muxer_, &options);
  av_->av_dict_free(&options);
  if (error < 0) return fail("the container refused the stream", error);
  return true;
}

bool Encoder::open(const char* path, const EncodedFormat& format, const zvSongInfo& tags) noexcept {
  av_ = library();
  if (av_ == nullptr) return fail(loadFailure());
  if (av_->avformat_alloc_output_context2(&muxer_, nullptr, format.muxer, nullptr) < 0 ||
      muxer_ == nullptr)
    return fail("FFmpeg's libavformat has no such container");
  data_ = zvWriterSampleData(format.samp_bit, ZV_PLUGIN_FLOAT_DATA);
  // Integers come at their own width's scale.
  scale_ = 1.0f / static_cast<float>(1LL << ((format.samp_bit <= 32 ? format.samp_bit : 32) - 1));
  lossless_bits_ = format.lossless_bits;
  channels_ = format.num_channel;
  filled_ = 0;
  sent_ = 0;
  if (openCodec(format) && openMuxer(path, format, tags)) return true;
  end();
  return false;
}

void Encoder::take(const void* data, std::int64_t from, int count) {
  const bool planar = av_->av_sample_fmt_is_planar(codec_->sample_fmt) != 0;
  if (lossless_bits_ == 0) {
    const zvSampleData kind = data_;
    const float scale = scale_;
    putSamples<float>(*frame_, planar, channels_, filled_, from, count, [&](std::int64_t index) {
      return floatSample(data, kind, index, scale);
    });
  } else if (lossless_bits_ == 16) {
    putSamples<std::int16_t>(*frame_, planar, channels_, filled_, from, count,
                             [&](std::int64_t index) {
                               return integerSample<std::int16_t>(data, index);
                             });
  } else {
    putSamples<std::int32_t>(*frame_, planar, channels_, filled_, from, count,
                             [&](std::int64_t index) {
                               return integerSample<std::int32_t>(data, index);
                             });
  }
  filled_ += count;
}

bool Encoder::write(const void* data, std::int64_t frames) noexcept {
  if (!isOpen()) return false;
  for (std::int64_t done = 0; done < frames;) {
    // The encoder may still hold the frame it was last handed.
    if (filled_ == 0 && av_->av_frame_make_writable(frame_) < 0) return fail("out of memory");
    const std::int64_t room = frame_size_ - filled_;
    const int count = static_cast<int>(frames - done < room ? frames - done : room);
    take(data, done, count);
    done += count;
    if (filled_ == frame_size_ && !sendFrame()) return false;
  }
  return true;
}

// The frame's samples to the encoder, the last one as short as it is: the
// encoders written through mark how much of their last packet is sound.
bool Encoder::sendFrame() {
  frame_->nb_samples = filled_;
  frame_->pts = sent_;
  const int error = av_->avcodec_send_frame(codec_, frame_);
  frame_->nb_samples = frame_size_;
  if (error < 0) return fail("the encoder failed", error);
  sent_ += filled_;
  filled_ = 0;
  return drainPackets();
}

bool Encoder::drainPackets() {
  for (;;) {
    const int got = av_->avcodec_receive_packet(codec_, packet_);
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
    if (got < 0) return fail("the encoder failed", got);
    if (vorbis_ != nullptr && !markEndPadding()) return fail("out of memory");
    packet_->stream_index = stream_->index;
    av_->av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
    const int error = av_->av_interleaved_write_frame(muxer_, packet_);
    if (error < 0) return fail("writing the file failed", error);
  }
}

// The samples a Vorbis packet decodes to beyond its duration, which
// Matroska records as the block's DiscardPadding.
bool Encoder::markEndPadding() {
  const int decoded = av_->av_vorbis_parse_frame(vorbis_, packet_->data, packet_->size);
  const std::int64_t padding = decoded - packet_->duration;
  if (decoded <= 0 || packet_->duration <= 0 || padding <= 0) return true;
  std::uint8_t* skip = av_->av_packet_new_side_data(packet_, AV_PKT_DATA_SKIP_SAMPLES, 10);
  if (skip == nullptr) return false;
  std::memset(skip, 0, 10);
  for (int i = 0; i < 4; ++i) skip[4 + i] = static_cast<std::uint8_t>(padding >> (8 * i));
  return true;
}

bool Encoder::close() noexcept {
  if (!isOpen()) return false;
  bool done = filled_ == 0 || sendFrame();
  if (done) {
    const int error = av_->avcodec_send_frame(codec_, nullptr);
    done = error >= 0 ? drainPackets() : fail("the encoder failed", error);
  }
  if (done) {
    const int error = av_->av_write_trailer(muxer_);
    if (error < 0) done = fail("finishing the file failed", error);
  }
  if (io_ != nullptr && io_->error < 0 && done) done = fail("writing the file failed", io_->error);
  if (done && !sink_.close(reason_)) done = false;
  end();
  return done;
}

void Encoder::end() {
  if (av_ == nullptr) return;
  if (io_ != nullptr) {
    av_->av_freep(&io_->buffer);
    av_->avio_context_free(&io_);
  }
  if (muxer_ != nullptr) av_->avformat_free_context(muxer_);
  muxer_ = nullptr;
  stream_ = nullptr;
  av_->av_vorbis_parse_free(&vorbis_);
  av_->avcodec_free_context(&codec_);
  av_->av_frame_free(&frame_);
  av_->av_packet_free(&packet_);
  sink_.discard();
}

}  // namespace zvav
