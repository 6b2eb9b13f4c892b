// The FFmpeg reader's probe and reads on arbitrary bytes, seeded with tiny
// AAC and ALAC in M4A, Opus in WebM and AC-3 files made by ffmpeg: a file
// it refuses is fine, but nothing may overrun, leak, crash or hang.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "fuzz/harness.h"
#include "fuzz/pluginread.h"
#include "runtime/diagnostics.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::ScratchFile scratch(".media");
  static std::FILE* sink = std::fopen("/dev/null", "w");
  zvSetStdStreams(nullptr, sink, sink);
  std::vector<std::string> texts{"fuzz"};
  const char* file = scratch.write(data, size);
  // The plugin's probe is its open: is_supported takes a file when open
  // would.
  fuzz::runUnlessEnded([&] { fuzz::readThrough("input_ffmpeg", file, texts); });
  return 0;
}
