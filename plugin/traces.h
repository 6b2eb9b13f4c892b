// The plugin host's traces, one function each, so that the code that
// traces reads as one call. Each prints its line when its level is on.
#pragma once

#include "zv/plugin.h"

// --- Library access (library.cpp) ---
void traceLibraryOpening(const char* path);
// A library or symbol the loader refused, with its number or the symbol,
// and then the loader's own reason.
void traceLibraryNotOpened(long code, const char* reason);
void traceSymbolNotFound(const char* symbol, const char* reason);

// --- Loading (load.cpp) ---
// The directory switch around a library's load.
void traceCurrentDirTooLong();
void traceCurrentDir(const char* dir);
void tracePluginDirEntered(const char* dir);
void tracePluginDirNotLeft(const char* dir);
// The steps of opening a plugin's library and taking its record.
void traceLibraryOpenCall(const char* path);
void traceLibraryHandleTaken();
void traceRecordSymbolFound();
void traceNoRecord();
void traceHandleNotMade();
void tracePluginFileName(const char* path);
void tracePluginFileUnguarded(const char* detail);
void traceRecordRefused(const char* detail);
// The version gate: the two versions, each refusal, and the summary of a
// refused plugin.
void traceSystemVersionTooOld();
void traceSystemVersion(long version);
void traceSupportedVersionTooNew();
void traceSupportedVersion(long version);
void traceVersionRefusal(long system_version, long supported_version);
// Handles: the record's host data, its initialisation and references.
void traceHandleHostData(const void* host_data);
void tracePluginInitFailed();
void tracePluginInitDone();
void traceHandleReferences(const char* name, long ref_count);
void traceHandleFreeing();
void traceHandleInstanceFreed();
void traceHandleMemoryAsked();
void traceHandleFreeingReferences(const char* name, long ref_count, bool keep_in_memory);
void traceHandleReferenceDropped(long ref_count);
void traceRecordHostFreed();
void traceHandleFreed();
// Releasing a record's host data.
void traceRecordHostFreeing(bool call_free);
void traceRecordFreeCall();
void traceRecordFreeReturned();
void traceRecordHostFreeDone();

// --- The registry (registry.cpp) ---
void traceRecordListCompare(const char* name, const zvPluginRec* rec, const char* listed_name,
                            const zvPluginRec* listed_rec);
void traceRecordAlreadyListed(const char* name);
void traceRecordListing(const char* name);
void traceExitCallbackOfRegistry();
void traceRecordSearchRefused();
void traceRecordSearchCompare(const char* name, const char* listed_name);
void traceRecordFound(const char* name);
void traceRecordNotFound();
void traceMemoryCompare(const zvPluginRec* rec, const zvPluginRec* listed_rec);
void traceFoundInMemory(const zvPluginRec* rec);
void traceRecordRemoving(const char* name);
void traceAllRecordsFreeing();
void traceAllRecordsFreed();
void traceHostEnded();

// --- Instances (instances.cpp) ---
// The instance rules, traced under the label of the function asking.
void traceInstanceCount(const char* label, long num_instance);
void traceInstantiatable(const char* label);
void traceNotThreadSafe(const char* label);
void traceHandleHasInstance();
void traceNotInstantiatable();
void traceThreadHasInstance();
void traceInstanceInitFailed();

// --- The search path and plugin names (search.cpp) ---
void traceSearchPathUnchanged();
void traceSearchPathAppending(const char* pathlist);
void traceSearchPathAppended(const char* joined);
void tracePluginCandidateAsked(const char* path);
void traceExactNameAsked(const char* plugin_name);
void traceExactNameDir(int index, const char* dir);
void traceExactNameFormed(const char* formed, const char* exact);
void traceExactName(const char* exact);
void traceFullPathCandidate(const char* path);
void traceSuffixAdded(const char* path);
void traceExactPluginName(const char* path);

// --- Discovery (discovery.cpp, scanner.cpp, scancache.cpp) ---
void tracePluginRefused(const char* path);
void traceDirEntry(const char* name);
void traceFoundFile(const char* path);
void traceNotCandidate(const char* path);
void traceSearchDir(const char* dir);
void traceSearchDirListed(const char* dir);
void traceSearchDirFinished(const char* dir);
void tracePluginFileListed(int num_plugin_file, const char* path);
void tracePluginFileAsked(int index);
void tracePluginFileCount(int index, int num_plugin_file);
void tracePluginFileGiven(const char* path);
void traceNoScanningProcess();
void traceScanCacheNotWritten(const char* path);

// --- Record queries (queries.cpp) ---
void tracePriority(int priority);
// The two sides of a type comparison: the plugin's type and the one asked.
void tracePluginTypeParts(const char* kind, int version, int revision);
void traceWantedTypeParts(const char* kind, int version, int revision);
