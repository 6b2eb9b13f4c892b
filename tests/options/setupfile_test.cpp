// Setup files: where they are placed, what a round trip through writing and
// reading keeps, how named options are left alone, the copy beside the
// program, and replacement that never leaves a mixed file.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "options/options.h"
#include "options/setup.h"
#include "options/usage.h"
#include "options/values.h"
#include "runtime/directories.h"
#include "runtime/memory.h"
#include "runtime/platform.h"
#include "tests/options/optionsfixture.h"
#include "tests/options/playertable.h"
#include "tests/support/fsfixtures.h"

namespace {

namespace fs = std::filesystem;
using optionstest::Args;
using optionstest::OptionsTest;
using optionstest::OwnedOptions;
using optionstest::PlayerTable;
using optionstest::readFile;
using optionstest::writeFile;

// A variable of every type code, each with a label.
struct EveryType {
  // The starting zeros and nulls matter to the tests: a reading object that still shows one of
  // them took nothing from the file for that entry, as the unknown entry's variable does when it
  // stays 0 in EveryTypeComesBackAsWritten.
  int boolean = 0;
  char* text = nullptr;
  int integer = 0;
  std::int16_t shorter = 0;
  std::int32_t longer = 0;
  float single = 0.0f;
  double real = 0.0;
  char byte = 0;
  char array[ZV_OPTION_VALUE_SIZE] = "";
  std::int32_t longer_alt = 0;
  int none = 0;
  char* path = nullptr;

  // The entries hold the addresses of this object's own members, so an EveryType must stay where
  // it was built; a copy's table would still point into the first object. Two entries are odd on
  // purpose: no_variable has nothing to point at, and unknown has type code 0. Both are written as
  // a label with an empty value.
  zvOption table[13] = {
      {"-b", nullptr, "b", "boolean", ZV_TYPE_BOOLEAN, &boolean, nullptr},
      {"-t", nullptr, "t", "text|the text", ZV_TYPE_STRING, &text, nullptr},
      {"-i", nullptr, "i", "integer", ZV_TYPE_INT, &integer, nullptr},
      {"-s", nullptr, "s", "short", ZV_TYPE_SHORT, &shorter, nullptr},
      {"-l", nullptr, "l", "long", ZV_TYPE_LONG, &longer, nullptr},
      {"-f", nullptr, "f", "float", ZV_TYPE_FLOAT, &single, nullptr},
      {"-d", nullptr, "d", "double", ZV_TYPE_DOUBLE, &real, nullptr},
      {"-c", nullptr, "c", "char", ZV_TYPE_CHAR, &byte, nullptr},
      {"-a", nullptr, "a", "array", ZV_TYPE_CHAR_ARRAY, array, nullptr},
      {"-L", nullptr, "L", "long_alt", ZV_TYPE_LONG_ALT, &longer_alt, nullptr},
      {"-n", nullptr, "n", "no_variable", ZV_TYPE_INT, nullptr, nullptr},
      {"-u", nullptr, "u", "unknown", 0, &none, nullptr},
      {"-p", nullptr, "p", "path", ZV_TYPE_PATH, &path, nullptr},
  };

  // The two text variables own memory from xzvStrClone or from reading a setup file, so they go
  // back through xzvFree. roundTrip depends on this, because it gives up the reader's options
  // without freeing the values.
  ~EveryType() {
    xzvFree(text);
    xzvFree(path);
  }
};

// Tests that list the directory expect exactly this file name, so a change here must be made in
// their expected listings too.
std::string setupPath(const fs::path& dir) { return (dir / "every.setup").string(); }

class SetupFileTest : public OptionsTest {
 protected:
  using Setter = std::function<void(EveryType&)>;

