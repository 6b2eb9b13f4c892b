// libFLAC's encoder, loaded when a FLAC file is first written: every run
// test-loads every plugin, and most write no FLAC.
#pragma once

#include <FLAC/stream_encoder.h>

// Exported by every libFLAC, but declared by none of its public headers.
// The writer hashes the samples itself, so its encoders need not.
extern "C" FLAC_API FLAC__bool FLAC__stream_encoder_set_do_md5(FLAC__StreamEncoder* encoder,
                                                               FLAC__bool value);

namespace zvflac {

#define ZV_FLAC_SYMBOLS(X)                                                                  \
  X(FLAC__stream_encoder_new)                                                               \
  X(FLAC__stream_encoder_delete)                                                            \
  X(FLAC__stream_encoder_set_channels) X(FLAC__stream_encoder_set_bits_per_sample)          \
      X(FLAC__stream_encoder_set_sample_rate) X(FLAC__stream_encoder_set_compression_level) \
          X(FLAC__stream_encoder_set_do_md5) X(FLAC__stream_encoder_init_stream)            \
              X(FLAC__stream_encoder_process_interleaved) X(FLAC__stream_encoder_finish)    \
                  X(FLAC__VENDOR_STRING)

// The library's functions by their own names, and the address of the text
// libFLAC signs its streams' comment blocks with.
struct FlacLibrary {
#define ZV_FLAC_POINTER(name) decltype(&::name) name;
  ZV_FLAC_SYMBOLS(ZV_FLAC_POINTER)
#undef ZV_FLAC_POINTER
};

// The library, or NULL when it cannot be loaded, with the reason in
// flacFailure().
const FlacLibrary* flacLibrary() noexcept;
const char* flacFailure() noexcept;

}  // namespace zvflac
