// output_wav: writes WAV files. Its "wav" type is written here, with the
// header every reader opens, RF64 once it passes 4 GiB and a streaming
// header on a pipe; "wavex" and "rf64" go through libsndfile.
#include <sndfile.h>

#include <array>

#include "plugins/common/record.h"
#include "plugins/output_wav/wavfile.h"
#include "plugins/sndfile/writer.h"

namespace {

using zvsnd::WriterType;

constexpr int kMaxChannels = 1024;

constexpr std::array<WriterType, 3> kTypes = {{
    {"wav", "WAV, RF64 past 4 GiB", "*.wav", {"wav", nullptr}, SF_FORMAT_WAV,
     zvsnd::pcmSubtypeUnsigned8, kMaxChannels, nullptr, false, &zvwav::kWavFile},
    {"wavex", "WAV with WAVE_FORMAT_EXTENSIBLE", "*.wav", {nullptr, nullptr}, SF_FORMAT_WAVEX,
     zvsnd::pcmSubtypeUnsigned8, kMaxChannels, nullptr, false, nullptr},
    {"rf64", "RF64 (EBU)", "*.rf64", {"rf64", nullptr}, SF_FORMAT_RF64,
     zvsnd::pcmSubtypeUnsigned8, kMaxChannels, nullptr, false, nullptr},
}};
constexpr auto kNames = zvplug::listOf(kTypes, &WriterType::name);
constexpr auto kDescriptions = zvplug::listOf(kTypes, &WriterType::description);
constexpr auto kFilters = zvplug::listOf(kTypes, &WriterType::filter);

// A file whose name ends in neither .wav nor .rf64 is still written as WAV.
constexpr zvsnd::WriterFamily kFamily{kTypes, 0};

constexpr const char* kInformation =
    "output_wav: writes WAV files.\n"
    "File types (-OF):\n"
    "  wav     WAV (*.wav), the default: WAVE_FORMAT_PCM up to 2 channels and\n"
    "          16 bits, IEEE float with a fact chunk up to 2 channels,\n"
    "          WAVE_FORMAT_EXTENSIBLE with a channel mask above (6 is 5.1);\n"
    "          RF64 once it passes 4 GiB. On a pipe (\"-O -\") it is\n"
    "          written as a stream whose sizes are left unknown.\n"
    "  wavex   WAV with WAVE_FORMAT_EXTENSIBLE (*.wav), through libsndfile\n"
    "  rf64    RF64 (*.rf64), through libsndfile\n"
    "Bits/sample: 8 (unsigned), 16, 24, 32, 33 (32-bit float), 64 (64-bit float).\n"
    "Song information is written as INFO chunks.\n"
    "No options of its own.\n";

constinit zvIoPluginRec record = zvsnd::writerRecord<kFamily, kNames, kDescriptions, kFilters>(
    0, "WAV writer; WAVEX and RF64 through libsndfile", kInformation);

}  // namespace

ZVPLUG_EXPORT_RECORD(record)