  // Writes from one table and reads into another. The objects are made
  // first, since applying defaults empties text variables; then set_from
  // and set_to give the variables their values.
  std::string roundTrip(const Setter& set_from, EveryType& to, const Setter& set_to = {}) {
    const std::string path = setupPath(root_);
    EveryType from;
    // The writer is declared after the table it refers to and is therefore destroyed before it.
    // set_from must wait until this object exists, or the defaults taken here would overwrite what
    // it set.
    OwnedOptions writer = make(Args{"prog"}, from.table);
    set_from(from);
    EXPECT_EQ(zvWriteSetup(path.c_str(), writer), 1);
    OwnedOptions reader = make(Args{"prog"}, to.table);
    // Values set here stand in for those the program already had. Whatever is still there after
    // the read is what the file left alone.
    if (set_to) set_to(to);
    EXPECT_EQ(zvReadSetup(path.c_str(), reader), 1);
    freeOptions(reader.release(), 0);  // the values stay with to
    return readFile(path);
  }
};

TEST_F(SetupFileTest, EveryTypeComesBackAsWritten) {
  // As long a path as the system takes: far longer than a line once was.
  const std::string long_path = "/" + std::string(ZV_PATH_SIZE - 2, 'p');
  EveryType to;
  const std::string file = roundTrip(
      [&](EveryType& from) {
        // The numbers sit at or near the edges of their types: -32768 is the lowest 16-bit value
        // and 2147483647 the highest 32-bit one. The fractions 0.25 and -1234.5 are exact in
        // binary and fit six decimals, so they can be compared with plain equality after the round
        // trip.
        from.boolean = 1;
        from.text = xzvStrClone("plain text");
        from.integer = -123456;
        from.shorter = -32768;
        from.longer = 2147483647;
        from.single = 0.25f;
        from.real = -1234.5;
        from.byte = 'z';
        std::strcpy(from.array, "output_wav");
        from.longer_alt = -7;
        // The variable of the unknown type gets a number so that a writer which printed it would
        // show; the expected line has the label and a blank only, and the reading side stays at 0.
        from.none = 99;
        from.path = xzvStrClone(long_path.c_str());
      },
      to);
  // The whole file is compared, which fixes the order of the lines as the table's order, the
  // single blank after each label and the six decimals of both floating types.
  EXPECT_EQ(file,
            "boolean True\n"
            "text plain text\n"
            "integer -123456\n"
            "short -32768\n"
            "long 2147483647\n"
            "float 0.250000\n"
            "double -1234.500000\n"
            "char z\n"
            "array output_wav\n"
            "long_alt -7\n"
            "no_variable \n"
            "unknown \n"
            "path " + long_path + "\n");
  EXPECT_EQ(to.boolean, 1);
  EXPECT_STREQ(to.text, "plain text");
  EXPECT_EQ(to.integer, -123456);
  EXPECT_EQ(to.shorter, -32768);
  EXPECT_EQ(to.longer, 2147483647);
  EXPECT_EQ(to.single, 0.25f);
  EXPECT_EQ(to.real, -1234.5);
  EXPECT_EQ(to.byte, 'z');
  EXPECT_STREQ(to.array, "output_wav");
  EXPECT_EQ(to.longer_alt, -7);
  EXPECT_EQ(to.none, 0);
  ASSERT_NE(to.path, nullptr);
  EXPECT_EQ(std::string(to.path), long_path);
  // A line with an empty value is passed over silently, even for the unknown type. With a value,
  // as in "unknown 5" in HandEditedLines, the same key gives a warning.
  EXPECT_EQ(out_.text() + err_.text(), "");
}

// A switch's variable may hold any number a program puts in it. The usage
// shows it as the setup file saves it, so that what the user was shown is
// what the next run reads back.
TEST_F(SetupFileTest, SwitchesAreShownAsTheyAreSaved) {
  // Only the exact value 1 counts as on. A variable holding 2 or -1 is saved as False and so comes
  // back as 0, not as the number it had.
  const struct {
    int value;
    std::string text;
    int read_back;
  } kCases[] = {{1, "True", 1}, {0, "False", 0}, {2, "False", 0}, {-1, "False", 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    EveryType to;
    const std::string file = roundTrip([&](EveryType& from) { from.boolean = c.value; }, to);
    EXPECT_TRUE(file.starts_with("boolean " + c.text + "\n")) << file;
    EXPECT_EQ(to.boolean, c.read_back);

    EveryType shown;
    shown.boolean = c.value;
    char text[ZV_OPTION_VALUE_SIZE];
    ASSERT_EQ(optionValueToString(&shown.table[0], text, sizeof text), 1);
    EXPECT_EQ(text, c.text);
    // The expected column is built by hand: "-b  (boolean[True])" has 19 characters and gets five
    // blanks to reach the width of 24, while the False form has 20 and gets four.
    std::string column = "-b  (boolean[" + c.text + "])";
    column.resize(24, ' ');
    // The captured output grows from case to case, so its length is noted first and only the part
    // printed after it is compared.
    const std::size_t printed = out_.text().size();
    ASSERT_EQ(printOptionUsage(&shown.table[0], 24), 1);
    EXPECT_EQ(out_.text().substr(printed), "    " + column + ": b\n");
  }
  EXPECT_EQ(err_.text(), "");
}

struct TextCase {
  std::string written;
  std::string line;  // as it stands in the file
  std::string read;
};

TEST_F(SetupFileTest, TextsComeBackThroughTheEscapes) {
  // Quotes, #, backslashes and newlines are escaped on writing and come back unchanged. Other
  // texts change on reading: runs of blanks shrink to one, a tab becomes a blank, and the value is
  // taken as a choice list, so "wav|aiff" gives its first choice "wav" and "@lead" gives "lead"
  // without the mark.
  const TextCase cases[] = {
      {"it's #1", " it\\'s \\#1\n", "it's #1"},
      {"say \"hi\"", " say \\\"hi\\\"\n", "say \"hi\""},
      {"two\nlines", " two\\nlines\n", "two\nlines"},
      {"c:\\dir\\", " c:\\\\dir\\\\\n", "c:\\dir\\"},
      {"runs   of  blanks", " runs   of  blanks\n", "runs of blanks"},
      {"wav|aiff", " wav|aiff\n", "wav"},
      {"@lead", " @lead\n", "lead"},
      {"a\tb", " a\tb\n", "a b"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.written);
    EveryType to;
    const std::string file = roundTrip(
        [&](EveryType& from) {
          from.text = xzvStrClone(c.written.c_str());
          std::strcpy(from.array, c.written.c_str());
          from.integer = 5;
        },
        to);
    // The newline in front ties the match to the start of a line, and the one at the end of each
    // expected text makes sure nothing follows the value.
    EXPECT_NE(file.find("\ntext" + c.line), std::string::npos) << file;
    EXPECT_NE(file.find("\narray" + c.line), std::string::npos) << file;
    ASSERT_NE(to.text, nullptr);
    EXPECT_EQ(std::string(to.text), c.read);
    EXPECT_EQ(std::string(to.array), c.read);
    // The lines after them are still read as lines of their own.
    EXPECT_EQ(to.integer, 5);
  }
}

TEST_F(SetupFileTest, CharValuesThatWouldBreakTheLineAreEscaped) {
  // Unescaped, a # would start a comment and a newline would end the line, leaving the entry
  // without its value. The x is the plain case that needs no escape.
  for (char byte : {'#', '\n', '\'', '"', '\\', 'x'}) {
    EveryType to;
    roundTrip(
        [&](EveryType& from) {
          from.byte = byte;
          from.integer = 5;
        },
        to);
    // The byte is shown as a number on failure, since a newline or a quote would be hard to read
    // in the message.
    EXPECT_EQ(to.byte, byte) << static_cast<int>(byte);
    EXPECT_EQ(to.integer, 5);
  }
}

TEST_F(SetupFileTest, EmptyValuesAndFineDecimalsKeepDefaults) {
  EveryType to;
  // With six decimals 0.0000001 is written as 0.000000. That is still a number, so reading it
  // replaces the 9.0 with 0.0, whereas the empty text, array and char lines leave their variables
  // as they were.
  const std::string file = roundTrip([](EveryType& from) { from.real = 0.0000001; }, to,
                                     [](EveryType& kept) {
                                       kept.real = 9.0;
                                       kept.text = xzvStrClone("kept");
                                       std::strcpy(kept.array, "kept too");
                                       kept.byte = 'k';
                                     });
  // An empty text is written as its label and three blanks, an empty char as its label and one.
  // Reading treats both as no value at all.
  EXPECT_NE(file.find("text   \n"), std::string::npos);
  EXPECT_NE(file.find("array   \n"), std::string::npos);
  EXPECT_NE(file.find("double 0.000000\n"), std::string::npos);
  EXPECT_NE(file.find("char \n"), std::string::npos);
  EXPECT_EQ(to.real, 0.0);
  EXPECT_STREQ(to.text, "kept");
  EXPECT_STREQ(to.array, "kept too");
  EXPECT_EQ(to.byte, 'k');
}

std::string handEdited(const char* boolean) {
  // Each line tries one habit of a hand-edited file: comments, a key given twice, blank lines, a
  // flag in place of a key, an unknown key, a key without a value, numbers too large for their
  // type, quotes, and a line continued by a backslash. The last line has no newline, so the end of
  // the file must end it as well.
  return std::string("# settings\n") + "boolean " + boolean +
         "\n"
         "integer 1 # the first\n"
         "integer 2\n"
         "\n"
         "   \n"
         "-i 3\n"
         "nokey 4\n"
         "long\n"
         "short 99999\n"
         "text 'a  b'\n"
         "array continued \\\n"
         "  line\n"
         "unknown 5\n"
         "float 1e39";
}

TEST_F(SetupFileTest, HandEditedLines) {
  const std::string path = setupPath(root_);
  struct {
    const char* value;
    // Spelling and case both count: "True", "On" and "1" switch on, while "true", "on" and "yes"
    // are read as off rather than refused.
    int expected;
  } booleans[] = {{"on", 0}, {"yes", 0}, {"true", 0}, {"True", 1}, {"1", 1}, {"On", 1}};
  std::string warnings;
  for (const auto& b : booleans) {
    SCOPED_TRACE(b.value);
    writeFile(path, handEdited(b.value));
    EveryType to;
    // The variable starts at the opposite of the expected result, so a line that was skipped fails
    // the test: for "on" it starts at 1 and must become 0.
    to.boolean = 1 - b.expected;
    OwnedOptions options = make(Args{"prog"}, to.table);
    ASSERT_EQ(zvReadSetup(path.c_str(), options), 1);
    EXPECT_EQ(to.boolean, b.expected);
    EXPECT_EQ(to.integer, 2);  // the later line wins; "-i" is a flag, not a key
    EXPECT_EQ(to.longer, 0);
    // Numbers beyond their type are passed over: the entries keep theirs.
    EXPECT_EQ(to.shorter, 0);
    // Single quotes are ordinary characters here: they stay in the value and do not protect the
    // two blanks between them, which become one.
    EXPECT_STREQ(to.text, "'a b'");
    // The backslash joins the two lines into "continued" and "line" with three blanks between, and
    // the run of blanks then shrinks to one.
    EXPECT_STREQ(to.array, "continued line");
    EXPECT_EQ(to.single, 0.0f);
    EXPECT_EQ(to.none, 0);
    // Warnings come in the order of the lines in the file. The captured stream is not emptied
    // between rounds, so the expected text grows by the same three warnings each time.
    warnings += "Number out of range for short in " + path + ": 99999\n" +
                "Unknown option data type.\n" + "Number out of range for float in " + path +
                ": 1e39\n";
  }
  EXPECT_EQ(err_.text(), warnings);
}

// Values an entry cannot take are passed over with a warning naming the
// key and the file; the entries keep their values, and the next save
// writes those, never the refused texts.
TEST_F(SetupFileTest, RefusedValuesKeepTheEntryAndAreNeverSaved) {
  zvSetSetup((root_ / "player.setup").c_str());
  const std::string setup = zv_setup_file;
  const std::string long_plugin(200, 'p');
  writeFile(setup, "offset 1.5\n"
                   "offset nan\n"
                   "length 1e999\n"
                   "output_gain -6dB\n"
                   "output_gain abc\n"
                   "interval 5x\n"
                   "buffer_length 0x10\n"
                   "output_plugin " + long_plugin + "\n"
                   "plugin_path /a|@/b\n");
  PlayerTable p;
  OwnedOptions options = make(Args{"wavry"}, p.table, "<input file...>");
  EXPECT_EQ(p.offset, 1.5);
  EXPECT_EQ(p.length, 0.0);
  // A gain in decibels reads as its factor, and is saved as that.
  EXPECT_EQ(p.gain, 0.501187233627272);
  EXPECT_EQ(p.interval, 0.0);
  EXPECT_EQ(p.buffer_length, 1024);
  EXPECT_STREQ(p.output_plugin, "output_audio");
  // A path read from a setup file is a choice list like any value.
  EXPECT_STREQ(p.plugin_path, "/b");
  EXPECT_EQ(err_.text(), "Invalid number for offset in " + setup + ": nan\n" +
                             "Number out of range for length in " + setup + ": 1e999\n" +
                             "Invalid number for output_gain in " + setup + ": abc\n" +
                             "Invalid number for interval in " + setup + ": 5x\n" +
                             "Invalid number for buffer_length in " + setup + ": 0x10\n" +
                             "Text too long for output_plugin in " + setup +
                             ": 200 bytes, at most 191\n");
  ASSERT_EQ(zvSaveSetup(), 1);
  EXPECT_EQ(readFile(setup),
            "offset 1.500000\n"
            "length 0.000000\n"
            "output_gain 0.501187\n"
            "interval 0.000000\n"
            "buffer_length 1024\n"
            "output_plugin output_audio\n"
            "plugin_path /b\n"
            "display_song_info False\n"
            "supported_only False\n"
            "time_second False\n");
}

TEST_F(SetupFileTest, NamedOptionsAreLeftToTheCommandLine) {
  zvSetSetup((root_ / "player.setup").c_str());
  writeFile(zv_setup_file,
            "output_gain 0.25\n"
            "time_second True\n"
            "supported_only True\n"
            "buffer_length 4096\n"
            "plugin_path /from/setup\n"
            "offset 2.0\n");
  PlayerTable p;
  // Three options are named here that also stand in the setup file. "+sec" counts as naming
  // time_second although it switches the option off, so the file's True must not come through
  // either.
  Args args{"wavry", "-gain", "0.75", "+sec", "-so"};
  // The "already updated" messages are looked for below and need a raised debug level. It is put
  // back to -1 right after, so that later steps do not print them.
  zvSetDebugLevel(80);
  OwnedOptions options = make(args, p.table, "<input file...>");
  zvSetDebugLevel(-1);
  EXPECT_EQ(p.gain, 1.0);  // the command line has yet to apply its value
  EXPECT_EQ(p.time_second, 0);
  EXPECT_EQ(p.supported_only, 0);
  EXPECT_EQ(p.buffer_length, 4096);
  EXPECT_STREQ(p.plugin_path, "/from/setup");
  EXPECT_EQ(p.offset, 2.0);
  const std::string err = err_.text();
  for (const char* key : {"output_gain", "time_second", "supported_only"}) {
    EXPECT_NE(err.find(std::string("zvReadSetup: ") + key + ": already updated\n"),
              std::string::npos)
        << key;
  }
  EXPECT_EQ(err.find("buffer_length: already updated"), std::string::npos);
  // Command-line values are applied in this second step. For output_gain the sequence is 1.0 by
  // default, 0.25 in the file but passed over, then 0.75 from the line.
  zvGetOptionsValue(args.argc(), args.argv(), options);
  EXPECT_EQ(p.gain, 0.75);
  EXPECT_EQ(p.time_second, 0);
  EXPECT_EQ(p.supported_only, 1);
  // The next run's setup holds this run's command line.
  ASSERT_EQ(zvSaveSetup(), 1);
  EXPECT_EQ(readFile(zv_setup_file),
            "offset 2.000000\n"
            "length 0.000000\n"
            "output_gain 0.750000\n"
            "interval 0.000000\n"
            "buffer_length 4096\n"
            "output_plugin output_audio\n"
            "plugin_path /from/setup\n"
            "display_song_info False\n"
            "supported_only True\n"
            "time_second False\n");
}

TEST_F(SetupFileTest, BareNamesArePlacedInTheApplicationDirectory) {
  zvSetSetup("~/.wavry");
  ASSERT_NE(zv_setup_file, nullptr);
  EXPECT_EQ(std::string(zv_setup_file), appDir() + "/.wavry");
  EXPECT_TRUE(fs::is_directory(appDir()));
  // Just the last part of a relative name counts, with both slash and backslash as separators, so
  // "some/dir\name.cfg" becomes name.cfg in the application directory. An absolute name is kept
  // whole, and so is one that ends in a separator, since it has no last part to place.
  zvSetSetup("some/dir\\name.cfg");
  EXPECT_EQ(std::string(zv_setup_file), appDir() + "/name.cfg");
  zvSetSetup("/etc/abs.cfg");
  EXPECT_STREQ(zv_setup_file, "/etc/abs.cfg");
  zvSetSetup("ends/in/separator/");
  EXPECT_STREQ(zv_setup_file, "ends/in/separator/");
  zvSetSetup("");
  EXPECT_EQ(zv_setup_file, nullptr);
  // A name is set again first so that the null call has something to clear; the empty string just
  // above had already cleared it.
  zvSetSetup("x");
  zvSetSetup(nullptr);
  EXPECT_EQ(zv_setup_file, nullptr);
}

TEST_F(SetupFileTest, FilesOfTheSetupFilesNameAreRedirectedToIt) {
  zvSetSetup("~/.wavry");
  // The last part of the path is compared as a whole: any directory in front is ignored, but
  // ".wavryx" does not match and a path without a last part never does.
  EXPECT_EQ(isSetupFileName("/any/where/.wavry"), 1);
  EXPECT_EQ(isSetupFileName(".wavry"), 1);
  EXPECT_EQ(isSetupFileName("/any/where/.wavryx"), 0);
  EXPECT_EQ(isSetupFileName("/any/where/"), 0);
  EXPECT_EQ(isSetupFileName(nullptr), 0);

  PlayerTable p;
  OwnedOptions options = make(Args{"wavry"}, p.table);
  p.buffer_length = 333;
  // The directory "elsewhere" is never created, so a write that was not redirected would fail
  // rather than go unnoticed.
  const std::string elsewhere = (root_ / "elsewhere" / ".wavry").string();
  ASSERT_EQ(zvWriteSetup(elsewhere.c_str(), options), 1);
  EXPECT_FALSE(fs::exists(elsewhere));
  EXPECT_NE(readFile(zv_setup_file).find("buffer_length 333\n"), std::string::npos);
  // The variable is cleared so that the 333 can only come from the redirected read.
  p.buffer_length = 0;
  ASSERT_EQ(zvReadSetup(elsewhere.c_str(), options), 1);
  EXPECT_EQ(p.buffer_length, 333);

  zvSetSetup(nullptr);
  EXPECT_EQ(isSetupFileName(".wavry"), 0);
}

// A first run has no setup file yet, which is no fault; any other reason
// not to read it is still told.
TEST_F(SetupFileTest, MissingSetupFileIsAFirstRunAndKeepsDefaults) {
  zvSetSetup("~/.wavry");
  PlayerTable p;
  OwnedOptions options = make(Args{"wavry"}, p.table);
  EXPECT_EQ(p.gain, 1.0);
  EXPECT_EQ(err_.text(), "");
  EXPECT_EQ(zvReadSetup(nullptr, options), 0);
  EXPECT_EQ(zvReadSetup("", options), 0);
  EXPECT_EQ(zvReadSetup("x", nullptr), 0);
  EXPECT_EQ(zvWriteSetup(nullptr, options), 0);
  EXPECT_EQ(zvWriteSetup("x", nullptr), 0);

  // The setup's directory is a file: that is no first run.
  const fs::path blocker = root_ / "blocker";
  writeFile(blocker, "");
  zvSetSetup((blocker / ".wavry").c_str());
  PlayerTable q;
  OwnedOptions blocked = make(Args{"wavry"}, q.table);
  EXPECT_EQ(err_.text(), "Can't open file: " + (blocker / ".wavry").string() +
                             " (error code = 20)\n");
}

// Only a regular file is a setup file. A device or a pipe in its place
// would be read for ever, or wait for a writer, and a save would write
// into it; each is passed over with a warning, and left as it is.
TEST_F(SetupFileTest, SetupFileThatIsNoRegularFileIsPassedOver) {
  const fs::path pipe = root_ / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  fs::create_directories(root_ / "dir");
  const struct {
    const char* name;
    fs::path target;  // what the setup file links to
  } cases[] = {
      {"device", "/dev/zero"},
      {"fifo", pipe},
      {"directory", root_ / "dir"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path setup = root_ / (std::string(c.name) + ".setup");
    fs::create_symlink(c.target, setup);
    zvSetSetup(setup.c_str());
    const std::size_t seen = err_.text().size();
    PlayerTable p;
    OwnedOptions options = make(Args{"wavry"}, p.table);
    const std::string warning =
        "The setup file " + setup.string() + " is not a regular file; it is passed over\n";
    EXPECT_EQ(err_.text().substr(seen), warning);
    EXPECT_EQ(zvSaveSetup(), 0);
    EXPECT_EQ(err_.text().substr(seen),
              warning + warning + "Can't open setup file: " + setup.string() + "\n");
    EXPECT_TRUE(fs::is_symlink(setup));
  }
  EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);
  EXPECT_TRUE(fs::is_empty(root_ / "dir"));
}

// A saved path names the same place in every run, whatever directory the
// run starts in: a relative one is passed over, as a refused value is.
TEST_F(SetupFileTest, RelativePathsArePassedOver) {
  const struct {
    const char* value;
    const char* kept;  // nullptr: passed over
  } cases[] = {
      {".", nullptr},
      {"plugins", nullptr},
      {"../plugins", nullptr},
      {"/usr/lib/zv;plugins", nullptr},
      {"~plugins", nullptr},
      {"/usr/lib/zv", "/usr/lib/zv"},
      {"/a;/b", "/a;/b"},
      {"~/plugins", "~/plugins"},
      {"plugins|@/chosen", "/chosen"},
  };
  zvSetSetup((root_ / "player.setup").c_str());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    writeFile(zv_setup_file, std::string("plugin_path ") + c.value + "\n");
    const std::size_t seen = err_.text().size();
    PlayerTable p;
    OwnedOptions options = make(Args{"wavry"}, p.table);
    if (c.kept != nullptr) {
      ASSERT_NE(p.plugin_path, nullptr);
      EXPECT_STREQ(p.plugin_path, c.kept);
      EXPECT_EQ(err_.text().substr(seen), "");
    } else {
      EXPECT_EQ(p.plugin_path, nullptr);
      EXPECT_EQ(err_.text().substr(seen), std::string("Relative path for plugin_path in ") +
                                              zv_setup_file + ": " + c.value + "\n");
    }
  }
}

TEST_F(SetupFileTest, CopyBesideTheProgramServesAFirstRun) {
  std::random_device random;
  const std::string name = ".zvoptions-fallback-" + std::to_string(random());
  const fs::path beside = fs::path(zvGetDefaultDir()) / name;
  writeFile(beside, "output_gain 0.5\nbuffer_length 2048\n");
  zvSetSetup(("~/" + name).c_str());
  PlayerTable p;
  Args args{"wavry", "-buf", "64"};
  OwnedOptions options = make(args, p.table);
  std::error_code ignored;
  fs::remove(beside, ignored);
  EXPECT_EQ(p.gain, 0.5);
  EXPECT_EQ(p.buffer_length, 1024);  // named on the command line
  EXPECT_EQ(err_.text(), "");
  // The setup file itself is still the one in the application directory.
  EXPECT_EQ(std::string(zv_setup_file), appDir() + "/" + name);
}

TEST_F(SetupFileTest, DashReadsStandardInputAndWritesStandardOutput) {
  PlayerTable p;
  OwnedOptions options = make(Args{"wavry"}, p.table);
  std::fputs("buffer_length 512\noutput_plugin output_wav\n", in_.file());
  // The stream was just written, so it must be rewound before it is read: C requires a
  // repositioning between the two, and reading has to start at the first line.
  std::rewind(in_.file());
  ASSERT_EQ(zvReadSetup("-", options), 1);
  EXPECT_EQ(p.buffer_length, 512);
  EXPECT_STREQ(p.output_plugin, "output_wav");
  ASSERT_EQ(zvWriteSetup("-", options), 1);
  // A path whose last part is "stdout" also means standard output, whatever its directory. The
  // expected text is therefore the same lines twice.
  ASSERT_EQ(zvWriteSetup("/some/dir/stdout", options), 1);
  const std::string lines =
      "offset 0.000000\nlength 0.000000\noutput_gain 1.000000\ninterval 0.000000\n"
      "buffer_length 512\noutput_plugin output_wav\nplugin_path   \n"
      "display_song_info False\nsupported_only False\ntime_second False\n";
  EXPECT_EQ(out_.text(), lines + lines);
  EXPECT_FALSE(fs::exists(fs::current_path() / "-"));
}

TEST_F(SetupFileTest, RefusedWriteToStandardOutputIsReported) {
  PlayerTable p;
  OwnedOptions options = make(Args{"wavry"}, p.table);
  const fs::path readonly = root_ / "readonly";
  writeFile(readonly, "");
  // A full device and a stream that takes no output both refuse the lines.
  for (const char* device : {"/dev/full", readonly.c_str()}) {
    // The two refusals differ. /dev/full accepts an open but fails when the buffered lines are
    // flushed, so the writer must look at the flush too; a stream opened for reading refuses
    // output from the start.
    std::FILE* refusing = std::fopen(device, device == readonly.c_str() ? "r" : "w");
    ASSERT_NE(refusing, nullptr) << device;
    zvSetStdStreams(in_.file(), refusing, err_.file());
    EXPECT_EQ(zvWriteSetup("-", options), 0) << device;
    // The fixture's streams are put back before the refusing one is closed, so the options code
    // never holds a closed stream.
    zvSetStdStreams(in_.file(), out_.file(), err_.file());
    std::fclose(refusing);
  }
  // The message shows the name "-" as a path under the current directory, even though standard
  // output was meant.
  const std::string message = "Can't open setup file: " + (fs::current_path() / "-").string() + "\n";
  EXPECT_EQ(err_.text(), message + message);
  EXPECT_EQ(readFile(readonly), "");
}

TEST_F(SetupFileTest, NewFileIsPrivateAndReplacesTheOldOne) {
  const std::string path = setupPath(root_);
  EveryType from;
  OwnedOptions options = make(Args{"p"}, from.table);
  ASSERT_EQ(zvWriteSetup(path.c_str(), options), 1);
  // A file that did not exist is made with mode 0600. Below, an existing file with mode 0644 keeps
  // that mode through the replacement.
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  writeFile(path, "old contents that are longer than the new ones\n");
  const auto shared = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                      fs::perms::others_read;
  fs::permissions(path, shared);
  ASSERT_EQ(zvWriteSetup(path.c_str(), options), 1);
  EXPECT_EQ(readFile(path).find("old"), std::string::npos);
  EXPECT_EQ(fs::status(path).permissions(), shared);  // a replaced file keeps its mode
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(root_)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  // The exact listing shows that no temporary file stays behind; "config" and "home" are there
  // before the test writes anything.
  EXPECT_EQ(names, (std::vector<std::string>{"config", "every.setup", "home"}));
}

// A save that changes nothing leaves the file itself alone; one that
// changes a value replaces it.
TEST_F(SetupFileTest, SavingWhatTheFileHoldsLeavesItAlone) {
  const std::string path = setupPath(root_);
  EveryType from;
  OwnedOptions options = make(Args{"p"}, from.table);
  ASSERT_EQ(zvWriteSetup(path.c_str(), options), 1);
  struct stat first {};
  ASSERT_EQ(stat(path.c_str(), &first), 0);
  ASSERT_EQ(zvWriteSetup(path.c_str(), options), 1);
  struct stat again {};
  ASSERT_EQ(stat(path.c_str(), &again), 0);
  // A replaced file would have a new inode number, so the same number shows that the second save
  // did not replace it.
  EXPECT_EQ(again.st_ino, first.st_ino);

  const std::string saved = readFile(path);
  // The shortened file matches the new text up to its own end, and the lengthened one below
  // matches it up to the end of the text. Comparing just the common part would wrongly leave
  // either of them alone.
  writeFile(path, saved.substr(0, saved.size() - 1));  // one byte short
  ASSERT_EQ(zvWriteSetup(path.c_str(), options), 1);
  EXPECT_EQ(readFile(path), saved);
  writeFile(path, saved + "extra 1\n");
  ASSERT_EQ(zvWriteSetup(path.c_str(), options), 1);
  EXPECT_EQ(readFile(path), saved);
}

TEST_F(SetupFileTest, LinkedFileIsReplacedBehindTheLink) {
  const fs::path target = root_ / "settings" / "real.setup";
  const fs::path link = root_ / "link.setup";
  fs::create_directories(target.parent_path());
  writeFile(target.string(), "old\n");
  fs::create_symlink(target, link);
  EveryType from;
  OwnedOptions options = make(Args{"p"}, from.table);
  ASSERT_EQ(zvWriteSetup(link.c_str(), options), 1);
  // Putting a new file at the link's own name would turn the link into a plain file, so both the
  // link and the contents of its target are checked.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(readFile(target.string()).find("old"), std::string::npos);
  EXPECT_NE(readFile(target.string()).find("boolean False"), std::string::npos);
}

TEST_F(SetupFileTest, PipeIsWrittenNotReplaced) {
  const fs::path pipe = root_ / "pipe";
  const fs::path received = root_ / "received";
  ASSERT_EQ(std::system(("mkfifo '" + pipe.string() + "'").c_str()), 0);
  // The reader gives up after a while, so a writer that replaced the pipe
  // fails the test instead of hanging it.
  std::thread reader([&] {
    // Opening a pipe for writing waits until someone opens it for reading, so the reader has a
    // thread of its own while this thread writes.
    std::system(("timeout 20 cat '" + pipe.string() + "' > '" + received.string() + "'").c_str());
  });
  EveryType from;
  OwnedOptions options = make(Args{"p"}, from.table);
  // This is an EXPECT and not an ASSERT so that the join below is always reached; destroying a
  // thread that has not been joined ends the program.
  EXPECT_EQ(zvWriteSetup(pipe.c_str(), options), 1);
  reader.join();
  EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);
  EXPECT_NE(readFile(received.string()).find("boolean False"), std::string::npos);
}

