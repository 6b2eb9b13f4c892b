// Fades at the cuts of one input: a half-cosine rise from its first frame
// and fall to its last, counted in the input's own frames (after the
// offset and length, before any change of rate).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace zvconvert {

// What "-fade IN[:OUT]" asks for, in seconds; 0 is no fade.
struct FadeTimes {
  double in = 0.0;
  double out = 0.0;

  bool any() const { return in > 0.0 || out > 0.0; }
};

// IN or IN:OUT, each a finite decimal number of seconds, 0 or more; OUT
// left out is 0. False for anything else ("x", "1:", "-1", "1:2:3").
bool parseFadeTimes(std::string_view text, FadeTimes* times);

// seconds at rate as whole frames, rounded to the nearest; 0 for none.
std::int64_t fadeFrames(double seconds, double rate);

// The fades of one input of a known number of frames. The fade-in's first
// frame is 0 and the fade-out's last is 0, exactly; where the two meet,
// on an input shorter than both together, their gains multiply, as two
// fades one after the other would.
class Fade {
 public:
  Fade() = default;
  // frames: the input's, after its trims, or less than 0 when unknown, and
  // then there is no end to fade out to. Each fade is cut to frames.
  Fade(std::int64_t in_frames, std::int64_t out_frames, std::int64_t frames);

  bool any() const { return in_frames_ > 0 || out_frames_ > 0; }
  std::int64_t inFrames() const { return in_frames_; }
  std::int64_t outFrames() const { return out_frames_; }
  // The gain of the input's frame n.
  double gain(std::int64_t n) const;
  // Fades the interleaved frames of samples, whose first is frame first.
  void apply(std::span<double> samples, int channels, std::int64_t first) const;

 private:
  // Multiplies frames from to to (frame numbers) of samples, which starts
  // at frame first, by their gains.
  void scale(std::span<double> samples, int channels, std::int64_t first, std::int64_t from,
             std::int64_t to) const;

  std::int64_t in_frames_ = 0;
  std::int64_t out_frames_ = 0;
  std::int64_t frames_ = 0;
};

}  // namespace zvconvert
