// -fade for the player: the times read once at start, and each input's
// fades made for its length after -o and -l, said when one is shortened.
#pragma once

#include <cstdint>

#include "convert/fade.h"

// The times of text, the -fade setting; ends the run with a usage error
// for a text that is none.
zvconvert::FadeTimes fadeTimesOrExit(const char* text);

// The fades of the input name, of frames frames at rate after its trims
// (less than 0 when unknown). A fade longer than the input is shortened
// to it, and one out to an end not known is left out, each with a line
// when told is true (-norm's first pass makes them again without a word).
zvconvert::Fade inputFade(const zvconvert::FadeTimes& times, const char* name, double rate,
                          std::int64_t frames, bool told = true);

// The input's frames after an offset of offset frames and a length of
// length frames (0 or less: to the end), of total frames (less than 0 or 0
// when the reader cannot tell); less than 0 when unknown.
std::int64_t trimmedFrames(std::int64_t total, std::int64_t offset, std::int64_t length);