TEST_F(SetupFileTest, RelativeNamePastTheOld255BytesIsWrittenWhole) {
  fs::path deep = root_;
  while (deep.string().size() < 200) deep /= "level";
  fs::create_directories(deep);
  fsfixtures::ScopedCurrentDir inside(deep);
  // The directory is at least 200 bytes long, so with a separator and these 80 the full path has
  // at least 281. The name by itself stays well within what a file system takes for one part.
  const std::string name(80, 's');  // the exact name passes 255 bytes
  EveryType from;
  OwnedOptions options = make(Args{"p"}, from.table);
  EXPECT_EQ(zvWriteSetup(name.c_str(), options), 1);
  EXPECT_NE(readFile(deep / name).find("boolean False"), std::string::npos);
  EXPECT_EQ(std::distance(fs::directory_iterator(deep), fs::directory_iterator()), 1);
}

TEST_F(SetupFileTest, FailedWriteLeavesNothingBehind) {
  EveryType from;
  OwnedOptions options = make(Args{"p"}, from.table);
  // A directory in the way: it cannot be written, so nothing is.
  const fs::path blocked = root_ / "blocked";
  // The directory holds another one, so the test can see that its contents survive the failed
  // write.
  fs::create_directories(blocked / "inside");
  EXPECT_EQ(zvWriteSetup(blocked.c_str(), options), 0);
  EXPECT_TRUE(fs::is_directory(blocked / "inside"));
  // No directory at all: the temporary cannot be made.
  const fs::path missing = root_ / "missing" / "x.setup";
  EXPECT_EQ(zvWriteSetup(missing.c_str(), options), 0);
  // Code 21 is EISDIR and code 2 is ENOENT, as Linux numbers them. Each failure prints two lines,
  // first the cause and then the setup file that could not be written.
  EXPECT_EQ(err_.text(), "Can't open file: " + blocked.string() + " (error code = 21)\n" +
                             "Can't open setup file: " + blocked.string() + "\n" +
                             "Can't open file: " + missing.string() + " (error code = 2)\n" +
                             "Can't open setup file: " + missing.string() + "\n");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(root_)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"blocked", "config", "home"}));
}

