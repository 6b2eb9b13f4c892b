// Arbitrary texts through the value-list cutter, the number types, a path
// and the plugin type comparison: the chosen piece comes from the text, a
// number is stored only when it is finite and, for an integer, the same
// number a double reads; a refused text leaves its variable alone; a path
// is kept whole; and a type made of one word always equals itself.
//
// Input: the first text (a value list, a record's type), a zero byte, then
// the second (the type asked for).
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/harness.h"
#include "options/values.h"
#include "plugin/plugin.h"
#include "runtime/memory.h"
#include "runtime/platform.h"

namespace {

void checkCut(const std::string& text) {
  char* piece = xzvCutOptionValue(text.c_str());
  fuzz::check(piece != nullptr);
  fuzz::check(std::strchr(piece, '|') == nullptr);
  fuzz::check(text.find(piece) != std::string::npos);
  xzvFree(piece);
}

// text into a variable of code that holds sentinel; the conversion's result.
template <typename T>
ValueConversion convertInto(int code, const std::string& text, T* variable, T sentinel) {
  *variable = sentinel;
  zvOption entry = {"-n", nullptr, "n", "n", static_cast<std::uint16_t>(code), variable, nullptr};
  const ValueConversion conversion = convertOptionText(&entry, text.c_str(), 0, ValueOrigin::Given);
  fuzz::check(conversion.result == 1 || conversion.result == -1 || conversion.result == -2);
  if (conversion.result != 1) fuzz::check(*variable == sentinel);
  return conversion;
}

void checkNumbers(const std::string& text) {
  double real = 0.0;
  const bool is_real = convertInto(ZV_TYPE_DOUBLE, text, &real, -7.0).result == 1;
  if (is_real) fuzz::check(std::isfinite(real));
  // A gain takes every plain number as itself, and decibels as a finite
  // factor of 0 or more.
  double gain = 0.0;
  const bool is_gain = convertInto(ZV_TYPE_GAIN, text, &gain, -7.0).result == 1;
  if (is_real) fuzz::check(is_gain && gain == real);
  if (is_gain) fuzz::check(std::isfinite(gain) && (is_real || gain >= 0.0));
  float single = 0.0f;
  if (convertInto(ZV_TYPE_FLOAT, text, &single, -7.0f).result == 1)
    fuzz::check(is_real && std::isfinite(single));
  // Every integer an option takes is a decimal number of the same value.
  int integer = 0;
  if (convertInto(ZV_TYPE_INT, text, &integer, -7).result == 1)
    fuzz::check(is_real && real == static_cast<double>(integer));
  std::int16_t shorter = 0;
  if (convertInto(ZV_TYPE_SHORT, text, &shorter, std::int16_t{-7}).result == 1)
    fuzz::check(is_real && real == static_cast<double>(shorter));
}

// A path given is kept as it is, or refused for its length alone.
void checkPath(const std::string& text) {
  char* path = nullptr;
  zvOption entry = {"-p", nullptr, "p", "p", ZV_TYPE_PATH, &path, nullptr};
  const int result = convertOptionValue(&entry, text.c_str(), 0);
  if (text.empty()) {
    fuzz::check(result == -1 && path == nullptr);
  } else if (text.size() < static_cast<std::size_t>(ZV_PATH_SIZE)) {
    fuzz::check(result == 1 && path != nullptr && text == path);
  } else {
    fuzz::check(result == -2 && path == nullptr);
  }
  xzvFree(path);
}

bool isOneWord(const std::string& text) {
  if (text.empty()) return false;
  for (unsigned char c : text) {
    if (std::isspace(c)) return false;
  }
  return true;
}

int typeEquals(const std::string& own, const std::string& asked) {
  zvPluginRec rec{};
  rec.plugin_type = own.c_str();
  zvPlugin plugin{nullptr, &rec, nullptr, nullptr, 0, 0, 0, 0, 0.0};
  const int equal = zvEqPluginType(&plugin, asked.c_str());
  fuzz::check(equal == 0 || equal == 1);
  return equal;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::TwoTexts texts = fuzz::twoTextsOf(data, size);
  checkCut(texts.first);
  checkNumbers(texts.first);
  checkPath(texts.first);
  typeEquals(texts.first, texts.second);
  if (isOneWord(texts.first)) fuzz::check(typeEquals(texts.first, texts.first) == 1);
  return 0;
}
