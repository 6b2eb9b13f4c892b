// Text that comes from plugins (descriptions, file types, type texts) and
// from the file system (plugin paths) is data: it may hold any bytes. These
// forms keep it from reaching a terminal as control sequences, and keep a
// JSON document valid whatever it holds. Texts are read as UTF-8.
#pragma once

#include <string>
#include <string_view>

// text with every control character (C0, DEL and C1) and every byte that
// is not part of valid UTF-8 written as \xHH, one escape per byte. Line
// feeds and tabs are kept when keep_layout is true.
std::string printablePluginText(std::string_view text, bool keep_layout = false);
// text as a JSON string, quotes included: '"' and '\' escaped, every
// control character as \u00XX, and every byte that is not part of valid
// UTF-8 as \u00XX of the byte (so it reads back as the Latin-1 character
// of that number).
std::string jsonPluginText(std::string_view text);
