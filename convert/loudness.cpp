// libebur128 through the platform's library calls: only the entries used
// here are looked up, the declarations come from its header.
#include "convert/loudness.h"

#include <ebur128.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "convert/blockfeed.h"
#include "convert/truepeak.h"
#include "runtime/platform.h"

namespace zvconvert {

namespace {

constexpr const char* kLibrary = "libebur128.so.1";

struct Ebur128Library {
  bool tried = false;
  std::string failure;
  decltype(&ebur128_init) init = nullptr;
  decltype(&ebur128_destroy) destroy = nullptr;
  decltype(&ebur128_add_frames_double) add_frames = nullptr;
  decltype(&ebur128_loudness_global) global = nullptr;
  decltype(&ebur128_loudness_range) range = nullptr;
};

Ebur128Library ebur128;

template <typename Entry>
bool lookUp(void* library, const char* name, Entry* entry) {
  *entry = reinterpret_cast<Entry>(platformLibrarySymbol(library, name));
  if (*entry == nullptr) ebur128.failure = std::string(kLibrary) + " has no " + name;
  return *entry != nullptr;
}

void loadEbur128() {
  ebur128.tried = true;
  void* library = platformOpenLibrary(kLibrary);
  if (library == nullptr) {
    const PlatformLibraryError error = platformLastLibraryError();
    ebur128.failure = std::string(kLibrary) + " cannot be loaded (" +
                      (error.text[0] != '\0' ? error.text : "no reason given") +
                      "); install libebur128-1 to measure loudness";
    return;
  }
  // The library stays loaded for the rest of the run.
  if (lookUp(library, "ebur128_init", &ebur128.init) &&
      lookUp(library, "ebur128_destroy", &ebur128.destroy) &&
      lookUp(library, "ebur128_add_frames_double", &ebur128.add_frames) &&
      lookUp(library, "ebur128_loudness_global", &ebur128.global) &&
      lookUp(library, "ebur128_loudness_range", &ebur128.range)) {
    return;
  }
  ebur128.init = nullptr;
}

double decibels(double magnitude) {
  return magnitude > 0.0 ? 20.0 * std::log10(magnitude) : -HUGE_VAL;
}

// Integrated loudness and range. libebur128's own channel map is the
// one of WAV files: L R C LFE Ls Rs for six channels (the LFE unused),
// L R C Ls Rs for five, L R Ls Rs for four.
class LoudnessPart {
 public:
  LoudnessPart(int channels, double rate)
      : state_(ebur128.init(static_cast<unsigned>(channels), static_cast<unsigned long>(rate),
                            EBUR128_MODE_I | EBUR128_MODE_LRA)),
        channels_(static_cast<std::size_t>(channels)) {}
  ~LoudnessPart() {
    if (state_ != nullptr) ebur128.destroy(&state_);
  }
  LoudnessPart(const LoudnessPart&) = delete;
  LoudnessPart& operator=(const LoudnessPart&) = delete;

  bool ok() const { return state_ != nullptr; }
  void add(std::span<const double> samples) {
    ebur128.add_frames(state_, samples.data(), samples.size() / channels_);
  }
  void result(Loudness* figures) {
    double integrated = 0.0, range = 0.0;
    ebur128.global(state_, &integrated);
    ebur128.range(state_, &range);
    figures->integrated = integrated;
    figures->range = range;
  }

 private:
  ebur128_state* state_;
  std::size_t channels_;
};

}  // namespace

bool loudnessAvailable(std::string* why) {
  if (!ebur128.tried) loadEbur128();
  if (ebur128.init != nullptr) return true;
  if (why != nullptr) *why = ebur128.failure;
  return false;
}

class MeterWork {
 public:
  MeterWork(int channels, double rate, unsigned parts, bool threaded) : parts_(parts) {
    if ((parts & kMeterLoudness) != 0 && loudnessAvailable(nullptr)) {
      loudness_.emplace(channels, rate);
      if (!loudness_->ok()) loudness_.reset();
    }
    if ((parts & (kMeterTruePeak | kMeterSamplePeak)) != 0) peaks_.emplace(channels, rate);
    if (threaded) startThreads();
  }

  bool ok() const { return (parts_ & kMeterLoudness) == 0 || loudness_.has_value(); }

  void add(std::span<const double> samples) {
    if (feed_) return feed_->add(samples);
    if (loudness_) loudness_->add(samples);
    if (peaks_) peaks_->add(samples);
  }

  Loudness result() {
    if (feed_) feed_->finish();
    Loudness figures;
    if (loudness_) loudness_->result(&figures);
    if ((parts_ & kMeterTruePeak) != 0) figures.true_peak = decibels(peaks_->truePeak());
    if ((parts_ & kMeterSamplePeak) != 0) figures.sample_peak = decibels(peaks_->samplePeak());
    return figures;
  }

 private:
  // The two parts cost about the same: each gets a thread.
  void startThreads() {
    std::vector<BlockFeed::Consumer> consumers;
    if (loudness_)
      consumers.emplace_back([this](std::span<const double> block) { loudness_->add(block); });
    if (peaks_)
      consumers.emplace_back([this](std::span<const double> block) { peaks_->add(block); });
    if (!consumers.empty()) feed_.emplace(std::move(consumers));
  }

  unsigned parts_;
  std::optional<LoudnessPart> loudness_;
  std::optional<TruePeak> peaks_;
  std::optional<BlockFeed> feed_;
};

LoudnessMeter::LoudnessMeter(int channels, double rate, unsigned parts, bool threaded)
    : work_(std::make_unique<MeterWork>(channels, rate, parts, threaded)) {}

LoudnessMeter::~LoudnessMeter() = default;

bool LoudnessMeter::ok() const { return work_->ok(); }

void LoudnessMeter::add(std::span<const double> samples) { work_->add(samples); }

Loudness LoudnessMeter::result() { return work_->result(); }

std::string decibelText(double db) {
  if (!std::isfinite(db)) return db < 0.0 ? "-inf" : "inf";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", db);
  // -0.04 shows as 0.0, not as a negative zero.
  return std::string(text) == "-0.0" ? "0.0" : text;
}

}  // namespace zvconvert
