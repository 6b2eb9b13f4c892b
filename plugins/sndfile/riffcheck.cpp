#include "plugins/sndfile/riffcheck.h"

#include <sys/types.h>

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

bool readHeader(std::FILE* file, off_t at, ChunkHeader* header) {
  unsigned char bytes[8];
  if (fseeko(file, at, SEEK_SET) != 0 || std::fread(bytes, 1, sizeof bytes, file) != sizeof bytes)
    return false;
  std::memcpy(header->id, bytes, 4);
  header->size = static_cast<std::uint32_t>(bytes[4]) | static_cast<std::uint32_t>(bytes[5]) << 8 |
                 static_cast<std::uint32_t>(bytes[6]) << 16 |
                 static_cast<std::uint32_t>(bytes[7]) << 24;
  return true;
}

bool isWave(std::FILE* file) {
  char head[12];
  if (std::fread(head, 1, sizeof head, file) != sizeof head) return false;
  return (std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, "RF64", 4) == 0) &&
         std::memcmp(head + 8, "WAVE", 4) == 0;
}

// The sub-chunks of the LIST chunk whose body runs from begin to end, as
// far as the file has them; false when one claims more than the LIST holds.
bool subChunksFit(std::FILE* file, off_t begin, off_t end, off_t file_size) {
  const off_t last = end < file_size ? end : file_size;
  off_t at = begin + 4;  // after the list type, such as "INFO"
  for (int n = 0; n < kMaxChunks && at + 8 <= last; ++n) {
    ChunkHeader sub{};
    if (!readHeader(file, at, &sub)) return true;
    if (sub.size > end - at - 8) return false;
    at += 8 + static_cast<off_t>(sub.size) + (sub.size & 1);
  }
  return true;
}

bool listChunksFit(std::FILE* file, off_t file_size) {
  off_t at = 12;
  for (int n = 0; n < kMaxChunks && at + 8 <= file_size; ++n) {
    ChunkHeader chunk{};
    if (!readHeader(file, at, &chunk)) return true;
    const off_t body = at + 8;
    const off_t end = body + static_cast<off_t>(chunk.size);
    if (std::memcmp(chunk.id, "LIST", 4) == 0 && !subChunksFit(file, body, end, file_size))
      return false;
    // RF64 keeps its real sizes elsewhere; its placeholders end the walk.
    if (chunk.size == 0xFFFFFFFF) return true;
    at = end + (chunk.size & 1);
  }
  return true;
}

}  // namespace

bool riffListChunksFit(std::FILE* file) noexcept {
  bool fits = true;
  if (isWave(file) && fseeko(file, 0, SEEK_END) == 0) {
    const off_t file_size = ftello(file);
    fits = file_size < 0 || listChunksFit(file, file_size);
  }
  std::rewind(file);
  return fits;
}

}  // namespace zvsnd
