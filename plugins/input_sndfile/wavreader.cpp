#include "plugins/input_sndfile/wavreader.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <utility>

#include "plugins/common/entry.h"
#include "plugins/common/packed24.h"

namespace zvsndin {

// --- The file -------------------------------------------------------------------------

namespace {

// The INFO items libsndfile reads, by its string numbers.
constexpr std::array<std::pair<const char*, int>, 9> kInfoItems = {{
    {"INAM", SF_STR_TITLE}, {"IART", SF_STR_ARTIST}, {"IPRD", SF_STR_ALBUM},
    {"IGNR", SF_STR_GENRE}, {"ICRD", SF_STR_DATE}, {"ICMT", SF_STR_COMMENT},
    {"ICOP", SF_STR_COPYRIGHT}, {"ISFT", SF_STR_SOFTWARE}, {"ITRK", SF_STR_TRACKNUMBER},
}};

// INFO items libsndfile passes over, among them ffmpeg's track ("IPRT").
constexpr std::array<const char*, 24> kPassedOverItems = {
    "IARL", "ICMS", "ICRP", "IDIM", "IDPI", "IENG", "IKEY", "ILGT", "IMED", "IPLT", "ISBJ", "ISHP",
    "ISRC", "ISRF", "ITCH", "IPRT", "IWRI", "ISMP", "IDIT", "IAS1", "IBPM", "ILNG", "ISTR", "TLEN"};

// Longer texts are left to libsndfile, whose own limits then apply.
constexpr std::size_t kMaxText = 255;

// Channels and rates beyond these are left to libsndfile, which refuses
// some of them.
constexpr int kMaxChannels = 256;
constexpr std::uint32_t kMaxRate = 1000000;

}  // namespace

struct WavFile {
  // Provided, so that making one leaves the buffer as it is: value
  // initialisation would zero all 64 KiB of it for every file probed,
  // though only bytes read into it are ever looked at.
  WavFile() {}
  WavFile(const WavFile&) = delete;
  WavFile& operator=(const WavFile&) = delete;
  ~WavFile() {
    if (fd >= 0) ::close(fd);
  }

