#include "plugins/sndfile/bufferedfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "plugins/common/entry.h"
#include "plugins/common/fileio.h"
#include "plugins/sndfile/riffcheck.h"

namespace zvsnd {

// The C library takes the size of a buffer only with the buffer itself.
struct BufferedStream {
  std::FILE* file = nullptr;
  bool writing = false;
  // Bytes of one frame when the samples follow the header as they are, in
  // one block of whole frames; 0 when a codec packs them.
  sf_count_t frame_bytes = 0;
  // Some written bytes never reached the file. Later writes are refused,
  // so that nothing lands past the gap, until the header is rewritten.
  bool lost = false;
  bool rewriting_header = false;
  // Where the furthest write that reached the file whole ends; a codec's
  // stream writes unbuffered, so each write is known to the byte.
  off_t whole_end = 0;
  // A reader's LIST chunks that could hold libsndfile forever. Each is
  // shown to it as a JUNK chunk of the same size, which it skips unread.
  HiddenLists hidden;
  // A pipe, FIFO or socket, which libsndfile reads or writes by its
  // descriptor, knowing it cannot seek.
  bool unseekable = false;
  // Where a writer's sound file begins: the standard output may hold
  // other bytes before it, which libsndfile's offsets leave alone.
  off_t base = 0;
  // The pipe that a temporary file written in its place is copied to at
  // close, for a format that goes back to its header; else NULL.
  std::FILE* pipe_target = nullptr;
  char buffer[1 << 16];
};

namespace {

BufferedStream& streamOf(void* user_data) { return *static_cast<BufferedStream*>(user_data); }

sf_count_t streamTell(void* user_data) {
  const BufferedStream& stream = streamOf(user_data);
  const off_t position = ftello(stream.file);
  return position < 0 ? -1 : position - stream.base;
}

// A seek writes out the buffer first; when that fails, its bytes are lost.
sf_count_t streamSeek(sf_count_t offset, int whence, void* user_data) {
  BufferedStream& stream = streamOf(user_data);
  const off_t from = whence == SEEK_SET ? stream.base : 0;
  if (fseeko(stream.file, from + static_cast<off_t>(offset), whence) != 0) {
    if (std::ferror(stream.file)) stream.lost = true;
    return -1;
  }
  return streamTell(user_data);
}

// What a writer still holds goes to the file; false when some of it did
// not get there.
bool flushed(BufferedStream& stream) {
  if (std::fflush(stream.file) == 0 && !std::ferror(stream.file)) return true;
  stream.lost = true;
  return false;
}

sf_count_t streamLength(void* user_data) {
  BufferedStream& stream = streamOf(user_data);
  // A regular file says its length. A reader's buffer stays as it is, so
  // that the header parse which asks does not read the file again; what a
  // writer still holds belongs to the length, and what it lost does not.
  if (stream.writing) flushed(stream);
  struct stat info {};
  if (fstat(fileno(stream.file), &info) == 0 && S_ISREG(info.st_mode))
    return info.st_size - stream.base;
  const off_t position = ftello(stream.file);
  if (position < 0 || fseeko(stream.file, 0, SEEK_END) != 0) return -1;
  const off_t length = ftello(stream.file);
  return fseeko(stream.file, position, SEEK_SET) == 0 ? length - stream.base : -1;
}

// Puts "JUNK" over the ids of the hidden LIST chunks among the bytes read
// from the file's offset start on.
void relabelHidden(const HiddenLists& hidden, off_t start, char* bytes, off_t count) {
  constexpr char kJunk[] = "JUNK";
  for (int n = 0; n < hidden.count; ++n) {
    const off_t id = hidden.at[n];
    for (off_t at = std::max(start, id); at < std::min(start + count, id + 4); ++at)
      bytes[at - start] = kJunk[at - id];
  }
}

sf_count_t streamRead(void* data, sf_count_t count, void* user_data) {
  BufferedStream& stream = streamOf(user_data);
  const off_t start = stream.hidden.count > 0 ? ftello(stream.file) : 0;
  const std::size_t got = std::fread(data, 1, static_cast<std::size_t>(count), stream.file);
  if (stream.hidden.count > 0 && start >= 0)
    relabelHidden(stream.hidden, start, static_cast<char*>(data), static_cast<off_t>(got));
  return static_cast<sf_count_t>(got);
}

sf_count_t streamWrite(const void* data, sf_count_t count, void* user_data) {
  BufferedStream& stream = streamOf(user_data);
  if (stream.lost && !stream.rewriting_header) return 0;
  // Asked only of an unbuffered stream, where the answer is the file's.
  const off_t start = stream.frame_bytes == 0 ? ftello(stream.file) : 0;
  const std::size_t written = std::fwrite(data, 1, static_cast<std::size_t>(count), stream.file);
  if (written < static_cast<std::size_t>(count) || std::ferror(stream.file)) {
    stream.lost = true;
  } else if (stream.frame_bytes == 0) {
    stream.whole_end = std::max(stream.whole_end, start + static_cast<off_t>(count));
  }
  return static_cast<sf_count_t>(written);
}

// libsndfile takes the table by a pointer to non-const; it only reads it.
SF_VIRTUAL_IO stream_io = {streamLength, streamSeek, streamRead, streamWrite, streamTell};

// Bytes of a sample that a format stores as it is; 0 for a codec, FLAC
// among them, though its subtypes name PCM widths.
sf_count_t plainSampleBytes(int format) {
  if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC) return 0;
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_S8: return 1;
    case SF_FORMAT_PCM_16: return 2;
    case SF_FORMAT_PCM_24: return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT: return 4;
    case SF_FORMAT_DOUBLE: return 8;
    default: return 0;
  }
}

