// Records a temporary stream as the error stream and sets the debug level
// while it lives, so that a test sees exactly the traces and messages the
// code printed; the streams and the level recorded before come back after.
#pragma once

#include <cstdio>
#include <string>

#include "runtime/diagnostics.h"
#include "tests/support/capturedstream.h"

class TraceCapture {
 public:
  explicit TraceCapture(int level)
      : in_(recordedStdin()), out_(recordedStdout()), err_(recordedStderr()), level_(zv_debug_level) {
    zvSetStdStreams(in_, out_, output_.file());
    zvSetDebugLevel(level);
  }
  ~TraceCapture() {
    zvSetDebugLevel(level_);
    zvSetStdStreams(in_, out_, err_);
  }
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;

  // Everything traced so far.
  std::string text() const { return output_.text(); }

 private:
  CapturedStream output_;
  std::FILE* in_;
  std::FILE* out_;
  std::FILE* err_;
  int level_;
};
