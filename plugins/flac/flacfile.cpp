#include "plugins/flac/flacfile.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plugins/common/entry.h"
#include "plugins/common/fileio.h"
#include "plugins/common/packed24.h"
#include "plugins/flac/flacheader.h"
#include "plugins/flac/flaclibrary.h"
#include "plugins/flac/md5.h"
#include "plugins/flac/partworker.h"

namespace zvflac {

namespace {

// Threads beyond the caller's own, which reads the input and hashes the
// samples while they encode: four outrun any one encoder several times.
constexpr int kMostWorkers = 4;
constexpr std::size_t kPartBytes = 1 << 18;

struct FlacFile {
  FlacFile() noexcept : header{} {}
  ~FlacFile() {
    for (PartWorker* worker : workers) zvplug::destroy(worker);
    for (std::int32_t* buffer : held) std::free(buffer);
    std::free(filling);
  }

  const FlacLibrary* flac = nullptr;
  StreamFormat format{};
  // Where the stream is written, and where it starts there.
  int fd = -1;
  off_t start = 0;
  // A pipe or an appending file, which gets the temporary file at fd at
  // close; else -1.
  int final_fd = -1;
  std::uint32_t part_frames = 0;
  // The part being filled, and its first block's number in the stream.
  std::int32_t* filling = nullptr;
  std::uint32_t filled = 0;
  std::uint32_t next_block = 0;
  // The workers, made when a first part is full; part i goes to worker
  // i % worker_count, which holds its samples until it is collected.
  bool workers_tried = false;
  int worker_count = 0;
  PartWorker* workers[kMostWorkers] = {};
  std::int32_t* held[kMostWorkers] = {};
  std::uint64_t given = 0;
  std::uint64_t collected = 0;
  // The caller's own encoder, for the last part, or for the whole stream
  // when no thread can be had.
  PartEncoder own_encoder;
  EncodedPart own_part;
  Md5 md5;
  std::uint64_t frames = 0;
  std::uint32_t min_frame = 0;
  std::uint32_t max_frame = 0;
  // The end of the last whole frame on the file.
  off_t whole_end = 0;
  // Some bytes did not reach the file, or a part could not be encoded.
  bool lost = false;
  std::uint8_t header[4096];
};

FlacFile& fileOf(void* file) { return *static_cast<FlacFile*>(file); }

// --- Writing the parts in order -------------------------------------------------

void countFrames(FlacFile& file, const EncodedPart& part, std::uint32_t whole) {
  for (std::uint32_t i = 0, begin = 0; i < whole; begin = part.frame_ends[i++]) {
    const std::uint32_t size = part.frame_ends[i] - begin;
    file.min_frame = file.min_frame == 0 ? size : std::min(file.min_frame, size);
    file.max_frame = std::max(file.max_frame, size);
  }
}

// Puts a part's frames on the file after the ones before; after a short
// write, the file's whole frames end where the last that got there ends.
void writePart(FlacFile& file, const EncodedPart& part) {
  if (file.lost) return;
  if (part.failed) {
    file.lost = true;
    return;
  }
  const std::size_t written = zvplug::writeAll(file.fd, part.bytes, part.size);
  std::uint32_t whole = part.frame_count;
  if (written < part.size) {
    file.lost = true;
    whole = static_cast<std::uint32_t>(
        std::upper_bound(part.frame_ends, part.frame_ends + whole, written) - part.frame_ends);
  }
  countFrames(file, part, whole);
  if (whole > 0) file.whole_end += part.frame_ends[whole - 1];
}

void collectNext(FlacFile& file) {
  PartWorker& worker = *file.workers[file.collected % file.worker_count];
  writePart(file, worker.wait());
  ++file.collected;
}

// --- Handing the parts out -----------------------------------------------------------

int usableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

// A worker a processor, up to the most: the caller's own work is light
// beside an encoder's. None on a single processor, where the caller
// encodes the whole stream itself, as one encoder: no part is renumbered.
void startWorkers(FlacFile& file) {
  file.workers_tried = true;
  const int processors = usableProcessors();
  const int wanted = processors > 1 ? std::min(kMostWorkers, processors) : 0;
  while (file.worker_count < wanted) {
    auto* worker = zvplug::create<PartWorker>();
    if (worker == nullptr) return;
    if (!worker->start(*file.flac, file.format)) {
      zvplug::destroy(worker);
      return;
    }
    file.workers[file.worker_count++] = worker;
  }
}

std::size_t partBytes(const FlacFile& file) {
  return std::size_t{file.part_frames} * static_cast<std::size_t>(file.format.channels) *
         sizeof(std::int32_t);
}

// Hands the full part to the next worker, taking back the samples that
// worker held for another to fill; false when memory ran out.
bool giveToWorker(FlacFile& file) {
  const auto index = static_cast<int>(file.given % file.worker_count);
  while (file.collected + static_cast<std::uint64_t>(file.worker_count) <= file.given)
    collectNext(file);
  std::int32_t* next = file.held[index];
  if (next == nullptr) next = static_cast<std::int32_t*>(std::malloc(partBytes(file)));
  if (next == nullptr) return false;
  file.held[index] = file.filling;
  file.workers[index]->give(file.filling, file.filled, file.next_block);
  ++file.given;
  file.filling = next;
  return true;
}

void encodeOwn(FlacFile& file) {
  file.own_encoder.encode(*file.flac, file.format, file.filling, file.filled, file.next_block,
                          file.own_part);
}

// Sends the part filled so far on its way: false when it cannot go.
bool sendPart(FlacFile& file) {
  if (!file.workers_tried) startWorkers(file);
  if (file.worker_count > 0) {
    if (!giveToWorker(file)) return false;
  } else {
    PartEncoder& own = file.own_encoder;
    if (!own.begun()) own.begin(*file.flac, file.format, 0);
    own.add(file.filling, file.filled, file.own_part);
    writePart(file, file.own_part);
  }
  file.next_block += file.filled / kBlockFrames;
  file.filled = 0;
  return !file.lost;
}

// --- Samples ------------------------------------------------------------------------------

// Widens count samples into the part, clipped to the stream's width, and
// hashes them as FLAC's signature takes them: little-endian, in as many
// bytes as the width needs.
template <typename Source>
void takeSamples(FlacFile& file, const Source* data, std::size_t count) {
  const int bits = file.format.bits;
  const std::int32_t high = (std::int32_t{1} << (bits - 1)) - 1;
  std::int32_t* out = file.filling + std::size_t{file.filled} * file.format.channels;
  for (std::size_t i = 0; i < count; ++i)
    out[i] = std::clamp<std::int32_t>(data[i], -high - 1, high);
  if (bits == 16 && std::endian::native == std::endian::little) {
    file.md5.add({reinterpret_cast<const std::uint8_t*>(data), count * 2});
    return;
  }
  std::uint8_t bytes[3 * 1024];
  const std::size_t width = static_cast<std::size_t>(bits / 8);
  for (std::size_t done = 0; done < count;) {
    const std::size_t n = std::min(count - done, sizeof bytes / 3);
    if (width == 3) {
      zvplug::pack24(out + done, bytes, n);
    } else {
      for (std::size_t i = 0; i < n; ++i)
        for (std::size_t b = 0; b < width; ++b)
          bytes[i * width + b] = static_cast<std::uint8_t>(out[done + i] >> (8 * b));
    }
    file.md5.add({bytes, n * width});
    done += n;
  }
}

void takeAnySamples(FlacFile& file, const void* data, std::size_t count) {
  if (file.format.bits == 24) {
    takeSamples(file, static_cast<const std::int32_t*>(data), count);
  } else {
    takeSamples(file, static_cast<const short*>(data), count);
  }
}

std::int64_t writeFlac(void* opened, const void* data, std::int64_t count) {
  FlacFile& file = fileOf(opened);
  const auto channels = static_cast<std::size_t>(file.format.channels);
  const std::size_t sample_bytes = file.format.bits == 24 ? 4 : 2;
  std::int64_t done = 0;
  while (!file.lost && done < count) {
    const std::size_t room = std::size_t{file.part_frames - file.filled} * channels;
    const std::size_t n = std::min(room, static_cast<std::size_t>(count - done));
    takeAnySamples(file, static_cast<const std::uint8_t*>(data) + done * sample_bytes, n);
    file.filled += static_cast<std::uint32_t>(n / channels);
    file.frames += n / channels;
    done += static_cast<std::int64_t>(n);
    if (file.filled == file.part_frames && !sendPart(file)) file.lost = true;
  }
  return done;
}

// --- Opening and closing -------------------------------------------------------------------

int openTarget(const char* path) {
  if (std::strcmp(path, "-") == 0) return fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  return ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

// Whether the stream's start can be written over where it lies: a pipe
// cannot seek, and an appending file would take it at its end.
bool rewritable(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_APPEND) == 0 && lseek(fd, 0, SEEK_CUR) >= 0;
}

// The file's descriptors and its metadata, for now without the length and
// the signature; errno says why when it fails.
bool startStream(FlacFile& file, const char* path, const zvSongInfo& tags) {
  file.fd = openTarget(path);
  if (file.fd < 0) return false;
  if (!rewritable(file.fd)) {
    file.final_fd = file.fd;
    file.fd = zvplug::openTemporaryFile();
    if (file.fd < 0) return false;
  }
  file.start = lseek(file.fd, 0, SEEK_CUR);
  if (file.start < 0) return false;
  const std::size_t size =
      buildMetadata({file.format}, *file.flac->FLAC__VENDOR_STRING, tags, file.header);
  if (size == 0) {
    errno = ENAMETOOLONG;
    return false;
  }
  file.whole_end = file.start + static_cast<off_t>(size);
  return zvplug::writeAll(file.fd, file.header, size) == size;
}

// What libFLAC would refuse at its first part. A frame's header codes a
// rate in Hz up to 65535, or in tens of Hz up to 655350.
const char* refusal(const StreamFormat& format) {
  const int rate = format.rate;
  if (rate < 1 || (rate > 65535 && (rate % 10 != 0 || rate > 655350)))
    return "flac takes rates of up to 65535 Hz, and up to 655350 in tens of Hz";
  if (format.channels < 1 || static_cast<unsigned>(format.channels) > FLAC__MAX_CHANNELS)
    return "flac takes 1 to 8 channels";
  return nullptr;
}

void* openFlac(const char* path, int samp_bit, int num_channel, int samp_freq, std::int64_t,
               const zvSongInfo& tags, std::span<char> reason) {
  const StreamFormat format{samp_bit, num_channel, samp_freq};
  const FlacLibrary* flac = flacLibrary();
  const char* refused = flac == nullptr ? flacFailure() : refusal(format);
  auto* file = refused == nullptr ? zvplug::create<FlacFile>() : nullptr;
  if (file != nullptr) {
    file->flac = flac;
    file->format = format;
    file->part_frames = partFrames(num_channel);
    file->filling = static_cast<std::int32_t*>(std::malloc(partBytes(*file)));
    errno = file->filling == nullptr ? ENOMEM : 0;
    if (file->filling != nullptr && startStream(*file, path, tags)) return file;
  }
  if (refused == nullptr) refused = std::strerror(errno != 0 ? errno : ENOMEM);
  std::snprintf(reason.data(), reason.size(), "%s", refused);
  if (file != nullptr) {
    if (file->fd >= 0) ::close(file->fd);
    if (file->final_fd >= 0) ::close(file->final_fd);
    zvplug::destroy(file);
  }
  return nullptr;
}

// Encodes the last part while the workers finish theirs, then puts every
// part still out on the file in order; or ends the caller's one stream.
void finishParts(FlacFile& file) {
  PartEncoder& own = file.own_encoder;
  if (own.begun()) {
    if (file.filled > 0 && !file.lost) {
      own.add(file.filling, file.filled, file.own_part);
      writePart(file, file.own_part);
    }
    own.finish(file.own_part);
    writePart(file, file.own_part);
    return;
  }
  if (file.filled > 0 && !file.lost) encodeOwn(file);
  while (file.collected < file.given) collectNext(file);
  if (file.filled > 0) writePart(file, file.own_part);
}

// The stream information at the stream's start: its length and signature
// when every frame reached the file, else unknown.
bool fixStreamInfo(FlacFile& file) {
  StreamInfo info{file.format, file.min_frame, file.max_frame};
  if (!file.lost) {
    info.total_frames = file.frames;
    file.md5.finish(info.md5);
  }
  std::uint8_t bytes[kStreamInfoBytes];
  putStreamInfo(info, bytes);
  return pwrite(file.fd, bytes, sizeof bytes, file.start + static_cast<off_t>(kStreamInfoAt)) ==
         static_cast<ssize_t>(sizeof bytes);
}

bool closeFlac(void* opened) {
  FlacFile& file = fileOf(opened);
  finishParts(file);
  const bool whole = !file.lost;
  const bool cut = whole || ftruncate(file.fd, file.whole_end) == 0;
  const bool fixed = fixStreamInfo(file);
  const bool copied = file.final_fd < 0 || zvplug::copyWholeFile(file.fd, file.final_fd);
  bool closed = ::close(file.fd) == 0;
  if (file.final_fd >= 0) closed = ::close(file.final_fd) == 0 && closed;
  zvplug::destroy(&file);
  return whole && cut && fixed && copied && closed;
}

}  // namespace

std::uint32_t partFrames(int num_channel) noexcept {
  const std::size_t frames =
      kPartBytes / sizeof(std::int32_t) / static_cast<std::size_t>(num_channel);
  const std::size_t blocks = std::clamp<std::size_t>(frames / kBlockFrames, 1, kMostPartBlocks);
  return static_cast<std::uint32_t>(blocks * kBlockFrames);
}

const zvsnd::OwnFile kFlacFile = {openFlac, writeFlac, closeFlac};

}  // namespace zvflac
