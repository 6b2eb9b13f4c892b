// Every fixed trace text of the plugin host, once, with the one both
// programs write for their -path.
#include "plugin/traces.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "plugin/plugin.h"
#include "tests/support/tracetable.h"

namespace {

// A record address that prints as a known number.
const auto* const kRec = reinterpret_cast<const zvPluginRec*>(std::uintptr_t{4096});

// Each row pairs a number with a lambda that makes one trace call and the exact text expected from
// it, newline included. Building the table traces nothing, since a lambda's call runs only when
// the row is used. Adjacent literals join into one text, so traceLibraryNotOpened expects two
// lines from a single call. The prefix is part of the text and need not match the trace function's
// name: traceHandleFreed expects "freePlugin: done". Flags are expected as 1 or 0, and addresses
// in decimal, so kRec gives 4096 and a null record 0; kRec is only an address and must not be
// dereferenced.
const std::vector<TraceRow> kPluginTraces = {
    // Library access; the loader's reason follows on a line of its own.
    {30, [] { traceLibraryOpening("/p/a.so"); }, "zvOpenLibrary: filename = /p/a.so\n"},
    {10, [] { traceLibraryNotOpened(2, "a.so: no such file"); },
     "zvOpenLibrary: load library error: 2\nzvOpenLibrary: a.so: no such file\n"},
    {10, [] { traceSymbolNotFound("zvGetPluginRec", "undefined symbol"); },
     "zvGetSymbolAddress: GetProcAddress of zvGetPluginRec failed\n"
     "zvGetSymbolAddress: undefined symbol\n"},
    // Loading
    {80, [] { traceCurrentDir("/home/ann"); }, "zvLoadPlugin: current_dir = /home/ann\n"},
    {80, [] { tracePluginDirEntered("/p"); }, "zvLoadPlugin: add plugin path: /p\n"},
    {100, [] { traceLibraryOpenCall("/p/a.so"); }, "zvLoadPlugin: call zvOpenLibrary for /p/a.so\n"},
    {100, [] { traceLibraryHandleTaken(); }, "zvLoadPlugin: get handle done\n"},
    {100, [] { traceRecordSymbolFound(); }, "zvLoadPlugin: get symbol done\n"},
    {10, [] { traceHandleNotMade(); }, "zvLoadPlugin: allocPlugin error\n"},
    {80, [] { tracePluginFileName("/p/a.so"); }, "zvLoadPlugin: filename = /p/a.so\n"},
    {10, [] { traceSystemVersionTooOld(); }, "checkPluginVersion: old plugin file\n"},
    {80, [] { traceSystemVersion(3); }, "checkPluginVersion: system version = 3\n"},
    {10, [] { traceSupportedVersionTooNew(); }, "checkPluginVersion: unsupported plugin file\n"},
    {80, [] { traceSupportedVersion(-1); }, "checkPluginVersion: supported version = -1\n"},
    // Handles
    {30, [] { traceHandleHostData(nullptr); }, "allocPlugin: rec->host_data = 0\n"},
    {30, [] { traceHandleHostData(kRec); }, "allocPlugin: rec->host_data = 4096\n"},
    {10, [] { tracePluginInitFailed(); }, "allocPlugin: init failed\n"},
    {80, [] { tracePluginInitDone(); }, "allocPlugin: init done\n"},
    {40, [] { traceHandleReferences("a", 2); }, "allocPlugin: a: ref_count = 2\n"},
    {80, [] { traceHandleFreeing(); }, "freePlugin: in\n"},
    {80, [] { traceHandleInstanceFreed(); }, "freePlugin: zvFreePluginInstance done\n"},
    {80, [] { traceHandleMemoryAsked(); }, "freePlugin: zvIsPluginInMemory done\n"},
    {40, [] { traceHandleFreeingReferences("a", 1, true); },
     "freePlugin: a: ref_count = 1, keep_in_memory = 1\n"},
    {40, [] { traceHandleFreeingReferences("b", 3, false); },
     "freePlugin: b: ref_count = 3, keep_in_memory = 0\n"},
    {40, [] { traceHandleReferenceDropped(1); }, "freePlugin: updated ref_count = 1\n"},
    {40, [] { traceRecordHostFreed(); }, "freePlugin: after freePluginRecHost\n"},
    {80, [] { traceHandleFreed(); }, "freePlugin: done\n"},
    {50, [] { traceRecordHostFreeing(true); }, "freePluginRecHost: call_free = 1\n"},
    {50, [] { traceRecordHostFreeing(false); }, "freePluginRecHost: call_free = 0\n"},
    {50, [] { traceRecordFreeCall(); }, "freePluginRecHost: call free\n"},
    {50, [] { traceRecordFreeReturned(); }, "freePluginRecHost: after free\n"},
    {50, [] { traceRecordHostFreeDone(); }, "freePluginRecHost: done\n"},
    // The registry
    {50, [] { traceRecordListCompare("a", kRec, "b", nullptr); },
     "addPluginRecList: name = a (4096), next->name = b (0)\n"},
    {50, [] { traceRecordAlreadyListed("a"); }, "addPluginRecList: plugin already added: a\n"},
    {50, [] { traceRecordListing("a"); }, "addPluginRecList: adding plugin rec: name = a\n"},
    {80, [] { traceExitCallbackOfRegistry(); }, "addPluginRecList: pluginExitCB added\n"},
    {10, [] { traceRecordSearchRefused(); }, "searchPluginRecList: input arg is invalid\n"},
    {100, [] { traceRecordSearchCompare("a", "b"); },
     "searchPluginRecList: name = a, list->name = b\n"},
    {80, [] { traceRecordFound("a"); }, "searchPluginRecList: found plugin: a\n"},
    {80, [] { traceRecordNotFound(); }, "searchPluginRecList: not found\n"},
    {100, [] { traceMemoryCompare(kRec, nullptr); }, "zvIsPluginInMemory: address = 4096, 0\n"},
    {80, [] { traceFoundInMemory(kRec); }, "zvIsPluginInMemory: found in memory: 4096\n"},
    {50, [] { traceRecordRemoving("a"); }, "zvRemovePluginRecList: removing plugin rec: name = a\n"},
    {50, [] { traceAllRecordsFreeing(); }, "zvFreeAllPluginRecList: in\n"},
    {50, [] { traceAllRecordsFreed(); }, "zvFreeAllPluginRecList: done\n"},
    {80, [] { traceHostEnded(); }, "pluginExitCB: done\n"},
    // Instances, under the label of the function asking
    {80, [] { traceInstanceCount("zvIsPluginInstantiatable", 1); },
     "zvIsPluginInstantiatable: num_instance = 1\n"},
    {80, [] { traceInstantiatable("zvIsPluginInstantiatable"); },
     "zvIsPluginInstantiatable: instantiatable\n"},
    {80, [] { traceNotThreadSafe("zvIsPluginInstantiatable"); },
     "zvIsPluginInstantiatable: not thread safe\n"},
    {10, [] { traceNotInstantiatable(); }, "zvInitPluginInstance: not instantiatable\n"},
    {10, [] { traceThreadHasInstance(); },
     "zvInitPluginInstance: an instance for this thread already exists in thread-by-thread "
     "basis mode\n"},
    {10, [] { traceInstanceInitFailed(); }, "zvInitPluginInstance: init_instance failed\n"},
    // The search path and plugin names
    {80, [] { traceSearchPathUnchanged(); }, "zvAppendPluginSearchPath: list not updated\n"},
    {80, [] { traceSearchPathAppending("/p;/q"); }, "zvAppendPluginSearchPath: pathlist = /p;/q\n"},
    {80, [] { traceSearchPathAppended("/p;/q;/r"); },
     "zvAppendPluginSearchPath: olist = /p;/q;/r\n"},
    {100, [] { tracePluginCandidateAsked("/p/a.so"); }, "isPluginCandidate: filename: /p/a.so\n"},
    {100, [] { tracePluginCandidateAsked(nullptr); }, "isPluginCandidate: filename: \n"},
    {100, [] { traceExactNameAsked("a"); }, "xgetExactPluginName: plugin_name = a\n"},
    {100, [] { traceExactNameAsked(nullptr); }, "xgetExactPluginName: plugin_name = (null)\n"},
    {100, [] { traceExactNameDir(1, "/p"); }, "xgetExactPluginName: i = 1, path = /p\n"},
    {100, [] { traceExactNameFormed("/p/a.so", "/p/a.so"); },
     "xgetExactPluginName: filename = /p/a.so, exactname = /p/a.so\n"},
    {100, [] { traceExactName("/p/a.so"); }, "xgetExactPluginName: exactname = /p/a.so\n"},
    {100, [] { traceFullPathCandidate("/p/a.so"); },
     "xgetExactPluginName: /p/a.so is plugin candidate\n"},
    {80, [] { traceSuffixAdded("/p/a.so"); }, "xgetExactPluginName: added suffix: /p/a.so\n"},
    {80, [] { traceExactPluginName("/p/a.so"); },
     "xgetExactPluginName: exact plugin name = /p/a.so\n"},
    // Discovery
    {80, [] { tracePluginRefused("/p/a.so"); }, "zvIsPluginFile: zvLoadPlugin failed: /p/a.so\n"},
    {80, [] { traceDirEntry("a.so"); }, "zvSearchPluginFile: dp->d_name = a.so\n"},
    {80, [] { traceFoundFile("/p/a.so"); }, "zvSearchPluginFile: found file = /p/a.so\n"},
    {80, [] { traceNotCandidate("/p/a.txt"); }, "isPluginCandidate: not plugin candidate: /p/a.txt\n"},
    {80, [] { traceSearchDir("/p"); }, "zvSearchPluginFile: path = /p\n"},
    {80, [] { traceSearchDirListed("/p"); }, "zvSearchPluginFile: zvReadDir returns NULL: /p\n"},
    {80, [] { traceSearchDirFinished("/p"); }, "zvSearchPluginFile: /p dir search finished\n"},
    {50, [] { tracePluginFileListed(2, "/p/a.so"); },
     "zvSearchPluginFile: num_plugin_file = 2, buf = /p/a.so\n"},
    {80, [] { tracePluginFileAsked(0); }, "zvSearchPluginFile: in: index = 0\n"},
    {80, [] { tracePluginFileCount(0, 2); }, "zvSearchPluginFile: index = 0, num_plugin_file = 2\n"},
    {80, [] { tracePluginFileGiven("/p/a.so"); }, "zvSearchPluginFile: plugin file = /p/a.so\n"},
    // Record queries
    {100, [] { tracePriority(3); }, "zvGetPluginPriority: priority = 3\n"},
    {100, [] { tracePluginTypeParts("output", 1, 3); },
     "zvEqPluginType: buf = output, version = 1, revision = 3\n"},
    {100, [] { traceWantedTypeParts("input", 1, 2); },
     "zvEqPluginType: t_buf = input, t_version = 1, t_revision = 2\n"},
    // Both programs' -path
    {10, [] { tracePluginSearchPathOption("/p"); }, "zvMain: plugin_search_path: /p\n"},
};

// One test hands the whole table to expectTraceRows, so a new trace text needs only a new row
// above and no test of its own. Null text has no common form, and the rows pin each case
// separately: tracePluginCandidateAsked(nullptr) expects nothing after "filename: ", while
// traceExactNameAsked(nullptr) expects "(null)". Where a flag or an optional pointer changes the
// text, both outcomes have a row, as with traceRecordHostFreeing(true) and (false), so a change to
// such a function should keep both. The rows under the instance heading pass the label in as an
// argument, so there the expected prefix comes from the caller.
TEST(FixedTraceTexts, PluginHostAndChecker) { expectTraceRows(kPluginTraces); }

}  // namespace
