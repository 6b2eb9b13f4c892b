// The running time that the player shows on the error stream while an
// input moves. On a pipe or in a log it is the one line of old, overwritten
// by a carriage return; on a terminal it also tells how far the job is:
// the total, the share done, the speed against real time and the time left.
#pragma once

#include <cstdint>

// An input starts moving from first_frame. asked_frames is what "-l" asks
// for (0 or less: to the end) and total_frames the input's length (negative
// when the reader does not know it); the terminal form needs one of them.
// in_seconds shows the time in seconds ("-s") instead of as a clock. The
// first display of the input is always shown.
void startTimeDisplay(std::int64_t first_frame, std::int64_t asked_frames,
                      std::int64_t total_frames, bool in_seconds);

// Shows the time at frame of the input, at rate frames a second; a display
// that would not change costs no write.
void showTime(std::int64_t frame, double rate);
