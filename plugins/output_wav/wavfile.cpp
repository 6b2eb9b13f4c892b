#include "plugins/output_wav/wavfile.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "plugins/common/entry.h"
#include "plugins/common/fileio.h"
#include "plugins/common/packed24.h"
#include "plugins/output_wav/wavheader.h"
#include "zv/sampledata.h"

namespace zvwav {

namespace {

struct WavFile {
  // The header starts cleared; the buffer is not, since every byte of it
  // is written before it is read, and clearing 64 KiB at each open would
  // be most of a short conversion's work in this plugin.
  WavFile() noexcept : header{} {}

  int fd = -1;
  // Where the header starts; -1 for a stream, whose sizes stay unknown.
  off_t start = -1;
  Header header;
  int samp_bit = 16;
  int frame_bytes = 2;
  // Sample bytes that reached the file.
  std::uint64_t data_bytes = 0;
  // The sample bytes a stream's header gives when the host said how many
  // frames it writes; 0 for the sizes of an endless stream.
  std::uint64_t promised_bytes = 0;
  // Some bytes did not reach the file: nothing more is written after them.
  bool lost = false;
  std::size_t buffered = 0;
  // How much the buffer takes before it is written: at first up to the
  // next 64 KiB of the file, so that every write after the header ends on
  // a boundary of the file's blocks.
  std::size_t fill_limit = sizeof buffer;
  std::uint8_t buffer[1 << 16];
};

WavFile& fileOf(void* file) { return *static_cast<WavFile*>(file); }

// Writes the buffered bytes and then size bytes from bytes, gathered into
// as few system calls as the system takes; how many of bytes reached the
// file. After a short write nothing more is written.
std::size_t writeThrough(WavFile& file, const std::uint8_t* bytes, std::size_t size) {
  iovec parts[2] = {{file.buffer, file.buffered}, {const_cast<std::uint8_t*>(bytes), size}};
  const std::size_t wanted = file.buffered + size;
  std::size_t written = 0;
  int first = 0;
  while (written < wanted) {
    const ssize_t n = ::writev(file.fd, parts + first, 2 - first);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
    for (auto left = static_cast<std::size_t>(n); first < 2 && left > 0;) {
      const std::size_t taken = std::min(left, parts[first].iov_len);
      parts[first].iov_base = static_cast<std::uint8_t*>(parts[first].iov_base) + taken;
      parts[first].iov_len -= taken;
      left -= taken;
      if (parts[first].iov_len == 0) ++first;
    }
  }
  file.data_bytes += written;
  file.lost = written < wanted;
  const std::size_t own = written > file.buffered ? written - file.buffered : 0;
  file.buffered = 0;
  file.fill_limit = sizeof file.buffer;
  return own;
}

bool flushBuffer(WavFile& file) {
  writeThrough(file, nullptr, 0);
  return !file.lost;
}

// --- Samples -----------------------------------------------------------------------

template <int Bytes>
void putLittleEndian(std::uint8_t* out, std::uint64_t value) {
  for (int i = 0; i < Bytes; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Stores count samples of Bytes each through store(out, samples, n), which
// puts n of them into their bytes; how many were stored before the file
// refused more.
template <int Bytes, typename Source, typename Store>
std::int64_t storeRuns(WavFile& file, const Source* data, std::int64_t count, Store store) {
  std::int64_t done = 0;
  while (done < count) {
    if (file.buffered + Bytes > file.fill_limit && !flushBuffer(file)) return done;
    const auto room = static_cast<std::int64_t>((file.fill_limit - file.buffered) / Bytes);
    const std::int64_t n = std::min(room, count - done);
    store(file.buffer + file.buffered, data + done, n);
    file.buffered += static_cast<std::size_t>(n) * Bytes;
    done += n;
  }
  return done;
}

// The same with store(out, sample), which puts one sample into its bytes.
// Each run between two writes is a loop without a test, which the compiler
// unrolls and vectorises.
template <int Bytes, typename Source, typename Store>
std::int64_t storeAll(WavFile& file, const Source* data, std::int64_t count, Store store) {
  return storeRuns<Bytes>(file, data, count,
                          [store](std::uint8_t* out, const Source* samples, std::int64_t n) {
                            for (std::int64_t i = 0; i < n; ++i) store(out + i * Bytes, samples[i]);
                          });
}

// The host hands 8 bits in a larger container, at its own scale; a value
// past the width is clipped to it, as pack24 clips 24 bits.
template <int Bits, typename Source>
std::uint64_t clippedTo(Source value) {
  constexpr std::int64_t kHigh = (std::int64_t{1} << (Bits - 1)) - 1;
  return static_cast<std::uint64_t>(std::clamp<std::int64_t>(value, -kHigh - 1, kHigh));
}

// Samples already stored as WAV keeps them (16 and 32 bits, float and
// double on a little-endian machine), count of Bytes each. What ends
// before the next boundary of the file's blocks is copied into the
// buffer; from there on the buffer and every whole run of 64 KiB go to the
// file in one write straight from the caller's memory, and only the tail
// is copied. How many were stored before the file refused more.
template <int Bytes>
std::int64_t storeStored(WavFile& file, const void* data, std::int64_t count) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  const std::size_t size = static_cast<std::size_t>(count) * Bytes;
  std::size_t done = 0;
  while (done < size) {
    const std::size_t left = size - done;
    const std::size_t room = file.fill_limit - file.buffered;
    if (left < room) {
      std::memcpy(file.buffer + file.buffered, bytes + done, left);
      file.buffered += left;
      break;
    }
    const std::size_t whole_runs = (left - room) / sizeof file.buffer * sizeof file.buffer;
    const std::size_t through = room + whole_runs;
    const std::size_t written = writeThrough(file, bytes + done, through);
    done += written;
    if (file.lost) return static_cast<std::int64_t>(done / Bytes);
  }
  return count;
}

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

std::int64_t storeSamples(WavFile& file, const void* data, std::int64_t count) {
  switch (file.samp_bit) {
    case 8:
      return storeAll<1>(file, static_cast<const short*>(data), count,
                         [](std::uint8_t* out, short v) {
                           putLittleEndian<1>(out, clippedTo<8>(v) + 128);
                         });
    case 16:
      if constexpr (kLittleEndian) return storeStored<2>(file, data, count);
      return storeAll<2>(file, static_cast<const short*>(data), count,
                         [](std::uint8_t* out, short v) {
                           putLittleEndian<2>(out, static_cast<std::uint16_t>(v));
                         });
    case 24:
      return storeRuns<3>(file, static_cast<const std::int32_t*>(data), count,
                          [](std::uint8_t* out, const std::int32_t* samples, std::int64_t n) {
                            zvplug::pack24(samples, out, static_cast<std::size_t>(n));
                          });
    case 32:
      if constexpr (kLittleEndian) return storeStored<4>(file, data, count);
      return storeAll<4>(file, static_cast<const int*>(data), count,
                         [](std::uint8_t* out, int v) {
                           putLittleEndian<4>(out, static_cast<std::uint32_t>(v));
                         });
    case ZV_SAMP_BIT_FLOAT:
      if constexpr (kLittleEndian) return storeStored<4>(file, data, count);
      return storeAll<4>(file, static_cast<const float*>(data), count,
                         [](std::uint8_t* out, float v) {
                           putLittleEndian<4>(out, std::bit_cast<std::uint32_t>(v));
                         });
    case ZV_SAMP_BIT_DOUBLE:
      if constexpr (kLittleEndian) return storeStored<8>(file, data, count);
      return storeAll<8>(file, static_cast<const double*>(data), count,
                         [](std::uint8_t* out, double v) {
                           putLittleEndian<8>(out, std::bit_cast<std::uint64_t>(v));
                         });
    default: return 0;
  }
}

// --- Opening and closing -------------------------------------------------------------

int openTarget(const char* path) {
  if (std::strcmp(path, "-") == 0) return fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  return ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

// Where a file that can be written over in place starts, else -1: a pipe
// cannot seek, and an appending file would take the rewritten header at
// its end.
off_t headerStart(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || (flags & O_APPEND) != 0) return -1;
  return lseek(fd, 0, SEEK_CUR);
}

// The header of a file that cannot be rewritten: real sizes when the host
// said how many frames come, which readers of a pipe then trust, else
// those of an endless stream.
void buildStreamHeader(WavFile& file, const SampleFormat& format, std::int64_t frames,
                       const zvSongInfo& tags) {
  file.promised_bytes = static_cast<std::uint64_t>(frames) * file.frame_bytes;
  buildHeader(format, tags, file.promised_bytes == 0, &file.header);
  if (file.promised_bytes != 0)
    fixSizes(&file.header, file.promised_bytes, static_cast<std::uint64_t>(frames), true);
}

void* openWav(const char* path, int samp_bit, int num_channel, int samp_freq,
              std::int64_t frames, const zvSongInfo& tags, std::span<char> reason) {
  auto* file = zvplug::create<WavFile>();
  if (file == nullptr) {
    std::snprintf(reason.data(), reason.size(), "%s", std::strerror(ENOMEM));
    return nullptr;
  }
  errno = 0;
  file->fd = openTarget(path);
  if (file->fd >= 0) {
    file->start = headerStart(file->fd);
    file->samp_bit = samp_bit;
    file->frame_bytes = storedBytes(samp_bit) * num_channel;
    const SampleFormat format{samp_bit, num_channel, samp_freq};
    if (file->start < 0) {
      buildStreamHeader(*file, format, frames, tags);
    } else {
      buildHeader(format, tags, false, &file->header);
    }
    const auto written =
        static_cast<std::size_t>(std::max<off_t>(file->start, 0)) + file->header.size;
    file->fill_limit = sizeof file->buffer - written % sizeof file->buffer;
    if (zvplug::writeAll(file->fd, file->header.bytes, file->header.size) == file->header.size)
      return file;
  }
  std::snprintf(reason.data(), reason.size(), "%s", std::strerror(errno != 0 ? errno : EIO));
  if (file->fd >= 0) ::close(file->fd);
  zvplug::destroy(file);
  return nullptr;
}

std::int64_t writeWav(void* opened, const void* data, std::int64_t count) {
  WavFile& file = fileOf(opened);
  if (file.lost) return 0;
  return storeSamples(file, data, count);
}

// Writes the pad byte that odd data wants; whether one was written. One
// that did not get there counts as lost.
bool padded(WavFile& file) {
  static constexpr std::uint8_t kZero[1] = {0};
  if (file.data_bytes % 2 == 0) return false;
  file.lost = zvplug::writeAll(file.fd, kZero, 1) != 1;
  return !file.lost;
}

// Gives the header the sizes of the data on the file, cut to whole frames
// when some were lost; true when it was rewritten.
bool fixHeader(WavFile& file) {
  std::uint64_t kept = file.data_bytes;
  bool pad = false;
  if (file.lost) {
    kept -= kept % static_cast<std::uint64_t>(file.frame_bytes);
    const auto end = file.start + static_cast<off_t>(file.header.size + kept);
    if (ftruncate(file.fd, end) != 0) return false;
  } else {
    pad = padded(file);
  }
  fixSizes(&file.header, kept, kept / static_cast<std::uint64_t>(file.frame_bytes), pad);
  return pwrite(file.fd, file.header.bytes, file.header.size, file.start) ==
         static_cast<ssize_t>(file.header.size);
}

// A stream whose header promised more samples than came gets silence up
// to the promise, and its pad byte, so that its readers find what the
// header says.
void keepPromise(WavFile& file) {
  static constexpr std::uint8_t kZeros[4096] = {};
  while (!file.lost && file.data_bytes < file.promised_bytes) {
    const std::uint64_t n =
        std::min<std::uint64_t>(sizeof kZeros, file.promised_bytes - file.data_bytes);
    file.lost = zvplug::writeAll(file.fd, kZeros, static_cast<std::size_t>(n)) != n;
    file.data_bytes += n;
  }
  if (!file.lost) padded(file);
}

bool closeWav(void* opened) {
  WavFile& file = fileOf(opened);
  if (!file.lost) flushBuffer(file);
  if (file.start < 0 && file.promised_bytes != 0) keepPromise(file);
  const bool fixed = file.start < 0 || fixHeader(file);
  const bool whole = !file.lost;
  const bool closed = ::close(file.fd) == 0;
  zvplug::destroy(&file);
  return whole && fixed && closed;
}

}  // namespace

const zvsnd::OwnFile kWavFile = {openWav, writeWav, closeWav};

}  // namespace zvwav
