// Text helpers shared by the plugins: file-name extensions and the
// fixed-size text fields of the host's records.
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

}  // namespace zvplug
