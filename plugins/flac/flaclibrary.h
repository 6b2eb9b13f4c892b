// libFLAC's encoder, loaded when a FLAC file is first written: every run
// test-loads every plugin, and most write no FLAC.
#pragma once

#include <FLAC/stream_encoder.h>

namespace zvflac {

// The functions the FLAC writer calls. set_do_md5 is exported by every
// libFLAC but declared by none of its public headers; the writer hashes
// the samples itself, so an encoder need not.
struct FlacLibrary {
  decltype(&FLAC__stream_encoder_new) encoder_new;
  decltype(&FLAC__stream_encoder_delete) encoder_delete;
  decltype(&FLAC__stream_encoder_set_channels) set_channels;
  decltype(&FLAC__stream_encoder_set_bits_per_sample) set_bits_per_sample;
  decltype(&FLAC__stream_encoder_set_sample_rate) set_sample_rate;
  decltype(&FLAC__stream_encoder_set_compression_level) set_compression_level;
  FLAC__bool (*set_do_md5)(FLAC__StreamEncoder*, FLAC__bool);
  decltype(&FLAC__stream_encoder_init_stream) init_stream;
  decltype(&FLAC__stream_encoder_process_interleaved) process_interleaved;
  decltype(&FLAC__stream_encoder_finish) finish;
  // The text libFLAC signs its streams' comment blocks with.
  const char* vendor;
};

// The library, or NULL when it cannot be loaded, with the reason in
// flacFailure().
const FlacLibrary* flacLibrary() noexcept;
const char* flacFailure() noexcept;

}  // namespace zvflac
