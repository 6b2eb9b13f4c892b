// Rounding and sample widths of the sound path.
#include <cmath>

#include "runtime/text.h"

double zvRound(double x) { return std::floor(x + 0.5); }

int zvSampBitToByte(int samp_bit, int* is_float) {
  if (is_float != nullptr) *is_float = samp_bit >= 33 ? 1 : 0;
  if (samp_bit >= 34) return 8;
  if (samp_bit >= 24) return 4;
  return 2;
}
