// The libsndfile reader opened on arbitrary bytes, seeded with tiny WAV,
// FLAC, Ogg and MP3 files: a file it refuses is fine, but nothing may
// overrun, leak or crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "fuzz/harness.h"
#include "fuzz/pluginread.h"
#include "runtime/diagnostics.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::ScratchFile scratch(".snd");
  static std::FILE* sink = std::fopen("/dev/null", "w");
  zvSetStdStreams(nullptr, sink, sink);
  std::vector<std::string> texts{"fuzz"};
  const char* file = scratch.write(data, size);
  fuzz::runUnlessEnded([&] { fuzz::readThrough("input_sndfile", file, texts); });
  return 0;
}
