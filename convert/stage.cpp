// The stage's order of work: fewer channels are mixed before the resampler
// and more after it, so that it never works on more channels than it must;
// dither comes last, on the output's own samples, just before the writer
// rounds them.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "convert/convert.h"
#include "convert/dither.h"
#include "convert/mixer.h"
#include "convert/resampler.h"

namespace zvconvert {

namespace {

// One step of an integer output on the host's full scale of -1 to 1.
// For the widths that lose width (losesWidth), 1 to 32 bits.
double outputStep(int samp_bit) {
  return 1.0 / static_cast<double>(std::int64_t{1} << (samp_bit - 1));
}

}  // namespace

Stage::Stage() = default;
Stage::~Stage() = default;

bool Stage::configure(const Format& in, const Format& out, int block_frames, bool dither,
                      double gain, std::string* why) {
  active_ = false;
  pending_ = {};
  finishing_ = false;
  output_was_full_ = false;
  if (!canMixChannels(in.num_channel, out.num_channel)) {
    *why = mixRefusal(in.num_channel, out.num_channel);
    return false;
  }
  resampling_ = in.samp_freq != out.samp_freq;
  if (resampling_ && !canChangeRate(in.samp_freq, out.samp_freq)) {
    *why = rateRefusal(in.samp_freq, out.samp_freq);
    return false;
  }
  if (resampling_ && !resamplerAvailable(why)) return false;
  in_ = in;
  out_ = out;
  mid_channels_ = std::min(in.num_channel, out.num_channel);
  before_.reset(in.num_channel > out.num_channel ? new Mixer(in.num_channel, out.num_channel)
                                                 : nullptr);
  after_.reset(in.num_channel < out.num_channel ? new Mixer(in.num_channel, out.num_channel)
                                                : nullptr);
  // A gain of 0 leaves nothing to dither; the gain scales what is fed, so
  // the step is taken back through it.
  const bool dithers = dither && losesWidth(in.samp_bit, out.samp_bit) && std::isfinite(gain) &&
                       gain != 0.0;
  dither_.reset(dithers ? new Dither(outputStep(out.samp_bit) / std::fabs(gain)) : nullptr);
  if (resampling_) {
    if (resampler_ == nullptr ||
        !resampler_->converts(in.samp_freq, out.samp_freq, mid_channels_)) {
      resampler_ = std::make_unique<Resampler>(in.samp_freq, out.samp_freq, mid_channels_);
    } else {
      resampler_->restart();
    }
    if (!resampler_->ok()) {
      resampler_.reset();
      *why = "libsoxr cannot convert " + std::to_string(in.samp_freq) + " Hz into " +
             std::to_string(out.samp_freq) + " Hz";
      return false;
    }
  }
  block_frames_ = 0;
  reserve(static_cast<std::size_t>(std::max(block_frames, 1)));
  active_ = resampling_ || before_ != nullptr || after_ != nullptr || dither_ != nullptr;
  return true;
}

bool Stage::onlyDithers() const {
  return active_ && dither_ != nullptr && !resampling_ && before_ == nullptr && after_ == nullptr;
}

void Stage::drawNoise(std::int32_t* values, long count) { dither_->draw(values, count); }

double Stage::noiseScale() const { return dither_->scale(); }

void Stage::reserve(std::size_t frames) {
  if (frames <= block_frames_) return;
  block_frames_ = frames;
  const std::size_t out_frames = resampling_ ? resampler_->outputRoom(frames) : frames;
  if (resampling_) {
    resampled_room_ = out_frames;
    resampled_ = std::make_unique<double[]>(out_frames * mid_channels_);
  }
  if (after_ != nullptr) mixed_ = std::make_unique<double[]>(out_frames * out_.num_channel);
  silence_ = std::make_unique<double[]>(out_frames * out_.num_channel);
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

std::span<const double> Stage::silence() {
  return {silence_.get(), block_frames_ * out_.num_channel};
}

}  // namespace zvconvert
