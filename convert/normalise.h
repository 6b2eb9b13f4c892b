// Normalising: the one gain that brings a whole programme to a level,
// from its measured figures. Linear: the dynamics stay as they are.
#pragma once

#include <string>

#include "convert/loudness.h"

namespace zvconvert {

enum class LevelUnit { kLufs, kDbfs, kDbtp };

// A level with its unit: integrated loudness, sample peak or true peak.
struct Level {
  double value = 0.0;
  LevelUnit unit = LevelUnit::kLufs;
};

// The lowest and highest level taken: -70 LUFS is the loudness meter's
// absolute gate, and above full scale an integer output would clip.
constexpr double kLowestLevel = -70.0;
constexpr double kHighestLevel = 0.0;

// Reads a number and its unit, as in "-16LUFS", "-1dBFS" or "-1.5 dBTP"
// (the unit in any case). False with why set for any other text, or a
// level outside kLowestLevel to kHighestLevel.
bool parseLevel(const char* text, Level* level, std::string* why);
// The unit as written: "LUFS", "dBFS", "dBTP".
const char* unitText(LevelUnit unit);

// What a meter must measure to normalise to target with its ceiling.
unsigned meterPartsFor(LevelUnit target);

struct NormalisingGain {
  // False when the programme holds no level to scale: silent, or too
  // quiet for the loudness gate. The gain is then 0 dB.
  bool reachable = true;
  // The gain that reaches the target, and the gain applied: lower when
  // the true peak would pass the ceiling.
  double wanted_db = 0.0;
  double db = 0.0;
  bool ceiling_lowered = false;
};

// The gain that brings measured to target. A loudness target keeps the
// true peak at most at ceiling_dbtp.
NormalisingGain normalisingGain(const Level& target, const Loudness& measured,
                                double ceiling_dbtp);

// A gain in decibels as a linear factor.
double gainFactor(double db);

}  // namespace zvconvert
