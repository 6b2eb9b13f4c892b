#include "plugins/flac/flacheader.h"

#include <sndfile.h>

#include <cstring>

#include "plugins/sndfile/songtags.h"

namespace zvflac {

namespace {

// The comment names libsndfile gives its strings in FLAC files, which its
// reader and others read back.
const char* commentName(int sf_string) {
  switch (sf_string) {
    case SF_STR_TITLE: return "title";
    case SF_STR_COPYRIGHT: return "copyright";
    case SF_STR_SOFTWARE: return "software";
    case SF_STR_ARTIST: return "artist";
    case SF_STR_COMMENT: return "comment";
    case SF_STR_DATE: return "date";
    case SF_STR_ALBUM: return "album";
    case SF_STR_TRACKNUMBER: return "tracknumber";
    case SF_STR_GENRE: return "genre";
    default: return nullptr;
  }
}

// Bytes put one after another into a span, which stops taking them
// once it is full.
struct Bytes {
  std::span<std::uint8_t> out;
  std::size_t size = 0;
  bool full = false;

  void put(const void* bytes, std::size_t n) {
    if (full || n > out.size() - size) {
      full = true;
      return;
    }
    std::memcpy(out.data() + size, bytes, n);
    size += n;
  }
  // Little-endian when big is false, as the comment block counts.
  void number(std::uint32_t value, int n, bool big) {
    std::uint8_t bytes[4];
    for (int i = 0; i < n; ++i)
      bytes[big ? n - 1 - i : i] = static_cast<std::uint8_t>(value >> (8 * i));
    put(bytes, static_cast<std::size_t>(n));
  }
};

void putComment(int sf_string, const char* text, void* user) {
  auto& bytes = *static_cast<Bytes*>(user);
  const char* name = commentName(sf_string);
  if (name == nullptr) return;
  const std::size_t name_size = std::strlen(name), text_size = std::strlen(text);
  bytes.number(static_cast<std::uint32_t>(name_size + 1 + text_size), 4, false);
  bytes.put(name, name_size);
  bytes.put("=", 1);
  bytes.put(text, text_size);
}

// The comment block's body: the vendor, then how many comments and each.
void putComments(Bytes& bytes, const char* vendor, const zvSongInfo& tags) {
  const std::size_t vendor_size = std::strlen(vendor);
  bytes.number(static_cast<std::uint32_t>(vendor_size), 4, false);
  bytes.put(vendor, vendor_size);
  const std::size_t count_at = bytes.size;
  bytes.number(0, 4, false);
  std::uint32_t count = 0;
  zvsnd::forEachTag(
      tags,
      [](int sf_string, const char*, void* user) {
        if (commentName(sf_string) != nullptr) ++*static_cast<std::uint32_t*>(user);
      },
      &count);
  if (!bytes.full) {
    for (int i = 0; i < 4; ++i)
      bytes.out[count_at + i] = static_cast<std::uint8_t>(count >> (8 * i));
  }
  zvsnd::forEachTag(tags, putComment, &bytes);
}

}  // namespace

void putStreamInfo(const StreamInfo& info, std::span<std::uint8_t, kStreamInfoBytes> out) noexcept {
  const StreamFormat& format = info.format;
  Bytes bytes{out};
  bytes.number(kBlockFrames, 2, true);
  bytes.number(kBlockFrames, 2, true);
  bytes.number(info.min_frame, 3, true);
  bytes.number(info.max_frame, 3, true);
  // 20 bits of rate, 3 of channels less one, 5 of bits less one, 36 of length.
  const auto rate = static_cast<std::uint64_t>(format.rate);
  const auto channels = static_cast<std::uint64_t>(format.channels - 1);
  const auto bits = static_cast<std::uint64_t>(format.bits - 1);
  const std::uint64_t packed =
      rate << 44 | channels << 41 | bits << 36 | (info.total_frames & 0xFFFFFFFFFull);
  bytes.number(static_cast<std::uint32_t>(packed >> 32), 4, true);
  bytes.number(static_cast<std::uint32_t>(packed), 4, true);
  bytes.put(info.md5, sizeof info.md5);
}

std::size_t buildMetadata(const StreamInfo& info, const char* vendor, const zvSongInfo& tags,
                          std::span<std::uint8_t> out) noexcept {
  Bytes bytes{out};
  bytes.put("fLaC", 4);
  // Each block's header: whether it is the last, its type, its size.
  bytes.number(kStreamInfoBytes, 4, true);
  std::uint8_t stream_info[kStreamInfoBytes];
  putStreamInfo(info, stream_info);
  bytes.put(stream_info, sizeof stream_info);
  const std::size_t comments_at = bytes.size;
  bytes.number(0, 4, true);
  putComments(bytes, vendor, tags);
  if (bytes.full) return 0;
  const std::size_t comments = bytes.size - comments_at - 4;
  if (comments >= 1 << 24) return 0;
  const std::uint32_t last_comment_block = 0x84000000u | static_cast<std::uint32_t>(comments);
  for (int i = 0; i < 4; ++i)
    out[comments_at + i] = static_cast<std::uint8_t>(last_comment_block >> (24 - 8 * i));
  return bytes.size;
}

}  // namespace zvflac
