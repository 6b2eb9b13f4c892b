// The plugin SDK's options helper: a plugin's table made into its options
// object with the defaults taken as the host would take them, and the host
// filling that object from a command line.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "options/options.h"
#include "options/values.h"
#include "tests/options/optionsfixture.h"
#include "zv/pluginoptions.h"

namespace {

using optionstest::Args;
using optionstest::OptionsTest;

// One variable of every type code, as a plugin's instance holds them.
struct Variables {
  int switch_on = 0;
  char* text = nullptr;
  int integer = 0;
  std::int16_t small = 0;
  std::int32_t wide = 0;
  float single = 0.0F;
  double real = 0.0;
  char letter = '\0';
  char array[ZV_OPTION_VALUE_SIZE] = "";
  std::int32_t wide_alt = 0;
  char* path = nullptr;
};

// Every entry of the helper's table, in type-code order.
struct PluginTable {
  Variables v;
  zvOption table[11] = {
      {"-sw", nullptr, "switch", nullptr, ZV_TYPE_BOOLEAN, &v.switch_on, "T"},
      {"-text", nullptr, "text", nullptr, ZV_TYPE_STRING, &v.text, "a|@b|c"},
      {"-int", nullptr, "int", nullptr, ZV_TYPE_INT, &v.integer, " -7 "},
      {"-short", nullptr, "short", nullptr, ZV_TYPE_SHORT, &v.small, "+300"},
      {"-long", nullptr, "long", nullptr, ZV_TYPE_LONG, &v.wide, "2147483647"},
      {"-float", nullptr, "float", nullptr, ZV_TYPE_FLOAT, &v.single, "0.5"},
      {"-amp", nullptr, "double", nullptr, ZV_TYPE_DOUBLE, &v.real, "1.0"},
      {"-char", nullptr, "char", nullptr, ZV_TYPE_CHAR, &v.letter, "xyz"},
      {"-array", nullptr, "array", nullptr, ZV_TYPE_CHAR_ARRAY, v.array, "little|big"},
      {"-alt", nullptr, "long alt", nullptr, ZV_TYPE_LONG_ALT, &v.wide_alt, "-2147483648"},
      {"-path", nullptr, "path", nullptr, ZV_TYPE_PATH, &v.path, "keep|@whole.wav"},
  };
  zvOptions options{};

