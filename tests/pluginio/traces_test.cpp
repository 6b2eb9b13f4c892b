// Every fixed trace text of the I/O layer, once.
#include "pluginio/traces.h"

#include <gtest/gtest.h>

#include "tests/support/tracetable.h"

namespace {

// Pairs calls to the trace functions with the exact text expected from each, so a changed word,
// number format or line end in a trace needs the same change here. Each row holds a number, a
// lambda that makes the call with fixed arguments, and the text with its final newline; building
// the table runs no lambda. Null names are expected as "(null)". Reals show six decimals, so the
// weight 1.0 / 8388608.0, about 0.00000012, reads 0.000000. The array {7, -9} is expected last
// index first: ldata[1] = -9, then ldata[0] = 7. Adjacent literals join into one text, as in the
// two-line traceKindTest row.
const std::vector<TraceRow> kPluginioTraces = {
    // Choosing a plugin for a file
    {100, [] { traceChoiceAsked(0, "r"); }, "xzvFindSuitablePlugin: device_type = 0, mode = r\n"},
    {80, [] { traceChoiceCandidate(1, "/p/a.so"); },
     "xzvFindSuitablePlugin: priority = 1, plugin_name = /p/a.so\n"},
    {80, [] { traceChoiceLoaded(); }, "xzvFindSuitablePlugin: load done\n"},
    {80, [] { traceChoiceMode('w'); }, "xzvFindSuitablePlugin: mode[0] = w\n"},
    {80, [] { traceNotInputPlugin("/p/a.so"); },
     "xzvFindSuitablePlugin: plugin /p/a.so is not input plugin\n"},
    {80, [] { traceNotOutputPlugin("/p/a.so"); },
     "xzvFindSuitablePlugin: plugin /p/a.so is not output plugin\n"},
    {80, [] { traceInputSupportAsked("in.wav"); },
     "xzvFindSuitablePlugin: call zvIsSupportedByPlugin for input in.wav\n"},
    {80, [] { traceInputSupportAsked(nullptr); },
     "xzvFindSuitablePlugin: call zvIsSupportedByPlugin for input (null)\n"},
    {80, [] { traceOutputSupportAsked("out.wav"); },
     "xzvFindSuitablePlugin: call zvIsSupportedByPlugin for output out.wav\n"},
    {80, [] { traceChoiceFound("/p/a.so"); }, "xzvFindSuitablePlugin: found: /p/a.so\n"},
    {50, [] { traceNotSupported("in.xyz"); },
     "xzvFindSuitablePlugin: zvIsSupportedByPlugin failed: in.xyz\n"},
    {100, [] { traceChoiceDone(5); }, "xzvFindSuitablePlugin: done: j = 5\n"},
    // Opening
    {100, [] { traceFileTypeTried(1, "wav"); },
     "openFilePlugin: in zvSetPluginFileType loop: i = 1, file_type = wav\n"},
    {100, [] { traceFileTypeTaken(); }, "openFilePlugin: in zvSetPluginFileType loop: break\n"},
    {80, [] { traceFileTypeSelected(1, 1); },
     "openFilePlugin: after zvSetPluginFileType loop: i = 1, err = 1\n"},
    {20, [] { tracePluginOptionsApplied(); }, "openFilePlugin: update options done\n"},
    {20, [] { traceNoIoPluginToOpen(); }, "zvOpenPlugin: error: not I/O plugin\n"},
    {20, [] { traceNoOpenEntry(); }, "zvOpenPlugin: error: cannot fine open function\n"},
    {80, [] { traceOpeningFile("in.wav"); }, "zvOpenPlugin: filename = in.wav\n"},
    {80, [] { traceOpeningFile(nullptr); }, "zvOpenPlugin: filename = (null)\n"},
    {20, [] { traceOpenDone(-3); }, "zvOpenPlugin: open done: err = -3\n"},
    {50, [] { traceFileTypeMissing(); }, "openFilePlugin: xzvGetPluginFileType failed\n"},
    {50, [] { traceFileDescriptionMissing(); },
     "openFilePlugin: xzvGetPluginFileDescription failed\n"},
    {50, [] { traceFileFilterMissing(); }, "openFilePlugin: xzvGetPluginFileFilter failed\n"},
    {20, [] { traceOpenedLength(44100); }, "openFilePlugin: length = 44100\n"},
    {10, [] { traceNotInstantiatableToOpen(); }, "openFilePlugin: not instantiatable\n"},
    {10, [] { traceInstanceNotMade(); }, "openFilePlugin: instantiate error\n"},
    {20, [] { traceWrongFileInformation(-7); }, "openFilePlugin: wrong file information: err = -7\n"},
    {20, [] { traceFileInformationSet(); }, "openFilePlugin: set wave_info done\n"},
    {30, [] { traceNoSuitablePlugin(); }, "openFilePlugin: can't find suitable plugin.\n"},
    {20, [] { traceOpenPluginName("output_wav"); }, "openFilePlugin: plugin_name = output_wav\n"},
    {30, [] { traceOpenPluginNotLoaded("output_wav"); },
     "openFilePlugin: can't load plugin: output_wav\n"},
    {20, [] { traceOpenPluginLoaded(); }, "openFilePlugin: load plugin done\n"},
    // Queries
    {100, [] { traceKindTest("output 1.3", "input 1.3"); },
     "zvEqPluginType: buf = output, version = 1, revision = 3\n"
     "zvEqPluginType: t_buf = input, t_version = 1, t_revision = 3\n"},
    {80, [] { traceIsInput(); }, "zvIsInputPlugin: ZV_TRUE\n"},
    {100, [] { traceIsOutput(); }, "zvIsOutputPlugin: ZV_TRUE\n"},
    {100, [] { traceNoHandle(); }, "zvIsIoPlugin: plugin == NULL\n"},
    {80, [] { traceNotIoPlugin(); }, "zvIsIoPlugin: not I/O plugin\n"},
    {20, [] { traceDeviceTypeOfNonIoPlugin(); }, "zvGetPluginDeviceType: not I/O plugin\n"},
    {20, [] { traceDeviceType(1); }, "zvGetPluginDeviceType: device type = 1\n"},
    {80, [] { traceFileTypeIndex(-1); }, "zvGetPluginFileType: index = -1\n"},
    {80, [] { traceFileTypeText("wav"); }, "zvGetPluginFileType: file_type = wav\n"},
    {80, [] { traceFileTypeText(nullptr); }, "zvGetPluginFileType: file_type = (null)\n"},
    {100, [] { traceTypeListEntry("WAV", 0, "wav"); },
     "zvFindPluginRecFileTypeIndex: type = WAV, file_type_list[0] = wav\n"},
    {80, [] { traceTypeListIndex(0); }, "zvFindPluginRecFileTypeIndex: index = 0\n"},
    {80, [] { traceFileTypeSetting("aiff"); }, "zvSetPluginFileType: type = aiff\n"},
    {80, [] { traceFileTypeSetting(nullptr); }, "zvSetPluginFileType: type = (null)\n"},
    {80, [] { traceDataSampleBits(24); }, "zvGetPluginDataSampleByte: samp_bit = 24\n"},
    // Samples
    {80, [] { traceReadAsked(1024); },
     "readPluginShift: prev_length = 0, shift_length = 0, length = 1024, double_flag = 1\n"},
    {50, [] { traceReadFactor(32768.0); },
     "readPluginShift: factor = 32768.000000, original weight = 1.000000\n"},
    {80, [] { traceReadBits(24, 32, 1.0 / 8388608.0); },
     "readPluginShift: file_samp_bit = 24, input_samp_bit = 32, weight = 0.000000\n"},
    {80, [] { traceReadLength(512); }, "readPluginShift: read_length = 512\n"},
    {80, [] { traceReadEnd(512); }, "readPluginShift: offset_length = 0, read_length = 512\n"},
    {100, [] { traceReadValue(3, -9); }, "readPluginShift: ldata[3] = -9\n"},
    {100, [] { const int32_t values[] = {7, -9}; traceEach32BitValue(values, 2); },
     "readPluginShift: ldata[1] = -9\nreadPluginShift: ldata[0] = 7\n"},
    {50, [] { traceWriteBuffer(8192); },
     "writePluginDoubleWeighted: plugin->host->buffer_size = 8192\n"},
    {50, [] { traceWriteFormat(0.5, 16); },
     "writePluginDoubleWeighted: weight = 0.500000, samp_bit = 16\n"},
    {50, [] { traceWriteScale(32768.0, 16384.0); },
     "writePluginDoubleWeighted: factor = 32768.000000, weight = 16384.000000\n"},
    {100, [] { traceWriteBlock(0, 3, 2); },
     "writePluginDoubleWeighted: offset = 0, length = 3, buffer_length = 2\n"},
    {50, [] { traceWriteTotal(3); }, "writePluginDoubleWeighted: total_write = 3\n"},
    {50, [] { traceNormalizeFactor(128.0); }, "zvGetDoubleNormalizeFactor: factor = 128.000000\n"},
    // Song information
    {10, [] { traceSongInfoMask(5); }, "zvShowSongInfoV2: song_info->info_mask = 5\n"},
};

// Hands the whole table to expectTraceRows in a single test, so a new row is covered without a new
// TEST, and the test runner reports all rows under this one name. The table is a namespace-scope
// object of this same source file, built before the test body runs, so the rows are complete by
// the time they are read here. The lambdas capture nothing and carry their own arguments,
// including the local array of the traceEach32BitValue row, which lives until that call returns;
// no row therefore relies on data set up by another row or by this test.
TEST(FixedTraceTexts, Pluginio) { expectTraceRows(kPluginioTraces); }

}  // namespace