// path opened for mode as a stream: "-" is a copy of the standard input
// or output.
std::FILE* openFile(const char* path, bool writing) {
  if (std::strcmp(path, "-") != 0) return std::fopen(path, writing ? "w+b" : "rb");
  const int fd = fcntl(writing ? STDOUT_FILENO : STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
  std::FILE* file = fd >= 0 ? fdopen(fd, writing ? "wb" : "rb") : nullptr;
  if (file == nullptr && fd >= 0) close(fd);
  return file;
}

// The file opened for mode with its buffer, or nullptr. A codec's file is
// written unbuffered: its writes are few and large, and a file that fills
// up can then be cut back to the last of them that got there whole.
BufferedStream* openStream(const char* path, int mode, const SF_INFO& info, int fd = -1) {
  auto* opened = zvplug::create<BufferedStream>();
  if (opened == nullptr) return nullptr;
  opened->writing = mode != SFM_READ;
  opened->frame_bytes = opened->writing ? plainSampleBytes(info.format) * info.channels : 0;
  const bool buffered = !opened->writing || opened->frame_bytes > 0;
  // Writing reads back too: libsndfile rewrites the header when it closes.
  opened->file = fd >= 0 ? fdopen(fd, "rb") : openFile(path, opened->writing);
  if (opened->file == nullptr && fd >= 0) close(fd);
  if (opened->file != nullptr &&
      (buffered ? std::setvbuf(opened->file, opened->buffer, _IOFBF, sizeof opened->buffer)
                : std::setvbuf(opened->file, nullptr, _IONBF, 0)) == 0)
    return opened;
  if (opened->file != nullptr) std::fclose(opened->file);
  zvplug::destroy(opened);
  return nullptr;
}

// Closes the file; true when every byte written to it got there, through
// the temporary file to the pipe when one stood in for it.
bool closeStream(BufferedStream* stream) {
  bool whole = !stream->writing || flushed(*stream);
  if (stream->pipe_target != nullptr) {
    whole = whole && !stream->lost &&
            zvplug::copyWholeFile(fileno(stream->file), fileno(stream->pipe_target));
    whole = std::fclose(stream->pipe_target) == 0 && whole;
  }
  const bool closed = std::fclose(stream->file) == 0 && whole && !stream->lost;
  zvplug::destroy(stream);
  return closed;
}

// --- After a lost write ----------------------------------------------------------

// Cuts the file down to the whole frames on it, and has libsndfile take
// their number as the file's length for the header it writes on closing.
void keepWholeFrames(SNDFILE* file, BufferedStream& stream) {
  struct stat info {};
  if (sf_seek(file, 0, SEEK_SET) != 0 || fstat(fileno(stream.file), &info) != 0) return;
  const off_t data_start = ftello(stream.file);
  sf_count_t frames = std::max<sf_count_t>(0, (info.st_size - data_start) / stream.frame_bytes);
  if (data_start < 0 || ftruncate(fileno(stream.file), data_start + frames * stream.frame_bytes) != 0)
    return;
  stream.rewriting_header = true;
  // libsndfile cannot cut a virtual stream and says so, but takes the new
  // length all the same.
  sf_command(file, SFC_FILE_TRUNCATE, &frames, sizeof frames);
}

// Cuts a codec's file back to the end of its last write that got there
// whole: a packet cut short would end the decoding in an error.
void keepWholeWrites(BufferedStream& stream) {
  struct stat info {};
  if (fstat(fileno(stream.file), &info) == 0 && info.st_size > stream.whole_end)
    static_cast<void>(ftruncate(fileno(stream.file), stream.whole_end));
}

// Whether libsndfile writes info's format to a pipe. It writes part of a
// header before it refuses one, so the trial is on a pipe of its own, which
// holds that much; sf_strerror(NULL) then says why.
bool streamsFormat(const SF_INFO& info) {
  // libsndfile writes FLAC to a pipe, but the encoder's last look back at
  // its header, which fails there, lands after the last frame instead, where
  // a decoder loses its sync.
  if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC) return false;
  int ends[2];
  if (pipe(ends) != 0) return false;
  SF_INFO trial = info;
  SNDFILE* file = sf_open_fd(ends[1], SFM_WRITE, &trial, SF_FALSE);
  if (file != nullptr) sf_close(file);
  close(ends[0]);
  close(ends[1]);
  return file != nullptr;
}