  PluginTable() = default;
  PluginTable(const PluginTable&) = delete;
  PluginTable& operator=(const PluginTable&) = delete;
  ~PluginTable() { zvPluginOptionsRelease(&options); }
};

class PluginOptionsTest : public OptionsTest {};

TEST_F(PluginOptionsTest, TheObjectIsTheTableWithEveryDefaultTaken) {
  PluginTable plugin;
  std::memset(&plugin.options, 0x5A, sizeof plugin.options);
  ASSERT_EQ(zvPluginOptionsInit(&plugin.options, plugin.table, 11), ZV_TRUE);
  const zvOptions& options = plugin.options;
  EXPECT_EQ(options.num_option, 11);
  EXPECT_EQ(options.table, plugin.table);
  EXPECT_EQ(options.arg_index, 1);
  EXPECT_EQ(options.table_owned, 0);
  EXPECT_EQ(options.files, nullptr);
  EXPECT_EQ(options.given, nullptr);
  EXPECT_EQ(options.program_name, nullptr);

  const Variables& v = plugin.v;
  EXPECT_EQ(v.switch_on, 1);
  EXPECT_STREQ(v.text, "b");
  EXPECT_EQ(v.integer, -7);
  EXPECT_EQ(v.small, 300);
  EXPECT_EQ(v.wide, 2147483647);
  EXPECT_EQ(v.single, 0.5F);
  EXPECT_EQ(v.real, 1.0);
  EXPECT_EQ(v.letter, 'x');
  EXPECT_STREQ(v.array, "little");
  EXPECT_EQ(v.wide_alt, INT32_MIN);
  EXPECT_STREQ(v.path, "keep|@whole.wav");
}

TEST_F(PluginOptionsTest, ARefusedDefaultLeavesItsVariableAndIsReported) {
  int rate = 44100;
  double amp = 0.75;
  char* name = nullptr;
  zvOption table[] = {
      {"-rate", nullptr, "rate", nullptr, ZV_TYPE_INT, &rate, "fast"},
      {"-amp", nullptr, "amp", nullptr, ZV_TYPE_DOUBLE, &amp, "0.25"},
      {"-name", nullptr, "name", nullptr, ZV_TYPE_STRING, &name, nullptr},
  };
  zvOptions options{};
  EXPECT_EQ(zvPluginOptionsInit(&options, table, 3), ZV_FALSE);
  EXPECT_EQ(rate, 44100);
  EXPECT_EQ(amp, 0.25);  // the others are still taken
  EXPECT_EQ(name, nullptr);
  zvPluginOptionsRelease(&options);

  zvOptions empty;
  EXPECT_EQ(zvPluginOptionsInit(&empty, nullptr, 3), ZV_TRUE);
  EXPECT_EQ(empty.num_option, 0);
  EXPECT_EQ(zvPluginOptionsInit(&empty, table, -1), ZV_TRUE);
  EXPECT_EQ(empty.num_option, 0);
}

// The helper takes a text exactly when the host takes it, into the same
// value: each text is given to both for a variable of each type code.
TEST_F(PluginOptionsTest, EveryTextIsTakenOrRefusedAsTheHostDoes) {
  const std::string long_text(ZV_OPTION_VALUE_SIZE, 'k');
  const std::string longest_path(ZV_PLUGIN_OPTIONS_PATH_MAX, 'p');
  const std::string too_long_path(ZV_PLUGIN_OPTIONS_PATH_MAX + 1, 'p');
  const std::string texts[] = {
      "0", "1", "-1", "+42", " 12 ", "32767", "32768", "-32769", "2147483647", "2147483648",
      "-2147483649", "99999999999999999999", "1.5", ".5", "5.", "1e3", "1e-400", "-0.0",
      "3.4e38", "3.5e38", "1e999", "abc", "5x", "0x10", "nan", "inf", "-", "+-1", "1e", "e5",
      "T", "True", "ON", "On", "on", "@7|8", "1|@2", "a|b", "|@", "", "x", long_text,
      longest_path, too_long_path,
  };
  for (int code = ZV_TYPE_BOOLEAN; code <= ZV_TYPE_PATH; ++code) {
    for (const std::string& text : texts) {
      Variables ours, hosts;
      PluginTable kinds;  // only for the entry of this code
      zvOption mine = kinds.table[code - 1];
      zvOption theirs = mine;
      const auto point = [code](zvOption& entry, Variables& v) {
        void* variables[] = {&v.switch_on, &v.text, &v.integer, &v.small,  &v.wide,    &v.single,
                             &v.real,      &v.letter, v.array,  &v.wide_alt, &v.path};
        entry.value = variables[code - 1];
      };
      point(mine, ours);
      point(theirs, hosts);
      const int taken = zvPluginOptionTake(&mine, text.c_str());
      const int host_result = convertOptionValue(&theirs, text.c_str(), 0);
      SCOPED_TRACE("type " + std::to_string(code) + ", text \"" + text.substr(0, 20) + "\"");
      EXPECT_EQ(taken == ZV_FALSE, host_result == kValueRefused);
      char mine_shown[ZV_OPTION_VALUE_SIZE] = "";
      char theirs_shown[ZV_OPTION_VALUE_SIZE] = "";
      optionValueToString(&mine, mine_shown, sizeof mine_shown);
      optionValueToString(&theirs, theirs_shown, sizeof theirs_shown);
      EXPECT_STREQ(mine_shown, theirs_shown);
      if (code == ZV_TYPE_STRING || code == ZV_TYPE_PATH) {
        const char* a = *static_cast<char**>(mine.value);
        const char* b = *static_cast<char**>(theirs.value);
        EXPECT_EQ(a == nullptr, b == nullptr);
        if (a != nullptr && b != nullptr) {
          EXPECT_STREQ(a, b);
        }
      }
      std::free(ours.text);
      std::free(ours.path);
      std::free(hosts.text);
      std::free(hosts.path);
    }
  }
  EXPECT_EQ(err_.text(), "");
}

TEST_F(PluginOptionsTest, TextsWithoutAVariableOrOfAnUnknownTypeChangeNothing) {
  int variable = 5;
  const zvOption no_variable{"-x", nullptr, nullptr, nullptr, ZV_TYPE_INT, nullptr, nullptr};
  const zvOption unknown{"-x", nullptr, nullptr, nullptr, ZV_TYPE_PATH + 1, &variable, nullptr};
  const zvOption reserved_bits{"-x", nullptr, nullptr, nullptr, 0x100 | ZV_TYPE_INT, &variable,
                               nullptr};
  EXPECT_EQ(zvPluginOptionTake(&no_variable, "7"), ZV_TRUE);
  EXPECT_EQ(zvPluginOptionTake(nullptr, "7"), ZV_TRUE);
  EXPECT_EQ(zvPluginOptionTake(&unknown, "7"), ZV_FALSE);
  EXPECT_EQ(variable, 5);
  // The type code is the low byte.
  EXPECT_EQ(zvPluginOptionTake(&reserved_bits, "7"), ZV_TRUE);
  EXPECT_EQ(variable, 7);
}

// What the host does with the object between get_options and set_options:
// each flag of the line takes its value, a value the variable cannot hold
// is refused with a warning and the default stays, and a flag whose value
// is missing leaves the default too.
TEST_F(PluginOptionsTest, TheHostFillsTheObjectFromTheCommandLine) {
  PluginTable plugin;
  ASSERT_EQ(zvPluginOptionsInit(&plugin.options, plugin.table, 11), ZV_TRUE);
  Args args{"wavry", "-sw", "-text", "new", "-int", "12", "-short", "-5", "-long", "70000",
            "-float", "0.125", "-amp", "0.25", "-char", "q", "-array", "big", "-alt", "abc",
            "in.tone", "-path", "/tmp/a|b.wav", "-short"};
  EXPECT_EQ(zvUpdateOptionsValue(args.argc(), args.argv(), &plugin.options), 1);
  const Variables& v = plugin.v;
  EXPECT_EQ(v.switch_on, 0);  // the flag turns the default's 1 off
  EXPECT_STREQ(v.text, "new");
  EXPECT_EQ(v.integer, 12);
  EXPECT_EQ(v.small, -5);  // the last "-short" has no value: kept
  EXPECT_EQ(v.wide, 70000);
  EXPECT_EQ(v.single, 0.125F);
  EXPECT_EQ(v.real, 0.25);
  EXPECT_EQ(v.letter, 'q');
  EXPECT_STREQ(v.array, "big");
  EXPECT_EQ(v.wide_alt, INT32_MIN);  // refused: the default stays
  EXPECT_STREQ(v.path, "/tmp/a|b.wav");
  EXPECT_EQ(err_.text(), "Invalid number for option -alt: abc\n");
  EXPECT_EQ(plugin.options.file_count, 0);
  // The plugin's own texts outlive the host's replacements and are freed
  // once, by the release (the sanitizers watch both).
  zvPluginOptionsRelease(&plugin.options);
  EXPECT_EQ(v.text, nullptr);
  EXPECT_EQ(v.path, nullptr);
}

}  // namespace
