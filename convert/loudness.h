// Loudness as broadcasters measure it (ITU-R BS.1770-4, EBU R128):
// integrated loudness and loudness range through libebur128, opened on
// first use so that a run that measures nothing maps none of it, and the
// true and sample peaks. A meter may take its blocks in threads of its
// own, beside the work that makes them.
#pragma once

#include <memory>
#include <span>
#include <string>

namespace zvconvert {

// What a meter measures: the costly parts only when asked.
enum MeterParts : unsigned {
  kMeterLoudness = 1,   // integrated loudness and loudness range
  kMeterTruePeak = 2,   // the peak between the samples
  kMeterSamplePeak = 4,
  kMeterAll = 7,
};

// Figures in LUFS, LU and decibels on full scale. A sound quieter than
// the absolute gate (-70 LUFS) has an integrated loudness of -infinity;
// a silent one peaks at -infinity.
struct Loudness {
  double integrated = 0.0;
  double range = 0.0;
  double true_peak = 0.0;
  double sample_peak = 0.0;
};

// The lowest rate loudness is measured at, the telephone's: below it the
// weighting's high shelf, at 1.7 kHz, nears half the rate, and at a few
// hertz libebur128 writes past its buffers. Peaks are measured at any rate.
constexpr double kLowestLoudnessRate = 8000.0;

// Whether libebur128 can be used; false with why set when it cannot be
// loaded. Loads it on the first call.
bool loudnessAvailable(std::string* why);

class MeterWork;

class LoudnessMeter {
 public:
  // A meter of interleaved doubles at rate Hz. Channels are weighted as
  // BS.1770 weighs them in the order WAV files keep (L R C LFE Ls Rs):
  // the centre as the fronts, surrounds 1.5 dB up, LFE left out.
  // kMeterLoudness needs loudnessAvailable(). threaded: the parts run in
  // threads of their own, add() returning once its block is copied.
  LoudnessMeter(int channels, double rate, unsigned parts, bool threaded);
  ~LoudnessMeter();
  LoudnessMeter(const LoudnessMeter&) = delete;
  LoudnessMeter& operator=(const LoudnessMeter&) = delete;

  // False for no channels or no rate, for loudness below
  // kLowestLoudnessRate, or when libebur128 could not make its meter (it
  // takes up to 2822400 Hz); add() then takes nothing.
  bool ok() const;
  // The next whole frames.
  void add(std::span<const double> samples);
  // The figures of everything added; the figures of parts not measured
  // are 0. Ends the meter: nothing more may be added.
  Loudness result();

 private:
  std::unique_ptr<MeterWork> work_;
};

// A level in decibels as a line shows it: one decimal, or "-inf".
std::string decibelText(double db);

}  // namespace zvconvert
