#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "runtime/platform.h"
#include "runtime/text.h"

namespace {

struct BoundedCase {
  const char* start;   // destination before the call
  int size;
  const char* source;
  const char* expected;
};

// The buffer is bigger than size, so any byte written past size shows.
constexpr int kGuarded = 32;

std::string runBounded(char* (*op)(char*, int, const char*), const BoundedCase& c,
                       bool* returned_null, bool* guard_intact) {
  char buffer[kGuarded];
  std::memset(buffer, '#', sizeof buffer);
  std::strcpy(buffer, c.start);
  *returned_null = op(buffer, c.size, c.source) == nullptr;
  // Nothing may be written at or after position size, except where the
  // starting text already was.
  const int first_guard = std::max(c.size, static_cast<int>(std::strlen(c.start)) + 1);
  *guard_intact = true;
  for (int i = first_guard; i < kGuarded; ++i) *guard_intact &= buffer[i] == '#';
  return std::string(buffer, strnlen(buffer, sizeof buffer));
}

TEST(BoundedText, CopyKeepsAtMostSizeMinusOneBytes) {
  const BoundedCase cases[] = {
      {"old", 1, "abcd", ""},       // size 1 only terminates
      {"old", 4, "abcd", "abc"},    // n-1 bytes of a 4-byte text
      {"old", 5, "abcd", "abcd"},   // exactly fits
      {"old", 6, "abcd", "abcd"},
      {"old", 8, nullptr, ""},
      {"old", 8, "", ""},
  };
  for (const BoundedCase& c : cases) {
    bool null_result, intact;
    EXPECT_EQ(runBounded(zvStrCopy, c, &null_result, &intact), c.expected) << c.size;
    EXPECT_FALSE(null_result);
    EXPECT_TRUE(intact) << c.size;
  }
}

TEST(BoundedText, CopyWithSizeZeroWritesNothing) {
  char buffer[4] = "old";
  EXPECT_EQ(zvStrCopy(buffer, 0, "new"), nullptr);
  EXPECT_STREQ(buffer, "old");
  EXPECT_EQ(zvStrCopy(nullptr, 4, "new"), nullptr);
}

TEST(BoundedText, CopyOfALongTextInto256BytesKeeps255) {
  const std::string long_text(300, 'p');
  char buffer[256];
  zvStrCopy(buffer, sizeof buffer, long_text.c_str());
  EXPECT_EQ(std::strlen(buffer), 255u);
}

TEST(BoundedText, AppendKeepsTheTerminatorInsideSize) {
  const BoundedCase cases[] = {
      {"ab", 1, "cd", ""},        // a one-byte buffer holds only the terminator
      {"ab", 3, "cd", "ab"},      // destination already holds size-1 bytes
      {"ab", 4, "cd", "abc"},     // room for one more byte
      {"ab", 5, "cd", "abcd"},    // exactly fits
      {"ab", 8, "cd", "abcd"},
      {"ab", 8, "", "ab"},
      {"ab", 8, nullptr, "ab"},
  };
  for (const BoundedCase& c : cases) {
    bool null_result, intact;
    EXPECT_EQ(runBounded(zvStrCat, c, &null_result, &intact), c.expected) << c.size;
    EXPECT_FALSE(null_result);
    EXPECT_TRUE(intact) << c.size;
  }
  EXPECT_EQ(zvStrCat(nullptr, 8, "x"), nullptr);
}

TEST(BoundedText, CaseCompareFoldsOnlyAsciiLetters) {
  EXPECT_EQ(zvStrCaseCmp("Wav", "wAV"), 0);
  EXPECT_EQ(zvStrCaseCmp("", ""), 0);
  EXPECT_NE(zvStrCaseCmp("wav", "wave"), 0);
  EXPECT_NE(zvStrCaseCmp("wave", "wav"), 0);
  EXPECT_NE(zvStrCaseCmp("\xC4", "\xE4"), 0);  // Latin-1 letters are not folded
  EXPECT_NE(zvStrCaseCmp("[", "{"), 0);        // nor the bytes beside the letters
  EXPECT_EQ(zvStrCaseCmp(nullptr, ""), 0);     // no text compares as empty
  EXPECT_NE(zvStrCaseCmp(nullptr, "a"), 0);
}

class MultibyteTest : public ::testing::Test {
 protected:
  void TearDown() override { selectMbCodePage(MbCodePage::SingleByte); }
};

// "dir\" followed by the Shift-JIS character 0x95 0x5C, whose trail byte is
// the backslash.
const char kSjisPath[] = "dir\\\x95\x5C";

TEST_F(MultibyteTest, ShiftJisTrailByteIsNeverABackslash) {
  selectMbCodePage(MbCodePage::ShiftJis);
  EXPECT_EQ(zvStrRChr(kSjisPath, '\\'), kSjisPath + 3);
  const char* text = "\x95\x5Cx\\";
  EXPECT_EQ(zvStrChr(text, '\\'), text + 3);
  EXPECT_EQ(zvStrChr("\x95\x5C", '\\'), nullptr);
}

TEST_F(MultibyteTest, TrailByteNeverStartsANewPair) {
  selectMbCodePage(MbCodePage::ShiftJis);
  // 0x81 0x81 is one character; the 0x5C after it is a real backslash.
  const char* text = "\x81\x81\x5C";
  EXPECT_EQ(zvStrChr(text, '\\'), text + 2);
  EXPECT_EQ(zvStrRChr(text, '\\'), text + 2);
}

TEST_F(MultibyteTest, SingleByteScanningIsPlainSearch) {
  selectMbCodePage(MbCodePage::SingleByte);
  // Without lead bytes the byte 0x5C after 0x95 is a backslash like any other.
  EXPECT_EQ(zvStrRChr(kSjisPath, '\\'), kSjisPath + 5);
  EXPECT_EQ(zvStrChr(kSjisPath, '\\'), kSjisPath + 3);
  EXPECT_EQ(zvStrChr("abc", 'x'), nullptr);
  EXPECT_EQ(zvStrChr("abc", '\0'), nullptr);
  EXPECT_EQ(zvStrRChr("abc", 0x100), nullptr);  // only the low byte counts, as in the pair scan
  EXPECT_EQ(zvStrChr(nullptr, 'a'), nullptr);
  EXPECT_EQ(zvIsMbPair(0x95, 0x5C), 0);
}

TEST_F(MultibyteTest, PairTestUsesTheLow8BitsOfEachArgument) {
  selectMbCodePage(MbCodePage::ShiftJis);
  EXPECT_EQ(zvIsMbPair(0x95, 0x5C), 1);
  EXPECT_EQ(zvIsMbPair(0x195, 0x35C), 1);
  EXPECT_EQ(zvIsMbPair(0x5C, 0x95), 0);
  EXPECT_EQ(zvIsMbPair(0x95, 0x7F), 0);  // 0x7F is no Shift-JIS trail byte
}

TEST(MultibyteCodeset, NamesFromTheLocaleChooseTheirTables) {
  const struct {
    const char* codeset;
    MbCodePage page;
  } cases[] = {
      {"UTF-8", MbCodePage::SingleByte},      {"ISO-8859-1", MbCodePage::SingleByte},
      {"ANSI_X3.4-1968", MbCodePage::SingleByte}, {"SHIFT_JIS", MbCodePage::ShiftJis},
      {"cp932", MbCodePage::ShiftJis},        {"GBK", MbCodePage::Gbk},
      {"UHC", MbCodePage::Uhc},               {"BIG5", MbCodePage::Big5},
      {"BIG5-HKSCS", MbCodePage::Big5},       {nullptr, MbCodePage::SingleByte},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mbCodePageForCodeset(c.codeset), c.page) << (c.codeset ? c.codeset : "null");
  }
}

