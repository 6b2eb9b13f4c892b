// Reading an input in blocks of whole frames. A reader may hand over part
// of a frame (a pipe gives what has arrived so far); the rest of that frame
// comes with its next read, so the part waits at the start of the block
// and no channel is ever shifted. The samples stay in the reader's data
// format, for the writer to convert in one pass or take as they are, or
// are read as doubles for a conversion stage.
#pragma once

#include <cstring>

#include "pluginio/pluginio.h"
#include "zv/sampledata.h"

class FrameReader {
 public:
  // block holds block_count samples of any data format (8 bytes each), a
  // whole number of frames of num_channel samples, at least one.
  FrameReader(zvPlugin* input, double* block, int block_count, int num_channel, bool as_doubles)
      : input_(input),
        block_(reinterpret_cast<unsigned char*>(block)),
        block_count_(block_count),
        num_channel_(num_channel),
        as_doubles_(as_doubles) {}

  // Reads whole frames into the start of the block: their count in
  // samples; 0 at the end of the input, less than 0 on a read error. most,
  // when given, bounds the count: a whole number of frames, at least one.
  int next() { return next(block_count_); }
  int next(int most);
  // Samples of the frame the input ended in, which are dropped.
  int partialSamples() const { return carried_; }
  int channels() const { return num_channel_; }
  zvPlugin* input() const { return input_; }
  // The file's bits, which say the data format of the samples read.
  int sampBit() const { return samp_bit_; }

 private:
  int sampleBytes() const {
    return as_doubles_ ? static_cast<int>(sizeof(double))
                       : zvSampleDataBytes(zvReaderSampleData(samp_bit_));
  }
  int read(unsigned char* at, int length) {
    if (!as_doubles_) return zvReadPluginSamples(input_, at, length, &samp_bit_);
    return zvReadPluginDouble(input_, reinterpret_cast<double*>(at), length);
  }

  zvPlugin* input_;
  unsigned char* block_;
  int block_count_;
  int num_channel_;
  bool as_doubles_;
  int samp_bit_ = 0;
  int whole_ = 0;    // samples the last next() handed out
  int carried_ = 0;  // samples of the frame begun after them
};

inline int FrameReader::next(int most) {
  // The begun frame follows the whole ones, which are at least one frame
  // long: it moves to the front without overlapping itself.
  if (whole_ > 0) std::memcpy(block_, block_ + whole_ * sampleBytes(), carried_ * sampleBytes());
  whole_ = 0;
  for (;;) {
    const int n = read(block_ + carried_ * sampleBytes(), most - carried_);
    if (n <= 0) return n;
    const int held = carried_ + n;
    carried_ = held % num_channel_;
    whole_ = held - carried_;
    if (whole_ > 0) return whole_;
  }
}
