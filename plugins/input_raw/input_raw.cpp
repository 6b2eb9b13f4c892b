// input_raw: reads headerless PCM whose layout comes from the player's
// pass-over flags -f, -c, -b, -H and -F.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>

#include <sys/stat.h>

#include "plugins/common/entry.h"
#include "plugins/common/readfailure.h"
#include "plugins/common/record.h"
#include "plugins/common/samplewidth.h"
#include "plugins/common/text.h"
#include "plugins/input_raw/rawformat.h"
#include "zv/option.h"
#include "zv/pluginio.h"
#include "zv/pluginoptions.h"

namespace {

using zvplug::self;
using zvraw::RawFormat;

// Checked alike for the host's setter and for -c. With 64-bit samples a frame is then at most 1024
// * 8 = 8192 bytes.
constexpr int kMaxChannels = 1024;

// Closes the file on reset or when the reader goes away; close() takes the pointer out instead, to
// see what fclose returns.
struct FileCloser {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

// The option variables start at values no flag gives (the host reads
// numbers in decimal only, so never a NaN), so that set_options can tell
// which flags the command line named; the others leave the format the host
// set, or the defaults.
constexpr int kUnset = std::numeric_limits<int>::min();

// Where the host leaves the values of the flags: the table in RawReader points at these fields,
// and setOptions reads them from here.
struct RawOptions {
  double samp_freq = std::numeric_limits<double>::quiet_NaN();
  int num_channel = kUnset;
  int samp_bit = kUnset;
  std::int32_t header_bytes = kUnset;
  char format[ZV_OPTION_VALUE_SIZE] = "";
};

struct RawReader {
  RawFormat format;
  // The verdict of the last setOptions, which open acts on; true before any, so that the defaults
  // can be opened.
  bool format_valid = true;
  RawOptions values;
  // fixed texts: the flags only, the ones the player passes over with their values
  zvOption table[5] = {
      {"-f", "-freq", "sampling rate of raw input [Hz] (8000)", "rate", ZV_TYPE_DOUBLE,
       &values.samp_freq, nullptr},
      {"-c", "-channel", "number of channels of raw input (1)", "channels", ZV_TYPE_INT,
       &values.num_channel, nullptr},
      {"-b", "-bit", "bits/sample of raw input: 8, 16, 24, 32, 33 (float), 64 (double)",
       "bits", ZV_TYPE_INT, &values.samp_bit, nullptr},
      {"-H", "-head", "bytes to skip at the start of raw input (0)", "bytes", ZV_TYPE_LONG,
       &values.header_bytes, nullptr},
      {"-F", "-format", "raw input byte order: little, big; for 8 bits: signed, unsigned",
       "format", ZV_TYPE_CHAR_ARRAY, values.format, nullptr},
  };
  zvOptions options{};
  std::unique_ptr<std::FILE, FileCloser> file;
  // Every whole sample of the file: a last frame cut short is handed over
  // as far as it goes, and the host tells the user what it drops.
  std::int64_t length_samples = 0;
  // Counted in samples, not frames, as a read may stop inside a frame.
  std::int64_t position_samples = 0;
  // A pipe or FIFO: read in order to its end, its length unknown.
  bool streaming = false;
  // Once pending, the next read hands it out before it touches the file.
  zvplug::ReadFailure failure;

  // No entry has a default or a text variable: nothing to release.
  RawReader() { zvPluginOptionsInit(&options, table, static_cast<int>(std::size(table))); }
  // A copy's table would still point at the values of the reader it was copied from.
  RawReader(const RawReader&) = delete;
  RawReader& operator=(const RawReader&) = delete;

