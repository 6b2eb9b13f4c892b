// The chain after the reader: each input's samples taken the way its plan
// says, through fades, mixing, resampling and dither where it needs them,
// to the final pass that weights them with the gain, clips, rounds and
// hands them to the writer (pluginio's kernels).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "convert/plan.h"
#include "pluginio/pluginio.h"

namespace zvconvert {

class Dither;
class LoudnessMeter;

// What the writer took of one hand-over. refused: it took less than it was
// handed, and nothing more was handed to it; losing samples silently is
// not an option, so the caller ends the output.
struct Written {
  std::int64_t samples = 0;
  bool refused = false;
};

class Chain {
 public:
  Chain();
  ~Chain();
  Chain(const Chain&) = delete;
  Chain& operator=(const Chain&) = delete;

  // Sets the chain up for one input's plan, one whyNot() passes, writing
  // to output; blocks hold at most block_frames frames of the input. False
  // with why set when the resampler cannot be made.
  bool start(const Plan& plan, zvPlugin* output, int block_frames, std::string* why);
  // Hands the count samples of whole frames at block to the writer: the
  // reader's samples of samp_bit's data format, or doubles when the plan
  // says so. The chain may work in the block.
  Written write(double* block, int count, int samp_bit);
  // The input is at its end: what the resampler still holds is written,
  // so that the output lasts as long as the input.
  Written finish();
  // Up to silenceBlock() samples of silence, in whole output frames:
  // plain zeros, neither weighted nor dithered.
  Written writeSilence(int count);
  int silenceBlock() const { return static_cast<int>(zeros_.size()); }
  // Samples the writer took since start.
  std::int64_t written() const { return written_; }
  // Hands what the writer is given from now on to meter too, or to none;
  // only doubles can be measured, so the plan must take them
  // (takeDoubles). The meter outlives the chain's use of it.
  void measure(LoudnessMeter* meter) { meter_ = meter; }

 private:
  Written add(Written written, int count, int taken);
  Written writeDithered(const void* block, int count, int samp_bit);
  Written writeDoubles(double* block, int count);
  Written drain();
  void measurePart(std::span<const double> part);

  Plan plan_;
  zvPlugin* output_ = nullptr;
  Stage stage_;
  // The dithered pass's own noise, drawn block by block for the kernel.
  std::unique_ptr<Dither> dither_;
  std::vector<std::int32_t> noise_;
  std::vector<double> zeros_;
  std::int64_t written_ = 0;
  LoudnessMeter* meter_ = nullptr;
  std::vector<double> measured_;
  // The input's frames handed over since start, where the next block's
  // fades are taken from.
  std::int64_t read_frames_ = 0;
};

}  // namespace zvconvert
