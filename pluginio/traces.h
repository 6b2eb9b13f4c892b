// The I/O layer's traces, one function each, so that the code that traces
// reads as one call. Each prints its line when its level is on.
#pragma once

#include <cstdint>

#include "plugin/plugin.h"
#include "runtime/diagnostics.h"

// --- Choosing a plugin for a file (open.cpp) ---
void traceChoiceAsked(int device_type, const char* mode);
void traceChoiceCandidate(int priority, const char* path);
void traceChoiceLoaded();
void traceChoiceMode(char mode);
void traceNotInputPlugin(const char* path);
void traceNotOutputPlugin(const char* path);
// The support test a reader or writer is put to.
void traceInputSupportAsked(const char* file_name);
void traceOutputSupportAsked(const char* file_name);
void traceChoiceFound(const char* path);
void traceNotSupported(const char* file_name);
void traceChoiceDone(int priority);

// --- Opening (open.cpp) ---
// The passes that select the asked file type, and their end.
void traceFileTypeTried(int pass, const char* text);
void traceFileTypeTaken();
void traceFileTypeSelected(int pass, int error);
void tracePluginOptionsApplied();
// The open entry: why it could not be called, the file, its answer.
void traceNoIoPluginToOpen();
void traceNoOpenEntry();
void traceOpeningFile(const char* file_name);
void traceOpenDone(int result);
// Reading back what was opened: texts it lacks, and its length.
void traceFileTypeMissing();
void traceFileDescriptionMissing();
void traceFileFilterMissing();
void traceOpenedLength(long length);
void traceNotInstantiatableToOpen();
void traceInstanceNotMade();
void traceWrongFileInformation(int error);
void traceFileInformationSet();
void traceNoSuitablePlugin();
void traceNoOpenMode();
void traceOpenPluginName(const char* name);
void traceOpenPluginNotLoaded(const char* name);
void traceOpenPluginLoaded();

// --- Queries (queries.cpp) ---
// Each kind test of a handle, traced as the type comparison it stands for;
// inline, since the sample path asks kinds while nothing traces.
inline void traceKindTest(const char* type_text, const char* kind_type) {
  if (traceOn(100)) traceTypeComparison(type_text, kind_type);
}
void traceIsInput();
void traceIsOutput();
void traceNoHandle();
void traceNotIoPlugin();
void traceDeviceTypeOfNonIoPlugin();
void traceDeviceType(int device_type);
// The current file type: its index, then its text.
void traceFileTypeIndex(int index);
void traceFileTypeText(const char* text);
// Finding a type by name or description in a record's list.
void traceTypeListEntry(const char* type, int index, const char* listed);
void traceTypeListIndex(int index);
void traceFileTypeSetting(const char* type);
void traceDataSampleBits(int samp_bit);

// --- Samples (samples.cpp, sampleconvert.cpp) ---
// A read: the samples asked for, the full-scale factor and the weight
// that widens by it, the count the reader gave, the end of the read.
void traceReadAsked(int length);
void traceReadFactor(double factor);
void traceReadBits(int file_samp_bit, int input_samp_bit, double weight);
void traceReadLength(int length);
// Returns read_length, for a tail call.
int traceReadEnd(int read_length);
// One 32-bit value as read, at its index.
void traceReadValue(int index, int32_t value);
// Each of count 32-bit values as read, from the last to the first, the
// order of the backward walk that widens them.
void traceEach32BitValue(const void* data, int count);
// What the queries that a transfer through a kept handle leaves out would
// trace: asked, only for their traces, when they trace. A read asks the
// reader's kind and data format for each block; a weighted write asks the
// kind at its start and the writer's kind for each block.
void traceKeptReadQueries(zvPlugin* plugin);
void traceKeptWriteQueries(zvPlugin* plugin);
void traceKeptBlockQueries(zvPlugin* plugin);
// A weighted write: the work buffer, the weight and width asked, the
// weight scaled by the width's full scale, each block handed over and
// the sum of what the writer took.
void traceWriteBuffer(int buffer_size);
void traceWriteFormat(double weight, int samp_bit);
void traceWriteScale(double factor, double scaled_weight);
void traceWriteBlock(int offset, int length, int block_length);
void traceWriteTotal(int64_t total);
// The full-scale factor looked up for a width.
void traceNormalizeFactor(double factor);

// --- Song information (songinfo.cpp) ---
void traceSongInfoMask(long info_mask);
