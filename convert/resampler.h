// Rate conversion through libsoxr, opened on first use so that a run
// without a rate change maps none of it.
#pragma once

#include <cstddef>
#include <string>

namespace zvconvert {

class Resampler {
 public:
  // A stream resampler of interleaved doubles with libsoxr's high-quality
  // recipe, the one sox uses by default. resamplerAvailable() must have
  // said yes; ok() tells whether libsoxr made it.
  Resampler(double in_rate, double out_rate, int channels);
  ~Resampler();
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  bool ok() const { return state_ != nullptr; }
  bool converts(double in_rate, double out_rate, int channels) const {
    return in_rate == in_rate_ && out_rate == out_rate_ && channels == channels_;
  }
  // Output frames to make room for when frames frames of input are fed:
  // their output and what the filter held back, up to a bound.
  std::size_t outputRoom(std::size_t frames) const;

  // Takes up to frames frames of in (NULL: the input has ended, give the
  // tail) and writes at most room frames to out. used and made receive the
  // frames taken and written; false when libsoxr fails.
  bool process(const double* in, std::size_t frames, std::size_t* used, double* out,
               std::size_t room, std::size_t* made);
  // Ready for a new input of the same rates.
  void restart();

 private:
  void* state_ = nullptr;
  double in_rate_;
  double out_rate_;
  int channels_;
};

}  // namespace zvconvert
