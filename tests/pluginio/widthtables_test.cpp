// The data-format tables a plugin author reads say what <zv/sampledata.h>
// does, for every width 1 to 70, both ways and with and without
// ZV_PLUGIN_FLOAT_DATA: the comment of <zv/pluginio.h>, the plugin guide
// and zvplugin(7), each parsed from its source; and the guide's ranges of
// a writer's integers are where the host clips them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pluginio/pluginio.h"
#include "tests/support/fsfixtures.h"
#include "zv/sampledata.h"

namespace {

// A row as written: the widths it names and the container it gives them.
struct Row {
  std::string widths;
  std::string data;
};

struct Tables {
  std::vector<Row> reader;
  std::vector<Row> writer;
};

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The text without code marks, troff macros and font changes, and remarks
// in brackets.
std::string plain(const std::string& text) {
  static const std::regex kMarkup(R"(`|^\.[A-Z]+ |\\f[BIRP]|\([^)]*\))");
  return trimmed(std::regex_replace(text, kMarkup, ""));
}

// The index of the first line at or after from that starts with start.
std::size_t findLine(const std::vector<std::string>& lines, const std::string& start,
                     std::size_t from = 0) {
  for (std::size_t i = from; i < lines.size(); ++i) {
    if (trimmed(lines[i]).starts_with(start)) return i;
  }
  return lines.size();
}

// --- The three documents ---

// "  16 or less      int16_t" lines after the line that starts with title.
std::vector<Row> commentRows(const std::vector<std::string>& lines, const std::string& title) {
  static const std::regex kRow(R"(^\s+(\S.*?)\s{2,}(\S+)\s*$)");
  std::vector<Row> rows;
  std::smatch match;
  for (std::size_t i = findLine(lines, title) + 1;
       i < lines.size() && std::regex_match(lines[i], match, kRow); ++i) {
    rows.push_back({match[1], match[2]});
  }
  return rows;
}

Tables headerComment(const std::string& text) {
  const std::vector<std::string> lines = linesOf(text);
  return {commentRows(lines, "A reader delivers"), commentRows(lines, "A writer receives")};
}

// The first two cells of each row of the Markdown table whose header
// starts with header.
std::vector<Row> markdownRows(const std::vector<std::string>& lines, const std::string& header) {
  std::vector<Row> rows;
  for (std::size_t i = findLine(lines, header) + 2; i < lines.size() && lines[i].starts_with("|");
       ++i) {
    std::vector<std::string> cells;
    std::istringstream row(lines[i].substr(1));
    for (std::string cell; std::getline(row, cell, '|');) cells.push_back(cell);
    if (cells.size() >= 2) rows.push_back({cells[0], cells[1]});
  }
  return rows;
}

Tables pluginGuide(const std::string& text) {
  const std::vector<std::string> lines = linesOf(text);
  return {markdownRows(lines, "| File `samp_bit` | Data |"),
          markdownRows(lines, "| Plugin `samp_bit` | Data |")};
}

// The tag and body of each .TP entry between the .RS and .RE that follow
// the line that starts with title.
std::vector<Row> manPageRows(const std::vector<std::string>& lines, const std::string& title) {
  std::vector<Row> rows;
  const std::size_t end = findLine(lines, ".RE", findLine(lines, title));
  for (std::size_t i = findLine(lines, ".RS", findLine(lines, title)); i + 2 < end; ++i) {
    if (lines[i].starts_with(".TP")) rows.push_back({lines[i + 1], lines[i + 2]});
  }
  return rows;
}

Tables manPage(const std::string& text) {
  const std::vector<std::string> lines = linesOf(text);
  return {manPageRows(lines, "A reader delivers"), manPageRows(lines, "A writer receives")};
}

// --- Reading a row ---

// Widths from low to high, for writers with or without the float flag
// when the row says which.
struct Span {
  int low;
  int high;
  std::optional<bool> float_data;
};

// "16", "17 to 32", "16 or less", "below 24", "33 and above", each maybe
// followed by "with ZV_PLUGIN_FLOAT_DATA" or "without it"; joined by ", ".
std::vector<Span> spansOf(const std::string& text) {
  static const std::regex kSpan(
      R"(^(below )?(\d+)( to (\d+)| or less| and above)?( with ZV_PLUGIN_FLOAT_DATA| without it)?$)");
  std::vector<Span> spans;
  std::istringstream parts(plain(text));
  for (std::string part; std::getline(parts, part, ',');) {
    std::smatch match;
    const std::string span = trimmed(part);
    if (!std::regex_match(span, match, kSpan)) {
      ADD_FAILURE() << "widths not understood: \"" << span << "\"";
      continue;
    }
    const int number = std::stoi(match[2]);
    Span s{number, number, std::nullopt};
    if (match[1].matched) s = {0, number - 1, std::nullopt};
    if (match[4].matched) s.high = std::stoi(match[4]);
    if (match[3] == " or less") s.low = 0;
    if (match[3] == " and above") s.high = 1000;
    if (match[5].matched) s.float_data = match[5] == " with ZV_PLUGIN_FLOAT_DATA";
    spans.push_back(s);
  }
  return spans;
}

std::optional<zvSampleData> containerOf(const std::string& text) {
  const std::string name = plain(text).substr(0, plain(text).find(' '));
  if (name == "int16_t") return ZV_SAMPLE_INT16;
  if (name == "int32_t") return ZV_SAMPLE_INT32;
  if (name == "float") return ZV_SAMPLE_FLOAT;
  if (name == "double") return ZV_SAMPLE_DOUBLE;
  return std::nullopt;
}

// Checks that exactly one row of rows names samp_bit for float_data, and
// that it gives expected.
void expectContainer(const std::vector<Row>& rows, int samp_bit, bool float_data,
                     zvSampleData expected) {
  int named = 0;
  for (const Row& row : rows) {
    for (const Span& span : spansOf(row.widths)) {
      if (samp_bit < span.low || samp_bit > span.high) continue;
      if (span.float_data.has_value() && *span.float_data != float_data) continue;
      ++named;
      EXPECT_EQ(containerOf(row.data), expected) << "the row \"" << row.widths << "\"";
    }
  }
  EXPECT_EQ(named, 1) << "rows naming the width";
}

struct Document {
  const char* name;
  const char* path;
  Tables (*tablesOf)(const std::string& text);
};

void PrintTo(const Document& document, std::ostream* os) { *os << document.path; }

class WidthTablesTest : public ::testing::TestWithParam<Document> {};

TEST_P(WidthTablesTest, SayWhatTheRuleDoes) {
  const Document& document = GetParam();
  const Tables tables =
      document.tablesOf(fsfixtures::readFile(std::string(ZV_SOURCE_DIR "/") + document.path));
  ASSERT_FALSE(tables.reader.empty()) << "no reader table";
  ASSERT_FALSE(tables.writer.empty()) << "no writer table";
  for (int samp_bit = 1; samp_bit <= 70; ++samp_bit) {
    for (bool float_data : {false, true}) {
      SCOPED_TRACE(std::to_string(samp_bit) + " bits" + (float_data ? " with float data" : ""));
      expectContainer(tables.reader, samp_bit, float_data, zvReaderSampleData(samp_bit));
      expectContainer(tables.writer, samp_bit, float_data,
                      zvWriterSampleData(samp_bit, float_data ? ZV_PLUGIN_FLOAT_DATA : 0));
    }
  }
}

// The guide's writer table gives each integer width its range ("-32768 to
// 32767"): what the host clips a writer's integers to, at any gain, and
// for 8 to 15 bits that is the container's range, 1.0 being 128.
TEST(WriterRangesTest, TheGuidesRangesAreWhereTheHostClips) {
  const std::vector<std::string> lines =
      linesOf(fsfixtures::readFile(ZV_SOURCE_DIR "/docs/plugin-guide.md"));
  static const std::regex kRange(R"(^\s*(-?\d+) to (\d+))");
  int ranges = 0;
  for (std::size_t i = findLine(lines, "| Plugin `samp_bit` | Data |") + 2;
       i < lines.size() && lines[i].starts_with("|"); ++i) {
    std::vector<std::string> cells;
    std::istringstream row(lines[i].substr(1));
    for (std::string cell; std::getline(row, cell, '|');) cells.push_back(cell);
    std::smatch range;
    if (cells.size() < 3 || !std::regex_search(cells[2], range, kRange)) continue;
    ++ranges;
    const double low = std::stod(range[1]);
    const double high = std::stod(range[2]);
    for (const Span& span : spansOf(cells[0])) {
      for (int samp_bit = std::max(span.low, 1); samp_bit <= span.high; ++samp_bit) {
        SCOPED_TRACE(std::to_string(samp_bit) + " bits");
        const double loud[] = {1e30, -1e30};
        int32_t out32[2] = {};
        int16_t out16[2] = {};
        const bool wide = zvWriterSampleData(samp_bit, 0) == ZV_SAMPLE_INT32;
        void* out = wide ? static_cast<void*>(out32) : out16;
        ASSERT_EQ(zvDoubleToSampleData(loud, 2, out, samp_bit, 1.0), 2);
        EXPECT_EQ(wide ? out32[0] : out16[0], high);
        EXPECT_EQ(wide ? out32[1] : out16[1], low);
      }
    }
  }
  EXPECT_EQ(ranges, 3) << "integer rows with a range";
  const double one = 1.0;
  int16_t eight_bits = 0;
  ASSERT_EQ(zvDoubleToSampleData(&one, 1, &eight_bits, 8, zvGetDoubleNormalizeFactor(8)), 1);
  EXPECT_EQ(eight_bits, 128) << "the guide's \"1.0 is 128\"";
}

INSTANTIATE_TEST_SUITE_P(
    Documents, WidthTablesTest,
    ::testing::Values(Document{"HeaderComment", "include/zv/pluginio.h", headerComment},
                      Document{"PluginGuide", "docs/plugin-guide.md", pluginGuide},
                      Document{"ManPage", "docs/zvplugin.7", manPage}),
    [](const ::testing::TestParamInfo<Document>& info) { return std::string(info.param.name); });

}  // namespace
