// How an output's format is agreed with its writer: the format asked for,
// and where the writer refuses a width or a rate the user left free, the
// nearest it takes, said in one line each; the conversion stage makes the
// samples into that.
#pragma once

#include <functional>

#include "convert/convert.h"
#include "pluginio/pluginio.h"

// Opens the output for the format in wave; nullptr with *error set when it
// is refused.
using OutputOpener = std::function<zvPlugin*(zvWaveInfo* wave, zvSongInfo* song, int* error)>;

// What may be given to the writer instead of what was asked for.
struct FormatFreedom {
  // No -ob: another width.
  bool width = false;
  // No -or: the rate the samples come at, which the stage resamples from;
  // 0 when the rate is kept.
  double input_rate = 0.0;
};

// The format an output takes by default: what reader reads, at the width
// of the sound before it was coded, so that a lossy decoder's floats of
// 16-bit sound are written at 16 bits.
zvconvert::Format soundFormat(const zvconvert::Format& read, zvPlugin* reader);

// sound with what -or, -oc and -ob ask for instead: a rate, count or
// width of 0 keeps the sound's.
zvconvert::Format askedFormat(const zvconvert::Format& sound, double rate, int channels,
                              int bits);

// Whether bits is a width an output can be asked for.
bool isOutputWidth(int bits);

// The output for wave's format, else the nearest the writer takes that
// freedom allows, with wave and song then those written. When none is
// taken, the refusal (*error and the open-failure reason) is that of the
// format asked for.
zvPlugin* openNegotiated(const OutputOpener& open, zvWaveInfo* wave, zvSongInfo* song,
                         const FormatFreedom& freedom, int* error);