// --- What the user set up -------------------------------------------------

// A user id and group no account on the machine is expected to have; the
// tests that need someone other than root become them.
constexpr uid_t kOtherUser = 54321;
constexpr gid_t kOtherGroup = 54321;

// Root passes over file permissions, so a test of protected files means nothing when it writes as
// root. The effective id is asked because that is the one the system checks.
bool runningAsRoot() { return geteuid() == 0; }

// What a write made by someone who is not root returned and printed.
struct UserWrite {
  // This is the exit status of the writing child: 1 or 0 as zvWriteSetup returned, 3 when the
  // error file could not be opened, 4 when the child could not change its user.
  int result;
  std::string err;
};

// Runs writes as someone who is not root, in a directory which that user owns. Files a test makes
// there must be passed to giveToUser before writeAsUser is called.
class SetupAsUserTest : public SetupFileTest {
 protected:
  void SetUp() override {
    SetupFileTest::SetUp();
    // The other user must reach the files of the test's own directory.
    if (runningAsRoot()) fs::permissions(root_, fs::perms::owner_all | fs::perms::others_exec);
    user_dir_ = root_ / "user";
    fs::create_directories(user_dir_);
    giveToUser(user_dir_);
  }

  // Hands path to the user who writes, when that is not this process.
  static void giveToUser(const fs::path& path) {
    // Without root the files already belong to the user who writes, and giving them away would not
    // be allowed.
    if (runningAsRoot()) {
      ASSERT_EQ(chown(path.c_str(), kOtherUser, kOtherGroup), 0);
    }
  }

