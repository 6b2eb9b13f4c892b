#include "plugins/input_sndfile/statedlength.h"

#include <sndfile.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace zvsndin {

namespace {

// No real file has more chunks; a longer walk only costs time.
constexpr int kMaxChunks = 4096;
constexpr std::int64_t kNone = -1;

bool readAt(int fd, std::int64_t at, unsigned char* bytes, std::size_t size) {
  return pread(fd, bytes, size, static_cast<off_t>(at)) == static_cast<ssize_t>(size);
}

std::uint64_t bigEndian(const unsigned char* bytes, int count) {
  std::uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
  return value;
}

std::uint64_t littleEndian(const unsigned char* bytes, int count) {
  std::uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

// Writers that cannot seek back, such as sox and ffmpeg on a pipe, put a
// size near the 32-bit limit where the data's is unknown.
constexpr std::uint64_t kPlaceholderSizes = 0x7FFFF000;

// RIFF and RF64: the data chunk's size, RF64's from its ds64 chunk.
std::int64_t riffData(int fd) {
  unsigned char head[12];
  if (!readAt(fd, 0, head, sizeof head)) return kNone;
  const bool rf64 = std::memcmp(head, "RF64", 4) == 0;
  std::int64_t ds64_data = kNone;
  std::int64_t at = 12;
  for (int n = 0; n < kMaxChunks; ++n) {
    unsigned char chunk[16];
    if (!readAt(fd, at, chunk, 8)) return kNone;
    const std::uint64_t size = littleEndian(chunk + 4, 4);
    if (rf64 && std::memcmp(chunk, "ds64", 4) == 0 && readAt(fd, at + 8, chunk, 16))
      ds64_data = static_cast<std::int64_t>(littleEndian(chunk + 8, 8));
    if (std::memcmp(chunk, "data", 4) == 0) {
      if (rf64 && size == 0xFFFFFFFF) return ds64_data;
      return size < kPlaceholderSizes ? static_cast<std::int64_t>(size) : kNone;
    }
    if (size == 0xFFFFFFFF) return kNone;
    at += 8 + static_cast<std::int64_t>(size + (size & 1));
  }
  return kNone;
}

// W64: chunks named by GUIDs whose first bytes are the RIFF ids, their
// 64-bit sizes counting their 24-byte headers, each on 8 bytes.
std::int64_t w64Data(int fd) {
  std::int64_t at = 40;
  for (int n = 0; n < kMaxChunks; ++n) {
    unsigned char chunk[24];
    if (!readAt(fd, at, chunk, sizeof chunk)) return kNone;
    const std::uint64_t size = littleEndian(chunk + 16, 8);
    if (size < 24 || size > (std::uint64_t{1} << 62)) return kNone;
    if (std::memcmp(chunk, "data", 4) == 0) return static_cast<std::int64_t>(size - 24);
    at += static_cast<std::int64_t>((size + 7) & ~std::uint64_t{7});
  }
  return kNone;
}

// AIFF and AIFC: the SSND chunk without its offset and block size fields
// and the bytes its offset skips.
std::int64_t aiffData(int fd) {
  std::int64_t at = 12;
  for (int n = 0; n < kMaxChunks; ++n) {
    unsigned char chunk[12];
    if (!readAt(fd, at, chunk, 8)) return kNone;
    const std::uint64_t size = bigEndian(chunk + 4, 4);
    if (std::memcmp(chunk, "SSND", 4) == 0) {
      if (size < 8 || !readAt(fd, at + 8, chunk + 8, 4)) return kNone;
      const std::uint64_t offset = bigEndian(chunk + 8, 4);
      if (size >= kPlaceholderSizes) return kNone;
      return size - 8 >= offset ? static_cast<std::int64_t>(size - 8 - offset) : kNone;
    }
    at += 8 + static_cast<std::int64_t>(size + (size & 1));
  }
  return kNone;
}

// CAF: the data chunk without its edit count; -1 says it runs to the end.
std::int64_t cafData(int fd) {
  std::int64_t at = 8;
  for (int n = 0; n < kMaxChunks; ++n) {
    unsigned char chunk[12];
    if (!readAt(fd, at, chunk, sizeof chunk)) return kNone;
    const std::int64_t size = static_cast<std::int64_t>(bigEndian(chunk + 4, 8));
    if (size < 0 || size > (std::int64_t{1} << 62)) return kNone;
    if (std::memcmp(chunk, "data", 4) == 0) return size >= 4 ? size - 4 : kNone;
    at += 12 + size;
  }
  return kNone;
}

// AU: the data size at offset 8; all ones means unknown.
std::int64_t auData(int fd) {
  unsigned char head[12];
  if (!readAt(fd, 0, head, sizeof head)) return kNone;
  const std::uint64_t size = bigEndian(head + 8, 4);
  return size < kPlaceholderSizes ? static_cast<std::int64_t>(size) : kNone;
}

std::int64_t statedDataBytes(int fd, int major) {
  switch (major) {
    case SF_FORMAT_WAV: case SF_FORMAT_WAVEX: case SF_FORMAT_RF64: return riffData(fd);
    case SF_FORMAT_W64: return w64Data(fd);
    case SF_FORMAT_AIFF: return aiffData(fd);
    case SF_FORMAT_CAF: return cafData(fd);
    case SF_FORMAT_AU: return auData(fd);
    default: return kNone;
  }
}

// Bytes of one sample stored as it is; 0 for coded sound.
int sampleBytesOf(int subtype) {
  switch (subtype) {
    case SF_FORMAT_PCM_S8: case SF_FORMAT_PCM_U8: case SF_FORMAT_ULAW: case SF_FORMAT_ALAW:
      return 1;
    case SF_FORMAT_PCM_16: return 2;
    case SF_FORMAT_PCM_24: return 3;
    case SF_FORMAT_PCM_32: case SF_FORMAT_FLOAT: return 4;
    case SF_FORMAT_DOUBLE: return 8;
    default: return 0;
  }
}

// Where the audio begins: after an ID3v2 tag, with its footer.
std::int64_t afterId3(int fd) {
  unsigned char head[10];
  if (!readAt(fd, 0, head, sizeof head) || std::memcmp(head, "ID3", 3) != 0) return 0;
  const std::int64_t size = (head[6] & 0x7F) << 21 | (head[7] & 0x7F) << 14 |
                            (head[8] & 0x7F) << 7 | (head[9] & 0x7F);
  return 10 + size + ((head[5] & 0x10) != 0 ? 10 : 0);
}

// The bytes of the side information after a layer III frame header, by
// its version and channel mode bits.
int sideInfoBytes(const unsigned char* header) {
  const bool mpeg1 = ((header[1] >> 3) & 3) == 3;
  const bool mono = (header[3] >> 6) == 3;
  return mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
}

bool isLayer3Header(const unsigned char* bytes) {
  return bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0 && ((bytes[1] >> 1) & 3) == 1 &&
         ((bytes[1] >> 3) & 3) != 1 && (bytes[2] >> 4) != 0xF && ((bytes[2] >> 2) & 3) != 3;
}

}  // namespace

bool mpegCountsItsFrames(int fd) noexcept {
  // The first frame's header lies within the first bytes after the tag.
  constexpr std::size_t kSearched = 4096;
  unsigned char bytes[kSearched + 64] = {};
  const std::int64_t start = afterId3(fd);
  const ssize_t got = pread(fd, bytes, sizeof bytes, static_cast<off_t>(start));
  if (got < 64) return false;
  const std::size_t last = std::min<std::size_t>(static_cast<std::size_t>(got) - 64, kSearched);
  for (std::size_t at = 0; at <= last; ++at) {
    if (!isLayer3Header(bytes + at)) continue;
    const unsigned char* tag = bytes + at + 4 + sideInfoBytes(bytes + at);
    const bool xing = std::memcmp(tag, "Xing", 4) == 0 || std::memcmp(tag, "Info", 4) == 0;
    if (xing) return (tag[7] & 1) != 0;  // the flag of the frame count
    return std::memcmp(bytes + at + 36, "VBRI", 4) == 0;
  }
  return false;
}

std::int64_t statedFrames(int fd, int sf_format, int channels) noexcept {
  const int sample_bytes = sampleBytesOf(sf_format & SF_FORMAT_SUBMASK);
  if (fd < 0 || sample_bytes == 0 || channels < 1) return 0;
  const std::int64_t bytes = statedDataBytes(fd, sf_format & SF_FORMAT_TYPEMASK);
  return bytes > 0 ? bytes / (std::int64_t{sample_bytes} * channels) : 0;
}

}  // namespace zvsndin
