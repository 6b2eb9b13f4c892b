/*
 * Writes sound files for a plugin host, one Writer per instance, for whichever family of file
 * types newWriter is given. The setters store the format, tags and expected length, refusing a
 * value only when no candidate type could take it; writerOpen then settles on one type and checks
 * the whole format against it. From there a file goes one of two ways: through libsndfile and a
 * buffered stream, or through the type's own_file functions. Writes and the close follow the same
 * way, and refusals leave their text in the Writer for writerGetErrorText.
 */
#include "plugins/sndfile/writer.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "plugins/common/entry.h"
#include "plugins/common/samplewidth.h"
#include "plugins/common/text.h"
#include "plugins/common/wholerate.h"
#include "plugins/sndfile/bufferedfile.h"
#include "plugins/sndfile/sndfilelibrary.h"
#include "plugins/sndfile/songtags.h"
#include "zv/sampledata.h"

namespace zvsnd {

namespace {

using zvplug::self;

// State of one instance. At most one of file and own is set, and either being set means a file is
// open; open_type is then a valid index into the family's types. The family is held by reference,
// so it must outlive the Writer.
struct Writer {
  explicit Writer(const WriterFamily& f) : family(f) {}
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  // A file the host left open is still finished here, though a failed close can no longer be
  // reported.
  ~Writer() {
    if (file != nullptr) closeBuffered(file, stream);
    if (own != nullptr) family.types[open_type].own_file->close(own);
  }

  bool isOpen() const { return file != nullptr || own != nullptr; }

