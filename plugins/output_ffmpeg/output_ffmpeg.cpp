// output_ffmpeg: writes what libsndfile cannot through FFmpeg's libraries
// (AAC and ALAC in M4A, ADTS AAC, Opus and Vorbis in WebM and Matroska,
// FLAC in Matroska), loaded when the plugin is first asked about a file.
#include <array>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "plugins/common/entry.h"
#include "plugins/common/record.h"
#include "plugins/common/samplewidth.h"
#include "plugins/common/text.h"
#include "plugins/common/wholerate.h"
#include "plugins/output_ffmpeg/encoder.h"
#include "zv/pluginoptions.h"

namespace {

using zvplug::self;

// --- File types ----------------------------------------------------------------

bool aacRate(int rate) {
  // The list must stay in step with kAacRates, which quotes it in refusals.
  for (int r : {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 64000, 88200, 96000})
    if (rate == r) return true;
  return false;
}
bool opusRate(int rate) {
  return rate == 8000 || rate == 12000 || rate == 16000 || rate == 24000 || rate == 48000;
}
// Both ends are taken: 8000 and 192000 pass, 7999 does not.
bool vorbisRate(int rate) { return rate >= 8000 && rate <= 192000; }
// FLAC's frame headers code a rate in Hz up to 65535, or in tens of Hz.
bool flacRate(int rate) { return rate <= 65535 || (rate % 10 == 0 && rate <= 655350); }
bool alacRate(int rate) { return rate <= 384000; }

// One row of kTypes. Its index there is the number the host passes to setFileType and gets back
// from getFileTypeIndex.
struct FfmpegType {
  const char* name;
  const char* description;
  const char* filter;
  // File-name extensions that choose the type when no type was asked for.
  std::array<const char*, 2> extensions;
  // A template: formatFor copies it and fills in the width, channels, rate and bit rate of the
  // file being opened.
  zvav::EncodedFormat format;
  bool (*rate_ok)(int samp_freq);
  // The rates rate_ok takes, as a refusal says them.
  const char* rates;
  int max_channels;
  // A lossy codec's bit rate when -bitrate does not give one.
  int default_kbps_per_channel;
};

// A lossless type keeps 16 or 24 bits (format.lossless_bits names them as
// the data comes); a lossy one takes every width.
constexpr zvav::EncodedFormat lossy(const char* muxer, const char* encoder, bool must_seek) {
  // The 0 after must_seek goes to lossless_bits and marks the codec as lossy for takesWidth,
  // refuseWidth and formatFor. formatFor sets the four fields behind it.
  return {muxer, encoder, must_seek, 0, 0, 0, 0, 0};
}
constexpr zvav::EncodedFormat lossless(const char* muxer, const char* encoder, bool must_seek) {
  // The 16 only has to differ from 0 to mark the type lossless; formatFor replaces it with the
  // writer's real width, so 24-bit samples are kept as 24.
  return {muxer, encoder, must_seek, 16, 0, 0, 0, 0};
}

// The same limit holds for every type, so setNumChannel can check it before a type is known and
// checkFormat need not repeat it.
constexpr int kCodecChannels = 8;
constexpr const char* kAacRates = "8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, "
                                  "64000, 88200 or 96000 Hz";
constexpr const char* kOpusRates = "8000, 12000, 16000, 24000 or 48000 Hz";

// A row's place is its public index, and typeForName takes the first row with a matching
// extension. Rows whose extensions are both null can only be asked for by index: "*.m4a" without a
// type means AAC, not ALAC. The three rows that pass true for must_seek are those using the ipod
// and mp4 muxers.
constexpr std::array<FfmpegType, 8> kTypes = {{
    {"m4a", "AAC in M4A", "*.m4a", {"m4a", nullptr}, lossy("ipod", "aac", true), aacRate,
     kAacRates, kCodecChannels, 96},
    {"mp4", "AAC in MP4", "*.mp4", {"mp4", nullptr}, lossy("mp4", "aac", true), aacRate,
     kAacRates, kCodecChannels, 96},
    {"alac", "ALAC in M4A", "*.m4a", {nullptr, nullptr}, lossless("ipod", "alac", true),
     alacRate, "up to 384000 Hz", kCodecChannels, 0},
    {"aac", "AAC (ADTS)", "*.aac", {"aac", "adts"}, lossy("adts", "aac", false), aacRate,
     kAacRates, kCodecChannels, 96},
    {"webm", "Opus in WebM", "*.webm", {"webm", nullptr}, lossy("webm", "libopus", false),
     opusRate, kOpusRates, kCodecChannels, 64},
    {"webm-vorbis", "Vorbis in WebM", "*.webm", {nullptr, nullptr},
     lossy("webm", "libvorbis", false), vorbisRate, "8000 to 192000 Hz", kCodecChannels, 96},
    {"mka", "Opus in Matroska", "*.mka", {"mka", nullptr}, lossy("matroska", "libopus", false),
     opusRate, kOpusRates, kCodecChannels, 64},
    {"mka-flac", "FLAC in Matroska", "*.mka", {nullptr, nullptr},
     lossless("matroska", "flac", false), flacRate,
     "up to 65535 Hz, or tens of Hz up to 655350 Hz", kCodecChannels, 0},
}};

// These three lists run in the order of kTypes, so one index means the same type in each of them.
// The record keeps pointers to their data, which therefore has to be static.
constexpr auto kNames = zvplug::listOf(kTypes, &FfmpegType::name);
constexpr auto kDescriptions = zvplug::listOf(kTypes, &FfmpegType::description);
constexpr auto kFilters = zvplug::listOf(kTypes, &FfmpegType::filter);

// Gives the index of the first type with a matching extension, or -1. A name ending in ".adts"
// reaches the second extension of row 3 and gives 3.
int typeForName(const char* file_name) {
  for (std::size_t i = 0; i < kTypes.size(); ++i) {
    for (const char* extension : kTypes[i].extensions) {
      if (extension != nullptr && zvplug::hasExtension(file_name, extension))
        return static_cast<int>(i);
    }
  }
  return -1;
}

// Lossy types leave the decision to the shared width check; lossless types take only the two
// widths their refusal text names.
bool takesWidth(const FfmpegType& type, int samp_bit) {
  if (type.format.lossless_bits == 0) return zvplug::isShippedWidth(samp_bit);
  return samp_bit == 16 || samp_bit == 24;
}

// --- Instances -------------------------------------------------------------------

struct Writer {
  // The type asked for with set_file_type, or -1; the type of the open file.
  int asked_type = -1;
  int open_type = -1;
  // Every row of kTypes takes 16 bits at 8000 Hz, so a host that sets no format still passes
  // checkFormat.
  int samp_bit = 16;
  int num_channel = 1;
  int samp_freq = 8000;
  zvSongInfo tags{};
  zvav::Encoder encoder;
  std::int64_t frames_written = 0;
  // The option table points here, so a parsed -bitrate arrives without a call into this file.
  // formatFor reads it at open.
  int kbps = 0;
  zvOption table[1] = {{"-bitrate", nullptr,
                        "bit rate of AAC, Opus and Vorbis in kb/s (0: 96 a channel for AAC "
                        "and Vorbis, 64 for Opus)",
                        "kbps", ZV_TYPE_INT, &kbps, "0"}};
  zvOptions options{};
  // The latest failure in words. A later success does not clear it.
  char reason[256] = "";

