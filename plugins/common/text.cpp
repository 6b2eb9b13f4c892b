/*
 * Bounded, allocation-free text handling on views and fixed-size char fields. Name matching folds
 * only A to Z, whatever the locale. Number parsing reports failure by its result, and works on
 * views that need no terminator.
 */
#include "plugins/common/text.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace zvplug {

namespace {

char lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool leadingNumber(std::string_view text, int& number) noexcept {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  // Parsing stops at the first non-digit, so "3/12" gives 3; on failure number keeps its old
  // value.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end != text.data();
}

}  // namespace

bool equalsIgnoringCase(std::string_view a, std::string_view b) noexcept {
  // Sizes go first: std::equal reads b for the whole length of a.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

bool hasExtension(std::string_view name, std::string_view extension) noexcept {
  // Something must precede the dot: ".wav" has 4 characters, not more than 3 + 1, and fails for
  // "wav".
  if (name.size() <= extension.size() + 1) return false;
  const std::size_t dot = name.size() - extension.size() - 1;
  if (name[dot] != '.') return false;
  name.remove_prefix(dot + 1);
  return equalsIgnoringCase(name, extension);
}

void copyToField(std::span<char> field, std::string_view text) noexcept {
  if (field.empty()) return;
  // One byte is kept for the terminator: "abcdef" in a 4-byte field becomes "abc".
  const std::size_t keep = std::min(text.size(), field.size() - 1);
  std::memcpy(field.data(), text.data(), keep);
  field[keep] = '\0';
}

std::string_view fieldText(std::span<const char> field) noexcept {
  // A field filled to its end has no terminator, so its full size is the length.
  const void* end = std::memchr(field.data(), '\0', field.size());
  const std::size_t length =
      end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - field.data())
                     : field.size();
  return {field.data(), length};
}

bool parseCount(std::string_view text, Count& count) noexcept {
  count = Count{};
  if (!leadingNumber(text, count.number)) return false;
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return true;
  text.remove_prefix(slash + 1);
  // A bad total does not fail the call: "3/x" still yields 3, with has_total false.
  count.has_total = leadingNumber(text, count.total);
  return true;
}

}  // namespace zvplug
