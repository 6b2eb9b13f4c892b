// The half-cosine fade: 0.5 - 0.5 cos(pi m / length) at m frames from the
// silent edge. At m = 0 the cosine is exactly 1, so the edge frame is
// exactly 0; at m = length it would be 1, the first frame past the fade.
#include "convert/fade.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <system_error>

namespace zvconvert {

namespace {

bool startsNumber(char c) { return (c >= '0' && c <= '9') || c == '.'; }

// A whole finite decimal number of 0 or more, a '+' allowed as options
// allow it; from_chars alone would take "inf", "nan" and a '-'.
bool parseSeconds(std::string_view text, double* seconds) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || !startsNumber(text.front())) return false;
  const char* end = text.data() + text.size();
  double value = 0.0;
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || !std::isfinite(value) || value < 0.0) return false;
  *seconds = value;
  return true;
}

// The rise over length frames at m frames from its silent edge.
double halfCosine(std::int64_t m, std::int64_t length) {
  const double phase = std::numbers::pi * static_cast<double>(m) / static_cast<double>(length);
  return 0.5 - 0.5 * std::cos(phase);
}

}  // namespace

bool parseFadeTimes(std::string_view text, FadeTimes* times) {
  const std::size_t colon = text.find(':');
  FadeTimes parsed;
  if (!parseSeconds(text.substr(0, colon), &parsed.in)) return false;
  if (colon != std::string_view::npos && !parseSeconds(text.substr(colon + 1), &parsed.out))
    return false;
  *times = parsed;
  return true;
}

std::int64_t fadeFrames(double seconds, double rate) {
  const double frames = std::round(seconds * rate);
  // 2^62: more frames than any input holds, and still an int64_t.
  constexpr double kMost = 4611686018427387904.0;
  if (!(frames > 0.0)) return 0;
  return static_cast<std::int64_t>(std::min(frames, kMost));
}

Fade::Fade(std::int64_t in_frames, std::int64_t out_frames, std::int64_t frames)
    : frames_(frames) {
  if (frames < 0) {
    in_frames_ = std::max<std::int64_t>(in_frames, 0);
    return;
  }
  in_frames_ = std::clamp<std::int64_t>(in_frames, 0, frames);
  out_frames_ = std::clamp<std::int64_t>(out_frames, 0, frames);
}

double Fade::gain(std::int64_t n) const {
  double gain = 1.0;
  if (n < in_frames_) gain = halfCosine(n, in_frames_);
  if (out_frames_ == 0) return gain;
  // Frames past the end the fade-out was counted to stay silent.
  const std::int64_t to_end = frames_ - 1 - n;
  if (to_end < 0) return 0.0;
  if (to_end < out_frames_) gain *= halfCosine(to_end, out_frames_);
  return gain;
}

void Fade::scale(std::span<double> samples, int channels, std::int64_t first, std::int64_t from,
                 std::int64_t to) const {
  for (std::int64_t n = from; n < to; ++n) {
    const double g = gain(n);
    double* frame = samples.data() + (n - first) * channels;
    for (int c = 0; c < channels; ++c) frame[c] *= g;
  }
}

// Only the frames inside a fade are touched; most blocks hold none.
void Fade::apply(std::span<double> samples, int channels, std::int64_t first) const {
  const std::int64_t end = first + static_cast<std::int64_t>(samples.size()) / channels;
  scale(samples, channels, first, first, std::min(end, in_frames_));
  if (out_frames_ == 0) return;
  const std::int64_t out_from = std::max({first, in_frames_, frames_ - out_frames_});
  scale(samples, channels, first, out_from, end);
}

}  // namespace zvconvert