  const WriterFamily& family;
  // The type asked for with set_file_type, or -1.
  int asked_type = -1;
  // The type of the open file.
  int open_type = -1;
  // These defaults are not checked against the family until open, so a host that sets nothing asks
  // for 16 bits, mono, 8000 Hz.
  int samp_bit = 16;
  int num_channel = 1;
  int samp_freq = 8000;
  zvSongInfo tags{};
  SNDFILE* file = nullptr;
  // Filled by openBuffered and handed back to closeBuffered with file; it may be NULL while file
  // is open.
  BufferedStream* stream = nullptr;
  // The open file of a type the plugin writes itself.
  void* own = nullptr;
  // Counted in frames, while writerWrite's length and result are in samples.
  std::int64_t frames_written = 0;
  // What the host said it will write, 0 when it does not know.
  std::int64_t expected_frames = 0;
  // Why the last format setter or open refused, for get_error_text.
  char reason[192] = "";
};

// A subtype of 0 is how a type says it has no encoding for a width.
bool takesWidth(const WriterType& type, int samp_bit) { return type.subtype(samp_bit) != 0; }
bool takesChannels(const WriterType& type, int num_channel) {
  return num_channel >= 1 && num_channel <= type.max_channels;
}
// A type without a rate test takes any rate.
bool takesRate(const WriterType& type, int samp_freq) {
  return type.rate_ok == nullptr || type.rate_ok(samp_freq);
}

// Types are tried in table order, so when two share an extension the earlier one wins. NULL slots
// in the extension list are skipped.
int typeForName(const WriterFamily& family, const char* file_name) {
  for (std::size_t i = 0; i < family.types.size(); ++i) {
    for (const char* extension : family.types[i].extensions) {
      if (extension != nullptr && zvplug::hasExtension(file_name, extension))
        return static_cast<int>(i);
    }
  }
  return -1;
}

// An asked-for type wins even when the name's extension belongs to another. The result is -1 when
// the name matches nothing and the family has no fallback, which writerOpen refuses.
int chooseType(const Writer& writer, const char* file_name) {
  if (writer.asked_type >= 0) return writer.asked_type;
  const int by_name = typeForName(writer.family, file_name);
  return by_name >= 0 ? by_name : writer.family.fallback_type;
}

// --- Reasons for a refusal ------------------------------------------------------

constexpr int kWidths[] = {8, 16, 24, 32, ZV_SAMP_BIT_FLOAT, ZV_SAMP_BIT_DOUBLE};
// A rate test is a function: these are the rates a refusal lists.
constexpr int kCommonRates[] = {8000,  11025, 12000, 16000, 22050,  24000, 32000,
                                44100, 48000, 88200, 96000, 176400, 192000};

void setReason(Writer& writer, const char* format, ...) __attribute__((format(printf, 2, 3)));
void setReason(Writer& writer, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  // A text longer than the buffer is cut to 191 characters and still terminated.
  std::vsnprintf(writer.reason, sizeof writer.reason, format, args);
  va_end(args);
}

// The candidates that takes accepts, as "a, b or c", into list.
template <typename Takes>
void listTaken(std::span<char> list, std::span<const int> candidates, Takes takes) {
  // The count is taken first so that the last item can be told apart: with three accepted widths
  // the separators are "", ", " and " or ", giving "8, 16 or 24".
  const auto count = std::ranges::count_if(candidates, takes);
  std::size_t used = 0;
  list[0] = '\0';
  long listed = 0;
  for (const int candidate : candidates) {
    // snprintf returns the length it wanted, so after a cut item used can pass the end of list;
    // stopping here keeps list.size() - used from wrapping round.
    if (!takes(candidate) || used >= list.size()) continue;
    const char* separator = listed == 0 ? "" : listed + 1 == count ? " or " : ", ";
    const int n =
        std::snprintf(list.data() + used, list.size() - used, "%s%d", separator, candidate);
    used += n > 0 ? static_cast<std::size_t>(n) : 0;
    ++listed;
  }
}

// Who a refusal speaks of: the type asked for or chosen, else all of them.
struct Subject {
  const char* name;
  const char* verb;
};
// The verb goes with the name so that the sentence agrees: one named type "takes", the family's
// types "take".
Subject subjectOf(const Writer& writer, int index) {
  if (index >= 0) return {writer.family.types[index].name, "takes"};
  return {"its file types", "take"};
}

// Whether the type at index, or with index -1 any type, passes test. Before
// open, a value is refused only when the asked-for type cannot take it, or,
// when no type was asked for, when none of them can; open checks the type
// the file name chose.
template <typename Test>
bool typesTake(const Writer& writer, int index, Test test) {
  if (index >= 0) return test(writer.family.types[index]);
  return std::ranges::any_of(writer.family.types, test);
}

void refuseWidth(Writer& writer, int index, int samp_bit) {
  char list[96];
  listTaken(list, kWidths, [&](int width) {
    return typesTake(writer, index, [&](const WriterType& t) { return takesWidth(t, width); });
  });
  const Subject subject = subjectOf(writer, index);
  setReason(writer, "%s %s %s bits, not %d", subject.name, subject.verb, list, samp_bit);
}

// With index -1 the limit named is the highest of the whole family, matching typesTake, which
// accepts a count if any one type does.
void refuseChannels(Writer& writer, int index, int num_channel) {
  int most = 0;
  for (std::size_t i = 0; i < writer.family.types.size(); ++i) {
    if (index < 0 || static_cast<int>(i) == index)
      most = std::max(most, writer.family.types[i].max_channels);
  }
  const Subject subject = subjectOf(writer, index);
  if (most <= 2) {
    setReason(writer, "%s %s %s, not %d", subject.name, subject.verb,
              most == 1 ? "1 channel" : "1 or 2 channels", num_channel);
  } else {
    setReason(writer, "%s %s 1 to %d channels, not %d", subject.name, subject.verb, most,
              num_channel);
  }
}

void refuseRate(Writer& writer, int index, double samp_freq) {
  char list[128];
  listTaken(list, kCommonRates, [&](int rate) {
    return typesTake(writer, index, [&](const WriterType& t) { return takesRate(t, rate); });
  });
  const Subject subject = subjectOf(writer, index);
  setReason(writer, "%s %s %s Hz, not %g", subject.name, subject.verb, list, samp_freq);
}

// Bytes of one frame as a WAV stores it.
int frameBytes(const Writer& writer) {
  return (writer.samp_bit == ZV_SAMP_BIT_FLOAT ? 4 : writer.samp_bit / 8) * writer.num_channel;
}

// The highest rate a type's header holds for the writer's frames. WAV,
// its extensible form, RF64 and W64 keep the bytes of a second in 32 bits
// beside the rate, and a rate past that would wrap round to a wrong one.
std::uint64_t mostRateOf(const WriterType& type, const Writer& writer) {
  constexpr std::uint64_t kMostRate = 2147483647;
  if (type.major != SF_FORMAT_WAV && type.major != SF_FORMAT_WAVEX &&
      type.major != SF_FORMAT_RF64 && type.major != SF_FORMAT_W64)
    return kMostRate;
  // At least 1, so that the division below cannot be by zero. For 16-bit stereo a frame is 4
  // bytes, and 4294967295 / 4 allows up to 1073741823 Hz.
  const auto frame = static_cast<std::uint64_t>(std::max(frameBytes(writer), 1));
  return std::min(kMostRate, std::uint64_t{0xFFFFFFFF} / frame);
}

// 1 when the format can be written, else the host's code for what is not,
// with the reason kept.
int checkFormat(const WriterType& type, Writer& writer, int index) {
  // The first failing test decides both the code and the reason, so a format wrong in several ways
  // is reported for its channels first.
  if (!takesChannels(type, writer.num_channel)) {
    refuseChannels(writer, index, writer.num_channel);
    return ZV_PLUGIN_ERROR_NUM_CHANNEL;
  }
  if (!takesWidth(type, writer.samp_bit)) {
    refuseWidth(writer, index, writer.samp_bit);
    return ZV_PLUGIN_ERROR_SAMP_BIT;
  }
  if (!takesRate(type, writer.samp_freq)) {
    refuseRate(writer, index, writer.samp_freq);
    return ZV_PLUGIN_ERROR_SAMP_FREQ;
  }
  // This limit depends on width and channels together, so it can only be tested here, once all
  // three values are settled, and not in the setters.
  if (const std::uint64_t most = mostRateOf(type, writer);
      static_cast<std::uint64_t>(writer.samp_freq) > most) {
    setReason(writer, "%s holds at most %llu Hz with %d bytes a frame, not %d", type.name,
              static_cast<unsigned long long>(most), frameBytes(writer), writer.samp_freq);
    return ZV_PLUGIN_ERROR_SAMP_FREQ;
  }
  return 1;
}

// Moves values of samp_bit bits (clipped to that width) to the top of
// Target, which libsndfile scales from, a stack block at a time. The block
// holds whole frames: libsndfile refuses a write of part of one.
template <typename Target, typename Source>
sf_count_t writeWidened(SNDFILE* file, const Source* data, sf_count_t count, int samp_bit,
                        int channels) {
  constexpr sf_count_t kMostBlock = 4096;
  // Rounded down to whole frames: with 6 channels, 4096 - 4 = 4092 samples. It needs 1 to 4096
  // channels, or a block would hold no frame.
  const sf_count_t block_samples = kMostBlock - kMostBlock % channels;
  // 24 bits in an int move up by 8, 8 bits in a short also by 8, and 16 bits in an int by 16.
  const int shift = static_cast<int>(8 * sizeof(Target)) - samp_bit;
  // For 8 bits the range is -128 to 127. Without the clipping a sample of 128 would become 128 <<
  // 8 = 32768, which a short holds as -32768: a loud peak would flip its sign.
  const auto high = static_cast<Source>((std::int64_t{1} << (samp_bit - 1)) - 1);
  const auto low = static_cast<Source>(-high - 1);
  Target block[kMostBlock];
  sf_count_t written = 0;
  while (written < count) {
    const sf_count_t n = std::min(block_samples, count - written);
    for (sf_count_t i = 0; i < n; ++i)
      block[i] = static_cast<Target>(static_cast<Target>(std::clamp(data[written + i], low, high)) << shift);
    sf_count_t done = 0;
    if constexpr (sizeof(Target) == 2) done = sf_write_short(file, block, n);
    else done = sf_write_int(file, block, n);
    written += done;
    // A short write ends the loop; what did get through is already counted, so the caller sees the
    // true number of samples.
    if (done < n) break;
  }
  return written;
}

// The layout of data follows from the width, as zvWriterSampleData gives it. Only integer samples
// narrower than the type they are passed in need moving up; the others go to libsndfile as they
// are. Returns samples written, 0 for a layout not handled here.
sf_count_t writeSamples(const Writer& writer, const WriterType& type, const void* data,
                        sf_count_t count) {
  const int samp_bit = writer.samp_bit;
  const int channels = writer.num_channel;
  switch (zvWriterSampleData(samp_bit, kWriterFlags)) {
    case ZV_SAMPLE_INT16: {
      const auto* samples = static_cast<const short*>(data);
      // Tested before the 8-bit case, since widening to int serves 8 bits as well as 16.
      if (type.shorts_as_ints) return writeWidened<int>(writer.file, samples, count, samp_bit, channels);
      if (samp_bit == 8) return writeWidened<short>(writer.file, samples, count, samp_bit, channels);
      return sf_write_short(writer.file, samples, count);
    }
    case ZV_SAMPLE_INT32: {
      const auto* samples = static_cast<const int*>(data);
      if (samp_bit == 24) return writeWidened<int>(writer.file, samples, count, samp_bit, channels);
      return sf_write_int(writer.file, samples, count);
    }
    case ZV_SAMPLE_FLOAT:
      return sf_write_float(writer.file, static_cast<const float*>(data), count);
    case ZV_SAMPLE_DOUBLE:
      return sf_write_double(writer.file, static_cast<const double*>(data), count);
  }
  return 0;
}

// The type's own open gets the tags and expected length at once and the reason buffer to explain a
// failure in. open_type is set only on success.
int openOwn(Writer& writer, int index, const char* file_name) {
  const OwnFile& own_file = *writer.family.types[index].own_file;
  writer.own = own_file.open(file_name, writer.samp_bit, writer.num_channel, writer.samp_freq,
                             writer.expected_frames, writer.tags, std::span<char>(writer.reason));
  if (writer.own == nullptr) return 0;
  writer.open_type = index;
  return 1;
}

}  // namespace

// --- Instances and types -------------------------------------------------------

void* newWriter(const WriterFamily& family) noexcept { return zvplug::create<Writer>(family); }

int writerFreeInstance(void* instance) noexcept { return zvplug::deleteInstance<Writer>(instance); }

// Goes by extension alone: a name with an unknown extension is not supported here, though
// writerOpen would still write it as the fallback type if there is one.
int writerSupports(const WriterFamily& family, const char* file_name) noexcept {
  return typeForName(family, file_name) >= 0 ? ZV_TRUE : ZV_FALSE;
}

// A bad index leaves the earlier choice in place. Values already set are not tested against the
// new type here; writerOpen does that.
int writerSetFileType(void* instance, int index) noexcept {
  Writer& writer = self<Writer>(instance);
  if (index < 0 || index >= static_cast<int>(writer.family.types.size())) return ZV_FALSE;
  writer.asked_type = index;
  return ZV_TRUE;
}

// The opened type comes before the asked-for one. A family without a fallback gives 0, so the host
// gets an index and not -1.
int writerGetFileTypeIndex(void* instance) noexcept {
  const Writer& writer = self<Writer>(instance);
  if (writer.open_type >= 0) return writer.open_type;
  if (writer.asked_type >= 0) return writer.asked_type;
  return std::max(writer.family.fallback_type, 0);
}

// The tags are copied and reach the file only during writerOpen, so a call after the open does not
// change the file being written.
int writerSetSongInfo(void* instance, const zvSongInfo* song_info) noexcept {
  if (song_info == nullptr) return ZV_FALSE;
  self<Writer>(instance).tags = *song_info;
  return ZV_TRUE;
}

// --- Format --------------------------------------------------------------------

int writerSetSampBit(void* instance, int samp_bit) noexcept {
  Writer& writer = self<Writer>(instance);
  if (!zvplug::isShippedWidth(samp_bit) ||
      !typesTake(writer, writer.asked_type,
                 [&](const WriterType& t) { return takesWidth(t, samp_bit); })) {
    refuseWidth(writer, writer.asked_type, samp_bit);
    return ZV_FALSE;
  }
  writer.samp_bit = samp_bit;
  return ZV_TRUE;
}

int writerGetSampBit(void* instance, int* samp_bit) noexcept {
  *samp_bit = self<Writer>(instance).samp_bit;
  return ZV_TRUE;
}

int writerSetNumChannel(void* instance, int num_channel) noexcept {
  Writer& writer = self<Writer>(instance);
  if (!typesTake(writer, writer.asked_type,
                 [&](const WriterType& t) { return takesChannels(t, num_channel); })) {
    refuseChannels(writer, writer.asked_type, num_channel);
    return ZV_FALSE;
  }
  writer.num_channel = num_channel;
  return ZV_TRUE;
}

int writerGetNumChannel(void* instance, int* num_channel) noexcept {
  *num_channel = self<Writer>(instance).num_channel;
  return ZV_TRUE;
}

// Sound files store whole rates.
int writerSetSampFreq(void* instance, double samp_freq) noexcept {
  Writer& writer = self<Writer>(instance);
  // A result of 0 stands for a rate that cannot be used; the INT32_MAX limit keeps the cast to int
  // in range.
  const int rate = static_cast<int>(zvplug::wholeRate(samp_freq, INT32_MAX));
  if (rate == 0) {
    setReason(writer, "sound files take whole rates of 1 to 2147483647 Hz, not %g", samp_freq);
    return ZV_FALSE;
  }
  if (!typesTake(writer, writer.asked_type,
                 [&](const WriterType& t) { return takesRate(t, rate); })) {
    refuseRate(writer, writer.asked_type, rate);
    return ZV_FALSE;
  }
  writer.samp_freq = rate;
  return ZV_TRUE;
}

int writerGetSampFreq(void* instance, double* samp_freq) noexcept {
  *samp_freq = self<Writer>(instance).samp_freq;
  return ZV_TRUE;
}

// --- File ----------------------------------------------------------------------

int writerOpen(void* instance, const char* file_name, const char* mode) noexcept {
  // Returns 1 when open. Otherwise it is an error code for a bad call, type or format, or 0 when
  // the library or the file itself failed. Only the first letter of mode is looked at, and a
  // second open before a close is refused.
  Writer& writer = self<Writer>(instance);
  if (file_name == nullptr || mode == nullptr || mode[0] != 'w' || writer.isOpen())
    return ZV_PLUGIN_ERROR;
  const int index = chooseType(writer, file_name);
  if (index < 0) {
    setReason(writer, "the name's extension names none of its file types");
    return ZV_PLUGIN_ERROR_FILE_TYPE;
  }
  const WriterType& type = writer.family.types[index];
  // Needed although the setters checked: without an asked-for type they accept what any type of
  // the family takes, and the name may have chosen another.
  if (const int checked = checkFormat(type, writer, index); checked != 1) return checked;
  writer.frames_written = 0;
  // Branches off before libsndfile is touched, so these types can be written without it being
  // loaded.
  if (type.own_file != nullptr) return openOwn(writer, index, file_name);
  SF_INFO info{};
  info.samplerate = writer.samp_freq;
  info.channels = writer.num_channel;
  info.format = type.major | type.subtype(writer.samp_bit);
  // Must come before sf_format_check, which answers SF_FALSE without the library: the user would
  // be told the format is wrong when the library is what cannot be loaded.
  if (const char* missing = sndfileFailure()) {
    setReason(writer, "%s", missing);
    return 0;
  }
  if (!sf_format_check(&info)) {
    setReason(writer, "libsndfile cannot write %s with %d bits", type.name, writer.samp_bit);
    return ZV_PLUGIN_ERROR_SAMP_BIT;
  }
  // Cleared so that an error left by some earlier call is not taken for the reason of this open.
  errno = 0;
  writer.file = openBuffered(file_name, SFM_WRITE, &info, &writer.stream);
  if (writer.file == nullptr) {
    // The system's reason when the file itself failed, else libsndfile's,
    // without the "Error : " the host's message says already.
    constexpr char kPrefix[] = "Error : ";
    const char* why = errno != 0 ? std::strerror(errno) : sf_strerror(nullptr);
    if (std::strncmp(why, kPrefix, sizeof kPrefix - 1) == 0) why += sizeof kPrefix - 1;
    setReason(writer, "%s", why);
    return 0;
  }
  // Done before the host can write its first sample.
  writeTags(writer.file, writer.tags);
  writer.open_type = index;
  return 1;
}

// The pointers are cleared even when closing fails, so that the destructor does not close the file
// twice and the instance can open another. ZV_FALSE also answers a close with nothing open.
int writerClose(void* instance) noexcept {
  Writer& writer = self<Writer>(instance);
  if (writer.own != nullptr) {
    const bool closed = writer.family.types[writer.open_type].own_file->close(writer.own);
    writer.own = nullptr;
    return closed ? ZV_TRUE : ZV_FALSE;
  }
  if (writer.file == nullptr) return ZV_FALSE;
  const int status = closeBuffered(writer.file, writer.stream);
  writer.file = nullptr;
  return status == 0 ? ZV_TRUE : ZV_FALSE;
}

// The writer's own count of frames handed over, not a position asked of the file; -1 when none is
// open.
std::int64_t writerGetCurrentPosition(void* instance) noexcept {
  const Writer& writer = self<Writer>(instance);
  return writer.isOpen() ? writer.frames_written : -1;
}

const char* writerGetErrorText(void* instance) noexcept {
  const Writer& writer = self<Writer>(instance);
  return writer.reason[0] != '\0' ? writer.reason : nullptr;
}

// libsndfile takes whole frames only; a trailing part of a frame is left.
int writerWrite(void* instance, const void* data, int length) noexcept {
  Writer& writer = self<Writer>(instance);
  if (!writer.isOpen() || data == nullptr || length <= 0) return 0;
  // With 2 channels a length of 7 gives 6 samples, and the result of 6 shows the host that one was
  // not taken. A length below one frame gives 0.
  const sf_count_t count = length - length % writer.num_channel;
  const WriterType& type = writer.family.types[writer.open_type];
  const sf_count_t written = type.own_file != nullptr
                                 ? type.own_file->write(writer.own, data, count)
                                 : writeSamples(writer, type, data, count);
  writer.frames_written += written / writer.num_channel;
  return static_cast<int>(written);
}

// Only openOwn passes this on, so it has to be set before the open to have an effect; libsndfile
// files do not use it.
int writerSetTotalLength(void* instance, std::int64_t length) noexcept {
  self<Writer>(instance).expected_frames = length > 0 ? length : 0;
  return ZV_TRUE;
}

// Differs from pcmSubtypeSigned8 at 8 bits only, for formats such as WAV that store those samples
// unsigned.
int pcmSubtypeUnsigned8(int samp_bit) {
  return samp_bit == 8 ? SF_FORMAT_PCM_U8 : pcmSubtypeSigned8(samp_bit);
}

// The 0 for an unknown width is what takesWidth reads as a refusal.
int pcmSubtypeSigned8(int samp_bit) {
  switch (samp_bit) {
    case 8: return SF_FORMAT_PCM_S8;
    case 16: return SF_FORMAT_PCM_16;
    case 24: return SF_FORMAT_PCM_24;
    case 32: return SF_FORMAT_PCM_32;
    case ZV_SAMP_BIT_FLOAT: return SF_FORMAT_FLOAT;
    case ZV_SAMP_BIT_DOUBLE: return SF_FORMAT_DOUBLE;
    default: return 0;
  }
}

}  // namespace zvsnd
