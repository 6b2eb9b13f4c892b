// The traces of the sample path, each worded as designed and printed at
// its own level. The reads, writes and kernels call these and hold no
// trace text themselves, so the loops stay free of it.
#pragma once

#include <cstdint>

#include "pluginio/pluginio.h"

// --- Reading ---

// A read asked for length samples.
void traceReadAsked(int length);
// The full-scale factor of the file's bits, and the weight widening by it.
void traceReadScale(double factor, int file_samp_bit, int input_samp_bit, double weight);
// The count the reader gave, when it gave any.
void traceReadLength(int length);
// What the queries that a read through a kept handle leaves out would
// trace (the reader's kind and its data format, asked anew each block):
// they are asked, only for their traces, from the level they trace at on.
void traceKeptReadQueries(zvPlugin* plugin);
// The end of a read; returns read_length, for a tail call.
int traceReadEnd(int read_length);
// Each of count 32-bit values as read, from the last to the first, the
// order of the backward walk that widens them. Prints only at level 100,
// and costs a compare below it.
void traceEach32BitValue(const void* data, int count);

// --- Writing ---

// A weighted write's start: the work buffer, the weight and width asked,
// and the weight scaled by the width's full scale.
void traceWriteBuffer(int buffer_size);
void traceWriteFormat(double weight, int samp_bit);
void traceWriteScale(double factor, double scaled_weight);
// The same for a weighted write through a kept handle: the kind asked at
// its start, and the writer's kind asked again for each block.
void traceKeptWriteQueries(zvPlugin* plugin);
void traceKeptBlockQueries(zvPlugin* plugin);
// One block handed to the writer.
void traceWriteBlock(int offset, int length, int block_length);
// The sum of what the writer took.
void traceWriteTotal(std::int64_t total);

// --- The kernels ---

// The full-scale factor looked up for samp_bit.
void traceNormalizeFactor(double factor);
