// output_sndfile: writes AIFF, FLAC, Ogg Vorbis, Opus, MP3, CAF, AU and W64
// files through libsndfile, the type chosen by "-OF" or by the file name.
#include <sndfile.h>

#include <array>

#include "plugins/common/record.h"
#include "plugins/flac/flacfile.h"
#include "plugins/sndfile/writer.h"

namespace {

using zvsnd::WriterType;

constexpr int kMaxChannels = 1024;
// FLAC as libFLAC writes it, the Ogg codecs as libsndfile writes them; MP3
// is mono or stereo.
constexpr int kCodecChannels = 8;
constexpr int kMp3Channels = 2;

// FLAC keeps 8, 16 and 24-bit integers, and nothing wider.
int flacSubtype(int samp_bit) {
  return samp_bit == 8 || samp_bit == 16 || samp_bit == 24 ? zvsnd::pcmSubtypeSigned8(samp_bit) : 0;
}

// Lossy codecs take every width.
int vorbisSubtype(int) { return SF_FORMAT_VORBIS; }
int opusSubtype(int) { return SF_FORMAT_OPUS; }
int mp3Subtype(int) { return SF_FORMAT_MPEG_LAYER_III; }

bool opusRate(int rate) {
  return rate == 8000 || rate == 12000 || rate == 16000 || rate == 24000 || rate == 48000;
}

bool mp3Rate(int rate) {
  for (int r : {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000}) {
    if (rate == r) return true;
  }
  return false;
}

constexpr std::array<WriterType, 8> kTypes = {{
    {"aiff", "AIFF (Apple/SGI)", "*.aiff", {"aiff", "aif"}, SF_FORMAT_AIFF,
     zvsnd::pcmSubtypeSigned8, kMaxChannels, nullptr, false, nullptr},
    {"flac", "FLAC (lossless)", "*.flac", {"flac", nullptr}, SF_FORMAT_FLAC,
     flacSubtype, kCodecChannels, nullptr, false, &zvflac::kFlacFile},
    {"ogg", "Ogg Vorbis", "*.ogg", {"ogg", "oga"}, SF_FORMAT_OGG, vorbisSubtype, kCodecChannels,
     nullptr, false, nullptr},
    {"opus", "Ogg Opus", "*.opus", {"opus", nullptr}, SF_FORMAT_OGG, opusSubtype, kCodecChannels,
     opusRate, false, nullptr},
    {"mp3", "MPEG-1 Audio Layer III", "*.mp3", {"mp3", nullptr}, SF_FORMAT_MPEG, mp3Subtype,
     kMp3Channels, mp3Rate, true, nullptr},
    {"caf", "CAF (Apple Core Audio File)", "*.caf", {"caf", nullptr}, SF_FORMAT_CAF,
     zvsnd::pcmSubtypeSigned8, kMaxChannels, nullptr, false, nullptr},
    {"au", "AU (Sun/NeXT)", "*.au", {"au", "snd"}, SF_FORMAT_AU, zvsnd::pcmSubtypeSigned8,
     kMaxChannels, nullptr, false, nullptr},
    {"w64", "W64 (SoundFoundry WAVE 64)", "*.w64", {"w64", nullptr}, SF_FORMAT_W64,
     zvsnd::pcmSubtypeUnsigned8, kMaxChannels, nullptr, false, nullptr},
}};
constexpr auto kNames = zvplug::listOf(kTypes, &WriterType::name);
constexpr auto kDescriptions = zvplug::listOf(kTypes, &WriterType::description);
constexpr auto kFilters = zvplug::listOf(kTypes, &WriterType::filter);

// Without "-OF", a file name that names none of the types is refused
// rather than written in a format the name does not suggest.
constexpr zvsnd::WriterFamily kFamily{kTypes, -1};

constexpr const char* kInformation =
    "output_sndfile: writes sound files through libsndfile.\n"
    "File types (-OF), also chosen by the output file's extension:\n"
    "  aiff    AIFF (*.aiff, *.aif)\n"
    "  flac    FLAC (*.flac): 8, 16 and 24 bits only\n"
    "  ogg     Ogg Vorbis (*.ogg, *.oga)\n"
    "  opus    Ogg Opus (*.opus): 8000, 12000, 16000, 24000 or 48000 Hz\n"
    "  mp3     MPEG-1 Audio Layer III (*.mp3): mono or stereo, MPEG rates\n"
    "  caf     CAF (*.caf)\n"
    "  au      AU (*.au, *.snd)\n"
    "  w64     W64 (*.w64)\n"
    "Bits/sample: 8, 16, 24, 32, 33 (32-bit float), 64 (64-bit float) where the\n"
    "format keeps them; the lossy formats take every width.\n"
    "Song information is written as far as the format keeps it.\n"
    "No options of its own.\n";

constinit zvIoPluginRec record = zvsnd::writerRecord<kFamily, kNames, kDescriptions, kFilters>(
    1, "AIFF, FLAC, Ogg, Opus, MP3, CAF, AU and W64 writer (libsndfile)", kInformation);

}  // namespace

ZVPLUG_EXPORT_RECORD(record)
