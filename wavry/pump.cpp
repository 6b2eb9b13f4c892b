#include "wavry/pump.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>
#include <vector>

#include "runtime/diagnostics.h"
#include "runtime/text.h"
#include "wavry/framereader.h"
#include "wavry/traces.h"
#include "wavry/timedisplay.h"

std::int64_t samplesOf(double seconds, double rate, int channels) {
  constexpr double kLimit = 4611686018427387904.0;  // 2^62
  const double samples = zvRound(seconds * rate) * channels;
  if (std::isnan(samples)) return 0;
  return static_cast<std::int64_t>(std::clamp(samples, -kLimit, kLimit));
}

void warnNothingAfterOffset(const char* name, std::int64_t length, double rate, double offset) {
  char told[64] = "unknown";
  if (length >= 0)
    std::snprintf(told, sizeof told, "%.2f s", static_cast<double>(length) / rate);
  zvWarning("Nothing of %s lies after the offset of %g s (its length is %s)\n", name, offset,
            told);
}

namespace {

// A read error is not an end: what came before it is kept, and the input
// counts as failed.
void reportReadError(zvPlugin* input, const char* name, std::int64_t frames) {
  const char* reason = zvGetPluginErrorText(input);
  zvWarning("Read error in %s after %ld frames: %s\n", name, static_cast<long>(frames),
            reason != nullptr ? reason : "the reader gave no reason");
}

// Samples of a last frame the input ended in: never written, never hidden.
void warnPartialFrame(const char* name, int samples, int num_channel) {
  if (samples > 0)
    zvWarning("The last frame of %s holds %d of its %d samples and is dropped\n", name,
              samples, num_channel);
}

// A reader's estimated length that the input ended well short of: the
// sound may be incomplete, or the estimate wrong; either is worth a word.
void warnShortOfEstimate(zvPlugin* input, const char* name, std::int64_t frames) {
  if (zvIsPluginLengthEstimate(input) != ZV_TRUE) return;
  const std::int64_t estimate = zvGetPluginTotalLength(input);
  if (estimate > 0 && (estimate - frames) * 100 > estimate)
    zvWarning("%s ends after %ld frames, more than 1 %% short of its estimated %ld\n", name,
              static_cast<long>(frames), static_cast<long>(estimate));
}

// Reads frames frames and leaves them unwritten, for a reader that cannot
// seek: how many the input held, fewer at its end; less than 0 when a read
// failed.
std::int64_t passOver(FrameReader& reader, std::int64_t frames, int num_channel,
                      int block_count) {
  std::int64_t left = frames * num_channel;
  while (left > 0) {
    const int n = reader.next(static_cast<int>(std::min<std::int64_t>(left, block_count)));
    if (n < 0) return n;
    if (n == 0) break;
    left -= n;
  }
  return frames - left / num_channel;
}

// An input's length in frames as the output's frames: the time display
// counts those. Less than 0 when the reader cannot tell it.
std::int64_t outputLength(std::int64_t input_frames, const zvconvert::Plan& plan) {
  if (!plan.resamples || input_frames <= 0) return input_frames;
  return static_cast<std::int64_t>(static_cast<double>(input_frames) * plan.out.samp_freq /
                                   plan.in.samp_freq);
}

}  // namespace

// The counts of one input: the trims in the input's frames and samples
// (pass_over: all of the offset or none, read and left unwritten when the
// reader could not seek past it; limit 0 for all), the interval's silence
// in the output's samples, and the time display in the output's frames.
struct Pump::Counts {
  std::int64_t offset = 0;
  std::int64_t pass_over = 0;
  std::int64_t limit = 0;
  std::int64_t silence = 0;
  std::int64_t first_shown = 0;
  std::int64_t asked_shown = 0;
};

// A reader that cannot seek, on a pipe say, is read up to the offset.
Pump::Counts Pump::countsOf(const PumpJob& job) const {
  const zvconvert::Plan& plan = *job.plan;
  Counts counts;
  counts.offset = job.offset;
  if (job.offset > 0 && zvSeekPlugin(job.reader, job.offset) != ZV_TRUE)
    counts.pass_over = job.offset;
  counts.limit = samplesOf(settings_.length, plan.in.samp_freq, plan.in.num_channel);
  counts.silence = samplesOf(settings_.interval, plan.out.samp_freq, plan.out.num_channel);
  const double rate = plan.out.samp_freq;
  // A negative offset plays from the start, and the time shows it so.
  counts.first_shown = std::max<std::int64_t>(samplesOf(settings_.offset, rate, 1), 0);
  counts.asked_shown = samplesOf(settings_.length, rate, 1);
  return counts;
}

InputEnd Pump::run(const PumpJob& job) {
  const Counts counts = countsOf(job);
  InputEnd end = moveSamples(job, counts);
  taken(chain_.finish());
  if (end != InputEnd::kStopped && !writeSilence(counts.silence)) end = InputEnd::kStopped;
  return end;
}

// What the writer took; a refusal ends the output.
std::int64_t Pump::taken(const zvconvert::Written& written) {
  if (written.refused) refused_();
  return written.samples;
}

