// input_sndfile: reads every format libsndfile recognises by content and
// hands the host its samples in the data format of the file's width.
#include <pthread.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "plugins/common/entry.h"
#include "plugins/common/readfailure.h"
#include "plugins/common/record.h"
#include "plugins/common/samplewidth.h"
#include "plugins/input_sndfile/filetypes.h"
#include "plugins/input_sndfile/probe.h"
#include "plugins/input_sndfile/statedlength.h"
#include "plugins/input_sndfile/vorbisahead.h"
#include "plugins/input_sndfile/wavreader.h"
#include "plugins/sndfile/bufferedfile.h"
#include "plugins/sndfile/sndfilelibrary.h"
#include "plugins/sndfile/songtags.h"
#include "zv/sampledata.h"

namespace {

using zvplug::self;

struct Reader {
  Reader() = default;
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  ~Reader() {
    zvsndin::stopVorbisAhead(ahead);
    if (file != nullptr) zvsnd::closeBuffered(file, stream);
    zvsndin::closeWav(wav);
  }

  bool isOpen() const { return file != nullptr || wav != nullptr; }

  // A plain WAV file is read by the plugin itself, every other through
  // libsndfile.
  zvsndin::WavFile* wav = nullptr;
  SNDFILE* file = nullptr;
  zvsnd::BufferedStream* stream = nullptr;
  SF_INFO info{};
  int samp_bit = 16;
  int type_index = 0;
  zvplug::ReadFailure failure;
  // The frames the file's header states, which a file cut short lacks; 0
  // when it states none that is exact.
  std::int64_t stated_frames = 0;
  // Frames a decoder may end short of them by: its last block.
  std::int64_t slack = 0;
  // Whether info.frames is an estimate from the file's size.
  bool length_estimated = false;
  // An Ogg stream whose length libsndfile could not find, as in one with
  // damaged pages: it then decodes nothing of it.
  bool lengthless_ogg = false;
  // Samples handed over since the start, or the frame last sought.
  std::int64_t delivered = 0;
  // A long Vorbis stream's decoders ahead, from the frame ahead_from on,
  // where libsndfile's position stays while they decode.
  zvsndin::VorbisAhead* ahead = nullptr;
  std::int64_t ahead_from = 0;

  // Whether the samples handed over up to the end fall short of the stated
  // frames. A last frame begun with whole samples is the host's to drop
  // and tell of; anything less is lost sound.
  bool endsShort() const {
    const std::int64_t whole = delivered / info.channels + slack;
    const bool begun_last = delivered % info.channels > 0 && whole + 1 == stated_frames;
    return whole < stated_frames && !begun_last;
  }

