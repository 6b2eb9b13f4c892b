// The process's standard streams, recorded once at start-up.
#include <cstdio>

#include "runtime/diagnostics.h"
#include "runtime/recordedstreams.h"

namespace {
// Keeps three stream pointers that one setter overwrites together; the zvGet functions put the C
// library's stream in place of a null one, while the recorded functions return it unchanged.
std::FILE* recorded_in = nullptr;
std::FILE* recorded_out = nullptr;
std::FILE* recorded_err = nullptr;
}  // namespace

void zvSetStdStreams(FILE* in, FILE* out, FILE* err) {
  // A null argument erases an earlier record, so zvGetStdout would return stdout again.
  recorded_in = in;
  recorded_out = out;
  recorded_err = err;
}

FILE* zvGetStdout(void) { return recorded_out != nullptr ? recorded_out : stdout; }

FILE* zvGetStderr(void) { return recorded_err != nullptr ? recorded_err : stderr; }

std::FILE* recordedStdin() { return recorded_in; }

std::FILE* recordedStdout() { return recorded_out; }

std::FILE* recordedStderr() { return recorded_err; }
