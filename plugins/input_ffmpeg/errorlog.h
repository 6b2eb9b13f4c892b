// The errors FFmpeg's libraries tell only in a message. A Matroska file
// that ends inside a cluster, or whose damaged bytes make the demuxer
// search for its next cluster, is read on as if nothing were lost: the
// message is all that says so. While a decoder works, the messages of
// error level go to its log, and the libraries' own handler is back once
// it returns, so that nothing calls into the plugin after it is unloaded.
#pragma once

#include <cstdarg>

#include "plugins/ffmpeg/avlibrary.h"

namespace zvav {

class ErrorLog {
 public:
  // Whether an error was told since clear().
  bool any() const noexcept { return text_[0] != '\0'; }
  // The first one, as "where: what", where is the part of FFmpeg that
  // told it ("matroska,webm", "aac").
  const char* text() const noexcept { return text_; }
  void clear() noexcept { text_[0] = '\0'; }
  void note(const char* where, const char* format, std::va_list args) noexcept;

 private:
  char text_[160] = "";
};

// While alive, FFmpeg's messages of error level go to log; av may be
// nullptr, for libraries that are not loaded.
class Listening {
 public:
  Listening(const Library* av, ErrorLog& log) noexcept;
  ~Listening();
  Listening(const Listening&) = delete;
  Listening& operator=(const Listening&) = delete;

 private:
  const Library* av_;
  ErrorLog* outer_;
};

}  // namespace zvav