  // Writes the setup file at path as a user who is not root: this process
  // when it is none, else a child that becomes kOtherUser first.
  UserWrite writeAsUser(const fs::path& path, zvOptions* options) {
    const fs::path err_file = root_ / "user.err";
    // The child starts with a copy of every stream's buffer, so the buffers are emptied before the
    // fork to keep pending output from being printed twice.
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
      // The error file is opened before the user changes, because the other user may enter the
      // test's directory but not create files in it.
      std::FILE* err = std::fopen(err_file.c_str(), "w");
      if (err == nullptr) _exit(3);
      // The order matters: once setuid has given up root, the process may no longer change its
      // groups.
      if (runningAsRoot() && (setgroups(0, nullptr) != 0 || setgid(kOtherGroup) != 0 ||
                              setuid(kOtherUser) != 0))
        _exit(4);
      zvSetStdStreams(nullptr, nullptr, err);
      int result = zvWriteSetup(path.c_str(), options);
      // _exit does not flush streams, so the error text would be lost without this close. _exit is
      // used so that the child does not run the exit handlers it shares with the test program.
      std::fclose(err);
      _exit(result);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    return {WEXITSTATUS(status), readFile(err_file)};
  }

  static std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    // A directory is listed in no fixed order, so the names are sorted before a test compares
    // them.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path user_dir_;
};