  Writer() { zvPluginOptionsInit(&options, table, static_cast<int>(std::size(table))); }
  // table holds the address of this object's kbps, and options was set up on this object's table;
  // a copied Writer would point into the one it came from.
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  ~Writer() { zvPluginOptionsRelease(&options); }
};

// Lets the compiler check the arguments against the format: the format is parameter 2, its values
// start at 3.
void setReason(Writer& writer, const char* format, ...) __attribute__((format(printf, 2, 3)));
void setReason(Writer& writer, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  // Longer text is cut to 255 characters and still terminated. Messages from the encoder or the
  // loader are passed through "%s", so that a percent sign in them is not read as a conversion.
  std::vsnprintf(writer.reason, sizeof writer.reason, format, args);
  va_end(args);
}

// The type a value is checked against: the one asked for, else, before
// the name chose one at open, every type.
template <typename Test>
bool typesTake(const Writer& writer, Test test) {
  // asked_type needs no range check here: setFileType and checkFormat store only valid indexes or
  // the -1 they found.
  if (writer.asked_type >= 0) return test(kTypes[writer.asked_type]);
  // Passing here is provisional. With no type asked for, 44100 Hz is taken because AAC can hold
  // it; opening "a.webm" then picks Opus, and checkFormat refuses the rate.
  for (const FfmpegType& type : kTypes)
    if (test(type)) return true;
  return false;
}

const char* subjectOf(const Writer& writer) {
  return writer.asked_type >= 0 ? kTypes[writer.asked_type].name : "output_ffmpeg";
}

zvOptions* getOptions(void* instance, const char* /*host_text*/) noexcept {
  return &self<Writer>(instance).options;
}

// getOptions hands out the instance's own options, so their values are already in place and
// nothing is copied. Any other pointer is refused.
int setOptions(void* instance, zvOptions* options) noexcept {
  return options == &self<Writer>(instance).options ? ZV_TRUE : ZV_FALSE;
}

// --- Types and format ------------------------------------------------------------

// A name of one of the types, written only where the libraries load.
int isSupported(const char* file_name) noexcept {
  // The name is tested first, so that a file of some other kind does not cause FFmpeg's libraries
  // to be loaded.
  if (file_name == nullptr || typeForName(file_name) < 0) return ZV_FALSE;
  return zvav::library() != nullptr ? ZV_TRUE : ZV_FALSE;
}

// No type can be written without the libraries: asking for one says why.
int setFileType(void* instance, int index) noexcept {
  Writer& writer = self<Writer>(instance);
  if (index < 0 || index >= static_cast<int>(kTypes.size())) return ZV_FALSE;
  if (zvav::library() == nullptr) {
    setReason(writer, "%s", zvav::loadFailure());
    return ZV_FALSE;
  }
  writer.asked_type = index;
  return ZV_TRUE;
}

// The type open settled on comes first, since it may have been chosen by name; then the one asked
// for. With neither, the answer is 0, the first row, because the host expects a valid index.
int getFileTypeIndex(void* instance) noexcept {
  const Writer& writer = self<Writer>(instance);
  if (writer.open_type >= 0) return writer.open_type;
  return writer.asked_type >= 0 ? writer.asked_type : 0;
}

int setSongInfo(void* instance, const zvSongInfo* song_info) noexcept {
  if (song_info == nullptr) return ZV_FALSE;
  // open hands these tags to the encoder, so they have to be set before it.
  self<Writer>(instance).tags = *song_info;
  return ZV_TRUE;
}

// Reads asked_type for both the subject and the list of widths; checkFormat sets it for a type
// chosen by name. With "alac" and 32 the text is "alac takes 16 or 24 bits, not 32".
void refuseWidth(Writer& writer, int samp_bit) {
  const bool lossless =
      writer.asked_type >= 0 && kTypes[writer.asked_type].format.lossless_bits != 0;
  setReason(writer, "%s takes %s bits, not %d", subjectOf(writer),
            lossless ? "16 or 24" : "8, 16, 24, 32, 33 or 64", samp_bit);
}

int setSampBit(void* instance, int samp_bit) noexcept {
  Writer& writer = self<Writer>(instance);
  // A refused width leaves the earlier one in force; the rate and channel setters do the same.
  if (!typesTake(writer, [&](const FfmpegType& t) { return takesWidth(t, samp_bit); })) {
    refuseWidth(writer, samp_bit);
    return ZV_FALSE;
  }
  writer.samp_bit = samp_bit;
  return ZV_TRUE;
}

int getSampBit(void* instance, int* samp_bit) noexcept {
  *samp_bit = self<Writer>(instance).samp_bit;
  return ZV_TRUE;
}

int setNumChannel(void* instance, int num_channel) noexcept {
  Writer& writer = self<Writer>(instance);
  if (num_channel < 1 || num_channel > kCodecChannels) {
    setReason(writer, "%s takes 1 to %d channels, not %d", subjectOf(writer), kCodecChannels,
              num_channel);
    return ZV_FALSE;
  }
  writer.num_channel = num_channel;
  return ZV_TRUE;
}

int getNumChannel(void* instance, int* num_channel) noexcept {
  *num_channel = self<Writer>(instance).num_channel;
  return ZV_TRUE;
}

void refuseRate(Writer& writer, int rate) {
  // Without a type there is no single list of rates to quote.
  const char* rates = writer.asked_type >= 0 ? kTypes[writer.asked_type].rates : "whole rates";
  setReason(writer, "%s takes %s, not %d", subjectOf(writer), rates, rate);
}

int setSampFreq(void* instance, double samp_freq) noexcept {
  Writer& writer = self<Writer>(instance);
  // The INT32_MAX limit keeps the result within an int. 0 stands for a value that is no usable
  // rate, and so cannot be mistaken for one.
  const int rate = static_cast<int>(zvplug::wholeRate(samp_freq, INT32_MAX));
  if (rate == 0) {
    setReason(writer, "sound files take whole rates of 1 to 2147483647 Hz, not %g", samp_freq);
    return ZV_FALSE;
  }
  if (!typesTake(writer, [&](const FfmpegType& t) { return t.rate_ok(rate); })) {
    refuseRate(writer, rate);
    return ZV_FALSE;
  }
  writer.samp_freq = rate;
  return ZV_TRUE;
}

int getSampFreq(void* instance, double* samp_freq) noexcept {
  *samp_freq = self<Writer>(instance).samp_freq;
  return ZV_TRUE;
}

// --- File --------------------------------------------------------------------------

// The format the type writes for the writer's samples.
zvav::EncodedFormat formatFor(const Writer& writer, const FfmpegType& type) {
  zvav::EncodedFormat format = type.format;
  if (format.lossless_bits != 0) format.lossless_bits = writer.samp_bit;
  format.samp_bit = writer.samp_bit;
  format.num_channel = writer.num_channel;
  format.samp_freq = writer.samp_freq;
  // The option gives the rate of the whole stream, the default one per channel: stereo AAC gets 96
  // * 2 = 192 kb/s, while -bitrate 128 means 128 kb/s for any number of channels.
  const int kbps =
      writer.kbps > 0 ? writer.kbps : type.default_kbps_per_channel * writer.num_channel;
  // Widened before the multiplication, since a large -bitrate times 1000 would overflow an int.
  format.bit_rate = static_cast<std::int64_t>(kbps) * 1000;
  return format;
}

// 1 when the type can take the format, else the host's code, said why.
int checkFormat(Writer& writer, int index) {
  // The refusal texts take their type from asked_type, so the checked type stands in for it until
  // the end of the function.
  const int asked = writer.asked_type;
  writer.asked_type = index;
  int checked = 1;
  if (!takesWidth(kTypes[index], writer.samp_bit)) {
    refuseWidth(writer, writer.samp_bit);
    checked = ZV_PLUGIN_ERROR_SAMP_BIT;
  } else if (!kTypes[index].rate_ok(writer.samp_freq)) {
    refuseRate(writer, writer.samp_freq);
    checked = ZV_PLUGIN_ERROR_SAMP_FREQ;
  }
  // Put back so that a type chosen by name holds for this file only; the next open looks at its
  // own name again.
  writer.asked_type = asked;
  return checked;
}

int open(void* instance, const char* file_name, const char* mode) noexcept {
  Writer& writer = self<Writer>(instance);
  // An open encoder must be closed before the next file; only modes starting with 'w' are taken.
  if (file_name == nullptr || mode == nullptr || mode[0] != 'w' || writer.encoder.isOpen())
    return ZV_PLUGIN_ERROR;
  const int index = writer.asked_type >= 0 ? writer.asked_type : typeForName(file_name);
  if (index < 0) {
    setReason(writer, "the name's extension names none of its file types");
    return ZV_PLUGIN_ERROR_FILE_TYPE;
  }
  // The setters may have accepted the values for some other type, or before this one was asked
  // for, so they are checked again against the type actually written.
  if (const int checked = checkFormat(writer, index); checked != 1) return checked;
  if (!writer.encoder.open(file_name, formatFor(writer, kTypes[index]), writer.tags)) {
    // A failure in the encoder gives 0 and not one of the ZV_PLUGIN_ERROR codes; its text is
    // copied for getErrorText.
    setReason(writer, "%s", writer.encoder.reason());
    return 0;
  }
  // Set only once the encoder is open, so a failed open leaves the previous type and position
  // count alone.
  writer.open_type = index;
  writer.frames_written = 0;
  return 1;
}

int close(void* instance) noexcept {
  Writer& writer = self<Writer>(instance);
  if (!writer.encoder.isOpen()) return ZV_FALSE;
  // Finishing the file can still fail, so the host has to look at this result even when every
  // write succeeded.
  if (writer.encoder.close()) return ZV_TRUE;
  setReason(writer, "%s", writer.encoder.reason());
  return ZV_FALSE;
}

std::int64_t getCurrentPosition(void* instance) noexcept {
  const Writer& writer = self<Writer>(instance);
  return writer.encoder.isOpen() ? writer.frames_written : -1;
}

// The text lives in the instance and is overwritten by the next failure, so it has to be used
// before then.
const char* getErrorText(void* instance) noexcept {
  const Writer& writer = self<Writer>(instance);
  return writer.reason[0] != '\0' ? writer.reason : nullptr;
}

// Whole frames only; a trailing part of a frame is left.
int write(void* instance, const void* data, int length) noexcept {
  Writer& writer = self<Writer>(instance);
  if (!writer.encoder.isOpen() || data == nullptr || length <= 0) return 0;
  // length counts samples over all channels, not bytes. For stereo, 1025 samples make 512 frames,
  // and the return value 1024 tells the host that one sample was left.
  const std::int64_t frames = length / writer.num_channel;
  if (!writer.encoder.write(data, frames)) {
    setReason(writer, "%s", writer.encoder.reason());
    return 0;
  }
  writer.frames_written += frames;
  return static_cast<int>(frames * writer.num_channel);
}

// --- Record ------------------------------------------------------------------------

constexpr const char* kInformation =
    "output_ffmpeg: writes what libsndfile cannot, through FFmpeg's libraries.\n"
    "File types (-OF), also chosen by the output file's extension:\n"
    "  m4a          AAC in M4A (*.m4a)\n"
    "  mp4          AAC in MP4 (*.mp4)\n"
    "  alac         ALAC in M4A (lossless; -OF alac): 16 or 24 bits\n"
    "  aac          AAC in ADTS (*.aac, *.adts)\n"
    "  webm         Opus in WebM (*.webm): 8000, 12000, 16000, 24000 or 48000 Hz\n"
    "  webm-vorbis  Vorbis in WebM (-OF webm-vorbis)\n"
    "  mka          Opus in Matroska (*.mka)\n"
    "  mka-flac     FLAC in Matroska (lossless; -OF mka-flac): 16 or 24 bits\n"
    "AAC is FFmpeg's own encoder, Opus libopus and Vorbis libvorbis. The\n"
    "encoder's priming and the sound's end are recorded in the container's\n"
    "timestamps (an edit list in M4A, CodecDelay and DiscardPadding in WebM\n"
    "and Matroska); ADTS has no place for them.\n"
    "M4A and MP4 go back to finish their index: on a pipe they are written\n"
    "to a temporary file, copied to the pipe at the end.\n"
    "Song information is written as tags (ID3v2 before ADTS).\n"
    "FFmpeg's libraries are loaded when the first file is asked about; a\n"
    "machine without them refuses these types.\n"
    "Options:\n"
    "  -bitrate KBPS  bit rate of the lossy codecs (default: 96 kb/s a channel\n"
    "                 for AAC and Vorbis, 64 for Opus)\n";

// constinit requires the record to be built at compile time, so it is complete before any code of
// the plugin runs. The host reaches the functions above through it.
constinit zvIoPluginRec record = zvplug::ioRecord({
    .kind = zvplug::IoKind::Output,
    .float_data = true,
    // After output_wav (0) and output_sndfile (1), which keep every type
    // they write.
    .priority = 2,
    .description = "AAC, ALAC, Opus, Vorbis and FLAC writer for M4A, WebM and Matroska (FFmpeg)",
    .information = kInformation,
    .instances = zvplug::kInstancesOf<Writer>,
    .get_options = getOptions,
    .set_options = setOptions,
    .file_types = {kNames.data(), kDescriptions.data(), kFilters.data(), setFileType,
                   getFileTypeIndex},
    .is_supported = isSupported,
    .get_error_text = getErrorText,
    .set_song_info = setSongInfo,
    .set_samp_bit = setSampBit, .get_samp_bit = getSampBit,
    .set_num_channel = setNumChannel, .get_num_channel = getNumChannel,
    .set_samp_freq = setSampFreq, .get_samp_freq = getSampFreq,
    .open = open, .close = close, .get_current_position = getCurrentPosition,
    .output = {.write = write},
});

}  // namespace

ZVPLUG_EXPORT_RECORD(record)
