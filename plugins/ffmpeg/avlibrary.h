// FFmpeg's libraries, opened with dlopen the first time a plugin is asked
// about a file. Every run test-loads every plugin, and a run that reads
// and writes only WAV or FLAC has no use for some megabytes of codec
// pages, so nothing of FFmpeg is linked in: the headers give the types
// and constants, and every function is reached through this one table,
// which input_ffmpeg and output_ffmpeg share.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/vorbis_parser.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
}

namespace zvav {

// The functions the plugins call, each with the library that has it: the
// reader's, then those only the writer calls.
#define ZV_AV_FUNCTIONS(X) ZV_AV_READING(X) ZV_AV_WRITING(X)

#define ZV_AV_READING(X)                                                                    \
  X(util, av_frame_alloc) X(util, av_frame_free) X(util, av_frame_unref)                    \
  X(util, av_dict_get) X(util, av_log_set_level) X(util, av_strerror) X(util, av_malloc)    \
  X(util, av_freep) X(util, av_log_set_callback) X(util, av_log_default_callback)          \
  X(codec, avcodec_find_decoder) X(codec, avcodec_alloc_context3)                           \
  X(codec, avcodec_free_context) X(codec, avcodec_parameters_to_context)                    \
  X(codec, avcodec_open2) X(codec, avcodec_send_packet) X(codec, avcodec_receive_frame)     \
  X(codec, avcodec_flush_buffers) X(codec, av_packet_alloc) X(codec, av_packet_free)        \
  X(codec, av_packet_unref)                                                                 \
  X(format, avformat_alloc_context) X(format, avformat_open_input)                          \
  X(format, avformat_find_stream_info) X(format, avformat_close_input)                      \
  X(format, av_read_frame) X(format, av_seek_frame)                                         \
  X(format, avio_alloc_context) X(format, avio_context_free) X(format, av_probe_input_buffer2)

#define ZV_AV_WRITING(X)                                                                    \
  X(util, av_dict_set) X(util, av_dict_free) X(util, av_frame_get_buffer)                   \
  X(util, av_frame_make_writable) X(util, av_channel_layout_default)                        \
  X(util, av_sample_fmt_is_planar) X(util, av_get_packed_sample_fmt)                        \
  X(codec, avcodec_find_encoder_by_name) X(codec, avcodec_send_frame)                       \
  X(codec, avcodec_receive_packet) X(codec, avcodec_parameters_from_context)                \
  X(codec, av_packet_rescale_ts) X(codec, av_packet_new_side_data)                          \
  X(codec, av_vorbis_parse_init) X(codec, av_vorbis_parse_frame)                            \
  X(codec, av_vorbis_parse_free)                                                            \
  X(format, avformat_alloc_output_context2) X(format, avformat_free_context)                \
  X(format, avformat_new_stream) X(format, avformat_write_header)                           \
  X(format, av_interleaved_write_frame) X(format, av_write_trailer)

struct Library {
#define ZV_AV_POINTER(library, name) decltype(&::name) name;
  ZV_AV_FUNCTIONS(ZV_AV_POINTER)
#undef ZV_AV_POINTER
};

// The table once the libraries are loaded, nullptr when they cannot be;
// loads them on the first call.
const Library* library() noexcept;

// Why library() gives nullptr: which library failed to load and the
// loader's reason. The plugin says it where its user will look for it.
const char* loadFailure() noexcept;

}  // namespace zvav
