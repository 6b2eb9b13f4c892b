// Value texts into variables: every type code, the choice marks, the
// refusal of texts that are no number of their type or too long for their
// variable, missing texts, and the label pieces.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "options/options.h"
#include "options/values.h"
#include "runtime/memory.h"
#include "runtime/platform.h"
#include "tests/options/optionsfixture.h"

namespace {

using optionstest::OptionsTest;

// A variable of every type an entry may point to.
struct Variables {
  // The start values are chosen to be told apart from a stored result: a boolean that converts
  // ends up 0 or 1, so -5 can only mean that it was left alone.
  int boolean = -5;
  // Owned by this struct, so it may hold null or memory from the runtime's own allocator, never a
  // literal or a local array.
  char* text = nullptr;
  int integer = -5;
  std::int16_t shorter = -5;
  std::int32_t longer = -5;
  float single = -5.0f;
  double real = -5.0;
  char byte = '?';
  // Starts non-empty so that a refused text, which leaves "old", differs from a missing text,
  // which empties the array.
  char array[ZV_OPTION_VALUE_SIZE] = "old";
  char* path = nullptr;

  // Frees whatever the last conversion left in the two pointers, which is null when nothing was
  // stored. A copy of this struct would free the same memory twice, so the tests use each object
  // in place.
  ~Variables() {
    xzvFree(text);
    xzvFree(path);
  }

  // Gives the address to put in an entry. The pointer is untyped, so the entry must carry the same
  // code that was passed here. For strings and paths it is the address of the pointer, which lets
  // a conversion replace it; for a character array it is the first character, which is written in
  // place.
  void* of(int code) {
    switch (code) {
      case ZV_TYPE_BOOLEAN:
        return &boolean;
      case ZV_TYPE_STRING:
        return &text;
      case ZV_TYPE_INT:
        return &integer;
      case ZV_TYPE_SHORT:
        return &shorter;
      case ZV_TYPE_LONG:
      case ZV_TYPE_LONG_ALT:
        return &longer;
      case ZV_TYPE_FLOAT:
        return &single;
      case ZV_TYPE_DOUBLE:
        return &real;
      case ZV_TYPE_CHAR:
        return &byte;
      case ZV_TYPE_CHAR_ARRAY:
        return array;
      case ZV_TYPE_PATH:
        return &path;
      // A code without a case still gets a real address, so the entry does not count as one
      // without a variable. Gains have no case here, and their tests bring their own double.
      default:
        return &integer;
    }
  }

