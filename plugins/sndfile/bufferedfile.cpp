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
  bool writing = false;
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
  const auto& buffered = *static_cast<BufferedStream*>(user_data);
  std::FILE* stream = buffered.file;
  // A regular file says its length. A reader's buffer stays as it is, so
  // that the header parse which asks does not read the file again; what a
  // writer still holds belongs to the length.
  struct stat info {};
  if ((!buffered.writing || std::fflush(stream) == 0) && fstat(fileno(stream), &info) == 0 &&
      S_ISREG(info.st_mode))
    return info.st_size;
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

// The file opened for mode with its buffer, or nullptr.
BufferedStream* openStream(const char* path, int mode) {
  auto* opened = zvplug::create<BufferedStream>();
  if (opened == nullptr) return nullptr;
  opened->writing = mode != SFM_READ;
  // Writing reads back too: libsndfile rewrites the header when it closes.
  opened->file = std::fopen(path, opened->writing ? "w+b" : "rb");
  if (opened->file != nullptr &&
      std::setvbuf(opened->file, opened->buffer, _IOFBF, sizeof opened->buffer) == 0)
    return opened;
  if (opened->file != nullptr) std::fclose(opened->file);
  zvplug::destroy(opened);
  return nullptr;
}

bool closeStream(BufferedStream* stream) {
  const bool closed = std::fclose(stream->file) == 0;
  zvplug::destroy(stream);
  return closed;
}

}  // namespace

SNDFILE* openBuffered(const char* path, int mode, SF_INFO* info,
                      BufferedStream** stream) noexcept {
  *stream = nullptr;
  // A file that cannot be opened, or whose open a signal cut short, would
  // fail again below: a FIFO would even wait for its writer once more.
  BufferedStream* opened = openStream(path, mode);
  if (opened == nullptr) return nullptr;
  // A file that would hold libsndfile forever is refused, by name too.
  if (!opened->writing && !riffListChunksFit(fileno(opened->file))) {
    closeStream(opened);
    return nullptr;
  }
  const SF_INFO asked = *info;
  if (SNDFILE* file = sf_open_virtual(&stream_io, mode, info, opened)) {
    // A header that cannot be written fails the open, as unbuffered. The
    // stream's error flag also tells of a write that failed while
    // libsndfile's seeks emptied the buffer.
    if (!opened->writing || (std::fflush(opened->file) == 0 && !std::ferror(opened->file))) {
      *stream = opened;
      return file;
    }
    sf_close(file);
  }
  *info = asked;
  closeStream(opened);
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
  return closeStream(stream) ? status : -1;
}

}  // namespace zvsnd
