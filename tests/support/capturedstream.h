// A temporary stream that a test records as a standard stream, then reads
// back to see exactly what the code under test wrote.
#pragma once

#include <cstdio>
#include <string>

class CapturedStream {
 public:
  CapturedStream() : file_(std::tmpfile()) {}
  ~CapturedStream() {
    if (file_ != nullptr) std::fclose(file_);
  }
  CapturedStream(const CapturedStream&) = delete;
  CapturedStream& operator=(const CapturedStream&) = delete;

  std::FILE* file() const { return file_; }

  // Everything written so far.
  std::string text() const {
    std::fflush(file_);
    long end = std::ftell(file_);
    std::string contents(static_cast<std::size_t>(end), '\0');
    std::rewind(file_);
    std::size_t got = std::fread(contents.data(), 1, contents.size(), file_);
    contents.resize(got);
    std::fseek(file_, 0, SEEK_END);
    return contents;
  }

 private:
  std::FILE* file_;
};
