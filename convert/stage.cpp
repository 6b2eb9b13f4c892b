// The stage's order of work: fewer channels are mixed before the resampler
// and more after it, so that it never works on more channels than it must;
// dither comes last, on the output's own samples, just before the writer
// rounds them.
#include <algorithm>

#include "convert/convert.h"
#include "convert/dither.h"
#include "convert/mixer.h"
#include "convert/plan.h"
#include "convert/resampler.h"

namespace zvconvert {

Stage::Stage() = default;
Stage::~Stage() = default;

bool Stage::configure(const Plan& plan, int block_frames, std::string* why) {
  pending_ = {};
  finishing_ = false;
  output_was_full_ = false;
  in_ = plan.in;
  out_ = plan.out;
  resampling_ = plan.resamples;
  mid_channels_ = std::min(in_.num_channel, out_.num_channel);
  const int from = in_.num_channel, to = out_.num_channel;
  before_.reset(from > to ? new Mixer(from, to) : nullptr);
  after_.reset(from < to ? new Mixer(from, to) : nullptr);
  dither_.reset(plan.dithers ? new Dither(plan.ditherStep()) : nullptr);
  if (resampling_ && !makeResampler(why)) return false;
  block_frames_ = 0;
  reserve(static_cast<std::size_t>(std::max(block_frames, 1)));
  return true;
}

bool Stage::makeResampler(std::string* why) {
  if (resampler_ == nullptr ||
      !resampler_->converts(in_.samp_freq, out_.samp_freq, mid_channels_)) {
    resampler_ = std::make_unique<Resampler>(in_.samp_freq, out_.samp_freq, mid_channels_);
  } else {
    resampler_->restart();
  }
  if (resampler_->ok()) return true;
  resampler_.reset();
  *why = "libsoxr cannot convert " + std::to_string(in_.samp_freq) + " Hz into " +
         std::to_string(out_.samp_freq) + " Hz";
  return false;
}

void Stage::reserve(std::size_t frames) {
  if (frames <= block_frames_) return;
  block_frames_ = frames;
  const std::size_t out_frames = resampling_ ? resampler_->outputRoom(frames) : frames;
  if (resampling_) {
    resampled_room_ = out_frames;
    resampled_ = std::make_unique<double[]>(out_frames * mid_channels_);
  }
  if (after_ != nullptr) mixed_ = std::make_unique<double[]>(out_frames * out_.num_channel);
}

void Stage::feed(std::span<double> samples) {
  const std::size_t frames = samples.size() / in_.num_channel;
  reserve(frames);
  // Fewer channels: mixed in place, each frame read before it is written.
  if (before_ != nullptr) before_->mix(samples.data(), static_cast<int>(frames), samples.data());
  pending_ = samples.first(frames * mid_channels_);
  finishing_ = false;
}

void Stage::finish() {
  pending_ = {};
  finishing_ = resampling_;
}

std::span<const double> Stage::next() {
  return resampling_ ? nextResampled() : nextUnresampled();
}

std::span<const double> Stage::nextUnresampled() {
  if (pending_.empty()) return {};
  std::span<double> samples = pending_;
  pending_ = {};
  if (after_ != nullptr) {
    const std::size_t frames = samples.size() / mid_channels_;
    after_->mix(samples.data(), static_cast<int>(frames), mixed_.get());
    samples = {mixed_.get(), frames * out_.num_channel};
  }
  return finishBlock(samples);
}

// Called until it gives nothing: once more after an output that filled the
// buffer, since the resampler may hold more. At the start the resampler
// takes input and gives nothing until its filter is full.
std::span<const double> Stage::nextResampled() {
  for (;;) {
    if (pending_.empty() && !finishing_ && !output_was_full_) return {};
    const std::size_t frames = pending_.size() / mid_channels_;
    std::size_t used = 0, made = 0;
    const double* in = finishing_ ? nullptr : pending_.data();
    if (!resampler_->process(in, frames, &used, resampled_.get(), resampled_room_, &made)) {
      used = 0;
      made = 0;
    }
    used = std::min(used, frames);
    pending_ = pending_.subspan(used * mid_channels_);
    output_was_full_ = made == resampled_room_;
    if (made > 0) {
      std::span<double> samples{resampled_.get(), made * mid_channels_};
      if (after_ != nullptr) {
        after_->mix(samples.data(), static_cast<int>(made), mixed_.get());
        samples = {mixed_.get(), made * out_.num_channel};
      }
      return finishBlock(samples);
    }
    // The tail is out, or a resampler that neither takes nor gives would
    // loop for ever.
    if (finishing_ || used == 0) {
      pending_ = {};
      finishing_ = false;
      return {};
    }
  }
}

std::span<double> Stage::finishBlock(std::span<double> samples) {
  if (dither_ != nullptr) dither_->apply(samples.data(), static_cast<long>(samples.size()));
  return samples;
}

}  // namespace zvconvert