  // libsndfile gives SF_COUNT_MAX for a stream whose length it cannot know.
  bool lengthKnown() const { return info.frames > 0 && info.frames != SF_COUNT_MAX; }
};

// Shifts count values from the top of their container down to their own
// scale (8-bit in int16_t, 24-bit in int32_t).
template <typename Sample>
void narrowInPlace(Sample* samples, sf_count_t count, int samp_bit) {
  const int shift = zvplug::widenShift(samp_bit);
  if (shift == 0) return;
  for (sf_count_t i = 0; i < count; ++i) samples[i] = static_cast<Sample>(samples[i] >> shift);
}

// --- File ----------------------------------------------------------------------

pthread_once_t missing_said = PTHREAD_ONCE_INIT;

// Said once: otherwise the user only learns that such files are not
// supported, and not why.
void sayLibraryMissing() {
  std::fprintf(stderr, "input_sndfile: %s; files only libsndfile reads are not supported\n",
               zvsnd::sndfileFailure());
}

int isSupported(const char* file_name) noexcept {
  if (file_name == nullptr) return ZV_FALSE;
  // The file the own reader opened and refused goes on to libsndfile.
  int refused = -1;
  if (zvsndin::probeWav(file_name, &refused)) return ZV_TRUE;
  if (zvsnd::sndfileFailure() != nullptr) {
    if (refused >= 0) close(refused);
    pthread_once(&missing_said, sayLibraryMissing);
    return ZV_FALSE;
  }
  return zvsndin::probe(file_name, refused) ? ZV_TRUE : ZV_FALSE;
}

// What the open file is, in its type's place in the description list: the
// host reads it right after it opened the file. With no file open each
// type has its own description.
char file_description[zvsndin::kFileDescriptionSize];

// The type always follows the file's content.
int setFileType(void* /*instance*/, int index) noexcept { return index >= 0 ? ZV_TRUE : ZV_FALSE; }
int getFileTypeIndex(void* instance) noexcept { return self<Reader>(instance).type_index; }

// Opens a plain WAV file with the plugin's own reader.
bool openOwn(Reader& reader, const char* file_name) {
  reader.wav = zvsndin::openProbedWav(file_name);
  if (reader.wav == nullptr) return false;
  const zvsndin::WavFormat& format = zvsndin::wavFormat(*reader.wav);
  reader.info.frames = format.frames;
  reader.info.samplerate = format.samplerate;
  reader.info.channels = format.channels;
  reader.info.format = format.sf_format;
  reader.samp_bit = zvsndin::sampleBitsOf(format.sf_format);
  reader.type_index = zvsndin::typeIndexOf(format.sf_format);
  reader.stated_frames = format.stated_frames;
  zvsndin::describeOpenFile(format.sf_format, file_description);
  return true;
}

// FLAC's stream information counts every frame exactly, and libsndfile
// ends a FLAC cut short without an error; for the others it counts the
// frames the file holds, and the header says what it should. An MPEG file
// counts its frames for gapless playback, or its length is an estimate.
void takeStatedLength(Reader& reader) {
  const int major = reader.info.format & SF_FORMAT_TYPEMASK;
  const int fd = zvsnd::descriptorOf(reader.stream);
  reader.lengthless_ogg = major == SF_FORMAT_OGG && reader.info.frames <= 0;
  if (major == SF_FORMAT_FLAC) {
    reader.stated_frames = reader.lengthKnown() ? reader.info.frames : 0;
  } else if (major == SF_FORMAT_MPEG) {
    const bool counted = fd >= 0 && zvsndin::mpegCountsItsFrames(fd);
    reader.stated_frames = counted && reader.lengthKnown() ? reader.info.frames : 0;
    reader.slack = zvsndin::kMpegFrameSamples;
    reader.length_estimated = !counted && reader.lengthKnown();
  } else {
    reader.stated_frames = zvsndin::statedFrames(fd, reader.info.format, reader.info.channels);
  }
}

// A long Vorbis stream is decoded on several cores from frame on, into
// the doubles its floats are handed over as; any other stream, and one the
// decoders do not take, libsndfile reads alone.
void decodeAhead(Reader& reader, std::int64_t frame) {
  const int format = reader.info.format;
  if ((format & SF_FORMAT_TYPEMASK) != SF_FORMAT_OGG ||
      (format & SF_FORMAT_SUBMASK) != SF_FORMAT_VORBIS || !reader.lengthKnown() ||
      zvReaderSampleData(reader.samp_bit) != ZV_SAMPLE_DOUBLE)
    return;
  const zvsndin::VorbisStream stream{zvsnd::descriptorOf(reader.stream), reader.info.frames,
                                     reader.info.channels, reader.info.samplerate};
  reader.ahead = zvsndin::startVorbisAhead(stream, frame);
  reader.ahead_from = frame;
}

int open(void* instance, const char* file_name, const char* mode) noexcept {
  Reader& reader = self<Reader>(instance);
  if (file_name == nullptr || mode == nullptr || mode[0] != 'r' || reader.isOpen())
    return ZV_PLUGIN_ERROR;
  reader.info = SF_INFO{};
  reader.delivered = 0;
  reader.slack = 0;
  reader.length_estimated = false;
  reader.lengthless_ogg = false;
  if (openOwn(reader, file_name)) return 1;
  reader.file = zvsndin::openProbed(file_name, &reader.info, &reader.stream);
  if (reader.file == nullptr) return 0;
  if (reader.info.channels < 1 || reader.info.samplerate < 1) {
    zvsnd::closeBuffered(reader.file, reader.stream);
    reader.file = nullptr;
    return 0;
  }
  // Integers read from floats (a float file of another container) are
  // clipped rather than wrapped round; float-decoded codecs are read as
  // floats and keep their overs.
  sf_command(reader.file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  // The song information of a damaged LIST is lost, not the audio.
  if (zvsnd::ignoresDamagedLists(reader.stream))
    std::fprintf(stderr, "input_sndfile: Ignoring a damaged LIST chunk in %s\n", file_name);
  reader.samp_bit = zvsndin::sampleBitsOf(reader.info.format);
  reader.type_index = zvsndin::typeIndexOf(reader.info.format);
  takeStatedLength(reader);
  zvsndin::describeOpenFile(reader.info.format, file_description);
  decodeAhead(reader, 0);
  return 1;
}

int close(void* instance) noexcept {
  Reader& reader = self<Reader>(instance);
  if (reader.isOpen()) zvsndin::forgetOpenFile();
  if (reader.wav != nullptr) {
    zvsndin::closeWav(reader.wav);
    reader.wav = nullptr;
    return ZV_TRUE;
  }
  if (reader.file == nullptr) return ZV_FALSE;
  // The decoders read the file's descriptor until they stop.
  zvsndin::stopVorbisAhead(reader.ahead);
  reader.ahead = nullptr;
  const int status = zvsnd::closeBuffered(reader.file, reader.stream);
  reader.file = nullptr;
  return status == 0 ? ZV_TRUE : ZV_FALSE;
}

int getSongInfo(void* instance, zvSongInfo* song_info) noexcept {
  Reader& reader = self<Reader>(instance);
  if (!reader.isOpen() || song_info == nullptr) return ZV_FALSE;
  if (reader.wav != nullptr) {
    zvsnd::readTags([](int sf_string, const void* wav) {
      return zvsndin::wavTag(*static_cast<const zvsndin::WavFile*>(wav), sf_string);
    }, reader.wav, *song_info);
  } else {
    zvsnd::readTags(reader.file, *song_info);
  }
  return ZV_TRUE;
}

// --- Format --------------------------------------------------------------------

int getSampBit(void* instance, int* samp_bit) noexcept {
  *samp_bit = self<Reader>(instance).samp_bit;
  return ZV_TRUE;
}

int getSourceSampBit(void* instance, int* samp_bit) noexcept {
  const Reader& reader = self<Reader>(instance);
  if (!reader.isOpen()) return ZV_FALSE;
  *samp_bit = zvsndin::sourceBitsOf(reader.info.format);
  return ZV_TRUE;
}

int getNumChannel(void* instance, int* num_channel) noexcept {
  const Reader& reader = self<Reader>(instance);
  if (!reader.isOpen()) return ZV_FALSE;
  *num_channel = reader.info.channels;
  return ZV_TRUE;
}

int getSampFreq(void* instance, double* samp_freq) noexcept {
  const Reader& reader = self<Reader>(instance);
  if (!reader.isOpen()) return ZV_FALSE;
  *samp_freq = reader.info.samplerate;
  return ZV_TRUE;
}

// --- Samples -------------------------------------------------------------------

// Why libsndfile failed, without the "Error : " that begins many of its
// texts: the host's message says that already.
const char* reasonOf(SNDFILE* file) noexcept {
  constexpr char kPrefix[] = "Error : ";
  const char* text = sf_strerror(file);
  return std::strncmp(text, kPrefix, sizeof kPrefix - 1) == 0 ? text + sizeof kPrefix - 1 : text;
}

int readOwn(Reader& reader, void* data, sf_count_t count) {
  const std::int64_t got = zvsndin::readWav(*reader.wav, data, count);
  return got >= 0 ? static_cast<int>(got) : reader.failure.fail(0, std::strerror(errno));
}

// The decoders' samples, or -1 once they found what only libsndfile may
// read on from. libsndfile, still at the frame they began at, then reads
// up to where they left off and its samples are dropped: the reader goes
// on exactly as if libsndfile had read every sample, errors included.
sf_count_t takeAhead(Reader& reader, double* data, sf_count_t count) {
  const std::int64_t got = zvsndin::readVorbisAhead(*reader.ahead, data, count);
  if (got >= 0) return got;
  zvsndin::stopVorbisAhead(reader.ahead);
  reader.ahead = nullptr;
  std::int64_t behind = reader.delivered - reader.ahead_from * reader.info.channels;
  while (behind > 0) {
    const sf_count_t caught =
        sf_read_double(reader.file, data, std::min<std::int64_t>(behind, count));
    if (caught <= 0) break;
    behind -= caught;
  }
  return -1;
}

// A short read is the end of the file unless libsndfile reports an error:
// a damaged stream (a FLAC cut short loses sync) is not an end.
int readLibrary(Reader& reader, void* data, sf_count_t count) {
  if (reader.ahead != nullptr) {
    const sf_count_t got = takeAhead(reader, static_cast<double*>(data), count);
    if (got >= 0) return static_cast<int>(got);
  }
  sf_count_t got = 0;
  switch (zvReaderSampleData(reader.samp_bit)) {
    case ZV_SAMPLE_INT16:
      got = sf_read_short(reader.file, static_cast<short*>(data), count);
      narrowInPlace(static_cast<short*>(data), got, reader.samp_bit);
      break;
    case ZV_SAMPLE_INT32:
      got = sf_read_int(reader.file, static_cast<int*>(data), count);
      narrowInPlace(static_cast<int*>(data), got, reader.samp_bit);
      break;
    case ZV_SAMPLE_FLOAT:  // never a reader's
    case ZV_SAMPLE_DOUBLE:
      got = sf_read_double(reader.file, static_cast<double*>(data), count);
      break;
  }
  if (got < count && sf_error(reader.file) != SF_ERR_NO_ERROR)
    return reader.failure.fail(static_cast<int>(got), reasonOf(reader.file));
  return static_cast<int>(got);
}

// Asked for whole frames; the last frame of a file cut inside it comes as
// far as it goes, for the host to tell of. An end before the frames the
// header states is a read error: the rest of the sound is lost.
int read(void* instance, void* data, int length) noexcept {
  Reader& reader = self<Reader>(instance);
  if (reader.failure.pending()) return reader.failure.take();
  if (!reader.isOpen() || data == nullptr || length <= 0) return 0;
  const sf_count_t count = length - length % reader.info.channels;
  const int got = reader.wav != nullptr ? readOwn(reader, data, count)
                                        : readLibrary(reader, data, count);
  if (got > 0) reader.delivered += got;
  if (got == 0 && reader.endsShort()) return reader.failure.failCutShort(0, reader.stated_frames);
  if (got == 0 && reader.delivered == 0 && reader.lengthless_ogg)
    return reader.failure.fail(0, "the Ogg stream is damaged: libsndfile finds no length in it");
  return got;
}

const char* getErrorText(void* instance) noexcept { return self<Reader>(instance).failure.text(); }

int seek(void* instance, std::int64_t position) noexcept {
  Reader& reader = self<Reader>(instance);
  if (!reader.isOpen()) return ZV_FALSE;
  sf_count_t frame = std::max<sf_count_t>(position, 0);
  if (reader.lengthKnown()) frame = std::min<sf_count_t>(frame, reader.info.frames);
  if (reader.wav != nullptr) {
    zvsndin::seekWav(*reader.wav, frame);
  } else {
    zvsndin::stopVorbisAhead(reader.ahead);
    reader.ahead = nullptr;
    frame = sf_seek(reader.file, frame, SEEK_SET);
    if (frame < 0) return ZV_FALSE;
    decodeAhead(reader, frame);
  }
  reader.delivered = frame * reader.info.channels;
  return ZV_TRUE;
}

std::int64_t getTotalLength(void* instance) noexcept {
  const Reader& reader = self<Reader>(instance);
  return reader.isOpen() && reader.lengthKnown() ? reader.info.frames : 0;
}

int isLengthEstimate(void* instance) noexcept {
  return self<Reader>(instance).length_estimated ? ZV_TRUE : ZV_FALSE;
}

std::int64_t getCurrentPosition(void* instance) noexcept {
  Reader& reader = self<Reader>(instance);
  if (reader.wav != nullptr) return zvsndin::wavPosition(*reader.wav);
  if (reader.ahead != nullptr) return reader.delivered / reader.info.channels;
  return reader.file != nullptr ? sf_seek(reader.file, 0, SEEK_CUR) : -1;
}

// --- Record --------------------------------------------------------------------

constexpr const char* kInformation =
    "input_sndfile: reads sound files through libsndfile, recognised by content.\n"
    "File types: WAV, WAVEX, RF64, W64, AIFF, AU, CAF, FLAC, Ogg Vorbis, Ogg Opus,\n"
    "MPEG audio (MP3), PAF, IFF/SVX, NIST, VOC, IRCAM, MAT4, MAT5, PVF, XI, HTK,\n"
    "SDS, AVR, SD2, WVE and MPC 2k, as far as libsndfile was built with them.\n"
    "Bits/sample: the file's own for PCM (8, 16, 24, 32) and floating point\n"
    "(33, 64); 33 for lossy formats, decoded to floats, whose sound is 16-bit\n"
    "and written so by default; 16 for companded formats.\n"
    "Ogg Vorbis of a million samples and more is decoded on up to four cores\n"
    "through libvorbisfile, sample for sample as libsndfile decodes it.\n"
    "Song information: title, artist, album, genre, date, track number,\n"
    "comment, copyright and software.\n"
    "No options of its own.\n";

// The type lists are filled in when the record is asked for.
constinit zvIoPluginRec record = zvplug::ioRecord({
    .kind = zvplug::IoKind::Input,
    .priority = 2,
    .description = "Sound file reader for every format of libsndfile",
    .information = kInformation,
    .instances = zvplug::kInstancesOf<Reader>,
    .file_types = {.set_file_type = setFileType, .get_file_type_index = getFileTypeIndex},
    .is_supported = isSupported,
    .get_error_text = getErrorText,
    .get_song_info = getSongInfo,
    .get_source_samp_bit = getSourceSampBit,
    .is_length_estimate = isLengthEstimate,
    .get_samp_bit = getSampBit,
    .get_num_channel = getNumChannel,
    .get_samp_freq = getSampFreq,
    .open = open, .close = close, .get_current_position = getCurrentPosition,
    .input = {.read = read, .seek = seek, .get_total_length = getTotalLength},
});

// The lists depend on the libsndfile this library was loaded with.
zvIoPluginRec& recordWithTypes() noexcept {
  const zvsndin::TypeLists& lists = zvsndin::typeLists();
  record.file_type_list = lists.names;
  record.file_desc_list = lists.descriptions;
  record.file_filter_list = lists.filters;
  return record;
}

}  // namespace

ZVPLUG_EXPORT_RECORD(recordWithTypes())
