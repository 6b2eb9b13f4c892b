// The true peak of a sound: the largest magnitude of the signal its
// samples stand for, between the samples too, found by oversampling four
// times (twice from 96 kHz on, where a quarter step adds nothing the ear
// could hear) as loudness meters do.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace zvconvert {

class TruePeak {
 public:
  // A peak of frames of channels channels, of which it looks at the
  // channels first, first + step, and so on: a meter may share the
  // channels out among threads.
  TruePeak(int channels, double rate, int first = 0, int step = 1);

  // Takes the next whole frames of interleaved samples.
  void add(std::span<const double> samples);
  // The true peak and the sample peak of everything added, as magnitudes
  // on a full scale of 1.0. The true peak is never below the sample peak.
  double truePeak();
  double samplePeak() const { return sample_peak_; }

  // Taps each side of an in-between point.
  static constexpr int kSideTaps = 12;
  static constexpr int kTaps = 2 * kSideTaps;

 private:
  void addChannel(int channel, std::size_t frames);

  int channels_;
  int first_;
  int step_;
  // Which of the three quarter steps between two samples are looked at:
  // all three, the middle one only, or none.
  int first_phase_;
  int phase_step_;
  // The interpolating filter of each quarter step.
  float taps_[3][kTaps];
  // Per channel: the last samples of the previous block, then this one.
  std::vector<std::vector<float>> history_;
  double sample_peak_ = 0.0;
  double between_peak_ = 0.0;
};

}  // namespace zvconvert
