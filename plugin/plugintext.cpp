// Escaped forms of plugin texts for terminals and for JSON.
#include "plugin/plugintext.h"

#include <cstdio>

namespace {

// The length of the valid UTF-8 sequence that text starts with, or 0 when
// its first byte begins none: overlong forms, surrogates and code points
// past U+10FFFF are invalid.
std::size_t utf8SequenceLength(std::string_view text) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

// Whether the sequence is a control character: C0, DEL, or C1 (U+0080 to
// U+009F, which some terminals take as the start of a control sequence).
bool isControl(std::string_view sequence) {
  const auto lead = static_cast<unsigned char>(sequence[0]);
  if (sequence.size() == 1) return lead < 0x20 || lead == 0x7F;
  return sequence.size() == 2 && lead == 0xC2 && static_cast<unsigned char>(sequence[1]) < 0xA0;
}

std::string escaped(const char* format, unsigned value) {
  char escape[8];
  std::snprintf(escape, sizeof escape, format, value);
  return escape;
}

// Calls put(sequence, valid) for each UTF-8 sequence of text and for each
// byte that begins none.
template <typename Put>
void walkUtf8(std::string_view text, Put put) {
  while (!text.empty()) {
    const std::size_t length = utf8SequenceLength(text);
    put(text.substr(0, length == 0 ? 1 : length), length != 0);
    text.remove_prefix(length == 0 ? 1 : length);
  }
}

}  // namespace

std::string printablePluginText(std::string_view text, bool keep_layout) {
  std::string shown;
  shown.reserve(text.size());
  walkUtf8(text, [&](std::string_view sequence, bool valid) {
    if (valid && !isControl(sequence)) {
      shown += sequence;
    } else if (keep_layout && (sequence == "\n" || sequence == "\t")) {
      shown += sequence;
    } else {
      for (char c : sequence) shown += escaped("\\x%02x", static_cast<unsigned char>(c));
    }
  });
  return shown;
}

std::string jsonPluginText(std::string_view text) {
  std::string json = "\"";
  json.reserve(text.size() + 2);
  walkUtf8(text, [&](std::string_view sequence, bool valid) {
    const auto lead = static_cast<unsigned char>(sequence[0]);
    if (!valid) {
      json += escaped("\\u%04x", lead);
    } else if (sequence == "\"" || sequence == "\\") {
      json += '\\';
      json += sequence;
    } else if (sequence == "\n") {
      json += "\\n";
    } else if (isControl(sequence)) {
      // A C1 character, U+0080 to U+009F, is its second byte.
      const unsigned code =
          sequence.size() == 1 ? lead : static_cast<unsigned char>(sequence[1]);
      json += escaped("\\u%04x", code);
    } else {
      json += sequence;
    }
  });
  return json + "\"";
}
