// Every trace of the folder, with its label, level and text.
#include "plugin/traces.h"

#include "plugin/registry.h"
#include "runtime/diagnostics.h"

// --- Library access ----------------------------------------------------------

void traceLibraryOpening(const char* path) {
  zvDebug(30, "zvOpenLibrary", "filename = %s\n", path);  // fixed text
}

// The loader's own text says what a plugin author needs (the missing file,
// the unresolved symbol); the number alone rarely does.
void traceLibraryNotOpened(long code, const char* reason) {
  zvDebug(10, "zvOpenLibrary", "load library error: %ld\n", code);  // fixed text
  zvDebug(10, "zvOpenLibrary", "%s\n", reason);
}

void traceSymbolNotFound(const char* symbol, const char* reason) {
  // fixed text, sic: as designed (a Windows call's name)
  zvDebug(10, "zvGetSymbolAddress", "GetProcAddress of %s failed\n", symbol);
  zvDebug(10, "zvGetSymbolAddress", "%s\n", reason);
}

// --- Loading -----------------------------------------------------------------

namespace {

constexpr const char* kLoadLabel = "zvLoadPlugin";  // fixed text

}  // namespace

void traceCurrentDirTooLong() {
  zvDebug(80, kLoadLabel, "current directory too long to save; loading from it\n");
}

void traceCurrentDir(const char* dir) {
  zvDebug(80, kLoadLabel, "current_dir = %s\n", dir);  // fixed text
}

void tracePluginDirEntered(const char* dir) {
  zvDebug(80, kLoadLabel, "add plugin path: %s\n", dir);  // fixed text
}

void tracePluginDirNotLeft(const char* dir) {
  zvDebug(10, kLoadLabel, "can't return to %s\n", dir);
}

void traceLibraryOpenCall(const char* path) {
  zvDebug(100, kLoadLabel, "call zvOpenLibrary for %s\n", path);  // fixed text
}

void traceLibraryHandleTaken() { zvDebug(100, kLoadLabel, "get handle done\n"); }  // fixed text

void traceRecordSymbolFound() { zvDebug(100, kLoadLabel, "get symbol done\n"); }  // fixed text

void traceNoRecord() { zvDebug(10, kLoadLabel, "zvGetPluginRec returned no record\n"); }

void traceHandleNotMade() { zvDebug(10, kLoadLabel, "allocPlugin error\n"); }  // fixed text

void tracePluginFileName(const char* path) {
  zvDebug(80, kLoadLabel, "filename = %s\n", path);  // fixed text
}

void tracePluginFileUnguarded(const char* detail) {
  zvDebug(10, kLoadLabel, "writable by other users: %s\n", detail);
}

void traceRecordRefused(const char* detail) {
  zvDebug(10, kLoadLabel, "record refused: %s\n", detail);
}

// --- The version gate --------------------------------------------------------

namespace {

constexpr const char* kVersionLabel = "checkPluginVersion";  // fixed text

}  // namespace

void traceSystemVersionTooOld() { zvDebug(10, kVersionLabel, "old plugin file\n"); }  // fixed text

void traceSystemVersion(long version) {
  zvDebug(80, kVersionLabel, "system version = %ld\n", version);  // fixed text
}

void traceSupportedVersionTooNew() {
  zvDebug(10, kVersionLabel, "unsupported plugin file\n");  // fixed text
}

void traceSupportedVersion(long version) {
  zvDebug(80, kVersionLabel, "supported version = %ld\n", version);  // fixed text
}

void traceVersionRefusal(long system_version, long supported_version) {
  zvDebug(10, kVersionLabel,
          "plugin system version %ld, needs host %ld; this host is %ld and accepts system "
          "version %ld or later\n",
          system_version, supported_version, static_cast<long>(ZV_PLUGIN_SYSTEM_VERSION),
          static_cast<long>(ZV_PLUGIN_OLDEST_SYSTEM_VERSION));
}

// --- Handles -----------------------------------------------------------------

void traceHandleHostData(const void* host_data) {
  // fixed text
  zvDebug(30, "allocPlugin", "rec->host_data = %ld\n", addressNumber(host_data));
}

void tracePluginInitFailed() { zvDebug(10, "allocPlugin", "init failed\n"); }  // fixed text

void tracePluginInitDone() { zvDebug(80, "allocPlugin", "init done\n"); }  // fixed text

void traceHandleReferences(const char* name, long ref_count) {
  zvDebug(40, "allocPlugin", "%s: ref_count = %ld\n", name, ref_count);  // fixed text
}

void traceHandleFreeing() { zvDebug(80, "freePlugin", "in\n"); }  // fixed text

void traceHandleInstanceFreed() {
  zvDebug(80, "freePlugin", "zvFreePluginInstance done\n");  // fixed text
}

void traceHandleMemoryAsked() {
  zvDebug(80, "freePlugin", "zvIsPluginInMemory done\n");  // fixed text
}

