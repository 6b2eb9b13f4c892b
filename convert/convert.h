// The conversion stage between reader and writer: an input's doubles made
// into the output's rate and channels, dithered where width is lost. Used
// only by a route that mixes or resamples (plan.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace zvconvert {

// A sound's format as the host counts it: samp_bit 8 to 32 for integers,
// 33 and 64 for floating point.
struct Format {
  int samp_bit = 0;
  int num_channel = 0;
  double samp_freq = 0.0;

  bool operator==(const Format&) const = default;
};

// Whether channel mixing turns from channels into to: equal counts, mono
// into any count, any count into mono, and 5.1 into stereo.
bool canMixChannels(int from, int to);
// The message for a pair canMixChannels refuses.
std::string mixRefusal(int from, int to);

// Whether the resampler turns rate from into rate to: both finite and
// above 0 Hz, at most kMostRateRatio times apart either way. libsoxr spins
// without end making a filter for a ratio far beyond that.
constexpr double kMostRateRatio = 16777216.0;
bool canChangeRate(double from, double to);
// The message for a pair canChangeRate refuses.
std::string rateRefusal(double from, double to);

// Whether the resampler's library can be used; false with why set when it
// cannot be loaded. Loads it on the first call that needs it.
bool resamplerAvailable(std::string* why);

// Whether an output of out_bits, an integer width of 1 to 32 bits, loses
// width from an input of in_bits, so that dither belongs in front of its
// rounding.
bool losesWidth(int in_bits, int out_bits);

class Resampler;
class Mixer;
class Dither;

struct Plan;

// Mixing, resampling and dither on doubles, the route's work before the
// final pass.
class Stage {
 public:
  Stage();
  ~Stage();
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;

  // Sets the stage up for one input's plan, one that is not refused, in
  // blocks of at most block_frames frames. False with why set when the
  // resampler cannot be made. The buffers are made here, once per input;
  // the resampler is kept for a next input of the same rates and channels.
  bool configure(const Plan& plan, int block_frames, std::string* why);

  // Hands over the next block of whole input frames. The stage may work in
  // it, so its contents are undefined afterwards.
  void feed(std::span<double> samples);
  // The input is at its end: next() gives what the resampler still holds.
  void finish();
  // The next part of the output for what was fed: whole output frames;
  // empty when everything fed so far has been given out.
  std::span<const double> next();

 private:
  std::span<const double> nextUnresampled();
  std::span<const double> nextResampled();
  std::span<double> finishBlock(std::span<double> samples);
  bool makeResampler(std::string* why);

  void reserve(std::size_t frames);

  Format in_;
  Format out_;
  int mid_channels_ = 0;  // channels the resampler works on
  std::unique_ptr<Mixer> before_;  // fewer channels: mixed before resampling
  std::unique_ptr<Mixer> after_;   // more channels: mixed after it
  std::unique_ptr<Resampler> resampler_;  // kept for the next input of the same rates
  bool resampling_ = false;
  std::unique_ptr<Dither> dither_;
  // What was fed and not yet taken by the resampler, in mid_channels_.
  std::span<double> pending_;
  bool finishing_ = false;
  bool output_was_full_ = false;
  // Frames the buffers hold, and the buffers: the resampler's output and
  // the output mixed after it.
  std::size_t block_frames_ = 0;
  std::size_t resampled_room_ = 0;
  std::unique_ptr<double[]> resampled_;
  std::unique_ptr<double[]> mixed_;
};

}  // namespace zvconvert
