// The route of one input's samples from reader to writer, planned before
// the first is read: which work they need and in which order.
#pragma once

#include <string>

#include "convert/convert.h"
#include "convert/fade.h"

namespace zvconvert {

// The ways samples go, from the least work to the most.
enum class Route {
  // The same format at a gain of 1: the reader's samples as read, which
  // the writer's kernel hands on unconverted where the data formats agree.
  kPassThrough,
  // The same rate and channels: one kernel pass weights, clips and
  // rounds the reader's samples into the writer's format.
  kKernelPass,
  // The same pass with dither noise added to each widened sample.
  kDitheredPass,
  // Doubles: faded at the cuts, channels mixed, the rate changed,
  // dithered where width is lost, then the kernel's final pass with the
  // gain.
  kStage,
};

// The route of an input of format in written as out.
struct Plan {
  Format in;
  Format out;
  Route route = Route::kPassThrough;
  bool mixes = false;
  bool resamples = false;
  // TPDF dither in front of the final rounding.
  bool dithers = false;
  // The weight of the final pass; the dither comes before it.
  double gain = 1.0;
  // The input's fades, in its own frames, before anything else is done.
  Fade fade;
  // Why there is no conversion from in to out; empty when there is one.
  std::string refusal;

  // Whether the reader hands over doubles rather than its own samples.
  bool doubles() const { return route == Route::kStage; }
  // The dither's step on the scale it is added at, before the gain: one
  // output step once the gain has weighted it. Only for a plan that
  // dithers.
  double ditherStep() const;
};

// The route from read, as the reader gives it, to written, as the writer
// took it, with the user's gain and dither choice and the input's fades.
// Before the writer answers, written is the format asked for.
Plan planRoute(const Format& read, const Format& written, double gain, bool dither,
               const Fade& fade = {});

// The same plan with its samples taken as doubles all the way to the
// final pass, through a stage that may do nothing else: what a meter of the
// writer's samples needs. The samples written stay the same.
void takeDoubles(Plan* plan);

// plan's refusal, or when the rate changes and the resampler's library
// cannot be loaded, why; empty when the conversion can be made. Loads the
// library the first time a plan needs it.
std::string whyNot(const Plan& plan);

}  // namespace zvconvert
