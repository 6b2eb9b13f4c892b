// What the fuzz targets share: an end of the process that unwinds back to
// the target instead, argument lists cut from the input, and a scratch
// file for readers that open a path.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/exit.h"
#include "tests/support/argv.h"

namespace fuzz {

// libFuzzer reports an abort with the input that caused it.
inline void check(bool condition) {
  if (!condition) std::abort();
}

// Thrown in place of the end of the process.
struct Ended {
  int status;
};

[[noreturn]] inline void throwEnded(int status) { throw Ended{status}; }

// Runs body; true when it returned, false when it ended the process (a
// usage message, a fatal error), which the target then survives.
template <typename Body>
bool runUnlessEnded(Body&& body) {
  static const zvExitHandler previous = zvSetExitHandler(throwEnded);
  (void)previous;
  try {
    body();
    return true;
  } catch (const Ended&) {
    return false;
  }
}

// The input as arguments, one a line, after a first one that names the
// program; zero bytes are dropped.
inline std::vector<std::string> argumentsOf(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> arguments{"fuzz"};
  std::string current;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      arguments.push_back(current);
      current.clear();
    } else if (data[i] != '\0') {
      current += static_cast<char>(data[i]);
    }
  }
  arguments.push_back(current);
  return arguments;
}

// The text before the first zero byte and the text after it, up to the
// next one.
struct TwoTexts {
  std::string first;
  std::string second;
};

inline TwoTexts twoTextsOf(const std::uint8_t* data, std::size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  std::size_t first_size = 0;
  while (first_size < size && text[first_size] != '\0') ++first_size;
  TwoTexts texts{std::string(text, first_size), std::string()};
  if (first_size < size) texts.second = std::string(text + first_size + 1, size - first_size - 1).c_str();
  return texts;
}

// One file per process, rewritten for each input, removed at the end.
class ScratchFile {
 public:
  explicit ScratchFile(const char* suffix) {
    path_ = std::string(P_tmpdir) + "/zvfuzzXXXXXX" + suffix;
    const int fd = mkstemps(path_.data(), static_cast<int>(std::string(suffix).size()));
    check(fd >= 0);
    close(fd);
  }
  ~ScratchFile() { unlink(path_.c_str()); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const char* write(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    check(file != nullptr);
    check(size == 0 || std::fwrite(data, 1, size, file) == size);
    check(std::fclose(file) == 0);
    return path_.c_str();
  }

 private:
  std::string path_;
};

}  // namespace fuzz
