// What the I/O layer's files share: the I/O view of a handle's record and
// the lazy instance. The functions are defined in queries.cpp.
#pragma once

#include "pluginio/pluginio.h"
#include "runtime/diagnostics.h"

// The I/O fields of a handle's record. Only for a handle whose kind test
// passed: other records may end at the head.
inline const zvIoPluginRec* ioRec(const zvPlugin* plugin) {
  return reinterpret_cast<const zvIoPluginRec*>(plugin->rec);
}

// The handle's instance, made on first need; nullptr when that is refused,
// so that the caller fails as if the entry were missing.
inline void* pluginInstance(zvPlugin* plugin) {
  if (plugin->instance == nullptr && zvInitPluginInstance(plugin) != ZV_TRUE) return nullptr;
  return plugin->instance;
}

// Calls get_samp_bit with the instance, without the I/O check: what it
// returns, or 0 for a NULL pointer, no entry or no instance.
int callGetSampBit(zvPlugin* plugin, int* samp_bit);

// The plugin's channel count through get_num_channel, without the I/O
// check; 1 when it cannot say (no entry, no instance, or fewer than one).
int frameSamplesOf(zvPlugin* plugin);

// The current type's description as xzvGetPluginFileDescription gives it,
// without its traces.
char* xgetPluginFileDescriptionQuietly(zvPlugin* plugin);

// The I/O kinds of a handle's record as bits, without traces.
enum IoKind : unsigned { kIoInput = 1, kIoRw = 2, kIoOutput = 4 };
unsigned ioKinds(zvPlugin* plugin);

// Keeps the record's kinds and the file's bits and channels in a handle
// whose file has just been opened, and starts its clip count anew
// (samples.cpp).
void keepOpenFile(zvPlugin* plugin);
// Whether the sample path may take what the handle keeps: its file is
// open. At every debug level, so that tracing takes the path it traces;
// the traces of the queries it leaves out come from traceKeptReadQueries.
inline bool keptOpenFile(const zvPlugin* plugin) { return plugin->io_kinds != 0; }
