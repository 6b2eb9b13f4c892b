// Numbers from option texts. Values outside the variable's range are
// clamped to it, so a large setting never wraps around to another value.
#pragma once

#include <cstdint>

// Decimal integer of the longest valid prefix (0 without digits).
std::int32_t parseInt32(const char* text);
std::int16_t parseInt16(const char* text);
// Value of the longest decimal number the text begins with (0 without one);
// hex numbers, infinities and NaN are not decimal numbers.
double parseDouble(const char* text);
float parseFloat(const char* text);
