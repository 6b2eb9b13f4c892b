/*
 * Turns the texts of the loudness options into one checked LevelOptions, then words the results
 * for the user. readLevelOptions comes first, since the gain decision and its output line both
 * read the target it fills in. The gain itself is worked out by zvconvert::normalisingGain from a
 * finished measurement; the code here reports how it came out and hands it back unchanged. Figures
 * go to the standard output, while warnings and messages go through the diagnostics calls.
 */
#include "wavry/levels.h"

#include <cstdio>
#include <string>

#include "options/usage.h"
#include "runtime/diagnostics.h"
#include "runtime/exit.h"

namespace {

using zvconvert::decibelText;
using zvconvert::LevelUnit;

// A gain with its sign: "+5.5", "-3.0".
std::string signedDecibels(double db) {
  const std::string text = decibelText(db);
  // Zero gets a plus as well, since only a leading minus counts as a sign.
  return text[0] == '-' ? text : "+" + text;
}

std::string levelText(const zvconvert::Level& level) {
  return decibelText(level.value) + " " + zvconvert::unitText(level.unit);
}

}  // namespace

LevelOptions readLevelOptions(bool loudness, const char* norm, const char* ceiling, bool quiet) {
  LevelOptions levels;
  // Quiet drops only the loudness line; normalising is set on its own below.
  levels.measure = loudness && !quiet;
  std::string why;
  if (norm[0] != '\0') {
    if (!zvconvert::parseLevel(norm, &levels.target, &why)) zvUsageError("-norm: %s", why.c_str());
    levels.normalise = true;
  }
  zvconvert::Level top;
  // The ceiling is parsed even without -norm, so a bad one ends the run either way.
  if (!zvconvert::parseLevel(ceiling, &top, &why))
    zvUsageError("-ceiling: %s", why.c_str());
  if (top.unit != LevelUnit::kDbtp)
    zvUsageError("-ceiling takes a true peak in dBTP, as in -1dBTP, not %s", ceiling);
  levels.ceiling = top.value;
  // A target in another unit does not ask for the library here, so such a run can go on without it
  // unless the loudness line is wanted.
  const bool needs_library =
      levels.measure || (levels.normalise && levels.target.unit == LevelUnit::kLufs);
  if (needs_library && !zvconvert::loudnessAvailable(&why))
    zvError(1, "Can't measure loudness: %s\n", why.c_str());
  return levels;
}

void showLoudness(const zvconvert::Loudness& figures) {
  std::fprintf(zvGetStdout(),
               "Loudness: %s LUFS, range %s LU, true peak %s dBTP, sample peak %s dBFS\n",
               decibelText(figures.integrated).c_str(), decibelText(figures.range).c_str(),
               decibelText(figures.true_peak).c_str(), decibelText(figures.sample_peak).c_str());
}

zvconvert::NormalisingGain decideNormalisingGain(const LevelOptions& levels,
                                                 const zvconvert::Loudness& measured) {
  const zvconvert::NormalisingGain gain =
      zvconvert::normalisingGain(levels.target, measured, levels.ceiling);
  if (!gain.reachable) {
    zvWarning("-norm: the inputs are silent or below the loudness gate; no gain reaches %s, "
              "they are written as they are\n",
              levelText(levels.target).c_str());
  } else if (gain.ceiling_lowered) {
    // A gain in dB shifts peak and loudness alike, so both results are plain sums. Measured at -23
    // LUFS with a -4 dBTP peak, a target of -16 LUFS wants +7 dB and would peak at 3 dBTP; under a
    // -1 dBTP ceiling, +3 dB ends at -20 LUFS.
    zvMessage("-norm: %s dB would reach %s but bring the true peak to %s dBTP, above the "
              "ceiling of %s dBTP; %s dB is applied, to %s LUFS\n",
              signedDecibels(gain.wanted_db).c_str(), levelText(levels.target).c_str(),
              decibelText(measured.true_peak + gain.wanted_db).c_str(),
              decibelText(levels.ceiling).c_str(), signedDecibels(gain.db).c_str(),
              decibelText(measured.integrated + gain.db).c_str());
  }
  return gain;
}

// The lower limit follows the constant, but the upper one is written into the text and must be
// changed by hand.
void warnUnmeasured(double rate, const char* outcome) {
  zvWarning("Can't measure the loudness at %g Hz: it is measured from %g Hz to 2822400 Hz; %s\n",
            rate, zvconvert::kLowestLoudnessRate, outcome);
}

// Shows the gain applied beside the target asked for, which a lowered gain does not reach.
void showNormalisingGain(const LevelOptions& levels, const zvconvert::NormalisingGain& gain) {
  std::fprintf(zvGetStdout(), "Normalising Gain: %s dB (%s%s)\n", signedDecibels(gain.db).c_str(),
               levelText(levels.target).c_str(),
               gain.ceiling_lowered ? ", lowered to the ceiling" : "");
}
