// Plugin texts shown on a terminal and written as JSON.
#include <gtest/gtest.h>

#include <string>

#include "plugin/plugintext.h"

namespace {

// Runs a table of raw texts through the terminal and the JSON escaper and compares both results.
// Valid UTF-8 passes unchanged, while controls and stray bytes are escaped.
struct TextCase {
  std::string text;
  std::string printable;
  std::string json;
};

const TextCase kCases[] = {
    {"plain text", "plain text", "\"plain text\""},
    {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5",
     "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5\""},
    {"q\"b\\", "q\"b\\", "\"q\\\"b\\\\\""},
    {"\x1b[31mred", "\\x1b[31mred", "\"\\u001b[31mred\""},
    {"a\nb\tc\x7f", "a\\x0ab\\x09c\\x7f", "\"a\\nb\\u0009c\\u007f\""},
    // C1 controls are characters some terminals obey.
    {"\xc2\x9b" "2J", "\\xc2\\x9b2J", "\"\\u009b2J\""},
    {"\xc2\xa0", "\xc2\xa0", "\"\xc2\xa0\""},
    // Bytes that begin no valid sequence, one escape each.
    {"\xff", "\\xff", "\"\\u00ff\""},
    {"x\xc3", "x\\xc3", "\"x\\u00c3\""},
    {"\xc0\xaf", "\\xc0\\xaf", "\"\\u00c0\\u00af\""},
    {"\xe0\x80\xaf", "\\xe0\\x80\\xaf", "\"\\u00e0\\u0080\\u00af\""},
    {"\xed\xa0\x80", "\\xed\\xa0\\x80", "\"\\u00ed\\u00a0\\u0080\""},
    {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80", "\"\\u00f4\\u0090\\u0080\\u0080\""},
    {std::string("nul\0byte", 8), "nul\\x00byte", "\"nul\\u0000byte\""},
};

TEST(PluginTextTest, ControlsAndBytesOutsideUtf8AreEscaped) {
  for (const TextCase& c : kCases) {
    EXPECT_EQ(printablePluginText(c.text), c.printable) << c.text;
    EXPECT_EQ(jsonPluginText(c.text), c.json) << c.text;
  }
}

TEST(PluginTextTest, LayoutIsKeptWhenAskedFor) {
  // With the flag set, newline and tab pass, but the carriage return does not: \r\n becomes \x0d
  // and a real newline.
  EXPECT_EQ(printablePluginText("one\n\ttwo\x1b\r\n", true), "one\n\ttwo\\x1b\\x0d\n");
}

}  // namespace
