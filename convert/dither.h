// TPDF dither: the sum of two uniform values of half a step each, a
// triangle of one step either way, added in front of the writer's
// rounding so that the error of the lost bits does not follow the signal.
#pragma once

#include <cstdint>

namespace zvconvert {

class Dither {
 public:
  // step: one output step on the scale of the samples handed in.
  explicit Dither(double step);

  // Adds dither of less than one step either way to each of count samples.
  void apply(double* samples, long count);

 private:
  // Independent generators, one per lane, so that the loop over a lane's
  // samples vectorises: a single generator would chain every sample to the
  // one before.
  static constexpr int kLanes = 8;
  std::uint32_t state_[kLanes];
  double scale_;
};

}  // namespace zvconvert
