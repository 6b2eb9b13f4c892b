#include "plugins/input_sndfile/vorbisahead.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include "plugins/common/lazylibrary.h"

namespace zvsndin {

namespace {

// libvorbisfile, loaded the first time a long Ogg Vorbis file is opened.
// Short files and every other format never load it.
#define ZV_VORBISFILE_FUNCTIONS(X)                                                  \
  X(ov_open_callbacks) X(ov_clear) X(ov_streams) X(ov_info) X(ov_pcm_total)         \
  X(ov_pcm_tell) X(ov_pcm_seek) X(ov_read_float)

struct VorbisFileLibrary {
  ZV_VORBISFILE_FUNCTIONS(ZV_LAZY_POINTER)
};

constexpr const char* kVorbisFiles[] = {"libvorbisfile.so.3", nullptr};
constexpr const char* kVorbisSymbols[] = {ZV_VORBISFILE_FUNCTIONS(ZV_LAZY_NAME) nullptr};
static_assert(zvplug::tableFits<VorbisFileLibrary>(kVorbisSymbols));

// Its failure is never shown: without the library, libsndfile reads the
// file as before.
VorbisFileLibrary vorbis_library;
constinit zvplug::LazyLibrary vorbis_lazy{kVorbisFiles, kVorbisSymbols, &vorbis_library,
                                          zvplug::explainPlainly};

// The library, loaded on the first call; NULL when it cannot be, for as
// long as the plugin is loaded (libsndfile then reads every file).
const VorbisFileLibrary* vorbisFile() noexcept {
  return zvplug::loadLibrary(vorbis_lazy) ? &vorbis_library : nullptr;
}

// Four workers decode faster than a writer takes the samples.
constexpr int kMaxWorkers = 4;
// A segment being decoded and one waiting, for each worker.
constexpr int kSlotsPerWorker = 2;
// Segments of 256 KiB of floats: the seek before each costs about 1 % of
// its decoding.
constexpr std::int64_t kSegmentSamples = 1 << 16;
// Below about twelve seconds of stereo, opening a handle for each worker
// costs more than the threads save.
constexpr std::int64_t kLeastSamples = 1 << 20;

enum class SlotState { Free, Decoding, Ready, Failed };

struct Slot {
  float* samples;
  std::int64_t segment;
  std::int64_t count;  // samples, once Ready
  SlotState state;
};

// A worker's view of the file: its own position over the shared
// descriptor, read with pread so that no reader moves another's, nor
// libsndfile's.
struct Source {
  int fd;
  std::int64_t size;
  std::int64_t position;
};

struct Worker {
  VorbisAhead* ahead;
  Source source;
  OggVorbis_File file;
  bool opened;
  bool started;
  pthread_t thread;
};

}  // namespace

struct VorbisAhead {
  const VorbisFileLibrary* ov;
  int channels;
  std::int64_t from;    // the first frame decoded
  std::int64_t frames;  // the stream's length
  std::int64_t segment_frames;
  std::int64_t segments;
  pthread_mutex_t lock;
  // Signalled whenever a slot changes state, and on stopping.
  pthread_cond_t changed;
  std::int64_t next_claim;  // the next segment to decode
  std::int64_t reading;     // the segment the reader takes samples from
  std::int64_t taken;       // samples of it handed over
  // Set under the lock; workers also look at it between packets.
  bool stopping;
  int worker_count;
  int slot_count;
  Worker workers[kMaxWorkers];
  Slot slots[kMaxWorkers * kSlotsPerWorker];
};

namespace {

// --- Reading the file --------------------------------------------------------

// libvorbisfile takes 0 with errno set for a read error, 0 with errno 0
// for the end.
std::size_t readSource(void* data, std::size_t size, std::size_t count, void* source) {
  Source& from = *static_cast<Source*>(source);
  if (size == 0) return 0;
  ssize_t got;
  do {
    got = pread(from.fd, data, size * count, from.position);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return 0;
  from.position += got;
  return static_cast<std::size_t>(got) / size;
}

int seekSource(void* source, ogg_int64_t offset, int whence) {
  Source& in = *static_cast<Source*>(source);
  const std::int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? in.position : in.size;
  if (base + offset < 0) return -1;
  in.position = base + offset;
  return 0;
}

long tellSource(void* source) { return static_cast<long>(static_cast<Source*>(source)->position); }

// The descriptor is the reader's: no close.
constexpr ov_callbacks kCallbacks = {readSource, seekSource, nullptr, tellSource};

// Whether the worker's handle finds the stream libsndfile found, and one
// whose granule positions count from its first sample: libvorbisfile's
// seeks in a stream that begins further on (a live stream's recording)
// land a few samples off.
bool openWorker(Worker& worker, const VorbisStream& stream, std::int64_t size) {
  const VorbisFileLibrary& ov = *worker.ahead->ov;
  worker.source = Source{stream.fd, size, 0};
  worker.opened = ov.ov_open_callbacks(&worker.source, &worker.file, nullptr, 0, kCallbacks) == 0;
  if (!worker.opened || ov.ov_streams(&worker.file) != 1) return false;
  const vorbis_info* info = ov.ov_info(&worker.file, 0);
  return info != nullptr && info->channels == stream.channels && info->rate == stream.samplerate &&
         ov.ov_pcm_total(&worker.file, 0) == stream.frames && worker.file.pcmlengths[0] == 0;
}

// --- Decoding ----------------------------------------------------------------

Slot& slotOf(VorbisAhead& ahead, std::int64_t segment) {
  return ahead.slots[segment % ahead.slot_count];
}

// Frame by frame, with the common counts known to the compiler, which then
// writes whole vectors: one plane at a time strides through the output.
template <int Channels>
void interleaveFixed(float* const* planes, long frames, float* out) {
  for (long i = 0; i < frames; ++i)
    for (int c = 0; c < Channels; ++c) out[i * Channels + c] = planes[c][i];
}

void interleave(float* const* planes, long frames, int channels, float* out) {
  switch (channels) {
    case 1:
      interleaveFixed<1>(planes, frames, out);
      return;
    case 2:
      interleaveFixed<2>(planes, frames, out);
      return;
    case 6:
      interleaveFixed<6>(planes, frames, out);
      return;
    default:
      for (long i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) out[i * channels + c] = planes[c][i];
  }
}

// Decodes the slot's segment into it; false on anything a decode from the
// start would not have given, or on a stop.
bool decodeSegment(Worker& worker, Slot& slot) {
  VorbisAhead& ahead = *worker.ahead;
  const VorbisFileLibrary& ov = *ahead.ov;
  const std::int64_t first = ahead.from + slot.segment * ahead.segment_frames;
  const std::int64_t frames = std::min(ahead.segment_frames, ahead.frames - first);
  // A worker that decoded the segment before goes straight on.
  if (ov.ov_pcm_tell(&worker.file) != first && ov.ov_pcm_seek(&worker.file, first) != 0)
    return false;
  std::int64_t done = 0;
  while (done < frames) {
    if (__atomic_load_n(&ahead.stopping, __ATOMIC_RELAXED)) return false;
    float** planes = nullptr;
    int link = 0;
    const int wanted = static_cast<int>(std::min<std::int64_t>(frames - done, 4096));
    const long got = ov.ov_read_float(&worker.file, &planes, wanted, &link);
    if (got <= 0 || link != 0) return false;
    interleave(planes, got, ahead.channels, slot.samples + done * ahead.channels);
    done += got;
  }
  slot.count = frames * ahead.channels;
  // Where the decoder says it is must be where the samples end.
  return ov.ov_pcm_tell(&worker.file) == first + frames;
}

// Claims segments in order while their slots are free, until the last is
// claimed or the reader stops.
void* work(void* argument) {
  Worker& worker = *static_cast<Worker*>(argument);
  VorbisAhead& ahead = *worker.ahead;
  pthread_mutex_lock(&ahead.lock);
  for (;;) {
    while (!ahead.stopping && ahead.next_claim < ahead.segments &&
           slotOf(ahead, ahead.next_claim).state != SlotState::Free)
      pthread_cond_wait(&ahead.changed, &ahead.lock);
    if (ahead.stopping || ahead.next_claim >= ahead.segments) break;
    Slot& slot = slotOf(ahead, ahead.next_claim);
    slot.segment = ahead.next_claim++;
    slot.state = SlotState::Decoding;
    pthread_mutex_unlock(&ahead.lock);
    const bool decoded = decodeSegment(worker, slot);
    pthread_mutex_lock(&ahead.lock);
    slot.state = decoded ? SlotState::Ready : SlotState::Failed;
    pthread_cond_broadcast(&ahead.changed);
  }
  pthread_mutex_unlock(&ahead.lock);
  return nullptr;
}

// --- Setting up --------------------------------------------------------------

int coresOfProcess() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

std::int64_t sizeOf(int fd) {
  struct stat status {};
  return fstat(fd, &status) == 0 && S_ISREG(status.st_mode) ? status.st_size : -1;
}

// The workers leave every signal to the host's own threads.
bool startWorkers(VorbisAhead& ahead) {
  sigset_t all, kept;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &kept);
  bool started = true;
  for (int i = 0; i < ahead.worker_count && started; ++i) {
    Worker& worker = ahead.workers[i];
    worker.started = pthread_create(&worker.thread, nullptr, work, &worker) == 0;
    started = worker.started;
  }
  pthread_sigmask(SIG_SETMASK, &kept, nullptr);
  return started;
}

bool setUp(VorbisAhead& ahead, const VorbisStream& stream, std::int64_t size) {
  const std::size_t slot_bytes =
      static_cast<std::size_t>(ahead.segment_frames * stream.channels) * sizeof(float);
  for (int i = 0; i < ahead.slot_count; ++i) {
    ahead.slots[i].samples = static_cast<float*>(std::malloc(slot_bytes));
    if (ahead.slots[i].samples == nullptr) return false;
  }
  for (int i = 0; i < ahead.worker_count; ++i) {
    ahead.workers[i].ahead = &ahead;
    if (!openWorker(ahead.workers[i], stream, size)) return false;
  }
  return startWorkers(ahead);
}

}  // namespace

VorbisAhead* startVorbisAhead(const VorbisStream& stream, std::int64_t from) noexcept {
  if (stream.fd < 0 || stream.channels < 1 || from < 0 ||
      (stream.frames - from) * stream.channels < kLeastSamples)
    return nullptr;
  const int workers = std::min(kMaxWorkers, coresOfProcess());
  const std::int64_t size = sizeOf(stream.fd);
  const VorbisFileLibrary* ov = workers > 1 && size > 0 ? vorbisFile() : nullptr;
  if (ov == nullptr) return nullptr;
  auto* ahead = static_cast<VorbisAhead*>(std::calloc(1, sizeof(VorbisAhead)));
  if (ahead == nullptr) return nullptr;
  ahead->ov = ov;
  ahead->channels = stream.channels;
  ahead->from = from;
  ahead->frames = stream.frames;
  ahead->segment_frames = std::max<std::int64_t>(kSegmentSamples / stream.channels, 1);
  ahead->segments = (stream.frames - from + ahead->segment_frames - 1) / ahead->segment_frames;
  ahead->worker_count = workers;
  ahead->slot_count = workers * kSlotsPerWorker;
  pthread_mutex_init(&ahead->lock, nullptr);
  pthread_cond_init(&ahead->changed, nullptr);
  if (setUp(*ahead, stream, size)) return ahead;
  stopVorbisAhead(ahead);
  return nullptr;
}

std::int64_t readVorbisAhead(VorbisAhead& ahead, double* data, std::int64_t count) noexcept {
  std::int64_t given = 0;
  pthread_mutex_lock(&ahead.lock);
  while (given < count && ahead.reading < ahead.segments) {
    Slot& slot = slotOf(ahead, ahead.reading);
    while (slot.state == SlotState::Free || slot.state == SlotState::Decoding)
      pthread_cond_wait(&ahead.changed, &ahead.lock);
    if (slot.state == SlotState::Failed) break;
    // A Ready slot is the reader's until it frees it.
    pthread_mutex_unlock(&ahead.lock);
    const std::int64_t n = std::min(count - given, slot.count - ahead.taken);
    std::copy_n(slot.samples + ahead.taken, n, data + given);
    given += n;
    ahead.taken += n;
    pthread_mutex_lock(&ahead.lock);
    if (ahead.taken == slot.count) {
      slot.state = SlotState::Free;
      ++ahead.reading;
      ahead.taken = 0;
      pthread_cond_broadcast(&ahead.changed);
    }
  }
  const bool failed = given == 0 && ahead.reading < ahead.segments;
  pthread_mutex_unlock(&ahead.lock);
  return failed && count > 0 ? -1 : given;
}

void stopVorbisAhead(VorbisAhead* ahead) noexcept {
  if (ahead == nullptr) return;
  pthread_mutex_lock(&ahead->lock);
  __atomic_store_n(&ahead->stopping, true, __ATOMIC_RELAXED);
  pthread_cond_broadcast(&ahead->changed);
  pthread_mutex_unlock(&ahead->lock);
  for (Worker& worker : ahead->workers) {
    if (worker.started) pthread_join(worker.thread, nullptr);
    if (worker.opened) ahead->ov->ov_clear(&worker.file);
  }
  for (Slot& slot : ahead->slots) std::free(slot.samples);
  pthread_cond_destroy(&ahead->changed);
  pthread_mutex_destroy(&ahead->lock);
  std::free(ahead);
}

}  // namespace zvsndin
