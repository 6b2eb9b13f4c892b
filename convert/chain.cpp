// The chain's steps in order: the fades on the input's own frames and the
// stage's work on doubles (mixing, resampling, dither) when the plan has
// any, then the final pass. The gain is the final pass's weight, applied in
// the kernel as it clips and rounds, so that the dither, added before it,
// is scaled to one output step after it (Plan::ditherStep).
#include "convert/chain.h"

#include <algorithm>
#include <cmath>

#include "convert/dither.h"
#include "convert/loudness.h"

namespace zvconvert {

Chain::Chain() = default;
Chain::~Chain() = default;

bool Chain::start(const Plan& plan, zvPlugin* output, int block_frames, std::string* why) {
  plan_ = plan;
  output_ = output;
  written_ = 0;
  read_frames_ = 0;
  const bool dithered_pass = plan.route == Route::kDitheredPass;
  dither_.reset(dithered_pass ? new Dither(plan.ditherStep()) : nullptr);
  zeros_.assign(static_cast<std::size_t>(block_frames) * plan.out.num_channel, 0.0);
  return plan.route != Route::kStage || stage_.configure(plan, block_frames, why);
}

// written with a write of count samples added, of which the writer took
// taken: refused when it took fewer.
Written Chain::add(Written written, int count, int taken) {
  written.refused = count > 0 && taken < count;
  if (taken > 0) {
    written.samples += taken;
    written_ += taken;
  }
  return written;
}

Written Chain::write(double* block, int count, int samp_bit) {
  switch (plan_.route) {
    case Route::kPassThrough:
    case Route::kKernelPass:
      return add({}, count,
                  zvWritePluginSamplesWeighted(output_, block, count, samp_bit, plan_.gain));
    case Route::kDitheredPass: return writeDithered(block, count, samp_bit);
    case Route::kStage: return writeDoubles(block, count);
  }
  return {};
}

// Doubles faded where they lie in the input, then through the stage.
Written Chain::writeDoubles(double* block, int count) {
  const std::span<double> samples{block, static_cast<std::size_t>(count)};
  plan_.fade.apply(samples, plan_.in.num_channel, read_frames_);
  read_frames_ += count / plan_.in.num_channel;
  stage_.feed(samples);
  return drain();
}

// The noise the stage would add to the doubles, added by the kernel to
// each sample as it widens it: the same results without a block of
// doubles.
Written Chain::writeDithered(const void* block, int count, int samp_bit) {
  noise_.resize(static_cast<std::size_t>(count));
  dither_->draw(noise_.data(), count);
  return add({}, count,
              zvWritePluginSamplesDithered(output_, block, count, samp_bit, plan_.gain,
                                           noise_.data(), dither_->scale()));
}

Written Chain::drain() {
  Written written;
  for (std::span<const double> part = stage_.next(); !part.empty(); part = stage_.next()) {
    const int count = static_cast<int>(part.size());
    if (meter_ != nullptr) measurePart(part);
    written = add(written, count,
                   zvWritePluginDoubleWeighted(output_, part.data(), count, plan_.gain));
    if (written.refused) break;
  }
  return written;
}

// What the writer is given, as it will hold it: weighted, and for an
// integer width clipped to full scale as the kernel clips, the upper limit
// first so that NaN ends there too. A float output keeps NaN, which would
// spoil every figure: it is measured as silence.
void Chain::measurePart(std::span<const double> part) {
  const bool clips = plan_.out.samp_bit <= 32;
  measured_.resize(part.size());
  for (std::size_t i = 0; i < part.size(); ++i) {
    double value = part[i] * plan_.gain;
    if (clips) {
      value = value < 1.0 ? value : 1.0;
      value = value > -1.0 ? value : -1.0;
    }
    measured_[i] = std::isnan(value) ? 0.0 : value;
  }
  meter_->add(measured_);
}

Written Chain::finish() {
  if (plan_.route != Route::kStage) return {};
  stage_.finish();
  return drain();
}

Written Chain::writeSilence(int count) {
  count = std::min(count, silenceBlock());
  return add({}, count, zvWritePluginDoubleWeighted(output_, zeros_.data(), count, 1.0));
}

}  // namespace zvconvert
