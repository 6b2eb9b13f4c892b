// The pump: one input's samples read in whole frames and handed through
// the chain to the writer, with the trims, the interval's silence and the
// time display as its steps, each counted from seconds at its own rate.
#pragma once

#include <csignal>
#include <cstdint>
#include <functional>

#include "convert/chain.h"
#include "convert/plan.h"
#include "pluginio/pluginio.h"
#include "wavry/pipedinput.h"

class FrameReader;

// How the work on one input ended.
enum class InputEnd { kConverted, kFailed, kStopped };

// seconds at rate as a count of samples over channels. A time too large
// for the count saturates and one that is not a number counts nothing:
// converting either unchecked is undefined.
std::int64_t samplesOf(double seconds, double rate, int channels);

// What the run asks of each input, in seconds: "-o", "-l" (0 for all)
// and "-i"; and how the time is shown.
struct PumpSettings {
  double offset = 0.0;
  double length = 0.0;
  double interval = 0.0;
  bool show_time = true;
  bool in_seconds = false;
};

// An offset at or past the input's end leaves nothing to write: the input
// counts as failed, since what was asked of it cannot be had. length is in
// frames at rate, less than 0 when the reader cannot tell it.
void warnNothingAfterOffset(const char* name, std::int64_t length, double rate, double offset);

// One input to pump: its reader, its plan and where its samples start.
struct PumpJob {
  const char* name = nullptr;
  zvPlugin* reader = nullptr;
  // The output, asked for its position for the time display.
  zvPlugin* output = nullptr;
  const zvconvert::Plan* plan = nullptr;
  // The offset in frames; the reader is sought to it, else read past it.
  std::int64_t offset = 0;
  // Samples of a read block: whole frames.
  int block_count = 0;
  // The pipe the input comes through, when it does.
  const PipedInput* piped = nullptr;
};

class Pump {
 public:
  // block holds a read block of any data format; stop is set by the stop
  // signals; refused ends the output whose writer took less than it was
  // handed, and does not return.
  Pump(zvconvert::Chain& chain, double* block, const volatile std::sig_atomic_t& stop,
       std::function<void()> refused, const PumpSettings& settings)
      : chain_(chain), block_(block), stop_(stop), refused_(std::move(refused)),
        settings_(settings) {}

  // The input's samples through the chain, what the resampler holds, then
  // the interval's silence.
  InputEnd run(const PumpJob& job);

 private:
  struct Counts;
  Counts countsOf(const PumpJob& job) const;
  InputEnd moveSamples(const PumpJob& job, const Counts& counts);
  InputEnd inputEnded(const PumpJob& job, const FrameReader& reader, std::int64_t frames,
                      const Counts& counts, std::int64_t passed) const;
  void showPosition(const PumpJob& job, const Counts& counts);
  bool writeSilence(std::int64_t silence);
  std::int64_t taken(const zvconvert::Written& written);

  zvconvert::Chain& chain_;
  double* block_;
  const volatile std::sig_atomic_t& stop_;
  std::function<void()> refused_;
  PumpSettings settings_;
};