// Whether libsndfile writes info's format to a pipe as it writes it to a
// file. It streams MPEG, but without the header it goes back to on a file,
// whose encoder delay and padding tell decoders the exact length.
bool streamsWhole(const SF_INFO& info) {
  return (info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_MPEG && streamsFormat(info);
}

// Puts an unlinked temporary file in the place of the pipe, which gets it
// at close; false, the stream as it was, when none can be made.
bool writeToTemporary(BufferedStream& stream) {
  const int fd = zvplug::openTemporaryFile();
  std::FILE* file = fd >= 0 ? fdopen(fd, "w+b") : nullptr;
  if (file == nullptr) {
    if (fd >= 0) close(fd);
    return false;
  }
  const bool buffered = stream.frame_bytes > 0;
  static_cast<void>(buffered ? std::setvbuf(file, stream.buffer, _IOFBF, sizeof stream.buffer)
                             : std::setvbuf(file, nullptr, _IONBF, 0));
  // The pipe is written by its descriptor alone, and the buffer is the
  // temporary file's.
  static_cast<void>(std::setvbuf(stream.file, nullptr, _IONBF, 0));
  stream.pipe_target = stream.file;
  stream.file = file;
  return true;
}

// Whether every write to the stream's descriptor lands at the file's end,
// as on a standard output opened with ">>".
bool appends(const BufferedStream& stream) {
  const int flags = fcntl(fileno(stream.file), F_GETFL);
  return flags >= 0 && (flags & O_APPEND) != 0;
}

}  // namespace

// --- Opening and closing -----------------------------------------------------------

