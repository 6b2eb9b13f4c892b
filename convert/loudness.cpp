// libebur128 through the lazy library the plugins use too: only the
// entries used here are looked up, the declarations come from its header.
#include "convert/loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "convert/blockfeed.h"
#include "convert/truepeak.h"
#include "plugins/common/lazylibrary.h"

namespace zvconvert {

namespace {

#define ZV_EBUR128_FUNCTIONS(X)                                                        \
  X(ebur128_init) X(ebur128_destroy) X(ebur128_add_frames_double)                      \
  X(ebur128_loudness_global) X(ebur128_loudness_window)

struct Ebur128Library {
  ZV_EBUR128_FUNCTIONS(ZV_LAZY_POINTER)
};

constexpr const char* kFiles[] = {"libebur128.so.1", nullptr};
constexpr const char* kSymbols[] = {ZV_EBUR128_FUNCTIONS(ZV_LAZY_NAME) nullptr};
static_assert(zvplug::tableFits<Ebur128Library>(kSymbols));

void explain(const zvplug::LoadFailure& failure, char* text, std::size_t size) {
  if (failure.symbol != nullptr) {
    std::snprintf(text, size, "%s has no %s", failure.file, failure.symbol);
  } else {
    std::snprintf(text, size, "%s cannot be loaded (%s); install libebur128-1 to measure loudness",
                  failure.file,
                  failure.reason != nullptr && failure.reason[0] != '\0' ? failure.reason
                                                                         : "no reason given");
  }
}

// Complete once loaded; a meter's loudness part is only made after that.
Ebur128Library ebur128;
constinit zvplug::LazyLibrary ebur128_library{kFiles, kSymbols, &ebur128, explain};

double decibels(double magnitude) {
  return magnitude > 0.0 ? 20.0 * std::log10(magnitude) : -HUGE_VAL;
}

// The loudness range of EBU Tech 3342 from the short-term loudness (3 s)
// ten times a second: libebur128's own range takes it once a second, and
// a sound that swells and fades then reads half a unit apart from meters
// that follow the recommendation.
class ShortTermRange {
 public:
  // Takes the loudness of the 100 ms just measured.
  void addBlock(double lufs) {
    blocks_[next_ % kBlocks] = std::isfinite(lufs) ? std::pow(10.0, (lufs + 0.691) / 10.0) : 0.0;
    if (++next_ < kBlocks) return;
    double sum = 0.0;
    for (double energy : blocks_) sum += energy;
    short_terms_.push_back(-0.691 + 10.0 * std::log10(sum / kBlocks));
  }

  // From the short-term loudness above the absolute gate and above the
  // gate 20 LU under their mean: the 10th percentile to the 95th.
  double range() const {
    std::vector<double> gated;
    double energy = 0.0;
    for (double lufs : short_terms_) {
      if (lufs <= kAbsoluteGate) continue;
      gated.push_back(lufs);
      energy += std::pow(10.0, lufs / 10.0);
    }
    if (gated.empty()) return 0.0;
    const double mean = energy / static_cast<double>(gated.size());
    const double relative_gate = 10.0 * std::log10(mean) - 20.0;
    std::erase_if(gated, [relative_gate](double lufs) { return lufs <= relative_gate; });
    if (gated.empty()) return 0.0;
    std::sort(gated.begin(), gated.end());
    const auto at = [&gated](double share) {
      const double index = static_cast<double>(gated.size() - 1) * share;
      return gated[static_cast<std::size_t>(std::lround(index))];
    };
    return at(0.95) - at(0.10);
  }

 private:
  static constexpr std::size_t kBlocks = 30;
  static constexpr double kAbsoluteGate = -70.0;
  double blocks_[kBlocks] = {};
  std::size_t next_ = 0;
  std::vector<double> short_terms_;
};

// Integrated loudness through libebur128, and its 100 ms blocks for the
// range. libebur128's own channel map is the one of WAV files: L R C LFE
// Ls Rs for six channels (the LFE unused), L R C Ls Rs for five, L R Ls Rs
// for four.
class LoudnessPart {
 public:
  LoudnessPart(int channels, double rate)
      : state_(ebur128.ebur128_init(static_cast<unsigned>(channels),
                                    static_cast<unsigned long>(rate), EBUR128_MODE_I)),
        channels_(static_cast<std::size_t>(channels)),
        // libebur128 counts 100 ms so.
        block_frames_((static_cast<std::size_t>(rate) + 5) / 10) {}
  ~LoudnessPart() {
    if (state_ != nullptr) ebur128.ebur128_destroy(&state_);
  }
  LoudnessPart(const LoudnessPart&) = delete;
  LoudnessPart& operator=(const LoudnessPart&) = delete;