  int fd = -1;
  // The file as it was when opened, to tell later whether it still is.
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  WavFormat format{};
  int sample_bytes = 0;
  bool is_float = false;
  off_t data_start = 0;
  off_t data_end = 0;  // where the samples end, in a file cut short the file's end
  // The samples there are and the next to read, counted over every
  // channel: a file cut short may end inside a frame.
  std::int64_t samples = 0;
  std::int64_t sample_position = 0;
  // The host asks for a few thousand samples at a time: a call to the
  // system for each would cost more than the samples.
  std::array<unsigned char, 1 << 16> buffer;
  off_t buffer_at = 0;  // where in the file buffer begins
  std::size_t buffered = 0;
  // Present texts end in NUL; an empty one is absent.
  std::array<std::array<char, kMaxText + 1>, kInfoItems.size()> texts{};
};

namespace {

// --- The header -----------------------------------------------------------------------

std::uint32_t le32(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::uint16_t le16(const unsigned char* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

std::uint64_t le64(const unsigned char* bytes) {
  return le32(bytes) | static_cast<std::uint64_t>(le32(bytes + 4)) << 32;
}

// Reads size bytes at at, as far as the file goes; -1 on an error.
ssize_t readFully(int fd, unsigned char* bytes, std::size_t size, off_t at) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = pread(fd, bytes + done, size - done, at + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

// The first bytes of the file, read in one call: they hold the header of
// a usual WAV file, and its first samples.
constexpr std::uint64_t kHeadBytes = 4096;

void readHead(WavFile& file, std::uint64_t file_size) {
  const ssize_t got = readFully(file.fd, file.buffer.data(), std::min(kHeadBytes, file_size), 0);
  file.buffer_at = 0;
  file.buffered = got > 0 ? static_cast<std::size_t>(got) : 0;
}

// size bytes of the header at at, from the buffer where it holds them.
bool readAt(const WavFile& file, off_t at, void* bytes, std::size_t size) {
  const off_t from = at - file.buffer_at;
  if (from >= 0 && static_cast<std::size_t>(from) <= file.buffered &&
      size <= file.buffered - static_cast<std::size_t>(from)) {
    std::memcpy(bytes, file.buffer.data() + from, size);
    return true;
  }
  return pread(file.fd, bytes, size, at) == static_cast<ssize_t>(size);
}

// The GUID tail every extensible subformat shares.
constexpr unsigned char kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                         0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// What the header walk has found so far.
struct Header {
  bool rf64 = false;
  bool extensible = false;
  bool have_fmt = false;
  bool have_data = false;
  bool have_list = false;
  std::uint64_t riff_size = 0;
  std::uint64_t ds64_data_size = 0;
  std::uint64_t data_size = 0;
  std::uint64_t stated_data_size = 0;
  bool cut_short = false;  // the file ends inside its data
  int block_align = 0;
};

constexpr std::uint16_t kTagPcm = 1;
constexpr std::uint16_t kTagFloat = 3;
constexpr std::uint16_t kTagExtensible = 0xFFFE;

// A fmt chunk of plain PCM or float in whole bytes.
bool takeFmt(WavFile& file, Header& header, const unsigned char* body, std::uint32_t size) {
  if (header.have_fmt || size < 16) return false;
  std::uint16_t tag = le16(body);
  const int channels = le16(body + 2);
  const std::uint32_t rate = le32(body + 4);
  const int block_align = le16(body + 12);
  const int bits = le16(body + 14);
  if (tag == kTagExtensible) {
    if (size < 40 || le16(body + 16) < 22 || le16(body + 18) != bits ||
        std::memcmp(body + 26, kGuidTail, sizeof kGuidTail) != 0)
      return false;
    tag = le16(body + 24);
    header.extensible = true;
  }
  const bool is_float = tag == kTagFloat;
  const bool width_ok = is_float ? bits == 32 || bits == 64
                                 : tag == kTagPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  if (!width_ok || channels < 1 || channels > kMaxChannels || rate < 1 || rate > kMaxRate ||
      block_align != channels * bits / 8)
    return false;
  file.format.channels = channels;
  file.format.samplerate = static_cast<int>(rate);
  file.sample_bytes = bits / 8;
  file.is_float = is_float;
  header.block_align = block_align;
  header.have_fmt = true;
  return true;
}

// ds64 of RF64: the real sizes, without a table of other chunks'.
bool takeDs64(Header& header, const unsigned char* body, std::uint32_t size) {
  if (!header.rf64 || size < 28 || le32(body + 24) != 0) return false;
  header.riff_size = le64(body);
  header.ds64_data_size = le64(body + 8);
  return true;
}

constexpr int kPassedOver = -1;
constexpr int kUnknown = -2;

// The item's place among kInfoItems, or what else it is.
int infoSlot(const unsigned char* id) {
  for (std::size_t i = 0; i < kInfoItems.size(); ++i) {
    if (std::memcmp(id, kInfoItems[i].first, 4) == 0) return static_cast<int>(i);
  }
  const bool passed_over = std::any_of(kPassedOverItems.begin(), kPassedOverItems.end(),
                                       [id](const char* item) { return std::memcmp(id, item, 4) == 0; });
  return passed_over ? kPassedOver : kUnknown;
}

// An INFO list whose items are all known, each of libsndfile's once, with
// texts of printable characters up to their first NUL.
bool takeList(WavFile& file, Header& header, const unsigned char* body, std::uint32_t size) {
  if (header.have_list || size < 4 || std::memcmp(body, "INFO", 4) != 0) return false;
  header.have_list = true;
  std::uint32_t at = 4;
  while (at < size) {
    if (size - at < 8) return false;
    const int slot = infoSlot(body + at);
    const std::uint32_t length = le32(body + at + 4);
    if (slot == kUnknown || length > size - at - 8 || length > kMaxText) return false;
    if (slot == kPassedOver) {
      at += 8 + length + (length & 1);
      continue;
    }
    auto& text = file.texts[static_cast<std::size_t>(slot)];
    if (text[0] != '\0') return false;
    const unsigned char* bytes = body + at + 8;
    const std::size_t used = std::find(bytes, bytes + length, 0) - bytes;
    if (std::any_of(bytes, bytes + used, [](unsigned char c) { return c < 0x20 || c == 0x7F; }))
      return false;
    std::memcpy(text.data(), bytes, used);
    text[used] = '\0';
    at += 8 + length + (length & 1);
  }
  return at == size;
}

// Chunks libsndfile reads for nothing this reader gives: the fact count,
// the PEAK of float files and padding.
bool isIgnored(const unsigned char* id) {
  return std::memcmp(id, "fact", 4) == 0 || std::memcmp(id, "PEAK", 4) == 0 ||
         std::memcmp(id, "JUNK", 4) == 0;
}

// The largest chunk besides data this reader reads whole.
constexpr std::uint32_t kMaxChunk = 8192;

// Takes the chunk whose header is at at; false when it is not understood.
bool takeChunk(WavFile& file, Header& header, off_t at, const unsigned char* head,
               std::uint64_t file_size) {
  const std::uint32_t size = le32(head + 4);
  const std::uint64_t body_at = static_cast<std::uint64_t>(at) + 8;
  if (std::memcmp(head, "data", 4) == 0) {
    if (header.have_data || !header.have_fmt) return false;
    header.have_data = true;
    file.data_start = static_cast<off_t>(body_at);
    header.data_size = header.rf64 && size == 0xFFFFFFFF ? header.ds64_data_size : size;
    // Writers that cannot seek back put a size near the 32-bit limit where
    // the data's is unknown: such a file is whole as far as it goes.
    header.stated_data_size = !header.rf64 && size >= 0x7FFFF000 ? 0 : header.data_size;
    return header.data_size > 0 && (header.rf64 || size != 0xFFFFFFFF);
  }
  if (body_at + size > file_size) return false;
  if (isIgnored(head)) return true;
  if (size > kMaxChunk) return false;
  unsigned char body[kMaxChunk];
  if (!readAt(file, static_cast<off_t>(body_at), body, size)) return false;
  if (std::memcmp(head, "fmt ", 4) == 0) return takeFmt(file, header, body, size);
  if (std::memcmp(head, "ds64", 4) == 0 && at == 12) return takeDs64(header, body, size);
  if (std::memcmp(head, "LIST", 4) == 0) return takeList(file, header, body, size);
  return false;
}

// Walks every chunk to the file's end. A data chunk that claims more than
// the file holds is read as far as it goes, and nothing follows it.
bool walkChunks(WavFile& file, Header& header, std::uint64_t file_size) {
  std::uint64_t at = 12;
  while (at < file_size) {
    unsigned char head[8];
    if (file_size - at < 8 || !readAt(file, static_cast<off_t>(at), head, sizeof head) ||
        !takeChunk(file, header, static_cast<off_t>(at), head, file_size))
      return false;
    const std::uint64_t size = std::memcmp(head, "data", 4) == 0 ? header.data_size : le32(head + 4);
    const std::uint64_t end = at + 8 + size;
    if (end >= file_size) {
      // Cut short: what is there of the data is the sound.
      if (end > file_size) {
        header.data_size = file_size - (at + 8);
        header.cut_short = true;
      }
      return std::memcmp(head, "data", 4) == 0 || end == file_size;
    }
    at = end + (size & 1);
  }
  return at == file_size;
}

bool readHeader(WavFile& file, std::uint64_t file_size) {
  unsigned char riff[12];
  if (!readAt(file, 0, riff, sizeof riff) || std::memcmp(riff + 8, "WAVE", 4) != 0)
    return false;
  Header header;
  header.rf64 = std::memcmp(riff, "RF64", 4) == 0;
  if (!header.rf64 && std::memcmp(riff, "RIFF", 4) != 0) return false;
  header.riff_size = le32(riff + 4);
  if (header.rf64 && header.riff_size != 0xFFFFFFFF) return false;
  if (!walkChunks(file, header, file_size) || !header.have_data) return false;
  // The RIFF size ends at the file's end, or past it when the file was cut
  // short inside its data.
  const std::uint64_t data_end = static_cast<std::uint64_t>(file.data_start) + header.data_size;
  const bool cut = data_end == file_size && header.riff_size + 8 > file_size;
  if (header.riff_size + 8 != file_size && !cut) return false;
  file.data_end = static_cast<off_t>(data_end);
  const int subtype = file.is_float ? (file.sample_bytes == 4 ? SF_FORMAT_FLOAT : SF_FORMAT_DOUBLE)
                                    : file.sample_bytes == 1   ? SF_FORMAT_PCM_U8
                                    : file.sample_bytes == 2   ? SF_FORMAT_PCM_16
                                    : file.sample_bytes == 3   ? SF_FORMAT_PCM_24
                                                               : SF_FORMAT_PCM_32;
  const int major = header.rf64 ? SF_FORMAT_RF64 : header.extensible ? SF_FORMAT_WAVEX : SF_FORMAT_WAV;
  file.format.sf_format = major | subtype;
  const auto align = static_cast<std::uint64_t>(header.block_align);
  file.format.frames = static_cast<std::int64_t>(header.data_size / align);
  file.format.stated_frames = static_cast<std::int64_t>(header.stated_data_size / align);
  // As libsndfile reads them: a data chunk of part of a frame more than
  // whole ones ends at its whole frames, a file cut short at its last whole
  // sample.
  file.samples = header.cut_short
                     ? static_cast<std::int64_t>(header.data_size /
                                                 static_cast<std::uint64_t>(file.sample_bytes))
                     : file.format.frames * file.format.channels;
  // Without a whole frame the length is libsndfile's to tell.
  return file.format.frames > 0;
}

// --- Samples --------------------------------------------------------------------------

// Reads size bytes at at through the buffer, as far as the file goes; -1
// on an error. Reads at least as large as the buffer go straight to bytes.
ssize_t readBuffered(WavFile& file, unsigned char* bytes, std::size_t size, off_t at) {
  std::size_t done = 0;
  while (done < size) {
    const off_t want = at + static_cast<off_t>(done);
    const std::size_t left = size - done;
    if (want >= file.buffer_at && want < file.buffer_at + static_cast<off_t>(file.buffered)) {
      const std::size_t from = static_cast<std::size_t>(want - file.buffer_at);
      const std::size_t n = std::min(left, file.buffered - from);
      std::memcpy(bytes + done, file.buffer.data() + from, n);
      done += n;
      continue;
    }
    // Half a buffer or more goes straight to the caller: copying it would
    // cost more than the system call a buffer saves.
    if (left >= file.buffer.size() / 2) {
      const ssize_t got = readFully(file.fd, bytes + done, left, want);
      return got < 0 ? -1 : static_cast<ssize_t>(done) + got;
    }
    // Nothing after the samples is ever read.
    const std::size_t fill =
        want < file.data_end
            ? std::min(file.buffer.size(), static_cast<std::size_t>(file.data_end - want))
            : 0;
    const ssize_t got = readFully(file.fd, file.buffer.data(), fill, want);
    if (got < 0) return -1;
    file.buffer_at = want;
    file.buffered = static_cast<std::size_t>(got);
    if (got == 0) break;
  }
  return static_cast<ssize_t>(done);
}

// Widens count samples of in_bytes each, stored from the byte at raw, to
// Sample at out, each by value. The raw bytes lie at or after the place
// of their own sample in out, so a forward pass reads each before it is
// overwritten.
template <typename Sample, typename Value>
void widen(const unsigned char* raw, std::size_t in_bytes, Sample* out, std::size_t count,
           Value value) {
  for (std::size_t i = 0; i < count; ++i) {
    const Sample sample = value(raw + i * in_bytes);
    std::memcpy(out + i, &sample, sizeof sample);
  }
}

std::int16_t fromUnsigned8(const unsigned char* b) { return static_cast<std::int16_t>(b[0] - 128); }

std::int16_t from16(const unsigned char* b) { return static_cast<std::int16_t>(le16(b)); }

std::int32_t from32(const unsigned char* b) { return static_cast<std::int32_t>(le32(b)); }

double fromFloat(const unsigned char* b) {
  const std::uint32_t bits = le32(b);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

double fromDouble(const unsigned char* b) {
  const std::uint64_t bits = le64(b);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void convert(const WavFile& file, unsigned char* raw, void* data, std::size_t count) {
  constexpr bool kLittle = std::endian::native == std::endian::little;
  if (file.is_float) {
    if (file.sample_bytes == 4) widen(raw, 4, static_cast<double*>(data), count, fromFloat);
    else if (!kLittle) widen(raw, 8, static_cast<double*>(data), count, fromDouble);
    return;
  }
  // 16 and 32 bits are already stored as a little-endian machine holds them.
  switch (file.sample_bytes) {
    case 1: widen(raw, 1, static_cast<std::int16_t*>(data), count, fromUnsigned8); break;
    case 2: if (!kLittle) widen(raw, 2, static_cast<std::int16_t*>(data), count, from16); break;
    case 3: zvplug::unpack24(raw, static_cast<std::int32_t*>(data), count); break;
    default: if (!kLittle) widen(raw, 4, static_cast<std::int32_t*>(data), count, from32); break;
  }
}

// Bytes of one sample in the container a reader hands over.
std::size_t containerBytes(const WavFile& file) {
  if (file.is_float) return sizeof(double);
  return file.sample_bytes <= 2 ? sizeof(std::int16_t) : sizeof(std::int32_t);
}

}  // namespace

// --- Entry points ---------------------------------------------------------------------

WavFile* openWav(const char* path, int* refused) noexcept {
  struct stat named {};
  // Opening a FIFO would wait for its writer, and what it read would be
  // lost to libsndfile.
  if (std::strcmp(path, "-") == 0 || stat(path, &named) != 0 || !S_ISREG(named.st_mode))
    return nullptr;
  WavFile* file = zvplug::create<WavFile>();
  if (file == nullptr) return nullptr;
  file->fd = ::open(path, O_RDONLY | O_CLOEXEC);
  struct stat opened {};
  if (file->fd < 0 || fstat(file->fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    zvplug::destroy(file);
    return nullptr;
  }
  readHead(*file, static_cast<std::uint64_t>(opened.st_size));
  if (!readHeader(*file, static_cast<std::uint64_t>(opened.st_size))) {
    if (refused != nullptr) {
      *refused = file->fd;
      file->fd = -1;
    }
    zvplug::destroy(file);
    return nullptr;
  }
  file->device = opened.st_dev;
  file->inode = opened.st_ino;
  file->size = opened.st_size;
  file->modified = opened.st_mtim;
  return file;
}

void closeWav(WavFile* file) noexcept { zvplug::destroy(file); }

bool isWavFileOf(const WavFile& file, const char* path) noexcept {
  struct stat named {};
  return stat(path, &named) == 0 && named.st_dev == file.device && named.st_ino == file.inode &&
         named.st_size == file.size && named.st_mtim.tv_sec == file.modified.tv_sec &&
         named.st_mtim.tv_nsec == file.modified.tv_nsec;
}

const WavFormat& wavFormat(const WavFile& file) noexcept { return file.format; }

std::int64_t readWav(WavFile& file, void* data, std::int64_t count) noexcept {
  const std::int64_t wanted = std::min(count, file.samples - file.sample_position);
  if (wanted <= 0) return 0;
  const std::size_t samples = static_cast<std::size_t>(wanted);
  // The raw bytes go to the end of the caller's block, and are widened
  // from its start.
  const std::size_t raw_bytes = samples * static_cast<std::size_t>(file.sample_bytes);
  unsigned char* block = static_cast<unsigned char*>(data);
  unsigned char* raw = block + samples * containerBytes(file) - raw_bytes;
  const off_t at = file.data_start + static_cast<off_t>(file.sample_position * file.sample_bytes);
  const ssize_t got = readBuffered(file, raw, raw_bytes, at);
  if (got < 0) return -1;
  // A file that shrank since it was opened ends in whole frames.
  std::int64_t read = got / file.sample_bytes;
  if (read < wanted) read -= (file.sample_position + read) % file.format.channels;
  convert(file, raw, data, static_cast<std::size_t>(read));
  file.sample_position += read;
  return read;
}

void seekWav(WavFile& file, std::int64_t frame) noexcept {
  file.sample_position = frame * file.format.channels;
}

std::int64_t wavPosition(const WavFile& file) noexcept {
  return file.sample_position / file.format.channels;
}

const char* wavTag(const WavFile& file, int sf_string) noexcept {
  for (std::size_t i = 0; i < kInfoItems.size(); ++i) {
    if (kInfoItems[i].second == sf_string && file.texts[i][0] != '\0') return file.texts[i].data();
  }
  return nullptr;
}

}  // namespace zvsndin