void traceHandleFreeingReferences(const char* name, long ref_count, bool keep_in_memory) {
  zvDebug(40, "freePlugin", "%s: ref_count = %ld, keep_in_memory = %d\n", name, ref_count,
          keep_in_memory ? 1 : 0);  // fixed text
}

void traceHandleReferenceDropped(long ref_count) {
  zvDebug(40, "freePlugin", "updated ref_count = %ld\n", ref_count);  // fixed text
}

void traceRecordHostFreed() {
  zvDebug(40, "freePlugin", "after freePluginRecHost\n");  // fixed text
}

void traceHandleFreed() { zvDebug(80, "freePlugin", "done\n"); }  // fixed text

void traceRecordHostFreeing(bool call_free) {
  // fixed text
  zvDebug(50, "freePluginRecHost", "call_free = %d\n", call_free ? 1 : 0);
}

void traceRecordFreeCall() { zvDebug(50, "freePluginRecHost", "call free\n"); }  // fixed text

void traceRecordFreeReturned() { zvDebug(50, "freePluginRecHost", "after free\n"); }  // fixed text

void traceRecordHostFreeDone() { zvDebug(50, "freePluginRecHost", "done\n"); }  // fixed text

// --- The registry ------------------------------------------------------------

void traceRecordListCompare(const char* name, const zvPluginRec* rec, const char* listed_name,
                            const zvPluginRec* listed_rec) {
  zvDebug(50, "addPluginRecList", "name = %s (%ld), next->name = %s (%ld)\n", name,
          addressNumber(rec), listed_name, addressNumber(listed_rec));  // fixed text
}

void traceRecordAlreadyListed(const char* name) {
  zvDebug(50, "addPluginRecList", "plugin already added: %s\n", name);  // fixed text
}

void traceRecordListing(const char* name) {
  zvDebug(50, "addPluginRecList", "adding plugin rec: name = %s\n", name);  // fixed text
}

void traceExitCallbackOfRegistry() {
  zvDebug(80, "addPluginRecList", "pluginExitCB added\n");  // fixed text
}

void traceRecordSearchRefused() {
  zvDebug(10, "searchPluginRecList", "input arg is invalid\n");  // fixed text
}

void traceRecordSearchCompare(const char* name, const char* listed_name) {
  // fixed text
  zvDebug(100, "searchPluginRecList", "name = %s, list->name = %s\n", name, listed_name);
}

void traceRecordFound(const char* name) {
  zvDebug(80, "searchPluginRecList", "found plugin: %s\n", name);  // fixed text
}

void traceRecordNotFound() { zvDebug(80, "searchPluginRecList", "not found\n"); }  // fixed text

void traceMemoryCompare(const zvPluginRec* rec, const zvPluginRec* listed_rec) {
  zvDebug(100, "zvIsPluginInMemory", "address = %ld, %ld\n", addressNumber(rec),
          addressNumber(listed_rec));  // fixed text
}

void traceFoundInMemory(const zvPluginRec* rec) {
  zvDebug(80, "zvIsPluginInMemory", "found in memory: %ld\n", addressNumber(rec));  // fixed text
}

void traceRecordRemoving(const char* name) {
  // fixed text
  zvDebug(50, "zvRemovePluginRecList", "removing plugin rec: name = %s\n", name);
}

void traceAllRecordsFreeing() { zvDebug(50, "zvFreeAllPluginRecList", "in\n"); }  // fixed text

void traceAllRecordsFreed() { zvDebug(50, "zvFreeAllPluginRecList", "done\n"); }  // fixed text

void traceHostEnded() { zvDebug(80, "pluginExitCB", "done\n"); }  // fixed text

// --- Instances ---------------------------------------------------------------

void traceInstanceCount(const char* label, long num_instance) {
  // fixed text
  zvDebug(80, label, "num_instance = %ld\n", num_instance);
}

void traceInstantiatable(const char* label) {
  zvDebug(80, label, "instantiatable\n");
}  // fixed text

void traceNotThreadSafe(const char* label) {
  zvDebug(80, label, "not thread safe\n");
}  // fixed text

namespace {

constexpr const char* kInstanceLabel = "zvInitPluginInstance";  // fixed text

}  // namespace

void traceHandleHasInstance() {
  zvDebug(10, kInstanceLabel, "this handle already has an instance\n");
}

void traceNotInstantiatable() {
  zvDebug(10, kInstanceLabel, "not instantiatable\n");
}  // fixed text

void traceThreadHasInstance() {
  // fixed text
  zvDebug(10, kInstanceLabel,
          "an instance for this thread already exists in thread-by-thread basis mode\n");
}

void traceInstanceInitFailed() {
  zvDebug(10, kInstanceLabel, "init_instance failed\n");  // fixed text
}

// --- The search path and plugin names ----------------------------------------