namespace {

// libsndfile's open of the stream just opened, which it takes over.
SNDFILE* openStreamed(BufferedStream* opened, const char* path, int mode, SF_INFO* info,
                      BufferedStream** stream) {
  // What it reads of a pipe could not be read again, so libsndfile gets
  // the one descriptor and reads it as a pipe, or refuses a format it
  // cannot stream with its reason.
  const bool on_pipe = lseek(fileno(opened->file), 0, SEEK_CUR) < 0;
  // A format that goes back to its header is made in a temporary file.
  const bool stands_in = on_pipe && opened->writing && !streamsWhole(*info) &&
                         writeToTemporary(*opened);
  if (on_pipe && !stands_in) {
    opened->unseekable = true;
    SNDFILE* file = nullptr;
    if (!opened->writing || streamsFormat(*info))
      file = sf_open_fd(fileno(opened->file), mode, info, SF_FALSE);
    if (file != nullptr) {
      *stream = opened;
      return file;
    }
    closeStream(opened);
    // libsndfile's reason, not what closing said after it.
    errno = 0;
    return nullptr;
  }
  // A descriptor that appends puts the header that libsndfile rewrites on
  // closing after the samples: refused, as a stream would be.
  if (opened->writing && appends(*opened)) {
    closeStream(opened);
    errno = ESPIPE;
    return nullptr;
  }
  if (opened->writing) opened->base = opened->whole_end = ftello(opened->file);
  // A file with more LIST chunks to hide than can be is refused.
  if (!opened->writing && !findHiddenLists(fileno(opened->file), &opened->hidden)) {
    closeStream(opened);
    return nullptr;
  }
  const SF_INFO asked = *info;
  if (SNDFILE* file = sf_open_virtual(&stream_io, mode, info, opened)) {
    // A header that cannot be written fails the open, as unbuffered.
    if (!opened->writing || (flushed(*opened) && !opened->lost)) {
      *stream = opened;
      return file;
    }
    sf_close(file);
  }
  *info = asked;
  const bool hiding = opened->hidden.count > 0;
  closeStream(opened);
  // Opened by name, libsndfile would see the hidden LIST chunks. Other
  // formats are known by the file's name or need it, such as raw formats
  // told by their extension.
  return hiding ? nullptr : sf_open(path, mode, info);
}

}  // namespace

SNDFILE* openBuffered(const char* path, int mode, SF_INFO* info,
                      BufferedStream** stream) noexcept {
  *stream = nullptr;
  // A file that cannot be opened, or whose open a signal cut short, would
  // fail again below: a FIFO would even wait for its writer once more.
  BufferedStream* opened = openStream(path, mode, *info);
  return opened != nullptr ? openStreamed(opened, path, mode, info, stream) : nullptr;
}

SNDFILE* openBufferedFrom(int opened, const char* path, SF_INFO* info,
                          BufferedStream** stream) noexcept {
  *stream = nullptr;
  BufferedStream* from = openStream(path, SFM_READ, *info, opened);
  return from != nullptr ? openStreamed(from, path, SFM_READ, info, stream) : nullptr;
}

int descriptorOf(const BufferedStream* stream) noexcept {
  return stream != nullptr ? fileno(stream->file) : -1;
}

bool ignoresDamagedLists(const BufferedStream* stream) noexcept {
  return stream != nullptr && stream->hidden.damaged;
}

bool isFileOf(const BufferedStream* stream, const char* path) noexcept {
  struct stat opened {};
  struct stat named {};
  const bool standard = std::strcmp(path, "-") == 0;
  if (stream == nullptr || fstat(fileno(stream->file), &opened) != 0 ||
      (standard ? fstat(STDIN_FILENO, &named) : stat(path, &named)) != 0)
    return false;
  const bool same = opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
  // A pipe's times change as it is written to; what was read of it is
  // still the file's.
  if (stream->unseekable) return same;
  return same &&
         opened.st_size == named.st_size && opened.st_mtim.tv_sec == named.st_mtim.tv_sec &&
         opened.st_mtim.tv_nsec == named.st_mtim.tv_nsec;
}

int closeBuffered(SNDFILE* file, BufferedStream* stream) noexcept {
  if (stream == nullptr) return sf_close(file);
  // Plain samples are all in the buffer by now: what cannot be written is
  // known before libsndfile writes the header that counts them.
  if (stream->writing && !stream->unseekable && stream->frame_bytes > 0 &&
      (!flushed(*stream) || stream->lost))
    keepWholeFrames(file, *stream);
  const int status = sf_close(file);
  if (stream->writing && stream->lost && stream->frame_bytes == 0) keepWholeWrites(*stream);
  return closeStream(stream) ? status : -1;
}

}  // namespace zvsnd
