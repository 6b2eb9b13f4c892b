// Text helpers shared by the plugins: file-name extensions, the
// fixed-size text fields of the host's records and the counts of tags.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace zvplug {

// Whether name ends in "." followed by extension, in any letter case.
bool hasExtension(std::string_view name, std::string_view extension) noexcept;

// Copies text into field, cut so that it always ends within the field.
void copyToField(std::span<char> field, std::string_view text) noexcept;

// The text of a field that should, but need not, end within itself.
std::string_view fieldText(std::span<const char> field) noexcept;

// Whether two texts are equal in any letter case (ASCII).
bool equalsIgnoringCase(std::string_view a, std::string_view b) noexcept;

// A track or disc as tags write it: "3", or "3/12" with its total.
struct Count {
  int number = 0;
  bool has_total = false;
  int total = 0;
};

// The count that text begins with, blanks before each number skipped;
// false when it begins with no number.
bool parseCount(std::string_view text, Count& count) noexcept;

}  // namespace zvplug
