// Numbers from option texts, clamped to the range of the variable's type.
#include "options/numbertext.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <string>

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

namespace {

const char* skipDigits(const char* p) {
  while (*p >= '0' && *p <= '9') ++p;
  return p;
}

// The length of the longest decimal number at the start of text: blanks,
// sign, digits, point, digits, exponent. strtod alone would also take hex
// numbers, "inf" and "nan", which no option value means.
std::size_t decimalPrefixLength(const char* text) {
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  if (*p == '+' || *p == '-') ++p;
  const char* integer_end = skipDigits(p);
  const char* end = integer_end;
  std::ptrdiff_t fraction_digits = 0;
  if (*end == '.') {
    end = skipDigits(integer_end + 1);
    fraction_digits = end - integer_end - 1;
  }
  if (integer_end == p && fraction_digits == 0) return 0;  // no digit at all
  if (*end == 'e' || *end == 'E') {
    const char* exponent = end + 1;
    if (*exponent == '+' || *exponent == '-') ++exponent;
    if (*exponent >= '0' && *exponent <= '9') end = skipDigits(exponent);
  }
  return static_cast<std::size_t>(end - text);
}

}  // namespace

double parseDouble(const char* text) {
  std::string decimal(text, decimalPrefixLength(text));
  errno = 0;
  double value = std::strtod(decimal.c_str(), nullptr);
  // An overflowing text gives an infinity.
  if (errno == ERANGE && std::isinf(value)) value = std::copysign(DBL_MAX, value);
  return value;
}

float parseFloat(const char* text) {
  double value = parseDouble(text);
  if (std::isfinite(value) && std::fabs(value) > FLT_MAX) value = std::copysign(FLT_MAX, value);
  return static_cast<float>(value);
}
