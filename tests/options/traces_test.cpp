// Every fixed trace text of the option machinery, once.
#include "options/traces.h"

#include <gtest/gtest.h>

#include "tests/support/tracetable.h"

namespace {

const std::vector<TraceRow> kOptionsTraces = {
    // The command line
    {40, [] { traceOptionsInitialised(); }, "initOptions: done\n"},
    {50, [] { traceSetupFileOfOptions("/h/.zv/wavry.rc"); },
     "_zvGetOptions: zv_setup_file = /h/.zv/wavry.rc\n"},
    {50, [] { traceSetupFileOfOptions(nullptr); }, "_zvGetOptions: zv_setup_file = (null)\n"},
    {50, [] { traceSetupFileReadForOptions("/h/.zv/wavry.rc"); },
     "_zvGetOptions: zvReadSetup OK: /h/.zv/wavry.rc\n"},
    {40, [] { traceFlagLookup("-g"); }, "flagEq: flag = -g\n"},
    {40, [] { traceOptionValueSet(); }, "setOptionValue: done\n"},
    {40, [] { traceArgumentTaking(5, 2); }, "zvGetOptionValue: in: argc = 5, i = 2\n"},
    {40, [] { traceArgumentsTaken(); }, "zvGetOptionsValue: zvGetOptionValue done\n"},
    {40, [] { traceFileArgument(); }, "getArgFile: in\n"},
    {20, [] { traceFileTaken(1, "b.wav"); }, "getArgFile: options->files[1] = b.wav\n"},
    {20, [] { traceFileAsked(0, 2); },
     "zvGetFile: options->file_index = 0, options->num_file = 2\n"},
    // Setup files
    {20, [] { traceSetupNaming("wavry.rc"); }, "zvSetSetup: filename = wavry.rc\n"},
    {100, [] { traceSetupNameParts(16, "/h/.zv", "wavry.rc"); },
     "zvSetSetup: size = 16, appdir = /h/.zv, basename = wavry.rc\n"},
    {80, [] { traceSetupNamed("/h/.zv/wavry.rc"); },
     "zvSetSetup: zv_setup_file = /h/.zv/wavry.rc\n"},
    {80, [] { traceSetupReading("wavry.rc"); }, "zvReadSetup: filename = wavry.rc\n"},
    {80, [] { traceSetupReadingAs("wavry.rc", nullptr); },
     "zvReadSetup: filename = wavry.rc, zv_setup_file = (null)\n"},
    {80, [] { traceSetupNotOpened("/h/.zv/wavry.rc"); },
     "zvReadSetup: can't open /h/.zv/wavry.rc\n"},
    {100, [] { traceSetupLine("gain", "0.5"); }, "zvReadSetup: name = gain, value = 0.5\n"},
    {100, [] { traceSetupEntry(7); }, "zvReadSetup: j = 7\n"},
    {80, [] { traceSetupKeyAlreadyGiven("gain"); }, "zvReadSetup: gain: already updated\n"},
    {100, [] { traceSetupValueConverting(); }, "zvReadSetup: call zvConvertOptionValue\n"},
    {40, [] { traceSetupWriting("/h/.zv/wavry.rc"); },
     "zvWriteSetup: exactname = /h/.zv/wavry.rc\n"},
    {40, [] { traceSetupWritten(); }, "zvWriteSetup: done\n"},
    // Usage
    {40, [] { traceUsageHeader(1, 12); }, "zvPrintUsageHeader: num_file = 1, num_option = 12\n"},
    // Values
    {50, [] { traceOptionLabel("gain"); }, "xzvGetOptionLabel: label = gain\n"},
    {40, [] { traceConversionStarted(); }, "convertOptionValue: in\n"},
    {40, [] { traceConversionOfNothing(); }, "convertOptionValue: value is NULL\n"},
    {40, [] { traceConversionText("-1.5"); }, "convertOptionValue: value = -1.5\n"},
    {60, [] { traceConversionJudgedText("-1.5"); }, "convertOptionValue: string = -1.5\n"},
    {40, [] { traceConversionDone(); }, "convertOptionValue: done\n"},
    {40, [] { traceStringStored(1, "wav"); },
     "convertOptionValue: ZV_TYPE_STRING: init_flag = 1, value = wav\n"},
    {40, [] { traceStringStored(0, nullptr); },
     "convertOptionValue: ZV_TYPE_STRING: init_flag = 0, value = (null)\n"},
    {40, [] { traceLongStored("-7", -7); },
     "convertOptionValue: ZV_TYPE_LONG: string = -7, value = -7\n"},
};

TEST(FixedTraceTexts, Options) { expectTraceRows(kOptionsTraces); }

}  // namespace