// The locale variables as a test sets them, put back afterwards.
class LocaleVariables {
 public:
  LocaleVariables() {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  ~LocaleVariables() {
    for (std::size_t i = 0; i < std::size(kNames); ++i)
      set(kNames[i], saved_[i] ? saved_[i]->c_str() : nullptr);
  }
  void setAll(const char* lc_all, const char* lc_ctype, const char* lang) {
    set("LC_ALL", lc_all);
    set("LC_CTYPE", lc_ctype);
    set("LANG", lang);
  }

 private:
  static constexpr const char* kNames[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  static void set(const char* name, const char* value) {
    if (value != nullptr) setenv(name, value, 1);
    else unsetenv(name);
  }
  std::vector<std::optional<std::string>> saved_;
};

TEST(MultibyteCodeset, TheLocaleOfTheFirstSetVariableGivesTheCodeset) {
  const struct {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    const char* codeset;
  } cases[] = {
      {nullptr, nullptr, nullptr, "ANSI_X3.4-1968"},
      {"C", "C.UTF-8", "C.UTF-8", "ANSI_X3.4-1968"},
      {"", "C.utf8", "POSIX", "UTF-8"},  // an empty variable counts as unset
      {nullptr, nullptr, "de_DE.UTF-8@euro", "UTF-8"},
      {nullptr, nullptr, "POSIX", "ANSI_X3.4-1968"},
      // No such locale here: the C library's answer, not a guess from the name.
      {nullptr, "zz_ZZ.BIG5", nullptr, "ANSI_X3.4-1968"},
      {nullptr, "zz_ZZ.UTF-16", nullptr, "ANSI_X3.4-1968"},
  };
  LocaleVariables variables;
  for (const auto& c : cases) {
    variables.setAll(c.lc_all, c.lc_ctype, c.lang);
    EXPECT_STREQ(platformLocaleCodeset(), c.codeset)
        << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_ctype ? c.lc_ctype : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

TEST(SampleMath, RoundIsFloorOfXPlusHalf) {
  const struct {
    double x, rounded;
  } cases[] = {{2.5, 3.0}, {-2.5, -2.0}, {2.4999, 2.0}, {-0.5, 0.0}, {44100.0 * 1.5, 66150.0}};
  for (const auto& c : cases) EXPECT_EQ(zvRound(c.x), c.rounded) << c.x;
}

// Decibels without the maths library: within a few roundings of log10
// over the whole range, subnormal numbers and the edges of the mantissa's
// fold included, and the special values as log10 gives them.
TEST(SampleMath, DecibelsAreTwentyTimesTheLogarithm) {
  std::mt19937_64 random(3);
  std::vector<double> magnitudes = {1.0, 2.0, 0.5, 1.4142135623730951, 1.4142135623730950,
                                    1.0000000000000002, 0.9999999999999999, 32768.0 / 32767.0,
                                    4.9e-324, 2.2250738585072014e-308, 1.7976931348623157e308};
  for (int i = 0; i < 100000; ++i) {
    const double magnitude = std::bit_cast<double>(random() & 0x7FFFFFFFFFFFFFFF);
    if (std::isfinite(magnitude) && magnitude > 0.0) magnitudes.push_back(magnitude);
  }
  for (int i = 0; i < 10000; ++i)
    magnitudes.push_back(std::uniform_real_distribution<double>(1.0, 8.0)(random));
  for (double magnitude : magnitudes) {
    const double expected = 20.0 * std::log10(magnitude);
    EXPECT_NEAR(zvDecibels(magnitude), expected, 2e-15 * std::max(1.0, std::fabs(expected)))
        << magnitude;
  }
  EXPECT_EQ(zvDecibels(0.0), -HUGE_VAL);
  EXPECT_EQ(zvDecibels(HUGE_VAL), HUGE_VAL);
  EXPECT_TRUE(std::isnan(zvDecibels(std::nan(""))));
  EXPECT_TRUE(std::isnan(zvDecibels(-1.0)));
}

TEST(SampleMath, SampleBitsToBufferBytes) {
  const struct {
    int samp_bit, bytes, is_float;
  } cases[] = {{8, 2, 0},  {16, 2, 0}, {23, 2, 0}, {24, 4, 0},
               {32, 4, 0}, {33, 4, 1}, {34, 8, 1}, {64, 8, 1}};
  for (const auto& c : cases) {
    int is_float = -1;
    EXPECT_EQ(zvSampBitToByte(c.samp_bit, &is_float), c.bytes) << c.samp_bit;
    EXPECT_EQ(is_float, c.is_float) << c.samp_bit;
  }
  EXPECT_EQ(zvSampBitToByte(16, nullptr), 2);
}

}  // namespace
