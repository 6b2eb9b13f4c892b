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

#include "plugins/common/lazylibrary.h"

namespace zvav {

// The functions the plugins call, looked for in libavutil, libavcodec and
// libavformat in turn: the reader's, then those only the writer calls.
#define ZV_AV_FUNCTIONS(X) ZV_AV_READING(X) ZV_AV_WRITING(X)

#define ZV_AV_READING(X)                                                                    \
  X(av_frame_alloc) X(av_frame_free) X(av_frame_unref)                                      \
  X(av_dict_get) X(av_log_set_level) X(av_strerror) X(av_malloc)                            \
  X(av_freep) X(av_log_set_callback) X(av_log_default_callback)                             \
  X(avcodec_find_decoder) X(avcodec_alloc_context3)                                         \
  X(avcodec_free_context) X(avcodec_parameters_to_context)                                  \
  X(avcodec_open2) X(avcodec_send_packet) X(avcodec_receive_frame)                          \
  X(avcodec_flush_buffers) X(av_packet_alloc) X(av_packet_free)                             \
  X(av_packet_unref)                                                                        \
  X(avformat_alloc_context) X(avformat_open_input)                                          \
  X(avformat_find_stream_info) X(avformat_close_input)                                      \
  X(av_read_frame) X(av_seek_frame)                                                         \
  X(avio_alloc_context) X(avio_context_free) X(av_probe_input_buffer2)

#define ZV_AV_WRITING(X)                                                                    \
  X(av_dict_set) X(av_dict_free) X(av_frame_get_buffer)                                     \
  X(av_frame_make_writable) X(av_channel_layout_default)                                    \
  X(av_sample_fmt_is_planar) X(av_get_packed_sample_fmt)                                    \
  X(avcodec_find_encoder_by_name) X(avcodec_send_frame)                                     \
  X(avcodec_receive_packet) X(avcodec_parameters_from_context)                              \
  X(av_packet_rescale_ts) X(av_packet_new_side_data)                                        \
  X(av_vorbis_parse_init) X(av_vorbis_parse_frame)                                          \
  X(av_vorbis_parse_free)                                                                   \
  X(avformat_alloc_output_context2) X(avformat_free_context)                                \
  X(avformat_new_stream) X(avformat_write_header)                                           \
  X(av_interleaved_write_frame) X(av_write_trailer)

struct Library {
  ZV_AV_FUNCTIONS(ZV_LAZY_POINTER)
};

// The table once the libraries are loaded, nullptr when they cannot be;
// loads them on the first call.
const Library* library() noexcept;

// Why library() gives nullptr: which library failed to load and the
// loader's reason. The plugin says it where its user will look for it.
const char* loadFailure() noexcept;

}  // namespace zvav