TEST_F(SetupAsUserTest, WriteProtectedFileIsLeftAlone) {
  EveryType from;
  OwnedOptions options = make(Args{"p"}, from.table);
  const fs::path path = user_dir_ / "kept.setup";
  // The directory belongs to the writing user, so a rename could replace the file whatever its
  // mode. The writer must respect the mode itself, both for 0444 and for no permissions at all.
  for (fs::perms mode : {fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                         fs::perms::none}) {
    writeFile(path, "protected 1\n");
    giveToUser(path);
    fs::permissions(path, mode);
    const UserWrite write = writeAsUser(path, options);
    EXPECT_EQ(write.result, 0);
    // Code 13 is EACCES.
    EXPECT_EQ(write.err, "Can't open file: " + path.string() + " (error code = 13)\n" +
                             "Can't open setup file: " + path.string() + "\n");
    // Owner access is restored so that the contents can be read here and the next round can write
    // the file again, also when the tests do not run as root.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(readFile(path), "protected 1\n");
    EXPECT_EQ(namesIn(user_dir_), std::vector<std::string>{"kept.setup"});
  }
}

TEST_F(SetupAsUserTest, WritableFileInAProtectedDirectoryIsWrittenInPlace) {
  EveryType from;
  OwnedOptions options = make(Args{"p"}, from.table);
  const fs::path path = user_dir_ / "inplace.setup";
  writeFile(path, "old contents that are longer than the new ones\n");
  giveToUser(path);
  const auto read_and_enter = fs::perms::owner_read | fs::perms::owner_exec |
                              fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec;
  // With mode 0555 no new file can be made in the directory, so there is no room for a temporary;
  // the file itself is writable and must be rewritten where it is.
  fs::permissions(user_dir_, read_and_enter);
  const UserWrite write = writeAsUser(path, options);
  // The rights are given back before the checks, so that the directory can also be emptied when
  // the test ends.
  fs::permissions(user_dir_, fs::perms::owner_all);
  EXPECT_EQ(write.result, 1);
  EXPECT_EQ(write.err, "");
  EXPECT_EQ(readFile(path).find("old"), std::string::npos);
  EXPECT_NE(readFile(path).find("boolean False"), std::string::npos);
  EXPECT_EQ(namesIn(user_dir_), std::vector<std::string>{"inplace.setup"});
}

