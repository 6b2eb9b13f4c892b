// The conversion kernels of the sample path, for the transfer operations
// and the benchmarks.
#pragma once

#include <cstdint>

// Widens the first count samples of a plugin's data format, stored at the
// start of data, into count doubles times weight, in place. The walk goes
// from the last sample to the first, so that no sample is overwritten
// before it is read.
void widen16InPlace(double* data, int count, double weight);
void widen32InPlace(double* data, int count, double weight);

// The instruction sets the conversions both ways are built for.
// The best one the processor runs is taken unless a test asks for another.
enum class ConversionKernels { kBest, kBaseline, kAvx2, kAvx512 };
// Makes the conversions use kernels; false (and nothing changed) when the
// processor cannot run them.
bool useConversionKernels(ConversionKernels kernels);

// Samples a conversion limited to the integer range, and the largest
// magnitude among the blocks that had them, on a full scale of 1.0.
struct ClipCount {
  int64_t samples = 0;
  double peak = 0.0;
};
// zvDoubleToSampleData, adding the samples it clipped to clips. Integers of
// samp_bit are limited to the range of their scale, 17 to 23 bits to 16
// bits and 25 to 31 to 24 bits, but 8 to 15 bits, at 8-bit scale, only to
// the range of int16_t: their own limit is the writer's. A sample counts
// as clipped past the ends of its width's scale all the same (-128 and
// 127 for 8 to 15 bits).
int convertDoubles(const double* source, int count, void* output, int samp_bit, double weight,
                   ClipCount& clips);
// The same conversion from a reader's samples in the data format of
// source_samp_bit, in one pass: each sample is widened as the read would
// widen it, then weighted, clipped and rounded as convertDoubles does, so
// the results are those of reading as doubles and writing them.
int convertSamples(const void* source, int source_samp_bit, int count, void* output,
                   int samp_bit, double weight, ClipCount& clips);
// convertSamples with noise[i] * noise_scale added to each widened sample
// before the weight: the results of widening, adding the noise to the
// doubles and converting those with convertDoubles. A chunk at a time
// through doubles that stay in the cache.
int convertSamplesDithered(const void* source, int source_samp_bit, int count,
                           const int32_t* noise, double noise_scale, void* output, int samp_bit,
                           double weight, ClipCount& clips);
