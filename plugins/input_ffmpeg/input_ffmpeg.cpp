// input_ffmpeg: reads what libsndfile cannot through FFmpeg's libraries
// (AAC and ALAC in M4A, the sound of MP4, WebM and Matroska videos, WMA,
// AC-3 and more), loaded when the plugin is first asked about a file.
#include <pthread.h>

#include <array>
#include <cstdint>
#include <cstdio>

#include "plugins/common/entry.h"
#include "plugins/common/readfailure.h"
#include "plugins/common/record.h"
#include "plugins/common/text.h"
#include "plugins/ffmpeg/avtags.h"
#include "plugins/input_ffmpeg/avdescription.h"
#include "plugins/input_ffmpeg/decoder.h"

namespace {

using zvplug::self;

// One Reader belongs to each plugin instance. The decoder does the work, and failure keeps the
// text of an error so that getErrorText can still give it after the call that met the error has
// returned.
struct Reader {
  zvav::Decoder decoder;
  zvplug::ReadFailure failure;
};

// --- File ----------------------------------------------------------------------

// Headerless PCM is input_raw's, whatever libavformat would guess of it.
bool isRawReadersName(const char* file_name) {
  return zvplug::hasExtension(file_name, "raw") || zvplug::hasExtension(file_name, "pcm");
}

// Said once: otherwise the user only learns that such files are not
// supported, and not why.
void sayWhyNotLoaded() {
  std::fprintf(stderr, "input_ffmpeg: %s; files only FFmpeg reads are not supported\n",
               zvav::loadFailure());
}

bool librariesLoad() {
  static pthread_once_t said = PTHREAD_ONCE_INIT;
  if (zvav::library() != nullptr) return true;
  pthread_once(&said, sayWhyNotLoaded);
  return false;
}

int isSupported(const char* file_name) noexcept {
  if (file_name == nullptr || isRawReadersName(file_name) || !librariesLoad()) return ZV_FALSE;
  // A file of a format FFmpeg knows is claimed even when it holds no sound
  // that can be decoded: open then gives the reason, which raw samples or
  // "not supported" would hide.
  zvav::Decoder probe;
  return probe.open(file_name) || probe.recognised() ? ZV_TRUE : ZV_FALSE;
}

// The type's description: what every file of FFmpeg's may be, and once a
// file is open, its codec and container. The host reads it from the type
// list right after it opened the file it asks about.
constexpr const char* kAnyFile = "Formats of FFmpeg's libavformat";
char file_description[96] = "Formats of FFmpeg's libavformat";

void describe(const zvav::Decoder& decoder) {
  if (decoder.container() != nullptr && decoder.codecContext() != nullptr)
    zvav::describeFile(*decoder.container(), *decoder.codecContext(), file_description);
}

int open(void* instance, const char* file_name, const char* mode) noexcept {
  Reader& reader = self<Reader>(instance);
  if (file_name == nullptr || mode == nullptr || mode[0] != 'r' || reader.decoder.isOpen())
    return ZV_PLUGIN_ERROR;
  if (reader.decoder.open(file_name)) {
    describe(reader.decoder);
    return 1;
  }
  reader.failure.fail(0, reader.decoder.reason());
  return 0;
}

int close(void* instance) noexcept {
  Reader& reader = self<Reader>(instance);
  if (!reader.decoder.isOpen()) return ZV_FALSE;
  reader.decoder.close();
  zvplug::copyToField(file_description, kAnyFile);
  return ZV_TRUE;
}

int getSongInfo(void* instance, zvSongInfo* song_info) noexcept {
  const Reader& reader = self<Reader>(instance);
  const zvav::Library* av = zvav::library();
  // The library pointer is checked as well as the decoder, because readTags takes it by reference
  // and a null one must not be dereferenced.
  if (!reader.decoder.isOpen() || song_info == nullptr || av == nullptr) return ZV_FALSE;
  zvav::readTags(*av, reader.decoder.fileTags(), reader.decoder.streamTags(), *song_info);
  return ZV_TRUE;
}

// --- Format --------------------------------------------------------------------

int getSampBit(void* instance, int* samp_bit) noexcept {
  *samp_bit = self<Reader>(instance).decoder.sampBit();
  return ZV_TRUE;
}

int getNumChannel(void* instance, int* num_channel) noexcept {
  const Reader& reader = self<Reader>(instance);
  // A closed decoder has no stream to describe, so the caller's variable is left as it was and the
  // result says so.
  if (!reader.decoder.isOpen()) return ZV_FALSE;
  *num_channel = reader.decoder.channels();
  return ZV_TRUE;
}

int getSampFreq(void* instance, double* samp_freq) noexcept {
  const Reader& reader = self<Reader>(instance);
  if (!reader.decoder.isOpen()) return ZV_FALSE;
  *samp_freq = reader.decoder.rate();
  return ZV_TRUE;
}

// --- Samples -------------------------------------------------------------------

// Whole frames only; a trailing part of a frame is left.
int read(void* instance, void* data, int length) noexcept {
  Reader& reader = self<Reader>(instance);
  // A failure kept from an earlier call is handed out before anything more is decoded, so the host
  // learns of it at the point where the samples ran out.
  if (reader.failure.pending()) return reader.failure.take();
  zvav::Decoder& decoder = reader.decoder;
  if (!decoder.isOpen() || data == nullptr || length <= 0) return 0;
  // The host counts single samples and the decoder counts frames, so the length is divided on the
  // way in and multiplied on the way out. With 2 channels a length of 1001 asks for 500 frames and
  // returns at most 1000. The check for an open decoder above has to come before this division.
  const int got = decoder.read(data, length / decoder.channels()) * decoder.channels();
  // Samples decoded before the error are still in data, so their count goes along with the reason
  // and is not lost.
  if (decoder.failed()) return reader.failure.fail(got, decoder.reason());
  return got;
}

const char* getErrorText(void* instance) noexcept { return self<Reader>(instance).failure.text(); }

int seek(void* instance, std::int64_t position) noexcept {
  Reader& reader = self<Reader>(instance);
  if (reader.decoder.seek(position)) return ZV_TRUE;
  // A refused seek is not always a decoder error. Only when the decoder reports one is its reason
  // stored, but the host gets ZV_FALSE in both cases.
  if (reader.decoder.failed()) reader.failure.fail(0, reader.decoder.reason());
  return ZV_FALSE;
}

std::int64_t getTotalLength(void* instance) noexcept {
  const Reader& reader = self<Reader>(instance);
  return reader.decoder.isOpen() ? reader.decoder.length() : -1;
}

std::int64_t getCurrentPosition(void* instance) noexcept {
  const Reader& reader = self<Reader>(instance);
  // -1 keeps a closed reader apart from one that stands at position 0.
  return reader.decoder.isOpen() ? reader.decoder.position() : -1;
}

// --- Record --------------------------------------------------------------------

constexpr const char* kInformation =
    "input_ffmpeg: reads what libsndfile cannot, through FFmpeg's libraries.\n"
    "Files: M4A and MP4 (AAC, ALAC), WebM and Matroska (Opus, Vorbis), WMA,\n"
    "AC-3 and E-AC-3, AAC (ADTS), and the sound of video files: whatever\n"
    "libavformat recognises with confidence and holds an audio stream.\n"
    "The first audio stream is read, or the one marked as the default.\n"
    "Bits/sample: the decoder's own: 16 or 32 for integer decoders (ALAC),\n"
    "33 for float decoders (AAC, Opus, Vorbis, AC-3), 64 for double.\n"
    "Song information: title, artist, album, genre, date, track and disc\n"
    "numbers, comment, composer, copyright and encoder.\n"
    "A file cut short or damaged is a read error, the sound before the\n"
    "damage kept; an end more than 1 % short of a length the header only\n"
    "estimates (Matroska) is a warning.\n"
    "Files libsndfile reads go to input_sndfile, which is tried first.\n"
    "FFmpeg's libraries are loaded when the first file is asked about; a\n"
    "machine without them refuses such files.\n"
    "No options of its own.\n";

constexpr std::array<const char*, 2> kTypes = {"ffmpeg", nullptr};
constinit std::array<const char*, 2> descriptions = {file_description, nullptr};
// The three lists run in parallel, with one entry each before the closing null. The filter lets
// every name through because isSupported decides by opening the file.
constexpr std::array<const char*, 2> kFilters = {"*", nullptr};

constinit zvIoPluginRec record = zvplug::ioRecord({
    .kind = zvplug::IoKind::Input,
    // After input_sndfile (2), which keeps every format it reads, and
    // before input_raw (4).
    .priority = 3,
    .description = "Sound reader for what libsndfile cannot read (FFmpeg)",
    .information = kInformation,
    .instances = zvplug::kInstancesOf<Reader>,
    .file_types = zvplug::oneFileType(kTypes.data(), descriptions.data(), kFilters.data()),
    .is_supported = isSupported,
    .get_error_text = getErrorText,
    .get_song_info = getSongInfo,
    .get_samp_bit = getSampBit,
    .get_num_channel = getNumChannel,
    .get_samp_freq = getSampFreq,
    .open = open, .close = close, .get_current_position = getCurrentPosition,
    .input = {.read = read, .seek = seek, .get_total_length = getTotalLength},
});

}  // namespace

ZVPLUG_EXPORT_RECORD(record)