namespace {

constexpr const char* kAppendLabel = "zvAppendPluginSearchPath";  // fixed text
constexpr const char* kExactLabel = "xgetExactPluginName";        // fixed text

}  // namespace

void traceSearchPathUnchanged() { zvDebug(80, kAppendLabel, "list not updated\n"); }  // fixed text

void traceSearchPathAppending(const char* pathlist) {
  zvDebug(80, kAppendLabel, "pathlist = %s\n", pathlist);  // fixed text
}

void traceSearchPathAppended(const char* joined) {
  zvDebug(80, kAppendLabel, "olist = %s\n", joined);  // fixed text
}

void tracePluginCandidateAsked(const char* path) {
  zvDebug(100, "isPluginCandidate", "filename: %s\n", path != nullptr ? path : "");  // fixed text
}

void traceExactNameAsked(const char* plugin_name) {
  zvDebug(100, kExactLabel, "plugin_name = %s\n", traceText(plugin_name));  // fixed text
}

void traceExactNameDir(int index, const char* dir) {
  zvDebug(100, kExactLabel, "i = %d, path = %s\n", index, dir);  // fixed text
}

void traceExactNameFormed(const char* formed, const char* exact) {
  zvDebug(100, kExactLabel, "filename = %s, exactname = %s\n", formed, exact);  // fixed text
}

void traceExactName(const char* exact) {
  zvDebug(100, kExactLabel, "exactname = %s\n", exact);  // fixed text
}

void traceFullPathCandidate(const char* path) {
  zvDebug(100, kExactLabel, "%s is plugin candidate\n", path);  // fixed text
}

void traceSuffixAdded(const char* path) {
  zvDebug(80, kExactLabel, "added suffix: %s\n", path);  // fixed text
}

void traceExactPluginName(const char* path) {
  zvDebug(80, kExactLabel, "exact plugin name = %s\n", path);  // fixed text
}

// --- Discovery ---------------------------------------------------------------

namespace {

constexpr const char* kSearchLabel = "zvSearchPluginFile";  // fixed text

}  // namespace

void tracePluginRefused(const char* path) {
  // fixed text, sic: as designed (no function has this name)
  zvDebug(80, "zvIsPluginFile", "zvLoadPlugin failed: %s\n", path);
}

void traceDirEntry(const char* name) {
  zvDebug(80, kSearchLabel, "dp->d_name = %s\n", name);  // fixed text
}

void traceFoundFile(const char* path) {
  zvDebug(80, kSearchLabel, "found file = %s\n", path);  // fixed text
}

void traceNotCandidate(const char* path) {
  zvDebug(80, "isPluginCandidate", "not plugin candidate: %s\n", path);  // fixed text
}

void traceSearchDir(const char* dir) {
  zvDebug(80, kSearchLabel, "path = %s\n", dir);
}  // fixed text

void traceSearchDirListed(const char* dir) {
  zvDebug(80, kSearchLabel, "zvReadDir returns NULL: %s\n", dir);  // fixed text
}

void traceSearchDirFinished(const char* dir) {
  zvDebug(80, kSearchLabel, "%s dir search finished\n", dir);  // fixed text
}

void tracePluginFileListed(int num_plugin_file, const char* path) {
  zvDebug(50, kSearchLabel, "num_plugin_file = %d, buf = %s\n", num_plugin_file,
          path);  // fixed text
}

void tracePluginFileAsked(int index) {
  zvDebug(80, kSearchLabel, "in: index = %d\n", index);  // fixed text
}

void tracePluginFileCount(int index, int num_plugin_file) {
  // fixed text
  zvDebug(80, kSearchLabel, "index = %d, num_plugin_file = %d\n", index, num_plugin_file);
}

void tracePluginFileGiven(const char* path) {
  zvDebug(80, kSearchLabel, "plugin file = %s\n", path);  // fixed text
}

void traceNoScanningProcess() {
  zvDebug(10, "examinePluginFiles", "no scanning process; examining in this one\n");
}

void traceScanCacheNotWritten(const char* path) {
  zvDebug(10, "PluginScanCache", "can't write %s\n", path);
}

// --- Record queries ----------------------------------------------------------

void tracePriority(int priority) {
  zvDebug(100, "zvGetPluginPriority", "priority = %d\n", priority);  // fixed text
}

void tracePluginTypeParts(const char* kind, int version, int revision) {
  // fixed text
  zvDebug(100, "zvEqPluginType", "buf = %s, version = %d, revision = %d\n", kind, version,
          revision);
}

void traceWantedTypeParts(const char* kind, int version, int revision) {
  zvDebug(100, "zvEqPluginType", "t_buf = %s, t_version = %d, t_revision = %d\n", kind, version,
          revision);
}

void tracePluginSearchPathOption(const char* path) {
  // fixed text, sic: as designed (no function has this name)
  zvDebug(10, "zvMain", "plugin_search_path: %s\n", path);
}
