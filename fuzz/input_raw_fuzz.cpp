// The raw reader with arbitrary option values (rate, channels, width,
// header bytes, byte order) on arbitrary data: a wrong value may end the
// run with the usage, but nothing may overrun, leak or crash.
//
// Input: the arguments, one a line, a zero byte, then the file's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fuzz/harness.h"
#include "fuzz/pluginread.h"
#include "runtime/diagnostics.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::ScratchFile scratch(".raw");
  static std::FILE* sink = std::fopen("/dev/null", "w");
  zvSetStdStreams(nullptr, sink, sink);
  const void* split = std::memchr(data, '\0', size);
  const std::size_t options_size =
      split != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(split) - data)
                       : size;
  std::vector<std::string> texts = fuzz::argumentsOf(data, options_size);
  const std::size_t rest = options_size < size ? options_size + 1 : size;
  const char* file = scratch.write(data + rest, size - rest);
  fuzz::runUnlessEnded([&] { fuzz::readThrough("input_raw", file, texts); });
  return 0;
}