  bool ok() const { return state_ != nullptr; }

  // In parts that end where a 100 ms block does.
  void add(std::span<const double> samples) {
    std::size_t frames = samples.size() / channels_;
    for (const double* at = samples.data(); frames > 0;) {
      const std::size_t part = std::min(frames, block_frames_ - block_filled_);
      ebur128.ebur128_add_frames_double(state_, at, part);
      at += part * channels_;
      frames -= part;
      block_filled_ += part;
      if (block_filled_ < block_frames_) break;
      block_filled_ = 0;
      double lufs = 0.0;
      ebur128.ebur128_loudness_window(state_, 100, &lufs);
      range_.addBlock(lufs);
    }
  }

  void result(Loudness* figures) {
    double integrated = 0.0;
    ebur128.ebur128_loudness_global(state_, &integrated);
    figures->integrated = integrated;
    figures->range = range_.range();
  }

 private:
  ebur128_state* state_;
  std::size_t channels_;
  std::size_t block_frames_;
  std::size_t block_filled_ = 0;
  ShortTermRange range_;
};

}  // namespace

bool loudnessAvailable(std::string* why) {
  if (zvplug::loadLibrary(ebur128_library)) return true;
  if (why != nullptr) *why = zvplug::loadFailure(ebur128_library);
  return false;
}

class MeterWork {
 public:
  MeterWork(int channels, double rate, unsigned parts, bool threaded)
      : parts_(parts), shaped_(channels > 0 && rate > 0.0) {
    if (!shaped_) return;
    if ((parts & kMeterLoudness) != 0 && rate >= kLowestLoudnessRate &&
        loudnessAvailable(nullptr)) {
      loudness_.emplace(channels, rate);
      if (!loudness_->ok()) loudness_.reset();
    }
    if ((parts & (kMeterTruePeak | kMeterSamplePeak)) != 0) {
      // Threaded, the channels are shared out: the true peak costs twice
      // the loudness a channel.
      const int shares = threaded ? std::min(channels, kPeakThreads) : 1;
      for (int first = 0; first < shares; ++first)
        peaks_.emplace_back(channels, rate, first, shares);
    }
    if (threaded) startThreads();
  }

  bool ok() const {
    return shaped_ && ((parts_ & kMeterLoudness) == 0 || loudness_.has_value());
  }

  void add(std::span<const double> samples) {
    if (feed_) return feed_->add(samples);
    if (loudness_) loudness_->add(samples);
    for (TruePeak& peak : peaks_) peak.add(samples);
  }

  Loudness result() {
    if (feed_) feed_->finish();
    Loudness figures;
    if (loudness_) loudness_->result(&figures);
    if (peaks_.empty()) return figures;
    double true_peak = 0.0, sample_peak = 0.0;
    for (TruePeak& peak : peaks_) {
      true_peak = std::max(true_peak, peak.truePeak());
      sample_peak = std::max(sample_peak, peak.samplePeak());
    }
    if ((parts_ & kMeterTruePeak) != 0) figures.true_peak = decibels(true_peak);
    if ((parts_ & kMeterSamplePeak) != 0) figures.sample_peak = decibels(sample_peak);
    return figures;
  }

 private:
  // Each part in a thread of its own.
  void startThreads() {
    std::vector<BlockFeed::Consumer> consumers;
    if (loudness_)
      consumers.emplace_back([this](std::span<const double> block) { loudness_->add(block); });
    for (TruePeak& peak : peaks_)
      consumers.emplace_back([&peak](std::span<const double> block) { peak.add(block); });
    if (!consumers.empty()) feed_.emplace(std::move(consumers));
  }

  unsigned parts_;
  // Frames of at least one channel at a rate: else nothing is measured.
  bool shaped_;
  std::optional<LoudnessPart> loudness_;
  // Threads that share the channels' peaks out.
  static constexpr int kPeakThreads = 2;
  std::vector<TruePeak> peaks_;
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
