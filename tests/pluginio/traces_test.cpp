// Every fixed trace text of the I/O layer, once.
#include "pluginio/traces.h"

#include <gtest/gtest.h>

#include "tests/support/tracetable.h"

namespace {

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
    // Song information
    {10, [] { traceSongInfoMask(5); }, "zvShowSongInfoV2: song_info->info_mask = 5\n"},
};

TEST(FixedTraceTexts, Pluginio) { expectTraceRows(kPluginioTraces); }

}  // namespace
