// The player's side of the fades: the curve itself is convert/fade.h's.
#include "wavry/fades.h"

#include <algorithm>

#include "options/usage.h"
#include "runtime/diagnostics.h"

zvconvert::FadeTimes fadeTimesOrExit(const char* text) {
  zvconvert::FadeTimes times;
  // An empty setting skips the parser and keeps the times FadeTimes starts with, so only a text
  // that was really given can end the run.
  if (text[0] != '\0' && !zvconvert::parseFadeTimes(text, &times))
    zvUsageError("-fade takes IN[:OUT], each seconds of 0 or more: %s", text);
  return times;
}

namespace {

// The fade of seconds as frames, shortened to the input's with a line.
std::int64_t fitted(const char* which, double seconds, const char* name, double rate,
                    std::int64_t frames, bool told) {
  const std::int64_t asked = zvconvert::fadeFrames(seconds, rate);
  // A negative count means the length is unknown: there is nothing to shorten against, so the fade
  // comes back as asked.
  if (frames < 0 || asked <= frames) return asked;
  if (told)
    zvWarning("The %s of %g s is longer than %s (%.2f s) and is shortened to it\n", which,
              seconds, name, static_cast<double>(frames) / rate);
  return frames;
}

}  // namespace

zvconvert::Fade inputFade(const zvconvert::FadeTimes& times, const char* name, double rate,
                          std::int64_t frames, bool told) {
  const std::int64_t in = fitted("fade-in", times.in, name, rate, frames, told);
  std::int64_t out = fitted("fade-out", times.out, name, rate, frames, told);
  // A fade-in needs only the start, so it survives an unknown length; a fade-out has to be placed
  // back from the end.
  if (out > 0 && frames < 0) {
    if (told) zvWarning("The exact length of %s is not known, so it is not faded out\n", name);
    out = 0;
  }
  return zvconvert::Fade(in, out, frames);
}

std::int64_t trimmedFrames(std::int64_t total, std::int64_t offset, std::int64_t length) {
  if (total <= 0) return length > 0 ? length : -1;
  // An offset past the end leaves 0, a known empty input, not -1. With total 1000 and offset 900,
  // a length of 500 gives 100.
  const std::int64_t left = std::max<std::int64_t>(total - std::max<std::int64_t>(offset, 0), 0);
  return length > 0 ? std::min(left, length) : left;
}