TEST_F(SetupFileTest, ReplacedFileKeepsItsOwnerAndGroup) {
  if (!runningAsRoot()) GTEST_SKIP() << "only root can write a file that another user owns";
  EveryType from;
  OwnedOptions options = make(Args{"p"}, from.table);
  const fs::path path = root_ / "theirs.setup";
  writeFile(path, "old\n");
  ASSERT_EQ(chown(path.c_str(), kOtherUser, kOtherGroup), 0);
  const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(path, mode);
  ASSERT_EQ(zvWriteSetup(path.c_str(), options), 1);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // A new file made by root belongs to root, so the replacement must have been given the old owner
  // and group as well as the mode 0640.
  EXPECT_EQ(st.st_uid, kOtherUser);
  EXPECT_EQ(st.st_gid, kOtherGroup);
  EXPECT_EQ(fs::status(path).permissions(), mode);
  EXPECT_NE(readFile(path).find("boolean False"), std::string::npos);
}

// A hard-linked file is replaced like any other, so that a run killed
// while saving never leaves it empty; the other name keeps the old lines,
// and the warning says so.
TEST_F(SetupFileTest, HardLinkedFileIsReplacedAndTheOtherNamesKeepTheOldSettings) {
  EveryType from;
  OwnedOptions options = make(Args{"p"}, from.table);
  const struct {
    int other_names;
    std::string warning_tail;
  } cases[] = {
      {1, " was saved as a new file; its other hard link keeps the old settings\n"},
      {2, " was saved as a new file; its 2 other hard links keep the old settings\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.other_names);
    const fs::path path = root_ / "one.setup";
    writeFile(path, "old\n");
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    for (int i = 0; i < c.other_names; ++i)
      fs::create_hard_link(path, root_ / ("other" + std::to_string(i) + ".setup"));
    const std::size_t seen = err_.text().size();
    ASSERT_EQ(zvWriteSetup(path.c_str(), options), 1);
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(fs::hard_link_count(path), 1u);
    EXPECT_NE(readFile(path).find("boolean False"), std::string::npos);
    for (int i = 0; i < c.other_names; ++i) {
      const fs::path other = root_ / ("other" + std::to_string(i) + ".setup");
      EXPECT_EQ(readFile(other), "old\n");
      fs::remove(other);
    }
    EXPECT_EQ(err_.text().substr(seen), path.string() + c.warning_tail);
  }
}

TEST_F(SetupFileTest, DanglingLinkIsFollowedAndItsTargetMade) {
  EveryType from;
  OwnedOptions options = make(Args{"p"}, from.table);
  fs::create_directories(root_ / "settings");
  const struct {
    const char* link;
    // A relative target counts from the directory of the link and not from the current one, so
    // "settings/r.setup" must be made under the test's directory.
    fs::path target;  // as the link holds it
    fs::path made;
  } cases[] = {
      {"absolute.setup", root_ / "settings" / "a.setup", root_ / "settings" / "a.setup"},
      {"relative.setup", fs::path("settings") / "r.setup", root_ / "settings" / "r.setup"},
  };
  for (const auto& c : cases) {
    const fs::path link = root_ / c.link;
    fs::create_symlink(c.target, link);
    EXPECT_EQ(zvWriteSetup(link.c_str(), options), 1) << c.link;
    EXPECT_TRUE(fs::is_symlink(link)) << c.link;
    EXPECT_NE(readFile(c.made).find("boolean False"), std::string::npos) << c.link;
  }
  EXPECT_EQ(err_.text(), "");
}

TEST_F(SetupFileTest, LoopOfLinksIsReportedAndLeftAsItIs) {
  EveryType from;
  OwnedOptions options = make(Args{"p"}, from.table);
  const fs::path self = root_ / "self.setup", a = root_ / "a.setup", b = root_ / "b.setup";
  // Two kinds of loop are tried: a link to itself, and a pair in which each points to the other.
  // Following either never reaches a file, and the system reports ELOOP, which is 40 on Linux.
  fs::create_symlink(self, self);
  fs::create_symlink(b, a);
  fs::create_symlink(a, b);
  std::string expected;
  for (const fs::path& link : {self, a}) {
    EXPECT_EQ(zvWriteSetup(link.c_str(), options), 0);
    expected += "Can't open file: " + link.string() + " (error code = 40)\n" +
                "Can't open setup file: " + link.string() + "\n";
  }
  EXPECT_EQ(err_.text(), expected);
  EXPECT_TRUE(fs::is_symlink(self) && fs::is_symlink(a) && fs::is_symlink(b));
}

TEST_F(SetupFileTest, LongestFileNameIsSaved) {
  EveryType from;
  OwnedOptions options = make(Args{"p"}, from.table);
  fs::create_directories(root_ / "long");
  // 255 bytes is the usual limit for one file name, and 245 is close to it. A temporary named by
  // adding a suffix to the file's own name could pass the limit, even though the file itself is
  // allowed.
  for (std::size_t length : {245u, 255u}) {
    const fs::path path = root_ / "long" / std::string(length, 'n');
    EXPECT_EQ(zvWriteSetup(path.c_str(), options), 1) << length;
    EXPECT_NE(readFile(path).find("boolean False"), std::string::npos) << length;
  }
  // Two entries are the two files written, with no temporary beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "long"), fs::directory_iterator()), 2);
  EXPECT_EQ(err_.text(), "");
}

// --- Many writers at once -------------------------------------------------

constexpr int kWriters = 8;
constexpr int kWritesEach = 150;
// The 600 number lines alone take 5290 bytes with a one-digit writer number: ten of 7 bytes,
// ninety of 8 and five hundred of 9.
constexpr int kKeys = 600;
// A process started with this variable set is a writer and runs no tests; the value has the form
// "number:path".
const char kWriterVariable[] = "ZV_OPTIONS_TEST_SETUP_WRITER";

// One writer's complete set: every key holds the writer's number, and the
// many lines make each file span several blocks.
struct WriterSet {
  int values[kKeys] = {};
  char* text = nullptr;
  std::vector<std::string> labels;
  std::vector<zvOption> table;

  WriterSet() {
    // All labels are made before the table takes pointers to their characters. Growing the vector
    // moves the strings, and pointers taken earlier could then be left dangling.
    for (int k = 0; k < kKeys; ++k) labels.push_back("key" + std::to_string(k));
    for (int k = 0; k < kKeys; ++k)
      table.push_back({"-k", nullptr, "k", labels[k].c_str(), ZV_TYPE_INT, &values[k], nullptr});
    table.push_back({"-t", nullptr, "t", "text", ZV_TYPE_STRING, &text, nullptr});
  }
  ~WriterSet() { xzvFree(text); }

  // The whole file a writer writes.
  static std::string fileOf(int writer) {
    std::string file;
    for (int k = 0; k < kKeys; ++k)
      file += "key" + std::to_string(k) + " " + std::to_string(writer) + "\n";
    return file + "text " + textOf(writer) + "\n";
  }

  // Whether the file at path is, byte for byte, one writer's whole file.
  static bool holdsOneWholeFile(const fs::path& path) {
    const std::string file = readFile(path);
    if (file.size() < 6 || file.compare(0, 5, "key0 ") != 0) return false;
    // The writer is read from the single digit after "key0 ", so kWriters must not pass 10. The
    // length check above makes sure that this character exists.
    int writer = file[5] - '0';
    return writer >= 0 && writer < kWriters && file == fileOf(writer);
  }

  // Sets of different lengths, so that a file cut or mixed shows.
  static std::string textOf(int writer) {
    // Writer 0 ends in 60 letters a and writer 7 in 165 letters h, so both the length and the
    // letter tell whose text it is.
    return "writer " + std::to_string(writer) + " " +
           std::string(60 + 15 * writer, static_cast<char>('a' + writer));
  }
};

// Waits until every writer has started, so that their writes overlap. A
// writer that never comes only makes the others start late.
void meetTheOtherWriters(const fs::path& setup_path, int writer) {
  const fs::path ready = setup_path.parent_path() / "ready";
  // Creating a directory that already exists is no error, so it does not matter which writer comes
  // first.
  fs::create_directories(ready);
  writeFile(ready / std::to_string(writer), "");
  // At one millisecond or more a round, the wait lasts at least 30 seconds before the writer goes
  // on without the others.
  for (int waited = 0; waited < 30000; ++waited) {
    auto entries = fs::directory_iterator(ready);
    if (std::distance(fs::begin(entries), fs::end(entries)) >= kWriters) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Writes the set of writer number job (given as "number:path") many times.
int runWriter(const char* job) {
  // atoi stops at the colon, so "3:/a/b" gives writer 3, and the path starts one character after
  // the colon. The function returns 0 for success, 2 for a failed write, 3 for a job without a
  // colon and 4 for a file that was not whole.
  int writer = std::atoi(job);
  const char* path = std::strchr(job, ':');
  if (path == nullptr) return 3;
  WriterSet set;
  zvOptions* options =
      _zvGetOptions(0, nullptr, static_cast<int>(set.table.size()), set.table.data(), 0, nullptr);
  // The values are set after the options are made, since applying the defaults would otherwise
  // empty the text again.
  for (int& value : set.values) value = writer;
  set.text = xzvStrClone(WriterSet::textOf(writer).c_str());
  meetTheOtherWriters(path + 1, writer);
  int status = 0;
  // Every look at the file, while the others go on writing, finds it whole.
  for (int i = 0; i < kWritesEach && status == 0; ++i) {
    if (zvWriteSetup(path + 1, options) != 1) status = 2;
    // Another writer may have replaced the file since the write above, so any writer's complete
    // set is accepted, not just this one's.
    if (!WriterSet::holdsOneWholeFile(path + 1)) status = 4;
  }
  freeOptions(options, 1);
  return status;
}

// A writer process is this test program started again with the variable
// set; it writes and ends before any test runs.
[[maybe_unused]] const bool writer_process = [] {
  // This runs while the program's globals are being initialized, before main, and std::exit ends a
  // writer there. In a normal run the variable is not set and the tests go on.
  const char* job = std::getenv(kWriterVariable);
  if (job != nullptr) std::exit(runWriter(job));
  return false;
}();

TEST_F(SetupFileTest, ManyWritersAtOnceLeaveOneCompleteFile) {
  char program[4096];
  ASSERT_TRUE(platformExecutablePath(program, sizeof program));
  const std::string path = (root_ / "shared.setup").string();
  const std::string log = (root_ / "writers.log").string();
  std::string command = "pids=; for i in";
  for (int w = 0; w < kWriters; ++w) command.append(" ").append(std::to_string(w));
  // The shell starts one background process per number and then waits for each by its id, because
  // a plain wait would not report their exit statuses. One failed writer is enough to make the
  // whole command fail.
  command += "; do " + std::string(kWriterVariable) + "=\"$i:" + path + "\" '" + program + "' >>'" +
             log +
             "' 2>&1 & pids=\"$pids $!\"; done; status=0; "
             "for p in $pids; do wait $p || status=1; done; exit $status";
  ASSERT_EQ(std::system(command.c_str()), 0) << readFile(log);
  EXPECT_EQ(readFile(log), "");

  WriterSet read;
  // No writer has the number -1, so a key that was not read shows up in the count below.
  for (int& value : read.values) value = -1;
  OwnedOptions options =
      make(Args{"reader"}, read.table.data(), static_cast<int>(read.table.size()));
  ASSERT_EQ(zvReadSetup(path.c_str(), options), 1);
  const int writer = read.values[0];
  ASSERT_GE(writer, 0);
  ASSERT_LT(writer, kWriters);
  EXPECT_EQ(std::count(std::begin(read.values), std::end(read.values), writer), kKeys);
  ASSERT_NE(read.text, nullptr);
  EXPECT_EQ(std::string(read.text), WriterSet::textOf(writer));
  // Reading through the options shows that the values agree; this comparison also covers the raw
  // bytes, such as extra lines that the reader would pass over.
  EXPECT_TRUE(readFile(path) == WriterSet::fileOf(writer));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(root_)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  // After 1200 writes the directory holds the one setup file, the meeting directory and the log,
  // so no writer left a temporary behind.
  EXPECT_EQ(names,
            (std::vector<std::string>{"config", "home", "ready", "shared.setup", "writers.log"}));
}

}  // namespace
