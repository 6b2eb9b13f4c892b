// Four times oversampling by a Kaiser-windowed sinc of 24 taps for each
// quarter step: twice the filter BS.1770 gives as an example, whose pass
// band ends well short of 20 kHz, so that noise up to the top of the band
// reads 0.6 dB higher, as ffmpeg's meter reads it. Samples are filtered
// as floats: the peak is read to a hundredth of a decibel, and twice as
// many floats as doubles go through one vector operation.
#include "convert/truepeak.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zvconvert {

namespace {

constexpr int kSide = TruePeak::kSideTaps;
constexpr int kTaps = TruePeak::kTaps;
constexpr int kHistory = kTaps - 1;
// Points worked out together, in registers.
constexpr int kLanes = 16;
constexpr double kKaiserBeta = 8.0;

double besselI0(double x) {
  double sum = 1.0, term = 1.0;
  for (int k = 1; k < 40; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
  }
  return sum;
}

double sinc(double t) {
  if (t == 0.0) return 1.0;
  return std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
}

// The taps for the point fraction of a step after the middle one of the
// samples, scaled so that a constant passes unchanged.
void makeTaps(double fraction, float* taps) {
  double weights[kTaps], sum = 0.0;
  for (int k = 0; k < kTaps; ++k) {
    const double t = (k - (kSide - 1)) - fraction;
    const double r = t / kSide;
    weights[k] = sinc(t) * besselI0(kKaiserBeta * std::sqrt(1.0 - r * r)) / besselI0(kKaiserBeta);
    sum += weights[k];
  }
  for (int k = 0; k < kTaps; ++k) taps[k] = static_cast<float>(weights[k] / sum);
}

// The largest magnitude of the points between x[i + kSide - 1] and
// x[i + kSide] for i below count, through taps.
float peakBetween(const float* x, std::size_t count, const float* taps) {
  float peak = 0.0f;
  std::size_t i = 0;
  // A fixed number of lanes with the taps outermost: the compiler keeps
  // the sums in vector registers and loads each tap once per lane group.
  for (; i + kLanes <= count; i += kLanes) {
    float sums[kLanes] = {};
    for (int k = 0; k < kTaps; ++k) {
      for (int lane = 0; lane < kLanes; ++lane) sums[lane] += taps[k] * x[i + k + lane];
    }
    for (float sum : sums) peak = std::max(peak, std::fabs(sum));
  }
  for (; i < count; ++i) {
    float sum = 0.0f;
    for (int k = 0; k < kTaps; ++k) sum += taps[k] * x[i + k];
    peak = std::max(peak, std::fabs(sum));
  }
  return peak;
}

}  // namespace

TruePeak::TruePeak(int channels, double rate, int first, int step)
    : channels_(channels),
      first_(first),
      step_(step),
      history_(static_cast<std::size_t>(channels)) {
  first_phase_ = rate < 96000.0 ? 0 : 1;
  phase_step_ = rate < 96000.0 ? 1 : 3;
  if (rate >= 192000.0) first_phase_ = 3;  // the samples alone
  for (int phase = 0; phase < 3; ++phase) makeTaps((phase + 1) / 4.0, taps_[phase]);
  for (auto& channel : history_) channel.assign(kHistory, 0.0f);
}

void TruePeak::add(std::span<const double> samples) {
  const std::size_t frames = samples.size() / static_cast<std::size_t>(channels_);
  for (int c = first_; c < channels_; c += step_) {
    std::vector<float>& x = history_[static_cast<std::size_t>(c)];
    x.resize(kHistory + frames);
    for (std::size_t i = 0; i < frames; ++i) {
      const double sample = samples[i * static_cast<std::size_t>(channels_) + c];
      sample_peak_ = std::max(sample_peak_, std::fabs(sample));
      x[kHistory + i] = static_cast<float>(sample);
    }
    addChannel(c, frames);
  }
}

void TruePeak::addChannel(int channel, std::size_t frames) {
  std::vector<float>& x = history_[static_cast<std::size_t>(channel)];
  for (int phase = first_phase_; phase < 3; phase += phase_step_) {
    between_peak_ = std::max<double>(between_peak_, peakBetween(x.data(), frames, taps_[phase]));
  }
  std::copy(x.end() - kHistory, x.end(), x.begin());
  x.resize(kHistory);
}

// The points after the last samples, as the silence that follows them
// would give: a sound cut off at full scale rings past its end.
double TruePeak::truePeak() {
  for (int c = first_; c < channels_; c += step_) {
    std::vector<float> x = history_[static_cast<std::size_t>(c)];
    x.resize(kHistory + kSide, 0.0f);
    for (int phase = first_phase_; phase < 3; phase += phase_step_)
      between_peak_ = std::max<double>(between_peak_, peakBetween(x.data(), kSide, taps_[phase]));
  }
  return std::max(between_peak_, sample_peak_);
}

}  // namespace zvconvert
