// The usage line, option lines, help line and wrong-argument message, line
// for line as the programs show them.
#include "options/usage.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <string>

#include "options/options.h"
#include "options/values.h"
#include "runtime/diagnostics.h"
#include "tests/options/optionsfixture.h"
#include "tests/options/playertable.h"

namespace {

using optionstest::Args;
using optionstest::CheckerTable;
using optionstest::OptionsTest;
using optionstest::OwnedOptions;
using optionstest::PlayerTable;
using optionstest::playerOptionLines;

// Compares printed usage, option and help text with exact strings. Making an options object also
// makes it the current one, which the printers that take no options argument read, so the object
// must stay in scope until they have run. Calls that finish a usage page go through runEnding,
// which hands back their output and error text; the other calls write to out_ and err_, which
// collect text across a whole test. Later tests pass hand-made entries straight to the line and
// value formatters.
const std::string kCheckerOptionLines = optionstest::checkerOptionLines();


TEST_F(OptionsTest, CheckersUsageEndsWithBlankLineAndStatusOne) {
  CheckerTable c;
  Args args{"/usr/bin/plugvet", "-v"};
  OwnedOptions options = make(args, c.table, "<plugin name...>");
  zvGetOptionsValue(args.argc(), args.argv(), options);
  optionstest::Ending ending = runEnding([] { zvPrintUsage(); });
  // The last "\n" is the blank line that closes the page; each option line already brings its own
  // line end.
  EXPECT_EQ(ending.out, std::string("usage: plugvet [options...] <plugin name...>\n"
                                    "options:\n") +
                            kCheckerOptionLines + "\n");
  EXPECT_EQ(ending.err, "");
}

TEST_F(OptionsTest, PlayersOptionLinesShowCurrentValuesOfEntriesWithDefaults) {
  PlayerTable p;
  Args args{"wavry"};
  OwnedOptions options = make(args, p.table, "<input file...>");
  // Nothing has been parsed yet, so the "1.0" shown here is the default, stored in the variable
  // when the object was made.
  EXPECT_EQ(zvPrintOptions(options), 1);
  EXPECT_EQ(out_.text(), playerOptionLines("1.0"));

  Args changed{"wavry", "-g", "0.5"};
  zvGetOptionsValue(changed.argc(), changed.argv(), options);
  zvPrintOptions(options);
  // out_ still holds the first listing, so the expected text is both listings in order, with only
  // the second showing the parsed 0.5.
  EXPECT_EQ(out_.text(), playerOptionLines("1.0") + playerOptionLines("0.5"));
  EXPECT_EQ(zvPrintOptions(nullptr), 0);
  EXPECT_EQ(err_.text(), "");
}

TEST_F(OptionsTest, PlayersHelpPageIsBuiltFromThePieces) {
  PlayerTable p;
  Args args{"wavry", "-h"};
  OwnedOptions options = make(args, p.table, "<input file...>");
  zvGetOptionsValue(args.argc(), args.argv(), options);
  // The first two printers return to their caller, so a program can put its help line above the
  // usage. The options part comes last and adds the closing blank line.
  optionstest::Ending ending = runEnding([] {
    zvPrintHelp("play %s", "sound file");
    zvPrintUsageHeader();
    zvPrintUsageOptions();
  });
  EXPECT_EQ(ending.out,
            "wavry (1)               - play sound file\n"
            "usage: wavry [options...] <input file...>\n"
            "options:\n" +
                playerOptionLines("1.0") + "\n");
}

TEST_F(OptionsTest, SwitchLinesShowTheStateOnlyWithLabelAndVariable) {
  int on = 1;
  zvOption table[] = {
      {"-a", nullptr, "labelled, set", "alpha|more", ZV_TYPE_BOOLEAN, &on, nullptr},
      {"-b", "-bee", "labelled, no variable", "beta", ZV_TYPE_BOOLEAN, nullptr, "1"},
      {"-c", nullptr, "no label", "", ZV_TYPE_BOOLEAN, &on, "1"},
      {"-d", "", "empty long flag", nullptr, ZV_TYPE_INT, &on, "1"},
      {"", nullptr, "empty flag", "x", ZV_TYPE_INT, &on, nullptr},
      {"-e", nullptr, "", "x", ZV_TYPE_INT, &on, nullptr},
  };
  OwnedOptions options = make(Args{"prog"}, table);
  zvPrintOptions(options);
  EXPECT_EQ(out_.text(),
            "    -a  (alpha[True])               : labelled, set\n"
            "    -b -bee  (beta)                 : labelled, no variable\n"
            "    -c                              : no label\n"
            "    -d ???[1]                       : empty long flag\n");
  EXPECT_EQ(printOptionUsage(nullptr, 32), 0);
  // Entries without a flag or without a description return 0 and print nothing, which is why six
  // entries give four lines.
  EXPECT_EQ(printOptionUsage(&table[4], 32), 0);
  EXPECT_EQ(printOptionUsage(&table[5], 32), 0);
}

TEST_F(OptionsTest, LongColumnsAreCutNotOverrun) {
  std::string flag(300, 'f'), label(300, 'l'), description(2000, 'd');
  char text[ZV_OPTION_VALUE_SIZE];
  zvOption entry = {
      flag.c_str(), flag.c_str(), description.c_str(), label.c_str(), ZV_TYPE_CHAR_ARRAY,
      text,         "x"};
  std::memset(text, 'v', sizeof text);  // left unterminated by its program
  EXPECT_EQ(printOptionUsage(&entry, 32), 1);
  // Flags cut at 191 bytes, then the column at 255.
  EXPECT_EQ(out_.text(), "    " + std::string(191, 'f') + " " + std::string(63, 'l') + ": " +
                             description + "\n");
}

TEST_F(OptionsTest, UsageLineWithoutEntriesHasNoOptionsLine) {
  Args args{"tool"};
  const char* labels[] = {"<in>", "<out>"};
  // With no entries the header drops "[options...]", and the full usage drops its "options:" line
  // but keeps the closing blank line.
  OwnedOptions options = _zvGetOptions(args.argc(), args.argv(), 0, nullptr, 2, labels);
  zvPrintUsageHeader();
  EXPECT_EQ(out_.text(), "usage: tool <in> <out>\n");
  optionstest::Ending ending = runEnding([] { zvPrintUsage(); });
  EXPECT_EQ(ending.out, "usage: tool <in> <out>\n\n");
}

TEST_F(OptionsTest, FilePartKeepsAtMost255Bytes) {
  std::string label(150, 'x');
  const char* labels[] = {label.c_str(), label.c_str()};
  Args args{"tool"};
  OwnedOptions options = _zvGetOptions(args.argc(), args.argv(), 0, nullptr, 2, labels);
  zvPrintUsageHeader();
  // Each label is preceded by a space: 1 + 150 + 1 = 152 bytes are used before the second label
  // starts, which leaves 255 - 152 = 103 bytes for it.
  EXPECT_EQ(out_.text(), "usage: tool " + label + " " + std::string(255 - 152, 'x') + "\n");
}

// Without a current object the header, options and full usage print nothing. Help and error
// messages still appear, but as the bare formatted text, without a program name.
TEST_F(OptionsTest, PrintersWithoutCurrentObject) {
  ASSERT_EQ(zv_current_options, nullptr);
  zvPrintUsageHeader();
  zvPrintHelp("help %d", 7);
  EXPECT_EQ(out_.text(), "help 7\n");
  optionstest::Ending ending = runEnding([] { zvUsageError("bad %s", "thing"); });
  EXPECT_EQ(ending.out, "");
  EXPECT_EQ(ending.err, "bad thing\n");
  ending = runEnding([] { zvPrintUsage(); });
  EXPECT_EQ(ending.out + ending.err, "");
  ending = runEnding([] { zvPrintUsageOptions(); });
  EXPECT_EQ(ending.out + ending.err, "");
}

// The name is the part of the path after the last slash. "plugvet (1)" takes 11 characters and
// gets 13 spaces, "plugvet (12)" takes 12 and gets 12, so the dash stays in place. An empty name
// drops the number too and leaves 24 blanks, while a null object drops the whole column.
TEST_F(OptionsTest, HelpLinePadsNameAndNumberTo24) {
  Args args{"C:/tools/plugvet"};
  CheckerTable c;
  OwnedOptions options = make(args, c.table);
  printHelpLine(options, "Check information of zvPlugin");
  options->help_number = 12;
  printHelpLine(options, "x");
  Args nameless{""};
  OwnedOptions nameless_options = make(nameless, c.table);
  printHelpLine(nameless_options, "y");
  printHelpLine(nullptr, "z");
  EXPECT_EQ(out_.text(),
            "plugvet (1)             - Check information of zvPlugin\n"
            "plugvet (12)            - x\n"
            "                        - y\n"
            "z\n");
}

TEST_F(OptionsTest, WrongArgumentNamesTheProgram) {
  CheckerTable c;
  OwnedOptions options = make(Args{"plugvet"}, c.table, "<plugin name...>");
  // The message goes to the error stream with the program name in front, and the full usage page
  // follows on the output stream.
  optionstest::Ending ending = runEnding([] { zvUsageError("Unknown option %s", "-x"); });
  EXPECT_EQ(ending.err, "plugvet: Unknown option -x\n");
  EXPECT_EQ(ending.out, std::string("usage: plugvet [options...] <plugin name...>\n"
                                    "options:\n") +
                            kCheckerOptionLines + "\n");
}

// One value to format: number carries it for all the types, characters included, and is converted
// to the type named by code before the call.
struct ValueTextCase {
  int code;
  double number;
  std::string expected;
};

TEST_F(OptionsTest, CurrentValuesAsText) {
  // Floating values lose trailing zeros but keep one digit after the point, never use an exponent,
  // and show 0.0 when too small for the digits kept. Only 1 reads as True; 2 and -1 are False.
  const ValueTextCase cases[] = {
      {ZV_TYPE_DOUBLE, 1.0, "1.0"},
      {ZV_TYPE_DOUBLE, 0.5, "0.5"},
      {ZV_TYPE_DOUBLE, 10.0, "10.0"},
      {ZV_TYPE_DOUBLE, 1.25, "1.25"},
      {ZV_TYPE_DOUBLE, 0.0, "0.0"},
      {ZV_TYPE_DOUBLE, -100.0, "-100.0"},
      {ZV_TYPE_DOUBLE, 0.0000001, "0.0"},
      {ZV_TYPE_DOUBLE, 1e20, "100000000000000000000.0"},
      {ZV_TYPE_FLOAT, 2.5, "2.5"},
      {ZV_TYPE_INT, -3, "-3"},
      {ZV_TYPE_SHORT, -32768, "-32768"},
      {ZV_TYPE_LONG, 2147483647, "2147483647"},
      {ZV_TYPE_LONG_ALT, -2147483648.0, "-2147483648"},
      {ZV_TYPE_BOOLEAN, 1, "True"},
      {ZV_TYPE_BOOLEAN, 0, "False"},
      {ZV_TYPE_BOOLEAN, 2, "False"},
      {ZV_TYPE_BOOLEAN, -1, "False"},
      {ZV_TYPE_CHAR, 'q', "q"},
  };
  for (const ValueTextCase& c : cases) {
    // The formatter gets an untyped pointer, so the value must be stored through the member that
    // matches its type code. Both long codes use 32 bits, whatever the platform's own long is.
    union {
      int i;
      std::int16_t s;
      std::int32_t l;
      float f;
      double d;
      char ch;
    } v{};
    switch (c.code) {
      case ZV_TYPE_DOUBLE:
        v.d = c.number;
        break;
      case ZV_TYPE_FLOAT:
        v.f = static_cast<float>(c.number);
        break;
      case ZV_TYPE_SHORT:
        v.s = static_cast<std::int16_t>(c.number);
        break;
      case ZV_TYPE_LONG:
      case ZV_TYPE_LONG_ALT:
        v.l = static_cast<std::int32_t>(c.number);
        break;
      case ZV_TYPE_CHAR:
        v.ch = static_cast<char>(c.number);
        break;
      // Integers and booleans are both kept in an int.
      default:
        v.i = static_cast<int>(c.number);
        break;
    }
    zvOption entry = {"-x", nullptr, "x", "x", static_cast<std::uint16_t>(c.code), &v, "d"};
    char text[ZV_OPTION_VALUE_SIZE];
    EXPECT_EQ(optionValueToString(&entry, text, sizeof text), 1);
    EXPECT_EQ(std::string(text), c.expected) << c.code << " " << c.number;
  }
  EXPECT_EQ(err_.text(), "");
}

TEST_F(OptionsTest, ValueTextStaysWithinTheBuffer) {
  double huge = -DBL_MAX;
  zvOption entry = {"-x", nullptr, "x", "x", ZV_TYPE_DOUBLE, &huge, "d"};
  char text[8];
  EXPECT_EQ(optionValueToString(&entry, text, sizeof text), 1);
  // Eight bytes hold seven characters and the terminator, so the long number is cut after
  // "-179769" and the call still returns 1.
  EXPECT_STREQ(text, "-179769");
  char* none = nullptr;
  zvOption string_entry = {"-s", nullptr, "s", "s", ZV_TYPE_STRING, &none, "d"};
  // A null string counts as an empty value and returns 1; only an entry with no variable at all
  // returns 0.
  EXPECT_EQ(optionValueToString(&string_entry, text, sizeof text), 1);
  EXPECT_STREQ(text, "");
  zvOption no_variable = {"-n", nullptr, "n", "n", ZV_TYPE_INT, nullptr, "d"};
  EXPECT_EQ(optionValueToString(&no_variable, text, sizeof text), 0);
}

TEST_F(OptionsTest, UnknownTypeLeavesTheValueOutOfTheLine) {
  int variable = 3;
  // Type 12 is not a known code. The line is still printed with its label, just without the
  // bracketed value, and the complaint goes to the error stream.
  zvOption entry = {"-u", nullptr, "unknown", "u", 12, &variable, "3"};
  EXPECT_EQ(printOptionUsage(&entry, 32), 1);
  EXPECT_EQ(out_.text(), "    -u u                            : unknown\n");
  EXPECT_EQ(err_.text(), "Unknown option data type.\n");
}

TEST_F(OptionsTest, UsageHeaderIsTraced) {
  CheckerTable c;
  OwnedOptions options = make(Args{"plugvet"}, c.table, "<plugin name...>");
  zvSetDebugLevel(40);
  zvPrintUsageHeader();
  // The level belongs to no options object, so it is put back before the test ends.
  zvSetDebugLevel(-1);
  EXPECT_EQ(err_.text(), "zvPrintUsageHeader: num_file = 1, num_option = " + std::to_string(optionstest::kCheckerEntries) + "\n");
}

}  // namespace
