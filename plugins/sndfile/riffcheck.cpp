#include "plugins/sndfile/riffcheck.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace zvsnd {

namespace {

// No real file has more; a longer walk only costs time.
constexpr int kMaxChunks = 4096;

struct ChunkHeader {
  char id[4];
  std::uint32_t size;
};

bool readAt(int fd, off_t at, void* bytes, std::size_t size) {
  return pread(fd, bytes, size, at) == static_cast<ssize_t>(size);
}

bool readHeader(int fd, off_t at, ChunkHeader* header) {
  unsigned char bytes[8];
  if (!readAt(fd, at, bytes, sizeof bytes)) return false;
  std::memcpy(header->id, bytes, 4);
  header->size = static_cast<std::uint32_t>(bytes[4]) | static_cast<std::uint32_t>(bytes[5]) << 8 |
                 static_cast<std::uint32_t>(bytes[6]) << 16 |
                 static_cast<std::uint32_t>(bytes[7]) << 24;
  return true;
}

bool isWave(int fd) {
  char head[12];
  if (!readAt(fd, 0, head, sizeof head)) return false;
  return (std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, "RF64", 4) == 0) &&
         std::memcmp(head + 8, "WAVE", 4) == 0;
}

// The sub-chunks of the LIST chunk whose body runs from begin to end, as
// far as the file has them; false when one claims more than the LIST or
// the file holds, or when the LIST ends inside a sub-chunk's header:
// libsndfile reads that header on into the next chunk.
bool subChunksFit(int fd, off_t begin, off_t end, off_t file_size) {
  const off_t last = end < file_size ? end : file_size;
  off_t at = begin + 4;  // after the list type, such as "INFO"
  for (int n = 0; n < kMaxChunks && at + 8 <= last; ++n) {
    ChunkHeader sub{};
    if (!readHeader(fd, at, &sub)) return true;
    if (sub.size > last - at - 8) return false;
    at += 8 + static_cast<off_t>(sub.size) + (sub.size & 1);
  }
  const off_t rest = last - at;
  return rest <= 0 || rest >= 8;
}

bool isInfoList(int fd, off_t body) {
  char type[4];
  return readAt(fd, body, type, sizeof type) && std::memcmp(type, "INFO", 4) == 0;
}

bool isChunkId(const char (&id)[4]) {
  return std::all_of(id, id + 4, [](char c) { return c >= 0x20 && c <= 0x7e; });
}

// Past a chunk header that is none, libsndfile searches on byte by byte
// and may take a LIST anywhere after it: every one from there on is
// hidden, as damaged. False when hidden is full.
bool hideListsFrom(int fd, off_t from, off_t file_size, HiddenLists* hidden) {
  constexpr std::size_t kWindow = 4096;
  char bytes[kWindow];
  for (off_t at = from; at + 4 <= file_size;) {
    const ssize_t got = pread(fd, bytes, kWindow, at);
    if (got < 4) return true;
    for (ssize_t i = 0; i + 4 <= got; ++i) {
      if (std::memcmp(bytes + i, "LIST", 4) != 0) continue;
      if (hidden->count == HiddenLists::kCapacity) return false;
      hidden->at[hidden->count++] = at + i;
      hidden->damaged = true;
    }
    at += got - 3;  // a LIST across two windows is found in the second
  }
  return true;
}

// Records each LIST chunk to hide; false when hidden is full.
bool findInChunks(int fd, off_t file_size, HiddenLists* hidden) {
  off_t at = 12;
  for (int n = 0; n < kMaxChunks && at + 8 <= file_size; ++n) {
    ChunkHeader chunk{};
    if (!readHeader(fd, at, &chunk)) return true;
    if (!isChunkId(chunk.id)) return hideListsFrom(fd, at, file_size, hidden);
    const off_t body = at + 8;
    const off_t end = body + static_cast<off_t>(chunk.size);
    if (std::memcmp(chunk.id, "LIST", 4) == 0) {
      const bool damaged = !subChunksFit(fd, body, end, file_size);
      if (damaged || !isInfoList(fd, body)) {
        if (hidden->count == HiddenLists::kCapacity) return false;
        hidden->at[hidden->count++] = at;
        hidden->damaged = hidden->damaged || damaged;
      }
    }
    // RF64 keeps its real sizes elsewhere; its placeholders end the walk.
    if (chunk.size == 0xFFFFFFFF) return true;
    // Inside a chunk that claims more than the file holds, libsndfile
    // takes a LIST as it does after a header that is none. Sound data cut
    // short by the file's end is the one chunk that may claim more.
    if (end > file_size && std::memcmp(chunk.id, "data", 4) != 0)
      return hideListsFrom(fd, body, file_size, hidden);
    at = end + (chunk.size & 1);
  }
  return true;
}

}  // namespace

bool findHiddenLists(int fd, HiddenLists* hidden) noexcept {
  *hidden = HiddenLists{};
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !isWave(fd)) return true;
  return findInChunks(fd, info.st_size, hidden);
}

}  // namespace zvsnd
