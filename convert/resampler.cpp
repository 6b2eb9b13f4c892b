// libsoxr through the lazy library the plugins use too: only the entries
// used here are looked up, the declarations come from its header.
#include "convert/resampler.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "convert/convert.h"
#include "plugins/common/lazylibrary.h"

namespace zvconvert {

namespace {

#define ZV_SOXR_FUNCTIONS(X)                                                           \
  X(soxr_create) X(soxr_process) X(soxr_clear) X(soxr_delete) X(soxr_quality_spec)     \
  X(soxr_io_spec) X(soxr_runtime_spec)

struct SoxrLibrary {
  ZV_SOXR_FUNCTIONS(ZV_LAZY_POINTER)
};

constexpr const char* kFiles[] = {"libsoxr.so.0", nullptr};
constexpr const char* kSymbols[] = {ZV_SOXR_FUNCTIONS(ZV_LAZY_NAME) nullptr};
static_assert(zvplug::tableFits<SoxrLibrary>(kSymbols));

void explain(const zvplug::LoadFailure& failure, char* text, std::size_t size) {
  if (failure.symbol != nullptr) {
    std::snprintf(text, size, "%s has no %s", failure.file, failure.symbol);
  } else {
    std::snprintf(text, size, "%s cannot be loaded (%s); install libsoxr0 to change rates",
                  failure.file,
                  failure.reason != nullptr && failure.reason[0] != '\0' ? failure.reason
                                                                         : "no reason given");
  }
}

// Complete once loaded; a resampler is only made after that.
SoxrLibrary libsoxr;
constinit zvplug::LazyLibrary soxr_library{kFiles, kSymbols, &libsoxr, explain};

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
  if (zvplug::loadLibrary(soxr_library)) return true;
  if (why != nullptr) *why = zvplug::loadFailure(soxr_library);
  return false;
}

Resampler::Resampler(double in_rate, double out_rate, int channels)
    : in_rate_(in_rate), out_rate_(out_rate), channels_(channels) {
  if (!resamplerAvailable(nullptr)) return;
  const soxr_io_spec_t io = libsoxr.soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
  const soxr_quality_spec_t quality = libsoxr.soxr_quality_spec(SOXR_HQ, 0);
  const soxr_runtime_spec_t runtime = libsoxr.soxr_runtime_spec(1);
  soxr_error_t error = nullptr;
  soxr_t made = libsoxr.soxr_create(in_rate, out_rate, static_cast<unsigned>(channels), &error, &io,
                            &quality, &runtime);
  if (error != nullptr && made != nullptr) {
    libsoxr.soxr_delete(made);
    made = nullptr;
  }
  state_ = made;
}

Resampler::~Resampler() {
  if (state_ != nullptr) libsoxr.soxr_delete(static_cast<soxr_t>(state_));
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
  std::size_t taken = 0;
  const soxr_error_t error =
      libsoxr.soxr_process(static_cast<soxr_t>(state_), in, in != nullptr ? frames : 0,
                   in != nullptr ? &taken : nullptr, out, room, made);
  *used = taken;
  return error == nullptr;
}

void Resampler::restart() { libsoxr.soxr_clear(static_cast<soxr_t>(state_)); }

}  // namespace zvconvert
