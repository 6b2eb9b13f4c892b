#include "plugins/common/text.h"

#include <algorithm>
#include <cstring>

namespace zvplug {

namespace {

char lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool equalsIgnoringCase(std::string_view a, std::string_view b) noexcept {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

bool hasExtension(std::string_view name, std::string_view extension) noexcept {
  if (name.size() <= extension.size() + 1) return false;
  const std::size_t dot = name.size() - extension.size() - 1;
  if (name[dot] != '.') return false;
  name.remove_prefix(dot + 1);
  return equalsIgnoringCase(name, extension);
}

void copyToField(std::span<char> field, std::string_view text) noexcept {
  if (field.empty()) return;
  const std::size_t keep = std::min(text.size(), field.size() - 1);
  std::memcpy(field.data(), text.data(), keep);
  field[keep] = '\0';
}

std::string_view fieldText(std::span<const char> field) noexcept {
  const void* end = std::memchr(field.data(), '\0', field.size());
  const std::size_t length =
      end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - field.data())
                     : field.size();
  return {field.data(), length};
}

}  // namespace zvplug
