// libsoxr through the platform's library calls: only the entries used here
// are looked up, the declarations come from its header.
#include "convert/resampler.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "convert/convert.h"
#include "runtime/platform.h"

namespace zvconvert {

namespace {

// Loads libsoxr once per run and wraps one of its streams in each Resampler. The first
// resamplerAvailable() call fills a shared table of entry pointers, or the reason there is none,
// and later calls answer from that table. Every Resampler method that reaches the library goes
// through it, so a stream exists only after a successful load. canChangeRate() and rateRefusal()
// need no library, which lets a caller turn down a pair of rates before anything is loaded.
constexpr const char* kLibrary = "libsoxr.so.0";

struct SoxrLibrary {
  bool tried = false;
  std::string failure;
  // Doubles as the sign that the whole table is usable: it is non-null after loading only if every
  // entry was found.
  decltype(&soxr_create) create = nullptr;
  decltype(&soxr_process) process = nullptr;
  decltype(&soxr_clear) clear = nullptr;
  decltype(&soxr_delete) destroy = nullptr;
  decltype(&soxr_quality_spec) quality_spec = nullptr;
  decltype(&soxr_io_spec) io_spec = nullptr;
  decltype(&soxr_runtime_spec) runtime_spec = nullptr;
};

SoxrLibrary soxr;

template <typename Entry>
bool lookUp(void* library, const char* name, Entry* entry) {
  *entry = reinterpret_cast<Entry>(platformLibrarySymbol(library, name));
  // The caller's && chain stops at the first missing entry, so the message names that one.
  if (*entry == nullptr) soxr.failure = std::string(kLibrary) + " has no " + name;
  return *entry != nullptr;
}

void loadSoxr() {
  // Set before the outcome is known, so a failed load is not tried again and its reason stays.
  soxr.tried = true;
  void* library = platformOpenLibrary(kLibrary);
  if (library == nullptr) {
    const PlatformLibraryError error = platformLastLibraryError();
    soxr.failure = std::string(kLibrary) + " cannot be loaded (" +
                   (error.text[0] != '\0' ? error.text : "no reason given") +
                   "); install libsoxr0 to change rates";
    return;
  }
  // The library stays loaded for the rest of the run.
  if (lookUp(library, "soxr_create", &soxr.create) &&
      lookUp(library, "soxr_process", &soxr.process) &&
      lookUp(library, "soxr_clear", &soxr.clear) &&
      lookUp(library, "soxr_delete", &soxr.destroy) &&
      lookUp(library, "soxr_quality_spec", &soxr.quality_spec) &&
      lookUp(library, "soxr_io_spec", &soxr.io_spec) &&
      lookUp(library, "soxr_runtime_spec", &soxr.runtime_spec)) {
    return;
  }
  // It may have been found before a later entry was missing; resamplerAvailable() tests this
  // pointer alone.
  soxr.create = nullptr;
}

}  // namespace

bool canChangeRate(double from, double to) {
  // The limit holds in both directions: 96000 to 48000 gives 2, the reverse gives 0.5.
  const double ratio = from / to;
  // Written so that NaN, infinities and rates of 0 or below fail it.
  return from > 0.0 && to > 0.0 && ratio <= kMostRateRatio && ratio >= 1.0 / kMostRateRatio;
}

std::string rateRefusal(double from, double to) {
  char text[160];
  std::snprintf(text, sizeof text,
                "Can't change the sampling rate from %g Hz into %g Hz: rates more than %g times "
                "apart are not converted",
                from, to, kMostRateRatio);
  return text;
}

bool resamplerAvailable(std::string* why) {
  if (!soxr.tried) loadSoxr();
  if (soxr.create != nullptr) return true;
  if (why != nullptr) *why = soxr.failure;
  return false;
}

Resampler::Resampler(double in_rate, double out_rate, int channels)
    : in_rate_(in_rate), out_rate_(out_rate), channels_(channels) {
  if (!resamplerAvailable(nullptr)) return;
  const soxr_io_spec_t io = soxr.io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
  const soxr_quality_spec_t quality = soxr.quality_spec(SOXR_HQ, 0);
  const soxr_runtime_spec_t runtime = soxr.runtime_spec(1);
  soxr_error_t error = nullptr;
  soxr_t made = soxr.create(in_rate, out_rate, static_cast<unsigned>(channels), &error, &io,
                            &quality, &runtime);
  // Leaves state_ either null or a working stream, which is what ok() reports.
  if (error != nullptr && made != nullptr) {
    soxr.destroy(made);
    made = nullptr;
  }
  state_ = made;
}

Resampler::~Resampler() {
  if (state_ != nullptr) soxr.destroy(static_cast<soxr_t>(state_));
}

// Bounded, so that a huge ratio cannot ask for a huge buffer: an output
// that fills the room is simply taken in more than one part.
std::size_t Resampler::outputRoom(std::size_t frames) const {
  constexpr double kSlack = 1024.0;
  constexpr double kMostFrames = 65536.0;
  // For example, 1000 frames from 44100 to 48000 Hz give 1088.4, rounded up to 1089, plus 1024
  // makes 2113.
  const double room = std::ceil(static_cast<double>(frames) * out_rate_ / in_rate_) + kSlack;
  // The bound is applied while the value is still a double, so the cast never sees one too large
  // for size_t.
  return static_cast<std::size_t>(std::min(room, kMostFrames));
}

bool Resampler::process(const double* in, std::size_t frames, std::size_t* used, double* out,
                        std::size_t room, std::size_t* made) {
  // Stays 0 when in is null, so the caller reads that nothing was taken at the end of the input.
  std::size_t taken = 0;
  const soxr_error_t error =
      soxr.process(static_cast<soxr_t>(state_), in, in != nullptr ? frames : 0,
                   in != nullptr ? &taken : nullptr, out, room, made);
  *used = taken;
  return error == nullptr;
}

// Needs a stream that ok() accepted; clearing drops the held signal but keeps the rates and
// channels.
void Resampler::restart() { soxr.clear(static_cast<soxr_t>(state_)); }

}  // namespace zvconvert
