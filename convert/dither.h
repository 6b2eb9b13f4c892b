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
  // The noise runs on from one call to the next, so that how the samples
  // are split into calls does not change it.
  void apply(double* samples, long count);
  // The next count values of that noise, for a caller that adds them
  // itself, each times scale(): the same values apply would have added.
  void draw(std::int32_t* values, long count);
  double scale() const { return scale_; }

  // Independent generators side by side, so that making the noise
  // vectorises: a single one would chain every value to the one before.
  static constexpr int kLanes = 32;
  // Noise is made this many values at a time.
  static constexpr int kChunk = 256;
  // The generators and the noise made but not yet added.
  struct Noise {
    std::uint32_t lanes[kLanes];
    std::int32_t made[kChunk];
    int used = kChunk;
  };
  // The noise loops, built for the widest instruction set the processor
  // runs: the next chunk of noise at made, and adding noise to samples.
  using MakeNoise = void(Noise& noise, std::int32_t* made);
  using AddNoise = void(Noise& noise, double scale, double* samples, long count);

 private:
  Noise noise_;
  double scale_;
  MakeNoise* make_noise_;
  AddNoise* add_noise_;
};

}  // namespace zvconvert
