// Reading an input in blocks of whole frames. A reader may hand over part
// of a frame (a pipe gives what has arrived so far); the rest of that frame
// comes with its next read, so the part waits at the start of the block
// and no channel is ever shifted.
#pragma once

#include "pluginio/pluginio.h"

class FrameReader {
 public:
  // block holds block_count doubles, a whole number of frames of
  // num_channel samples, at least one.
  FrameReader(zvPlugin* input, double* block, int block_count, int num_channel)
      : input_(input), block_(block), block_count_(block_count), num_channel_(num_channel) {}

  // Reads whole frames into the start of the block: their count in
  // samples; 0 at the end of the input, less than 0 on a read error.
  int next();
  // Samples of the frame the input ended in, which are dropped.
  int partialSamples() const { return carried_; }

 private:
  zvPlugin* input_;
  double* block_;
  int block_count_;
  int num_channel_;
  int whole_ = 0;    // samples the last next() handed out
  int carried_ = 0;  // samples of the frame begun after them
};
