#include "plugins/sndfile/bufferedfile.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>

#include "plugins/common/entry.h"
#include "plugins/sndfile/riffcheck.h"

namespace zvsnd {

// The C library takes the size of a buffer only with the buffer itself.
struct BufferedStream {
  std::FILE* file = nullptr;
  char buffer[1 << 16];
};

namespace {

std::FILE* streamOf(void* user_data) { return static_cast<BufferedStream*>(user_data)->file; }

sf_count_t streamTell(void* user_data) { return ftello(streamOf(user_data)); }

sf_count_t streamSeek(sf_count_t offset, int whence, void* user_data) {
  if (fseeko(streamOf(user_data), static_cast<off_t>(offset), whence) != 0) return -1;
  return streamTell(user_data);
}

sf_count_t streamLength(void* user_data) {
  std::FILE* stream = streamOf(user_data);
  const off_t position = ftello(stream);
  if (position < 0 || fseeko(stream, 0, SEEK_END) != 0) return -1;
  const off_t length = ftello(stream);
  return fseeko(stream, position, SEEK_SET) == 0 ? length : -1;
}

sf_count_t streamRead(void* data, sf_count_t count, void* user_data) {
  return static_cast<sf_count_t>(
      std::fread(data, 1, static_cast<std::size_t>(count), streamOf(user_data)));
}

sf_count_t streamWrite(const void* data, sf_count_t count, void* user_data) {
  return static_cast<sf_count_t>(
      std::fwrite(data, 1, static_cast<std::size_t>(count), streamOf(user_data)));
}

// libsndfile takes the table by a pointer to non-const; it only reads it.
SF_VIRTUAL_IO stream_io = {streamLength, streamSeek, streamRead, streamWrite, streamTell};

}  // namespace

SNDFILE* openBuffered(const char* path, int mode, SF_INFO* info,
                      BufferedStream** stream) noexcept {
  *stream = nullptr;
  auto* opened = zvplug::create<BufferedStream>();
  // Writing reads back too: libsndfile rewrites the header when it closes.
  if (opened != nullptr) opened->file = std::fopen(path, mode == SFM_READ ? "rb" : "w+b");
  // A file that would hold libsndfile forever is refused, by name too.
  if (mode == SFM_READ && opened != nullptr && opened->file != nullptr &&
      !riffListChunksFit(opened->file)) {
    std::fclose(opened->file);
    zvplug::destroy(opened);
    return nullptr;
  }
  if (opened != nullptr && opened->file != nullptr &&
      std::setvbuf(opened->file, opened->buffer, _IOFBF, sizeof opened->buffer) == 0) {
    const SF_INFO asked = *info;
    if (SNDFILE* file = sf_open_virtual(&stream_io, mode, info, opened)) {
      // A header that cannot be written fails the open, as unbuffered. The
      // stream's error flag also tells of a write that failed while
      // libsndfile's seeks emptied the buffer.
      if (mode == SFM_READ || (std::fflush(opened->file) == 0 && !std::ferror(opened->file))) {
        *stream = opened;
        return file;
      }
      sf_close(file);
    }
    *info = asked;
  }
  if (opened != nullptr && opened->file != nullptr) std::fclose(opened->file);
  zvplug::destroy(opened);
  // Some formats are known by the file's name or need it, such as raw
  // formats told by their extension.
  return sf_open(path, mode, info);
}

bool isFileOf(const BufferedStream* stream, const char* path) noexcept {
  struct stat opened {};
  struct stat named {};
  if (stream == nullptr || fstat(fileno(stream->file), &opened) != 0 || stat(path, &named) != 0)
    return false;
  return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino &&
         opened.st_size == named.st_size && opened.st_mtim.tv_sec == named.st_mtim.tv_sec &&
         opened.st_mtim.tv_nsec == named.st_mtim.tv_nsec;
}

int closeBuffered(SNDFILE* file, BufferedStream* stream) noexcept {
  const int status = sf_close(file);
  if (stream == nullptr) return status;
  const bool closed = std::fclose(stream->file) == 0;
  zvplug::destroy(stream);
  return closed ? status : -1;
}

}  // namespace zvsnd