// The reader's end after frames frames, passed of them read past up to
// the offset. None after the offset is a failed input; a reader that
// sought to it cannot tell its length. A pipe that failed is no end
// either, though its reader saw one.
InputEnd Pump::inputEnded(const PumpJob& job, const FrameReader& reader, std::int64_t frames,
                          const Counts& counts, std::int64_t passed) const {
  if (frames == 0 && counts.offset > 0) {
    warnNothingAfterOffset(job.name, counts.pass_over > 0 ? passed : -1,
                           job.plan->in.samp_freq, settings_.offset);
    return InputEnd::kFailed;
  }
  if (job.piped != nullptr && job.piped->relayError() != 0) {
    zvWarning("Read error in %s after %ld frames: %s\n", job.name, static_cast<long>(frames),
              std::strerror(job.piped->relayError()));
    return InputEnd::kFailed;
  }
  warnPartialFrame(job.name, reader.partialSamples(), reader.channels());
  warnShortOfEstimate(reader.input(), job.name, counts.offset + frames);
  return InputEnd::kConverted;
}

// The time at the output's position, or where the chain has written to
// when the output cannot say: in the output's frames, as far as it goes.
void Pump::showPosition(const PumpJob& job, const Counts& counts) {
  std::int64_t position = zvGetPluginCurrentPosition(job.output);
  if (position < 0) position = chain_.written() / job.plan->out.num_channel;
  tracePosition(position);
  showTime(counts.first_shown + position, job.plan->out.samp_freq);
}

InputEnd Pump::moveSamples(const PumpJob& job, const Counts& counts) {
  traceMainLoop();
  const int channels = job.plan->in.num_channel;
  FrameReader reader(job.reader, block_, job.block_count, channels, job.plan->doubles());
  const std::int64_t passed = passOver(reader, counts.pass_over, channels, job.block_count);
  if (passed < 0 && stop_) return InputEnd::kStopped;
  if (passed < 0) {
    reportReadError(job.reader, job.name, 0);
    return InputEnd::kFailed;
  }
  // The length as the reader tells it now, past what was passed over.
  startTimeDisplay(counts.first_shown, counts.asked_shown,
                   outputLength(zvGetPluginTotalLength(job.reader), *job.plan),
                   settings_.in_seconds);
  for (std::int64_t total = 0;;) {
    if (settings_.show_time) showPosition(job, counts);
    const int n = reader.next();
    // A read that a stop signal cut short ends the run: it is neither an
    // error nor the input's end.
    if (n <= 0 && stop_) return InputEnd::kStopped;
    if (n < 0) {
      reportReadError(job.reader, job.name, total / channels);
      return InputEnd::kFailed;
    }
    if (n == 0) return inputEnded(job, reader, total / channels, counts, passed);
    total += n;
    traceRead(n, total, counts.limit);
    if (counts.limit > 0 && total >= counts.limit) {
      taken(chain_.write(block_, static_cast<int>(counts.limit - (total - n)), reader.sampBit()));
      return InputEnd::kConverted;
    }
    traceWritten(taken(chain_.write(block_, n, reader.sampBit())));
    if (stop_) return InputEnd::kStopped;
  }
}

bool Pump::measure(const PumpJob& job, zvconvert::Stage* stage, zvconvert::LoudnessMeter* meter,
                   double weight) {
  const Counts counts = countsOf(job);
  const int channels = job.plan->in.num_channel;
  FrameReader reader(job.reader, block_, job.block_count, channels, true);
  if (passOver(reader, counts.pass_over, channels, job.block_count) < 0) return !stop_;
  std::vector<double> weighted;
  const auto add = [&](std::span<const double> samples) {
    weighted.resize(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) weighted[i] = samples[i] * weight;
    meter->add(weighted);
  };
  std::int64_t taken_frames = 0;  // where the fades of the next block lie
  const auto take = [&](int count) {
    const std::span<double> samples(block_, static_cast<std::size_t>(count));
    job.plan->fade.apply(samples, channels, taken_frames);
    taken_frames += count / channels;
    if (stage == nullptr) return add(samples);
    stage->feed(samples);
    for (auto part = stage->next(); !part.empty(); part = stage->next()) add(part);
  };
  for (std::int64_t total = 0;;) {
    const int n = reader.next();
    if (stop_) return false;
    if (n <= 0) break;
    total += n;
    const bool last = counts.limit > 0 && total >= counts.limit;
    take(last ? static_cast<int>(counts.limit - (total - n)) : n);
    if (last) break;
  }
  if (stage == nullptr) return true;
  stage->finish();
  for (auto part = stage->next(); !part.empty(); part = stage->next()) add(part);
  return true;
}

// Silence in the output's format, in the chain's blocks.
bool Pump::writeSilence(std::int64_t silence) {
  for (std::int64_t left = silence; left > 0;) {
    const int n = static_cast<int>(std::min<std::int64_t>(left, chain_.silenceBlock()));
    taken(chain_.writeSilence(n));
    left -= n;
    if (left > 0 && stop_) return false;
  }
  return true;
}