  int sampleBytes() const { return zvraw::fileBytesPerSample(format.samp_bit); }
  // Rounds down: 7 samples in stereo are 3 frames, though read still delivers the seventh sample.
  std::int64_t lengthFrames() const { return length_samples / format.num_channel; }
};

// The finite test is there for infinity, which is greater than 0; a NaN fails either test.
bool validRate(double samp_freq) { return std::isfinite(samp_freq) && samp_freq > 0.0; }
// At least 1, because frame counts and positions are divided by the number of channels.
bool validChannels(int num_channel) { return num_channel >= 1 && num_channel <= kMaxChannels; }

// --- Format --------------------------------------------------------------------

int setSampBit(void* instance, int samp_bit) noexcept {
  // A refused width leaves the format as it was; the setters for channels and rate do the same.
  if (!zvplug::isShippedWidth(samp_bit)) return ZV_FALSE;
  self<RawReader>(instance).format.samp_bit = samp_bit;
  return ZV_TRUE;
}

// Answers without an open file, since the layout comes from the host or the flags and never from
// the file.
int getSampBit(void* instance, int* samp_bit) noexcept {
  *samp_bit = self<RawReader>(instance).format.samp_bit;
  return ZV_TRUE;
}

int setNumChannel(void* instance, int num_channel) noexcept {
  if (!validChannels(num_channel)) return ZV_FALSE;
  self<RawReader>(instance).format.num_channel = num_channel;
  return ZV_TRUE;
}

int getNumChannel(void* instance, int* num_channel) noexcept {
  *num_channel = self<RawReader>(instance).format.num_channel;
  return ZV_TRUE;
}

int setSampFreq(void* instance, double samp_freq) noexcept {
  if (!validRate(samp_freq)) return ZV_FALSE;
  self<RawReader>(instance).format.samp_freq = samp_freq;
  return ZV_TRUE;
}

int getSampFreq(void* instance, double* samp_freq) noexcept {
  *samp_freq = self<RawReader>(instance).format.samp_freq;
  return ZV_TRUE;
}

// --- Options -------------------------------------------------------------------

zvOptions* getOptions(void* instance, const char* /*host_text*/) noexcept {
  // The host fills the values through this table, then passes the same pointer to setOptions.
  return &self<RawReader>(instance).options;
}

// Takes the flags the command line named; a value that is out of range
// makes open refuse, rather than reading the file in a layout nobody asked
// for.
int setOptions(void* instance, zvOptions* options) noexcept {
  RawReader& reader = self<RawReader>(instance);
  // The values are read from the reader itself, so another reader's table would go unnoticed
  // without this test.
  if (options != &reader.options) return ZV_FALSE;
  const RawOptions& given = reader.values;
  RawFormat& format = reader.format;
  // One bad value settles it: each later test is joined with the result so far, so a good -b
  // cannot make up for a bad -f.
  bool valid = true;
  // NaN equals nothing, itself included, so the unset rate needs isnan where the integers compare
  // with kUnset.
  if (!std::isnan(given.samp_freq)) {
    valid = valid && validRate(given.samp_freq);
    format.samp_freq = given.samp_freq;
  }
  if (given.num_channel != kUnset) {
    valid = valid && validChannels(given.num_channel);
    format.num_channel = given.num_channel;
  }
  if (given.samp_bit != kUnset) {
    valid = valid && zvplug::isShippedWidth(given.samp_bit);
    format.samp_bit = given.samp_bit;
  }
  if (given.header_bytes != kUnset) {
    valid = valid && given.header_bytes >= 0;
    format.header_bytes = given.header_bytes;
  }
  if (const std::string_view text = zvplug::fieldText(given.format); !text.empty()) {
    const auto choice = zvraw::parseFormatChoice(text);
    valid = valid && choice.has_value();
    // The choice may name the byte order or the sign of 8-bit samples; what it does not name keeps
    // its value.
    if (choice && choice->order) format.order = *choice->order;
    if (choice && choice->unsigned_8bit) format.unsigned_8bit = *choice->unsigned_8bit;
  }
  reader.format_valid = valid;
  // True even for a bad value: the flags were taken, and open reports the refusal as a file type
  // error.
  return ZV_TRUE;
}

// --- File ----------------------------------------------------------------------

constexpr std::array<const char*, 2> kTypeNames = {"raw", nullptr};
constexpr std::array<const char*, 2> kTypeDescriptions = {"Headerless PCM", nullptr};
constexpr std::array<const char*, 2> kTypeFilters = {"*.raw", nullptr};

// The name alone decides, as headerless samples have nothing to recognise; the file is not opened
// here.
int isSupported(const char* file_name) noexcept {
  return zvplug::hasExtension(file_name, "raw") || zvplug::hasExtension(file_name, "pcm");
}

// Leaves the file at its end, so the caller must seek back before reading; -1 when either call
// fails.
std::int64_t fileSize(std::FILE* file) {
  if (std::fseek(file, 0, SEEK_END) != 0) return -1;
  return std::ftell(file);
}

// A stream's header is read past, since it cannot be sought over.
int openStream(RawReader& reader, const char* file_name) {
  // Opening a FIFO for reading waits until something opens it for writing.
  reader.file.reset(std::fopen(file_name, "rb"));
  if (!reader.file) return 0;
  reader.streaming = true;
  // With no known end, the largest count makes read ask for all the host wants; the stream ends
  // when fread comes up short.
  reader.length_samples = std::numeric_limits<std::int64_t>::max();
  reader.position_samples = 0;
  // A stream that ends inside its header still opens, and its first read finds no samples.
  for (std::int64_t left = reader.format.header_bytes; left > 0; --left) {
    if (std::fgetc(reader.file.get()) == EOF) break;
  }
  return 1;
}

int open(void* instance, const char* file_name, const char* mode) noexcept {
  RawReader& reader = self<RawReader>(instance);
  if (file_name == nullptr || mode == nullptr || mode[0] != 'r') return ZV_PLUGIN_ERROR;
  if (!reader.format_valid) return ZV_PLUGIN_ERROR_FILE_TYPE;
  struct stat info {};
  // The kind of file is settled before opening: a FIFO has no size to measure, and a directory can
  // be opened by fopen on some systems but not read.
  if (stat(file_name, &info) != 0) return 0;
  if (S_ISFIFO(info.st_mode)) return openStream(reader, file_name);
  if (!S_ISREG(info.st_mode)) return 0;
  reader.file.reset(std::fopen(file_name, "rb"));
  if (!reader.file) return 0;
  const std::int64_t size = fileSize(reader.file.get());
  const std::int64_t data_bytes = size - reader.format.header_bytes;
  // Whole samples only: 1003 bytes with a header of 44 leave 959, which is 479 samples of 16 bits
  // and an odd byte left out. A header longer than the file gives 0 samples, and the file opens
  // empty.
  reader.length_samples = data_bytes > 0 ? data_bytes / reader.sampleBytes() : 0;
  reader.position_samples = 0;
  // Measuring left the file at its end, so this moves to the first sample. A failed size is caught
  // here too, after its -1 gave a length of 0.
  if (size < 0 || std::fseek(reader.file.get(), reader.format.header_bytes, SEEK_SET) != 0) {
    reader.file.reset();
    return 0;
  }
  return 1;
}

int close(void* instance) noexcept {
  RawReader& reader = self<RawReader>(instance);
  // Ownership is released first, so the deleter cannot close the file a second time. Without an
  // open file the answer is ZV_FALSE.
  const bool closed = reader.file && std::fclose(reader.file.release()) == 0;
  return closed ? ZV_TRUE : ZV_FALSE;
}

// The length asked for and the count returned are in samples, not frames.
int read(void* instance, void* data, int length) noexcept {
  RawReader& reader = self<RawReader>(instance);
  if (reader.failure.pending()) return reader.failure.take();
  if (!reader.file || data == nullptr || length <= 0) return 0;
  const std::int64_t left = reader.length_samples - reader.position_samples;
  // Compared in 64 bits, since left may be far beyond an int; the result is at most length and so
  // fits one.
  const int wanted = static_cast<int>(std::min<std::int64_t>(length, left));
  if (wanted <= 0) return 0;
  auto* block = static_cast<unsigned char*>(data);
  // With the sample as fread's unit, the count holds whole samples only.
  const int got = static_cast<int>(
      std::fread(block, static_cast<std::size_t>(reader.sampleBytes()),
                 static_cast<std::size_t>(wanted), reader.file.get()));
  // The samples arrive in the file's layout and are converted where they lie; only the got samples
  // that were read are touched.
  zvraw::decodeInPlace(block, got, reader.format);
  reader.position_samples += got;
  // A short count without an error is the end of the file or stream. After an error, the samples
  // already read are passed on with it.
  if (got < wanted && std::ferror(reader.file.get()))
    return reader.failure.fail(got, std::strerror(errno));
  return got;
}

const char* getErrorText(void* instance) noexcept {
  return self<RawReader>(instance).failure.text();
}

int seek(void* instance, std::int64_t position) noexcept {
  RawReader& reader = self<RawReader>(instance);
  if (!reader.file || reader.streaming) return ZV_FALSE;
  // A position before the start becomes frame 0, and one past the end becomes the end, where read
  // returns 0 unless part of a frame is left.
  const std::int64_t frame = std::clamp<std::int64_t>(position, 0, reader.lengthFrames());
  // Frame 100 of 16-bit stereo behind a header of 44 bytes is at 44 + 100 * 2 * 2 = 444.
  const std::int64_t offset =
      reader.format.header_bytes + frame * reader.format.num_channel * reader.sampleBytes();
  if (std::fseek(reader.file.get(), offset, SEEK_SET) != 0) return ZV_FALSE;
  // Set only once the file has moved, so that read's count of what is left agrees with the file.
  reader.position_samples = frame * reader.format.num_channel;
  return ZV_TRUE;
}

std::int64_t getTotalLength(void* instance) noexcept {
  const RawReader& reader = self<RawReader>(instance);
  return reader.streaming ? 0 : reader.lengthFrames();
}

std::int64_t getCurrentPosition(void* instance) noexcept {
  const RawReader& reader = self<RawReader>(instance);
  // Rounds down to the frame begun: after 5 samples in stereo this is 2.
  return reader.file ? reader.position_samples / reader.format.num_channel : -1;
}

// --- Record --------------------------------------------------------------------

constexpr const char* kInformation =
    "input_raw: reads headerless PCM, whose layout the command line gives.\n"
    "File type: raw (*.raw, *.pcm); any other file when it is named.\n"
    "Options:\n"
    "  -f -freq RATE       sampling rate in Hz (default 8000)\n"
    "  -c -channel N       number of interleaved channels (default 1)\n"
    "  -b -bit BITS        8, 16, 24 or 32-bit integers, 33 for 32-bit float,\n"
    "                      64 for 64-bit float (default 16)\n"
    "  -H -head BYTES      bytes to skip at the start of the file (default 0)\n"
    "  -F -format ORDER    little (le, l) or big (be, b) byte order (default\n"
    "                      little); for 8 bits, signed (s) or unsigned (u)\n"
    "                      (default signed)\n";

// Priority 4 comes after input_ffmpeg's 3, which turns down *.raw and *.pcm by name and so leaves
// them for this reader.
constinit zvIoPluginRec record = zvplug::ioRecord({
    .kind = zvplug::IoKind::Input,
    .priority = 4,
    .description = "Headerless PCM reader",
    .information = kInformation,
    .instances = zvplug::kInstancesOf<RawReader>,
    .get_options = getOptions, .set_options = setOptions,
    .file_types = zvplug::oneFileType(kTypeNames.data(), kTypeDescriptions.data(),
                                      kTypeFilters.data()),
    .is_supported = isSupported,
    .get_error_text = getErrorText,
    .set_samp_bit = setSampBit, .get_samp_bit = getSampBit,
    .set_num_channel = setNumChannel, .get_num_channel = getNumChannel,
    .set_samp_freq = setSampFreq, .get_samp_freq = getSampFreq,
    .open = open, .close = close, .get_current_position = getCurrentPosition,
    .input = {.read = read, .seek = seek, .get_total_length = getTotalLength},
});

}  // namespace

ZVPLUG_EXPORT_RECORD(record)
