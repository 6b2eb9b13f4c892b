// The conversion kernels of the sample path, for the transfer operations
// and the benchmarks.
#pragma once

// Widens the first count samples of a plugin's data format, stored at the
// start of data, into count doubles times weight, in place. The walk goes
// from the last sample to the first, so that no sample is overwritten
// before it is read. The 32-bit form traces each value at level 100.
void widen16InPlace(double* data, int count, double weight);
void widen32InPlace(double* data, int count, double weight);

// The instruction sets the conversions both ways are built for.
// The best one the processor runs is taken unless a test asks for another.
enum class ConversionKernels { kBest, kBaseline, kAvx2 };
// Makes the conversions use kernels; false (and nothing changed) when the
// processor cannot run them.
bool useConversionKernels(ConversionKernels kernels);