  // The variable of code as text, for comparing cases of every type alike.
  std::string show(int code) const {
    // Reads the same member that of() hands out for the code. Reals go through std::to_string,
    // which prints six decimals, so 0.5 reads "0.500000" and differences beyond the sixth decimal
    // don't show.
    switch (code) {
      case ZV_TYPE_BOOLEAN:
        return std::to_string(boolean);
      case ZV_TYPE_STRING:
        // Keeps a null pointer apart from an empty string: the choice "|@" must store "", while a
        // refused first path must leave "(none)".
        return text != nullptr ? text : "(none)";
      case ZV_TYPE_INT:
        return std::to_string(integer);
      case ZV_TYPE_SHORT:
        return std::to_string(shorter);
      case ZV_TYPE_LONG:
      case ZV_TYPE_LONG_ALT:
        return std::to_string(longer);
      case ZV_TYPE_FLOAT:
        return std::to_string(single);
      case ZV_TYPE_DOUBLE:
        return std::to_string(real);
      case ZV_TYPE_CHAR:
        return std::string(1, byte);
      case ZV_TYPE_CHAR_ARRAY:
        return array;
      case ZV_TYPE_PATH:
        return path != nullptr ? path : "(none)";
      default:
        return "?";
    }
  }
};

// One text and its outcome. The result is 1 when a value was stored, 0 when a boolean was, and -2
// when the text was refused; expected is what show() prints afterwards, so for a refusal it is the
// start value. Rows for accepted texts leave the refusal out.
struct ConversionCase {
  int code;
  const char* text;
  int result;
  std::string expected;
  ValueRefusal refusal = ValueRefusal::None;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ConversionCase. Texts over 16 characters are shortened, or the 300-character one and the longest
// paths would flood the test listing.
void PrintTo(const ConversionCase& c, std::ostream* os) {
  std::string text = c.text;
  if (text.size() > 16) text = text.substr(0, 16) + "...";
  *os << "code " << c.code << " text \"" << text << "\"";
}

// Uses WithParamInterface rather than TestWithParam because the fixture already brings in
// testing::Test, which must not be inherited twice.
class ConversionTest : public OptionsTest, public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(ConversionTest, StoresTheConvertedChoiceOrKeepsTheValue) {
  const ConversionCase& c = GetParam();
  Variables v;
  // The cast is needed because brace initialization refuses to narrow an int to the 16-bit type
  // field.
  zvOption entry = {"-x",         nullptr, "x", "x", static_cast<std::uint16_t>(c.code),
                    v.of(c.code), nullptr};
  // The 0 says that defaults are not being applied. With the origin Given a path is taken whole,
  // while the other types still go through the choice marks.
  const ValueConversion conversion = convertOptionText(&entry, c.text, 0, ValueOrigin::Given);
  EXPECT_EQ(conversion.result, c.result);
  EXPECT_EQ(conversion.refusal, c.refusal);
  // Checked for refusals too, which proves that a refused text leaves the variable as it was.
  EXPECT_EQ(v.show(c.code), c.expected);
  // A refusal is reported through the returned value alone; the conversion itself prints nothing.
  EXPECT_EQ(err_.text(), "");
}

// Longer than a character array variable can hold, to show that a string variable has no such
// limit.
const std::string kLongText(300, 'a');
// With its terminating null this fills the array exactly; the next constant is one character
// longer and must be refused.
const std::string kLongestArrayText(ZV_OPTION_VALUE_SIZE - 1, 'a');
const std::string kArrayTextTooLong(ZV_OPTION_VALUE_SIZE, 'a');
// The slash and ZV_PATH_SIZE - 2 letters make ZV_PATH_SIZE - 1 characters, which leaves room for
// the terminating null. The next constant is built from this one, so their order matters.
const std::string kLongestPath = "/" + std::string(ZV_PATH_SIZE - 2, 'p');
const std::string kPathTooLong = kLongestPath + "p";

// What a number variable keeps when its text is refused.
const std::string kKeptInt = "-5";
// Made with std::to_string because show() prints reals that way: "-5.000000", not "-5".
const std::string kKeptReal = std::to_string(-5.0);
constexpr ValueRefusal kNotANumber = ValueRefusal::NotANumber;
constexpr ValueRefusal kOutOfRange = ValueRefusal::OutOfRange;
constexpr ValueRefusal kTooLong = ValueRefusal::TooLong;

// Rows keep bare pointers to their texts, so a text built at run time must live at namespace
// scope, as the constants above do. Range is judged apart from form: "99999999999" is a
// well-formed integer too big for an int, so it is out of range, while "1e3" is no integer at all.
// For a float, "1e39" is refused although a double could hold it, since the largest float is about
// 3.4e38. The choice is made before the number is read, so "3|@x" fails on "x" and the 3 is not
// used instead.
INSTANTIATE_TEST_SUITE_P(
    EveryType, ConversionTest,
    ::testing::Values(
        // Booleans: only a leading 'T', "1", "ON" and "On" are true.
        ConversionCase{ZV_TYPE_BOOLEAN, "True", 0, "1"},
        ConversionCase{ZV_TYPE_BOOLEAN, "Tx", 0, "1"}, ConversionCase{ZV_TYPE_BOOLEAN, "1", 0, "1"},
        ConversionCase{ZV_TYPE_BOOLEAN, "ON", 0, "1"},
        ConversionCase{ZV_TYPE_BOOLEAN, "On", 0, "1"},
        ConversionCase{ZV_TYPE_BOOLEAN, "on", 0, "0"},
        ConversionCase{ZV_TYPE_BOOLEAN, "true", 0, "0"},
        ConversionCase{ZV_TYPE_BOOLEAN, "yes", 0, "0"},
        ConversionCase{ZV_TYPE_BOOLEAN, "False", 0, "0"},
        ConversionCase{ZV_TYPE_BOOLEAN, "10", 0, "0"},
        ConversionCase{ZV_TYPE_STRING, "some text", 1, "some text"},
        // Integers: the whole text, blanks aside, in the type's range.
        ConversionCase{ZV_TYPE_INT, "42", 1, "42"}, ConversionCase{ZV_TYPE_INT, " +42\t", 1, "42"},
        ConversionCase{ZV_TYPE_INT, "-2147483648", 1, "-2147483648"},
        ConversionCase{ZV_TYPE_INT, "  -7x", -2, kKeptInt, kNotANumber},
        ConversionCase{ZV_TYPE_INT, "abc", -2, kKeptInt, kNotANumber},
        ConversionCase{ZV_TYPE_INT, " ", -2, kKeptInt, kNotANumber},
        ConversionCase{ZV_TYPE_INT, "+-5", -2, kKeptInt, kNotANumber},
        ConversionCase{ZV_TYPE_INT, "1.5", -2, kKeptInt, kNotANumber},
        ConversionCase{ZV_TYPE_INT, "1e3", -2, kKeptInt, kNotANumber},
        ConversionCase{ZV_TYPE_INT, "0x10", -2, kKeptInt, kNotANumber},
        ConversionCase{ZV_TYPE_INT, "99999999999", -2, kKeptInt, kOutOfRange},
        ConversionCase{ZV_TYPE_INT, "-99999999999999999999999", -2, kKeptInt, kOutOfRange},
        ConversionCase{ZV_TYPE_SHORT, "-5", 1, "-5"},
        ConversionCase{ZV_TYPE_SHORT, "32767", 1, "32767"},
        ConversionCase{ZV_TYPE_SHORT, "99999", -2, kKeptInt, kOutOfRange},
        ConversionCase{ZV_TYPE_SHORT, "-32769", -2, kKeptInt, kOutOfRange},
        ConversionCase{ZV_TYPE_LONG, "2147483647", 1, "2147483647"},
        ConversionCase{ZV_TYPE_LONG, "2147483648", -2, kKeptInt, kOutOfRange},
        ConversionCase{ZV_TYPE_LONG_ALT, "-2147483649", -2, kKeptInt, kOutOfRange},
        ConversionCase{ZV_TYPE_LONG_ALT, "1024 samples", -2, kKeptInt, kNotANumber},
        // Reals: decimal numbers only, finite, within the type.
        ConversionCase{ZV_TYPE_FLOAT, "0.5", 1, std::to_string(0.5f)},
        ConversionCase{ZV_TYPE_FLOAT, "3.4e38", 1, std::to_string(3.4e38f)},
        ConversionCase{ZV_TYPE_FLOAT, "0.5abc", -2, std::to_string(-5.0f), kNotANumber},
        ConversionCase{ZV_TYPE_FLOAT, "1e39", -2, std::to_string(-5.0f), kOutOfRange},
        ConversionCase{ZV_TYPE_FLOAT, "-1e400", -2, std::to_string(-5.0f), kOutOfRange},
        ConversionCase{ZV_TYPE_FLOAT, "inf", -2, std::to_string(-5.0f), kNotANumber},
        ConversionCase{ZV_TYPE_DOUBLE, "1e5", 1, std::to_string(1e5)},
        ConversionCase{ZV_TYPE_DOUBLE, ".5", 1, std::to_string(0.5)},
        ConversionCase{ZV_TYPE_DOUBLE, "5.", 1, std::to_string(5.0)},
        ConversionCase{ZV_TYPE_DOUBLE, " -.5e-1 ", 1, std::to_string(-0.05)},
        ConversionCase{ZV_TYPE_DOUBLE, "-6", 1, std::to_string(-6.0)},
        ConversionCase{ZV_TYPE_DOUBLE, "1e300", 1, std::to_string(1e300)},
        // Too small for a double: the nearest one, 0.
        ConversionCase{ZV_TYPE_DOUBLE, "1e-400", 1, std::to_string(0.0)},
        ConversionCase{ZV_TYPE_DOUBLE, "0x10", -2, kKeptReal, kNotANumber},
        ConversionCase{ZV_TYPE_DOUBLE, "nan", -2, kKeptReal, kNotANumber},
        ConversionCase{ZV_TYPE_DOUBLE, "-inf", -2, kKeptReal, kNotANumber},
        ConversionCase{ZV_TYPE_DOUBLE, "infinity", -2, kKeptReal, kNotANumber},
        ConversionCase{ZV_TYPE_DOUBLE, "2e", -2, kKeptReal, kNotANumber},
        ConversionCase{ZV_TYPE_DOUBLE, " -.5e-1x", -2, kKeptReal, kNotANumber},
        ConversionCase{ZV_TYPE_DOUBLE, "-.", -2, kKeptReal, kNotANumber},
        ConversionCase{ZV_TYPE_DOUBLE, "x1", -2, kKeptReal, kNotANumber},
        ConversionCase{ZV_TYPE_DOUBLE, "5x", -2, kKeptReal, kNotANumber},
        ConversionCase{ZV_TYPE_DOUBLE, "1e999", -2, kKeptReal, kOutOfRange},
        ConversionCase{ZV_TYPE_DOUBLE, "-1e400", -2, kKeptReal, kOutOfRange},
        ConversionCase{ZV_TYPE_CHAR, "xyz", 1, "x"},
        // Texts: never cut; one too long for its variable is refused.
        ConversionCase{ZV_TYPE_CHAR_ARRAY, "output_wav", 1, "output_wav"},
        ConversionCase{ZV_TYPE_CHAR_ARRAY, kLongestArrayText.c_str(), 1, kLongestArrayText},
        ConversionCase{ZV_TYPE_CHAR_ARRAY, kArrayTextTooLong.c_str(), -2, "old", kTooLong},
        ConversionCase{ZV_TYPE_STRING, kLongText.c_str(), 1, kLongText},
        // Paths: whole, '|' and '@' included, up to the system's limit.
        ConversionCase{ZV_TYPE_PATH, "keep|new.wav", 1, "keep|new.wav"},
        ConversionCase{ZV_TYPE_PATH, "@c.wav", 1, "@c.wav"},
        ConversionCase{ZV_TYPE_PATH, "a|@b", 1, "a|@b"},
        ConversionCase{ZV_TYPE_PATH, kLongestPath.c_str(), 1, kLongestPath},
        ConversionCase{ZV_TYPE_PATH, kPathTooLong.c_str(), -2, "(none)", kTooLong},
        // Choices: the '@'-marked piece, else the first.
        ConversionCase{ZV_TYPE_CHAR_ARRAY, "wav|@aiff|raw", 1, "aiff"},
        ConversionCase{ZV_TYPE_CHAR_ARRAY, "wav|aiff", 1, "wav"},
        ConversionCase{ZV_TYPE_STRING, "@x", 1, "x"},
        ConversionCase{ZV_TYPE_STRING, "a|b@|@c|d", 1, "c"},
        ConversionCase{ZV_TYPE_STRING, "|@", 1, ""}, ConversionCase{ZV_TYPE_INT, "3|@4", 1, "4"},
        ConversionCase{ZV_TYPE_INT, "3|@x", -2, kKeptInt, kNotANumber},
        ConversionCase{ZV_TYPE_BOOLEAN, "False|@True", 0, "1"}));

// Like ConversionCase, but the variable is compared as a double, because six printed decimals
// would hide differences in a small factor.
struct GainCase {
  const char* text;
  int result;
  double expected;  // the variable afterwards
  ValueRefusal refusal = ValueRefusal::None;
};

// A gain is a plain number as a double is, or decibels: the factor as its
// 15 significant digits write it, so "-6dB" equals the factor typed out.
TEST_F(OptionsTest, GainsAreFactorsOrDecibels) {
  constexpr double kKept = -5.0;
  // The factor is 10 to the power dB/20. So -6 gives 10^-0.3 = 0.501187233627272, .5e1 is 5 and
  // gives 10^0.25 = 1.77827941003892, and 400 gives 1e20. -7000 would be 10^-350, below the
  // smallest double, and is stored as 0; 7000 would be 10^350, above the largest, and is refused.
  // Blanks may stand around the number and the unit but not inside "dB".
  const GainCase cases[] = {
      {"0.5", 1, 0.5},
      {"-6", 1, -6.0},  // a plain number is a factor, sign and all
      {"-6dB", 1, 0.501187233627272},
      {"-6db", 1, 0.501187233627272},
      {"-6DB", 1, 0.501187233627272},
      {" -6 dB ", 1, 0.501187233627272},
      {"-6.0dB", 1, 0.501187233627272},
      {"6dB", 1, 1.99526231496888},
      {"+6dB", 1, 1.99526231496888},
      {"-3dB", 1, 0.707945784384138},
      {"0dB", 1, 1.0},
      {"-0dB", 1, 1.0},
      {"-1e3dB", 1, 1e-50},
      {"400dB", 1, 1e20},
      {".5e1dB", 1, 1.77827941003892},
      // Too small for a double: the nearest one, as for plain numbers.
      {"-7000dB", 1, 0.0},
      {"7000dB", -2, kKept, kOutOfRange},
      {"1e999dB", -2, kKept, kOutOfRange},
      {"1e999", -2, kKept, kOutOfRange},
      {"dB", -2, kKept, kNotANumber},
      {" dB", -2, kKept, kNotANumber},
      {"-6dBFS", -2, kKept, kNotANumber},
      {"-6 d B", -2, kKept, kNotANumber},
      {"-6dB5", -2, kKept, kNotANumber},
      {"dB-6", -2, kKept, kNotANumber},
      {"-6dBdB", -2, kKept, kNotANumber},
      {"nandB", -2, kKept, kNotANumber},
      {"infdB", -2, kKept, kNotANumber},
      {"0x10dB", -2, kKept, kNotANumber},
      {"-6B", -2, kKept, kNotANumber},
      {"abc", -2, kKept, kNotANumber},
      // Choices, as for every type.
      {"1|@-6dB", 1, 0.501187233627272},
  };
  for (const GainCase& c : cases) {
    SCOPED_TRACE(c.text);
    // Set anew for each row, so a kept value can't be left over from the row before.
    double gain = kKept;
    zvOption entry = {"-g", nullptr, "g", "g", ZV_TYPE_GAIN, &gain, nullptr};
    const ValueConversion conversion = convertOptionText(&entry, c.text, 0, ValueOrigin::Given);
    EXPECT_EQ(conversion.result, c.result);
    EXPECT_EQ(conversion.refusal, c.refusal);
    // An exact comparison works here because the factor is rounded to 15 significant digits, which
    // makes it the same double as the literal in the row.
    EXPECT_EQ(gain, c.expected);
  }
  EXPECT_EQ(err_.text(), "");
}

// A gain in decibels is shown and saved as its factor.
TEST_F(OptionsTest, GainsAreShownAndSavedAsFactors) {
  double gain = 1.0;
  zvOption entry = {"-g", nullptr, "g", "g", ZV_TYPE_GAIN, &gain, nullptr};
  // Asserted rather than expected, since the texts checked below depend on the stored factor.
  ASSERT_EQ(convertOptionValue(&entry, "-6dB", 0), 1);
  char shown[ZV_OPTION_VALUE_SIZE] = "";
  ASSERT_EQ(optionValueToString(&entry, shown, sizeof shown), 1);
  // Showing uses six significant digits, fewer than the 15 the variable holds.
  EXPECT_STREQ(shown, "0.501187");
  std::FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  writeOptionValue(stream, &entry);
  // Going from writing to reading on one stream needs a reposition in between, and the read has to
  // start at the first byte.
  std::rewind(stream);
  char saved[64] = "";
  const std::size_t length = std::fread(saved, 1, sizeof saved - 1, stream);
  std::fclose(stream);
  // Built from the count of bytes read, so a newline or anything else written after the value
  // would fail the test.
  EXPECT_EQ(std::string(saved, length), "0.501187");
}

// A setup-file value is a choice list whatever its type, a path's too; its
// choice must still fit the variable.
TEST_F(OptionsTest, SetupFileValuesOfPathsAreChoices) {
  Variables v;
  zvOption path = {"-p", nullptr, "p", "p", ZV_TYPE_PATH, &v.path, nullptr};
  // The origin alone makes the difference: from a setup file "a|@b" is a list and gives "b", while
  // the same text given directly is kept whole, as the last check shows.
  EXPECT_EQ(convertOptionText(&path, "a|@b", 0, ValueOrigin::SetupFile).result, 1);
  EXPECT_STREQ(v.path, "b");
  // The path after the mark is one character too long. The refusal must carry that piece without
  // the leading "x|@", so that a message built from it counts the right bytes.
  const std::string too_long = "x|@" + kPathTooLong;
  const ValueConversion refused =
      convertOptionText(&path, too_long.c_str(), 0, ValueOrigin::SetupFile);
  EXPECT_EQ(refused.result, -2);
  EXPECT_EQ(refused.judged, kPathTooLong);
  // The earlier path survives, so the length has to be checked before the old value is released or
  // replaced.
  EXPECT_STREQ(v.path, "b");
  // The public conversion takes a path as given.
  EXPECT_EQ(convertOptionValue(&path, "a|@b", 0), 1);
  EXPECT_STREQ(v.path, "a|@b");
}

TEST(OptionRefusal, MessagesNameTheSettingAndTheText) {
  // The variables are null because a message needs just the entry's type, which decides the limit
  // that is named.
  zvOption number = {"-g", nullptr, "g", "g", ZV_TYPE_DOUBLE, nullptr, nullptr};
  zvOption array = {"-OF", nullptr, "f", nullptr, ZV_TYPE_CHAR_ARRAY, nullptr, nullptr};
  zvOption path = {"-O", nullptr, "o", nullptr, ZV_TYPE_PATH, nullptr, nullptr};
  // The shortest path that is refused: ZV_PATH_SIZE characters leave no room for the terminating
  // null.
  const std::string long_path(ZV_PATH_SIZE, 'p');
  EXPECT_EQ(describeRefusal({-2, kNotANumber, "abc"}, &number, "option -g"),
            "Invalid number for option -g: abc");
  EXPECT_EQ(describeRefusal({-2, kOutOfRange, "1e999"}, &number, "output_gain in /s"),
            "Number out of range for output_gain in /s: 1e999");
  // A text that is too long is described by its length instead of being repeated. The limit is the
  // array size less the terminating null.
  EXPECT_EQ(describeRefusal({-2, kTooLong, std::string(200, 'x')}, &array, "option -OF"),
            "Text too long for option -OF: 200 bytes, at most 191");
  EXPECT_EQ(describeRefusal({-2, kTooLong, long_path}, &path, "option -O"),
            "Text too long for option -O: " + std::to_string(ZV_PATH_SIZE) + " bytes, at most " +
                std::to_string(ZV_PATH_SIZE - 1));
}

TEST_F(OptionsTest, MissingTextEmptiesTextVariablesAndLeavesOthers) {
  // The cast gives both elements the type const char*; without it the list has no single element
  // type and the loop doesn't compile. Null and the empty text must behave alike.
  for (const char* missing : {static_cast<const char*>(nullptr), ""}) {
    Variables v;
    // Cloned on the heap because either the conversion or the destructor of Variables will free
    // it.
    v.text = xzvStrClone("previous");
    v.path = xzvStrClone("previous");
    // Walks the type codes as consecutive numbers, all on one set of variables, so a conversion
    // that wrote to another type's member would show in the checks below.
    for (int code = ZV_TYPE_BOOLEAN; code <= ZV_TYPE_PATH; ++code) {
      zvOption entry = {"-x",       nullptr, "x", nullptr, static_cast<std::uint16_t>(code),
                        v.of(code), nullptr};
      // The result is -1 even for the text types, although their variables do change.
      EXPECT_EQ(convertOptionValue(&entry, missing, 0), -1) << "code " << code;
    }
    // Emptied means null for the two pointers, not a pointer to an empty string; the array can
    // only become "".
    EXPECT_EQ(v.text, nullptr);
    EXPECT_EQ(v.path, nullptr);
    EXPECT_STREQ(v.array, "");
    EXPECT_EQ(v.boolean, -5);
    EXPECT_EQ(v.integer, -5);
    EXPECT_EQ(v.shorter, -5);
    EXPECT_EQ(v.longer, -5);
    EXPECT_EQ(v.real, -5.0);
    EXPECT_EQ(v.byte, '?');
  }
  EXPECT_EQ(convertOptionValue(nullptr, "1", 0), -1);
}

TEST_F(OptionsTest, EntryWithoutVariableConsumesItsValueUnlessBoolean) {
  // A null variable means there is nowhere to store. The value still counts as consumed, so the
  // result is 1, and the type is not questioned: even the unknown 42 passes without a warning.
  zvOption none = {"-f", "-freq", nullptr, nullptr, ZV_TYPE_NONE, nullptr, nullptr};
  zvOption number = {"-n", nullptr, "n", nullptr, ZV_TYPE_INT, nullptr, nullptr};
  zvOption unknown = {"-u", nullptr, "u", nullptr, 42, nullptr, nullptr};
  zvOption toggle = {"-t", nullptr, "t", nullptr, ZV_TYPE_BOOLEAN, nullptr, nullptr};
  EXPECT_EQ(convertOptionValue(&none, "8000", 0), 1);
  EXPECT_EQ(convertOptionValue(&number, "8000", 0), 1);
  EXPECT_EQ(convertOptionValue(&unknown, "8000", 0), 1);
  // A boolean flag takes no value from the command line, hence 0 instead of 1.
  EXPECT_EQ(convertOptionValue(&toggle, "True", 0), 0);
  // Missing text is still -1 without a variable, so the 1 above depends on there being a text.
  EXPECT_EQ(convertOptionValue(&none, nullptr, 0), -1);
  EXPECT_EQ(err_.text(), "");
}

TEST_F(OptionsTest, UnknownTypeWithVariableWarnsAndStoresNothing) {
  int variable = 7;
  // Unlike in the test above there is a variable, so the type has to be known before anything can
  // be written to it.
  zvOption zero = {"-z", nullptr, "z", nullptr, ZV_TYPE_NONE, &variable, nullptr};
  zvOption high = {"-h", nullptr, "h", nullptr, 12, &variable, nullptr};
  EXPECT_EQ(convertOptionValue(&zero, "5", 0), -1);
  EXPECT_EQ(convertOptionValue(&high, "5", 0), -1);
  EXPECT_EQ(variable, 7);
  // One line for each of the two calls: the warning is repeated, not given once.
  EXPECT_EQ(err_.text(), "Unknown option data type.\nUnknown option data type.\n");
}

TEST_F(OptionsTest, StringKeepsItsOwnCopyAndDefaultsLeaveStaticTextsAlone) {
  char static_text[] = "static";
  // Points at a local array, which must not be passed to xzvFree; the flag 1 in the first
  // conversion is what prevents that.
  char* text = static_text;
  zvOption entry = {"-t", nullptr, "t", nullptr, ZV_TYPE_STRING, &text, nullptr};
  // While defaults are applied the static text is replaced, never released.
  EXPECT_EQ(convertOptionValue(&entry, "first", 1), 1);
  EXPECT_STREQ(text, "first");
  char given[] = "second";
  // By now the variable holds the copy made by the first call, so the flag can be 0 and that copy
  // can be released.
  EXPECT_EQ(convertOptionValue(&entry, given, 0), 1);
  // Changing the caller's buffer afterwards proves that the variable doesn't point into it.
  given[0] = 'X';
  EXPECT_STREQ(text, "second");
  EXPECT_STREQ(static_text, "static");
  // The last copy belongs to the test, as no Variables object is there to free it.
  xzvFree(text);
}

// An '@' marks a piece only at its start, and just one is removed, so "@@y" gives "@y". An empty
// piece can be chosen too: "x|@" gives "", not "x".
TEST(OptionValueChoice, CutsAtTheChosenPieceWholeHoweverLong) {
  struct {
    const char* text;
    std::string expected;
  } cases[] = {{"wav|@aiff|raw", "aiff"},
               {"wav|aiff", "wav"},
               {"@x", "x"},
               {"@a|b", "a"},
               {"", ""},
               {"|x", ""},
               {"x|@", ""},
               {"@@y", "@y"}};
  for (const auto& c : cases) {
    char* cut = xzvCutOptionValue(c.text);
    EXPECT_EQ(std::string(cut), c.expected) << c.text;
    // The cut text is a new allocation that the caller has to free.
    xzvFree(cut);
  }
  // 250 characters exceed the 191 that a character array variable can take, so the cut must not
  // pass through a buffer of that size.
  std::string long_text = "|@" + std::string(250, 'b') + "|c";
  char* cut = xzvCutOptionValue(long_text.c_str());
  EXPECT_EQ(std::string(cut), std::string(250, 'b'));
  xzvFree(cut);
  // Null gives null, whereas the empty text gives an allocated empty string.
  EXPECT_EQ(xzvCutOptionValue(nullptr), nullptr);
}

// Pieces are separated by '|' and counted from 0. Null means that there is no such piece, which
// differs from an empty one: "key|" has an empty piece 1.
TEST(OptionLabel, PiecesOfTheLabel) {
  struct {
    const char* label;
    int n;
    const char* expected;
  } cases[] = {{"key|name|more", 0, "key"},
               {"key|name|more", 1, "name"},
               {"key|name|more", 2, "more"},
               {"key|name|more", 3, nullptr},
               {"key", 0, "key"},
               // A label of one piece gives itself as piece 1 as well.
               {"key", 1, "key"},
               {"key", 2, nullptr},
               {"key|", 1, ""},
               {"key", -1, nullptr},
               {"", 0, nullptr},
               {nullptr, 0, nullptr}};
  for (const auto& c : cases) {
    zvOption entry = {"-k", nullptr, "k", c.label, ZV_TYPE_INT, nullptr, nullptr};
    char* piece = xzvGetOptionLabel(&entry, c.n);
    if (c.expected == nullptr) {
      EXPECT_EQ(piece, nullptr) << (c.label ? c.label : "(none)") << " " << c.n;
    } else {
      ASSERT_NE(piece, nullptr) << c.label << " " << c.n;
      EXPECT_STREQ(piece, c.expected);
    }
    // Each piece is the caller's to free; rows without a piece pass null here.
    xzvFree(piece);
  }
  std::string long_label(300, 'k');
  zvOption entry = {"-k", nullptr, "k", long_label.c_str(), ZV_TYPE_INT, nullptr, nullptr};
  char* key = xzvGetOptionLabel(&entry, 0);
  // Label pieces are cut at 191 characters, unlike the choices above, which stay whole.
  EXPECT_EQ(std::strlen(key), 191u);
  xzvFree(key);
  EXPECT_EQ(xzvGetOptionLabel(nullptr, 0), nullptr);
}

TEST(FlagMatch, FlagsLongFlagsAndThePlusFormOfSwitches) {
  int on = 0, number = 0;
  // The first entry has neither flag and must be passed over without a comparison. "-s" stands in
  // the table twice, at 1 and 5, to show that the first match wins.
  zvOption table[] = {
      {nullptr, nullptr, "no flags", nullptr, ZV_TYPE_INT, &number, nullptr},
      {"-s", "-sec", "switch", nullptr, ZV_TYPE_BOOLEAN, &on, nullptr},
      {"-o", "-offset", "value", nullptr, ZV_TYPE_DOUBLE, nullptr, nullptr},
      {"-O", nullptr, "other", nullptr, ZV_TYPE_CHAR_ARRAY, nullptr, nullptr},
      // Reserved type bits set: no longer a plain switch for the '+' form.
      {"-r", nullptr, "reserved", nullptr, 0x0101, &on, nullptr},
      {"-s", nullptr, "shadowed", nullptr, ZV_TYPE_BOOLEAN, &on, nullptr},
  };
  zvOptions options = {};
  options.table = table;
  // The table has no end mark, so this count bounds the search and must not exceed the number of
  // rows.
  options.num_option = 6;
  // The index is the entry's place in the table, or -1. Case matters, so "-o" is 2, "-O" is 3 and
  // "-S" is nothing, and a part of a flag such as "-se" doesn't match. The '+' form works for
  // switches alone: "+s" finds entry 1, but "+o" fails on a value option and "+r" on type 0x0101.
  struct {
    const char* argument;
    int index;
  } cases[] = {{"-s", 1},      {"-sec", 1}, {"+s", 1},   {"+sec", 1}, {"-o", 2},
               {"-offset", 2}, {"+o", -1},  {"-O", 3},   {"-S", -1},  {"-r", 4},
               {"+r", -1},     {"s", -1},   {"-se", -1}, {"", -1},    {"+", -1}};
  for (const auto& c : cases) EXPECT_EQ(flagEq(&options, c.argument), c.index) << c.argument;
  EXPECT_EQ(flagEq(&options, nullptr), -1);
  EXPECT_EQ(flagEq(nullptr, "-s"), -1);
  // With a count of 0 nothing matches, even though the table pointer is still set.
  options.num_option = 0;
  EXPECT_EQ(flagEq(&options, "-s"), -1);
}

}  // namespace
