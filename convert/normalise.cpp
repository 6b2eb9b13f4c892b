/*
 * Turns a target such as "-16LUFS" and a sound's measured figures into the gain that takes the
 * sound there. parseLevel splits the text into number and unit, and meterPartsFor names the
 * figures that unit needs. From these normalisingGain works out decibels, which gainFactor makes a
 * factor for samples. Measure those parts first: a figure not measured stays 0 and would pass for
 * a real level of 0 dB.
 */
#include "convert/normalise.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "runtime/text.h"

namespace zvconvert {

namespace {

// Read both ways: readUnit matches the text in any case, unitText gives back this spelling.
constexpr struct {
  const char* text;
  LevelUnit unit;
} kUnits[] = {
    {"LUFS", LevelUnit::kLufs},
    {"dBFS", LevelUnit::kDbfs},
    {"dBTP", LevelUnit::kDbtp},
};

// The number at the start of text, with its sign; the rest is left in
// rest. from_chars takes no plus sign and no blanks.
bool readNumber(std::string_view text, double* number, std::string_view* rest) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // "inf" and "nan" are numbers to from_chars, not levels.
  const bool digit = !text.empty() && std::isdigit(static_cast<unsigned char>(text.front()));
  // Also stops a second sign: "+-3" leaves "-3" here, which from_chars would take.
  if (!digit && !text.starts_with('.')) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *number);
  if (error != std::errc()) return false;
  if (negative) *number = -*number;
  *rest = text.substr(static_cast<std::size_t>(end - text.data()));
  while (!rest->empty() && rest->front() == ' ') rest->remove_prefix(1);
  return true;
}

bool readUnit(std::string_view text, LevelUnit* unit) {
  for (const auto& known : kUnits) {
    if (text.size() == std::strlen(known.text) &&
        zvStrCaseCmp(std::string(text).c_str(), known.text) == 0) {
      *unit = known.unit;
      return true;
    }
  }
  return false;
}

}  // namespace

// On false, level may already be partly overwritten. text and why must not be null.
bool parseLevel(const char* text, Level* level, std::string* why) {
  std::string_view rest;
  if (!readNumber(text, &level->value, &rest) || !readUnit(rest, &level->unit)) {
    *why = std::string("a level is a number and its unit, as in -16LUFS (loudness), -1dBFS "
                       "(sample peak) or -1dBTP (true peak), not ") +
           text;
    return false;
  }
  if (level->value < kLowestLevel || level->value > kHighestLevel) {
    char said[160];
    std::snprintf(said, sizeof said, "a level lies between %g and %g %s, not %s", kLowestLevel,
                  kHighestLevel, unitText(level->unit), text);
    *why = said;
    return false;
  }
  return true;
}

const char* unitText(LevelUnit unit) {
  for (const auto& known : kUnits) {
    if (known.unit == unit) return known.text;
  }
  return "";
}

unsigned meterPartsFor(LevelUnit target) {
  switch (target) {
    // The true peak is for the ceiling normalisingGain holds a loudness target to.
    case LevelUnit::kLufs: return kMeterLoudness | kMeterTruePeak;
    case LevelUnit::kDbfs: return kMeterSamplePeak;
    case LevelUnit::kDbtp: return kMeterTruePeak;
  }
  return kMeterAll;
}

NormalisingGain normalisingGain(const Level& target, const Loudness& measured,
                                double ceiling_dbtp) {
  double level = measured.integrated;
  if (target.unit == LevelUnit::kDbfs) level = measured.sample_peak;
  if (target.unit == LevelUnit::kDbtp) level = measured.true_peak;
  NormalisingGain gain;
  // Silence measures -infinity, and no finite gain lifts it to the target.
  if (!std::isfinite(level)) {
    gain.reachable = false;
    return gain;
  }
  gain.wanted_db = target.value - level;
  gain.db = gain.wanted_db;
  // A silent true peak cannot pass any ceiling.
  if (target.unit == LevelUnit::kLufs && std::isfinite(measured.true_peak) &&
      measured.true_peak + gain.wanted_db > ceiling_dbtp) {
    // Target -16, loudness -23, true peak -5, ceiling -1: the wanted 7 dB would peak at 2, so db
    // becomes 4, while wanted_db stays 7.
    gain.db = ceiling_dbtp - measured.true_peak;
    gain.ceiling_lowered = true;
  }
  return gain;
}

// An amplitude ratio, hence 20: -20 dB gives 0.1.
double gainFactor(double db) { return std::pow(10.0, db / 20.0); }

}  // namespace zvconvert
