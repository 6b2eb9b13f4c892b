// Choosing the route: the refusals first, then the least work that turns
// the input's samples into the writer's.
#include "convert/plan.h"

#include <cmath>
#include <cstdint>

namespace zvconvert {

namespace {

// Why in cannot become out: a channel pair that is not mixed, or rates too
// far apart; empty when it can.
std::string refusalOf(const Format& in, const Format& out) {
  if (!canMixChannels(in.num_channel, out.num_channel))
    return mixRefusal(in.num_channel, out.num_channel);
  if (in.samp_freq != out.samp_freq && !canChangeRate(in.samp_freq, out.samp_freq))
    return rateRefusal(in.samp_freq, out.samp_freq);
  return {};
}

Route routeOf(const Plan& plan) {
  if (plan.mixes || plan.resamples || plan.fade.any()) return Route::kStage;
  if (plan.dithers) return Route::kDitheredPass;
  if (plan.in == plan.out && plan.gain == 1.0) return Route::kPassThrough;
  return Route::kKernelPass;
}

}  // namespace

Plan planRoute(const Format& read, const Format& written, double gain, bool dither,
               const Fade& fade) {
  Plan plan;
  plan.in = read;
  plan.out = written;
  plan.gain = gain;
  plan.fade = fade;
  plan.refusal = refusalOf(read, written);
  if (!plan.refusal.empty()) return plan;
  plan.mixes = read.num_channel != written.num_channel;
  plan.resamples = read.samp_freq != written.samp_freq;
  // A gain of 0 leaves nothing to dither, and one that is not finite no
  // step to dither to.
  plan.dithers = dither && losesWidth(read.samp_bit, written.samp_bit) && std::isfinite(gain) &&
                 gain != 0.0;
  plan.route = routeOf(plan);
  return plan;
}

double Plan::ditherStep() const {
  // One step of an integer output on the host's full scale of -1 to 1.
  const double step = 1.0 / static_cast<double>(std::int64_t{1} << (out.samp_bit - 1));
  return step / std::fabs(gain);
}

void takeDoubles(Plan* plan) {
  if (plan->refusal.empty()) plan->route = Route::kStage;
}

std::string whyNot(const Plan& plan) {
  if (!plan.refusal.empty()) return plan.refusal;
  std::string why;
  if (plan.resamples && !resamplerAvailable(&why)) return "Can't change the sampling rate: " + why;
  return {};
}

}  // namespace zvconvert
