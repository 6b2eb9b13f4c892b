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

  // Independent generators side by side, so that making the noise
  // vectorises: a single one would chain every value to the one before.
  static constexpr int kLanes = 32;
  // The noise loop, built for the widest instruction set the processor runs.
  using AddNoise = void(std::uint32_t* lanes, double scale, double* samples, long count);

 private:
  std::uint32_t lanes_[kLanes];
  double scale_;
  AddNoise* add_noise_;
};

}  // namespace zvconvert
