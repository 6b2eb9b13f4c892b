// The player's traces, one function each, so that the code that traces
// reads as one call. Each prints its line when its level is on.
#pragma once

#include <cstdint>

#include "convert/convert.h"

// --- Opening ---

// No reader claims the input; the raw reader is tried.
void traceNoReaderFound();
// The input's format as read, with the gain the run applies.
void traceInputFormat(const zvconvert::Format& read, double gain);
// The output's format as the writer took it, its plugin and its buffer.
void traceOutputFormat(const zvconvert::Format& written);
void traceOutputPlugin(const char* plugin);
void traceOutputBufferSize(int buffer_size);
// The error code of an output that could not be opened.
void traceOutputRefused(int error);
void traceInputPlugin(const char* plugin);
void traceTotalLength(std::int64_t total_length);

// --- The pump ---

void traceMainLoop();
void tracePosition(std::int64_t position);
// A block read: its samples, the sum so far and the "-l" limit (0: none).
void traceRead(int samples, std::int64_t total, std::int64_t limit);
void traceWritten(std::int64_t samples);
void traceMainLoopDone();
