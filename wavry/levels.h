// -loudness, -norm and -ceiling as the player takes them, and the lines
// they print: the output's loudness, the normalising gain and the ceiling
// that lowered it.
#pragma once

#include "convert/loudness.h"
#include "convert/normalise.h"

struct LevelOptions {
  // The loudness line is shown: -loudness without -q.
  bool measure = false;
  bool normalise = false;
  zvconvert::Level target;
  // The highest true peak a loudness target may bring, in dBTP.
  double ceiling = -1.0;
};

// Reads the options' values; one that is no level ends the run with a
// usage error, and a missing libebur128 with its reason, before anything
// is opened.
LevelOptions readLevelOptions(bool loudness, const char* norm, const char* ceiling, bool quiet);

// "Loudness: -23.0 LUFS, range 6.4 LU, true peak -1.2 dBTP, sample peak
// -1.5 dBFS" on the standard output.
void showLoudness(const zvconvert::Loudness& figures);
// The gain normalising gives the programme measured: said on the error
// stream when the ceiling lowered it or no gain can reach the target.
zvconvert::NormalisingGain decideNormalisingGain(const LevelOptions& levels,
                                                 const zvconvert::Loudness& measured);
// A rate the meter does not take, and what follows from it.
void warnUnmeasured(double rate, const char* outcome);
// The output block's line of the gain applied.
void showNormalisingGain(const LevelOptions& levels, const zvconvert::NormalisingGain& gain);
