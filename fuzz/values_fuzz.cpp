// Arbitrary texts through the value-list cutter and the plugin type
// comparison: the chosen piece fits an option value and comes from the
// text, and a type made of one word always equals itself.
//
// Input: the first text (a value list, a record's type), a zero byte, then
// the second (the type asked for).
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/harness.h"
#include "options/values.h"
#include "plugin/plugin.h"
#include "runtime/memory.h"

namespace {

void checkCut(const std::string& text) {
  char* piece = xzvCutOptionValue(text.c_str());
  fuzz::check(piece != nullptr);
  fuzz::check(std::strlen(piece) < ZV_OPTION_VALUE_SIZE);
  fuzz::check(text.find(piece) != std::string::npos);
  xzvFree(piece);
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
  zvPlugin plugin{nullptr, &rec, nullptr, nullptr};
  const int equal = zvEqPluginType(&plugin, asked.c_str());
  fuzz::check(equal == 0 || equal == 1);
  return equal;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::TwoTexts texts = fuzz::twoTextsOf(data, size);
  checkCut(texts.first);
  typeEquals(texts.first, texts.second);
  if (isOneWord(texts.first)) fuzz::check(typeEquals(texts.first, texts.first) == 1);
  return 0;
}
