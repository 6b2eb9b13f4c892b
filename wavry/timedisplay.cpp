#include "wavry/timedisplay.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <climits>
#include <cstdio>
#include <cstring>

#include "runtime/compiler.h"
#include "runtime/diagnostics.h"
#include "runtime/platform.h"
#include "runtime/text.h"

namespace {

using Clock = std::chrono::steady_clock;

// Room for the longest display: the terminal form with every part at its
// widest, and its padding.
constexpr std::size_t kTextSize = 192;

// The last time display written, kept so that a block that does not move
// the shown time costs no write: most blocks last well under the display's
// resolution. Emptied at the start of each input, whose first display is
// always shown.
char shown_time[kTextSize] = "";
// The whole second that shown_time shows in the clock form: a block within
// it needs no new text at all.
int shown_second = 0;
bool in_seconds = false;

// What the terminal form knows of the input: where it started, in frames
// and on the wall clock, and the frame it ends before.
struct Progress {
  bool shown = false;
  std::int64_t first = 0;
  std::int64_t end = 0;
  Clock::time_point started;
  // The longest line drawn for this input: a shorter one is padded to it,
  // so that nothing of the longer one stays visible after it.
  std::size_t width = 0;
  const char* times = "x";
};
Progress progress;

// The frame the input ends before, or -1 when neither "-l" nor the reader
// tells.
std::int64_t endFrame(std::int64_t first, std::int64_t asked, std::int64_t total) {
  std::int64_t end = asked > 0 ? first + asked : -1;
  if (total >= 0) end = end < 0 ? total : std::min(end, total);
  return end;
}

bool isUtf8(const char* codeset) {
  return zvStrCaseCmp(codeset, "UTF-8") == 0 || zvStrCaseCmp(codeset, "utf8") == 0;
}

// A time as the display's clock shows it, truncated to whole seconds; a
// huge "-o" puts it beyond what an int holds.
int wholeSeconds(double seconds) {
  return static_cast<int>(std::clamp(seconds, double{INT_MIN}, double{INT_MAX}));
}

// Appends to text, cutting at its end.
void append(char* text, const char* format, ...) ZV_PRINTF(2, 3);
void append(char* text, const char* format, ...) {
  const std::size_t used = std::strlen(text);
  std::va_list values;
  va_start(values, format);
  std::vsnprintf(text + used, kTextSize - used, format, values);
  va_end(values);
}

void appendClock(char* text, int t) {
  append(text, "%.2d:%.2d:%.2d", t / 3600, t / 60 - 60 * (t / 3600), t - 60 * (t / 60));
}

// Wall time as "m:ss", or "h:mm:ss" from an hour on.
void appendWallTime(char* text, double seconds) {
  const int t = wholeSeconds(seconds + 0.5);
  if (t >= 3600) {
    append(text, "%d:%.2d:%.2d", t / 3600, t / 60 % 60, t % 60);
  } else {
    append(text, "%d:%.2d", t / 60, t % 60);
  }
}

// " / total (share %, speed× real time, left)"; the speed and the time
// left once some sound has moved in some wall time.
void appendProgress(char* text, std::int64_t frame, double rate) {
  const double span = static_cast<double>(progress.end - progress.first);
  const double done = static_cast<double>(std::clamp(frame, progress.first, progress.end) -
                                          progress.first);
  const double end_seconds = static_cast<double>(progress.end) / rate;
  if (in_seconds) {
    append(text, " / %5.2f [s]", end_seconds);
  } else {
    append(text, " / ");
    appendClock(text, wholeSeconds(end_seconds));
  }
  const int share = span > 0.0 ? static_cast<int>(100.0 * done / span) : 100;
  append(text, " (%d %%", share);
  const double wall = std::chrono::duration<double>(Clock::now() - progress.started).count();
  if (done > 0.0 && wall > 0.0) {
    const double speed = done / rate / wall;
    append(text, speed < 10.0 ? ", %.1f%s real time, " : ", %.0f%s real time, ", speed,
           progress.times);
    appendWallTime(text, (span - done) / rate / speed);
    append(text, " left");
  }
  append(text, ")");
}

// Writes text as the time display unless it is the one already shown.
void showTimeText(const char* text) {
  if (std::strcmp(text, shown_time) == 0) return;
  zvStrCopy(shown_time, sizeof shown_time, text);
  // What was printed about the file comes first on a pipe too, where
  // standard output is not written line by line.
  std::fflush(zvGetStdout());
  zvMessage("%s", text);
}

// The text before the carriage return: the time, and on a terminal the
// progress, padded to the widest line of the input.
void finishText(char* text, std::int64_t frame, double rate) {
  if (progress.shown) {
    appendProgress(text, frame, rate);
    const std::size_t length = std::strlen(text);
    progress.width = std::max(progress.width, length);
    append(text, "%*s", static_cast<int>(progress.width - length), "");
  }
  append(text, " \r");
}

}  // namespace

void startTimeDisplay(std::int64_t first_frame, std::int64_t asked_frames,
                      std::int64_t total_frames, bool seconds) {
  shown_time[0] = '\0';
  in_seconds = seconds;
  progress = Progress{};
  progress.first = first_frame;
  progress.end = endFrame(first_frame, asked_frames, total_frames);
  progress.shown = progress.end >= first_frame && platformIsTerminal(zvGetStderr());
  if (!progress.shown) return;
  progress.started = Clock::now();
  if (isUtf8(platformLocaleCodeset())) progress.times = "\u00d7";
}

void showTime(std::int64_t frame, double rate) {
  const double seconds = static_cast<double>(frame) / rate;
  char text[kTextSize];
  if (in_seconds) {
    std::snprintf(text, sizeof text, "Time: %5.2f [s]", seconds);  // fixed text
  } else {
    const int t = wholeSeconds(seconds);
    // fixed text, sic: as designed (totals, not clock parts)
    zvDebug(10, nullptr, "%.2d:%.2d:%.2d\n", t / 3600, t / 60, t);
    if (shown_time[0] != '\0' && t == shown_second) return;
    shown_second = t;
    std::snprintf(text, sizeof text, "Time: ");  // fixed text
    appendClock(text, t);
  }
  finishText(text, frame, rate);
  showTimeText(text);
}
