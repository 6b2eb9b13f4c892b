// Every fixed trace text of the runtime, once.
#include "runtime/traces.h"

#include <gtest/gtest.h>

#include "tests/support/tracetable.h"

namespace {

// Pairs calls of the runtime's trace functions, made with fixed arguments, with the exact text
// expected from them, final newline included. Building the table only stores the lambdas; no trace
// is made until one is called. An empty argument still leaves its label, as in "drive = ,", and
// traceExitCallbackAdded(3, 4) must give index = 3 and num_callback = 4.
const std::vector<TraceRow> kRuntimeTraces = {
    {50, [] { traceHomeDir("", "/home/ann", "/home/ann"); },
     "zvGetHomeDir: drive = , path = /home/ann, zv_home_directory = /home/ann\n"},
    {80, [] { traceDefaultDir("/usr/bin"); }, "zvGetDefaultDir: zv_default_directory = /usr/bin\n"},
    {80, [] { traceApplicationLibDir("/usr/lib/zv"); },
     "zvGetApplicationLibDir: zv_application_lib_directory = /usr/lib/zv\n"},
    {80, [] { traceApplicationDir("/home/ann/.config/zv"); },
     "zvCreateApplicationDir: dir = /home/ann/.config/zv\n"},
    {20, [] { traceExitCallbackAdding(3); }, "zvAddExitCallback: index = 3, num_callback = 3\n"},
    {20, [] { traceExitCallbackAdded(3, 4); },
     "zvAddExitCallback: done: index = 3, num_callback = 4\n"},
    {50, [] { traceFileInfo(true); }, "zvGetFileInfo: GetFileAttributesEx OK\n"},
    {50, [] { traceFileInfo(false); }, "zvGetFileInfo: GetFileAttributesEx failed\n"},
    {80, [] { traceDirSeparatorFound("/a.wav"); }, "xzvGetDirName: dir separator found: /a.wav\n"},
    {80, [] { traceDirSeparatorNotFound("a.wav"); },
     "xzvGetDirName: dir separator not found: a.wav\n"},
    {60, [] { traceQuotationStarted('"'); }, "zvFetNLine: quotation \" started\n"},
    {60, [] { traceQuotationFinished('\''); }, "zvFGetNLine: quotation ' finished\n"},
};

// Hands over the whole table, so a new trace text needs only a new row.
TEST(FixedTraceTexts, Runtime) { expectTraceRows(kRuntimeTraces); }

}  // namespace
