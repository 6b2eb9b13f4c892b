// Numbers from option texts, clamped to the range of the variable's type.
#include "options/numbertext.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

template <typename T>
T parseClamped(const char* text) {
  // strtol already saturates at the range of long.
  long value = std::strtol(text, nullptr, 10);
  return static_cast<T>(
      std::clamp<long>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

}  // namespace

std::int32_t parseInt32(const char* text) { return parseClamped<std::int32_t>(text); }

std::int16_t parseInt16(const char* text) { return parseClamped<std::int16_t>(text); }

double parseDouble(const char* text) {
  errno = 0;
  double value = std::strtod(text, nullptr);
  // An overflowing text gives an infinity with ERANGE; "inf" itself does not.
  if (errno == ERANGE && std::isinf(value)) value = std::copysign(DBL_MAX, value);
  return value;
}

float parseFloat(const char* text) {
  double value = parseDouble(text);
  if (std::isfinite(value) && std::fabs(value) > FLT_MAX) value = std::copysign(FLT_MAX, value);
  return static_cast<float>(value);
}
