// The recorded standard streams, the debug level and the four printers. Each
// printer formats into a stack buffer and writes the finished line with one
// plain string write, so a line is never interleaved with itself and never
// overruns: longer text is cut at 1023 bytes.
#include <cstdarg>
#include <cstdio>

#include "runtime/diagnostics.h"
#include "runtime/exit.h"

// --- Standard streams --------------------------------------------------------

namespace {
std::FILE* recorded_in = nullptr;
std::FILE* recorded_out = nullptr;
std::FILE* recorded_err = nullptr;
}  // namespace

void zvSetStdStreams(FILE* in, FILE* out, FILE* err) {
  recorded_in = in;
  recorded_out = out;
  recorded_err = err;
}

FILE* zvGetStdout(void) { return recorded_out != nullptr ? recorded_out : stdout; }

FILE* zvGetStderr(void) { return recorded_err != nullptr ? recorded_err : stderr; }

std::FILE* recordedStdin() { return recorded_in; }

std::FILE* recordedStdout() { return recorded_out; }

std::FILE* recordedStderr() { return recorded_err; }

// --- Debug level and printers ------------------------------------------------

int zv_debug_level = -1;

namespace {

constexpr int kLineSize = 1024;

void writeFormatted(const char* format, std::va_list args) {
  std::FILE* err = recordedStderr();
  if (err == nullptr) return;
  char text[kLineSize];
  std::vsnprintf(text, sizeof text, format, args);
  std::fputs(text, err);
}

}  // namespace

void zvSetDebugLevel(int level) { zv_debug_level = level; }

// Parenthesised so that the level-checking macro of the same name stays out.
void(zvDebug)(int level, const char* name, const char* format, ...) {
  if (level > zv_debug_level) return;
  char text[kLineSize];
  std::va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);

  std::FILE* err = recordedStderr();
  if (err == nullptr) return;
  if (name == nullptr || name[0] == '\0') {
    std::fputs(text, err);
    return;
  }
  char line[kLineSize];
  int length = std::snprintf(line, sizeof line, "%s: %s", name, text);  // fixed text
  if (length >= kLineSize) line[kLineSize - 1] = '\0';  // cut, never overrun
  std::fputs(line, err);
}

void zvMessage(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  writeFormatted(format, args);
  va_end(args);
}

void zvWarning(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  writeFormatted(format, args);
  va_end(args);
}

void zvError(int status, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  writeFormatted(format, args);
  va_end(args);
  zvExit(status);
}
