// Making the options object and applying a command line to it, with
// tables shaped like the player's and the checker's.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "options/options.h"
#include "options/setup.h"
#include "runtime/diagnostics.h"
#include "runtime/directories.h"
#include "runtime/exit.h"
#include "runtime/memory.h"
#include "runtime/platform.h"
#include "tests/options/optionsfixture.h"
#include "tests/options/playertable.h"

namespace {

using optionstest::Args;
using optionstest::CheckerTable;
using optionstest::OptionsTest;
using optionstest::OwnedOptions;
using optionstest::PlayerTable;

// Checks how a command line becomes an options object, variable values and a list of files. The
// usual path is make, which applies the defaults and marks the entries named in the arguments,
// then zvGetOptionsValue, which writes to the table's variables and stores file names for
// zvGetFile to hand out in turn. zvUpdateOptionsValue applies the same arguments to a plugin's
// table, and zvRetakeFiles builds the file list anew. Parses expected to end with a usage run
// inside runEnding, which gives back the text of both streams. Relative names come back joined to
// the current directory, so expected names are built that way too.
std::string cwdJoin(const std::string& name) { return std::string(zvGetCurrentDir()) + "/" + name; }

// Reading moves file_index on, so a second call straight after the first gives an empty vector. A
// test that needs the names twice has to keep the result.
std::vector<std::string> allFiles(zvOptions* options) {
  std::vector<std::string> files;
  while (const char* file = zvGetFile(options)) files.emplace_back(file);
  return files;
}

const char* const kFileLabel[] = {"<input file...>"};

// The usage shows the base name of argv[0], so this text also fits a run started as /opt/wavry.
const std::string kPlayerUsage = "usage: wavry [options...] <input file...>\noptions:\n" +
                                 optionstest::playerOptionLines("1.0") + "\n";

class CommandLineTest : public OptionsTest {
 protected:
  // A new object starts with ignore_unknown at 0, so the setting has to come between making and
  // parsing. With 1 an unknown dash argument is passed over; with 0 it ends the run with a message
  // and the usage. The values land in p_, which successive calls within one test share.
  OwnedOptions player(const Args& args, int ignore_unknown = 1) {
    OwnedOptions options = make(args, p_.table, "<input file...>");
    zvIgnoreUnknownOption(options, ignore_unknown);
    zvGetOptionsValue(args.argc(), args.argv(), options);
    return options;
  }

  PlayerTable p_;
};

TEST_F(CommandLineTest, ObjectHoldsDefaultsProgramNameAndGivenMarks) {
  Args args{"/usr/local/bin/wavry", "-g", "-so", "x.wav", "+sec", "-zz"};
  OwnedOptions options = make(args, p_.table, "<input file...>");
  EXPECT_STREQ(options->program_name, "wavry");
  EXPECT_EQ(options->help_number, 1);
  EXPECT_EQ(options->num_option, optionstest::kPlayerEntries);
  EXPECT_EQ(options->table, p_.table);
  EXPECT_EQ(options->table_owned, 0);
  EXPECT_EQ(options->num_file, 1);
  EXPECT_STREQ(options->file_labels[0], "<input file...>");
  EXPECT_EQ(options->arg_index, 1);
  EXPECT_EQ(options->file_count, 0);
  EXPECT_EQ(options->file_index, 0);
  EXPECT_EQ(options->ignore_unknown, 0);
  EXPECT_EQ(zv_current_options, options);
  // Defaults are applied; nothing from the command line yet.
  EXPECT_EQ(p_.gain, 1.0);
  EXPECT_EQ(p_.interval, 0.0);
  EXPECT_EQ(p_.buffer_length, 1024);
  EXPECT_STREQ(p_.output_plugin, "output_audio");
  EXPECT_EQ(p_.plugin_path, nullptr);
  EXPECT_EQ(p_.supported_only, 0);
  EXPECT_EQ(p_.debug, -1);
  // Named by flag, by long flag or by the '+' form; values too.
  std::vector<int> given(options->given, options->given + optionstest::kPlayerEntries);
  std::vector<int> expected(optionstest::kPlayerEntries, 0);
  // Index 3 is the -g entry. -so stands where -g would look for its value, yet its own entry is
  // marked: marking looks at single arguments and does not pair options with values. -zz fits no
  // entry and marks none.
  expected[3] = expected[10] = expected[11] = 1;
  EXPECT_EQ(given, expected);

  // A second object is neither current nor registered.
  OwnedOptions second = make(args, p_.table);
  EXPECT_EQ(zv_current_options, options);
  EXPECT_EQ(second->num_file, 0);  // a single empty label counts as none
  // release() hands the object over so that the OwnedOptions does not free it again. Freeing the
  // current object leaves no current one; second does not move up in its place.
  freeOptions(options.release(), 0);
  EXPECT_EQ(zv_current_options, nullptr);
}

TEST_F(CommandLineTest, ProgramNameIsNoneWithoutArgvZeroBaseName) {
  // An empty argv[0] and one ending in a slash both have nothing after the last slash. The
  // temporary object lives to the end of the statement, so its name is read before it is freed.
  for (const char* argv0 : {"", "dir/"}) {
    Args args{argv0};
    EXPECT_EQ(make(args, p_.table)->program_name, nullptr) << argv0;
  }
  // With argc 0 a null argv is accepted: the object is still made, without a file list, and
  // zvGetFile answers with null.
  OwnedOptions empty = _zvGetOptions(0, nullptr, optionstest::kPlayerEntries, p_.table, 0, nullptr);
  EXPECT_EQ(empty->program_name, nullptr);
  EXPECT_EQ(empty->files, nullptr);
  EXPECT_EQ(zvGetFile(empty), nullptr);
}

TEST_F(CommandLineTest, ValueOptionsTakeTheNextArgumentWhateverItLooksLike) {
  // -6 begins with a dash but is taken as the value of -g rather than looked up as an option.
  // Eight options with a value each plus argv[0] make 17 arguments, so arg_index ends at 17 and no
  // file is left over.
  Args args{"wavry", "-g",      "-6",     "-buf", "2048", "-oplugin",  "output_wav", "-path", "/p",
            "-O",    "out.wav", "-debug", "3",    "-OF",  "wav|@rf64", "-offset",    "1.5"};
  OwnedOptions options = player(args);
  EXPECT_EQ(p_.gain, -6.0);
  EXPECT_EQ(p_.buffer_length, 2048);
  EXPECT_STREQ(p_.output_plugin, "output_wav");
  ASSERT_NE(p_.plugin_path, nullptr);
  EXPECT_STREQ(p_.plugin_path, "/p");
  EXPECT_STREQ(p_.output, "out.wav");
  EXPECT_EQ(p_.debug, 3);
  // For -OF the text wav|@rf64 comes down to rf64, while the file name options keep '|' and '@' as
  // typed.
  EXPECT_STREQ(p_.output_format, "rf64");
  EXPECT_EQ(p_.offset, 1.5);
  EXPECT_EQ(options->arg_index, args.argc());
  EXPECT_EQ(zvGetFile(options), nullptr);
  EXPECT_EQ(out_.text() + err_.text(), "");
}

TEST_F(CommandLineTest, FilesAreStoredAsExactNamesInOrder) {
  // A relative name is joined to the current directory, while an absolute one and a lone dash stay
  // as typed. +x counts as a file because it matches no entry, where an unknown -x would be
  // treated as an option.
  Args args{"wavry", "a.wav", "-", "/abs/b.wav", "+x", "sub/c.wav", "-q"};
  OwnedOptions options = player(args);
  EXPECT_EQ(options->file_count, 5);
  EXPECT_EQ(allFiles(options), (std::vector<std::string>{cwdJoin("a.wav"), "-", "/abs/b.wav",
                                                         cwdJoin("+x"), cwdJoin("sub/c.wav")}));
  EXPECT_EQ(p_.quiet, 1);
  // Exhausted: none from now on, and the index stays.
  EXPECT_EQ(zvGetFile(options), nullptr);
  EXPECT_EQ(zvGetFile(options), nullptr);
  // Asking past the end does not push the index beyond file_count, which is 5 here.
  EXPECT_EQ(options->file_index, 5);
  EXPECT_EQ(zvGetFile(nullptr), nullptr);
}

// Only the object that keeps typed names gets them, and only while it does.
TEST_F(CommandLineTest, TypedFileNamesAreKeptForTheMarkedObjectOnly) {
  Args args{"plugvet", "input_wav", "sub/x.so", "~/y"};
  OwnedOptions typed = make(args, p_.table, "<plugin name...>");
  OwnedOptions exact = make(args, p_.table, "<plugin name...>");
  // The mark has to be set before the parse, since names take their final form as they are stored.
  // Both objects read the same arguments and table, so the differing names come from the mark
  // alone.
  zvKeepTypedFileNames(typed, 1);
  zvGetOptionsValue(args.argc(), args.argv(), typed);
  zvGetOptionsValue(args.argc(), args.argv(), exact);
  EXPECT_EQ(allFiles(typed), (std::vector<std::string>{"input_wav", "sub/x.so", "~/y"}));
  EXPECT_EQ(allFiles(exact)[0], cwdJoin("input_wav"));

  OwnedOptions unmarked = make(args, p_.table, "<plugin name...>");
  zvKeepTypedFileNames(unmarked, 1);
  zvKeepTypedFileNames(unmarked, 0);
  zvGetOptionsValue(args.argc(), args.argv(), unmarked);
  EXPECT_EQ(allFiles(unmarked)[1], cwdJoin("sub/x.so"));
}

TEST_F(CommandLineTest, NoFileArgumentsGiveNoneAtOnce) {
  Args args{"wavry"};
  OwnedOptions options = player(args);
  EXPECT_EQ(zvGetFile(options), nullptr);
  EXPECT_EQ(options->file_index, 0);
}

TEST_F(CommandLineTest, PlayersPassOverFlagsTakeTheirValueButStoreNothing) {
  // The player's table knows -f, -c and -format, so 8000, 2 and big are consumed as their values
  // and x.raw is the one file. A flag missing from the table would leave its value behind as a
  // file.
  Args args{"wavry", "-f", "8000", "x.raw", "-c", "2", "-format", "big"};
  OwnedOptions options = player(args);
  EXPECT_EQ(allFiles(options), std::vector<std::string>{cwdJoin("x.raw")});
  // An empty value is the plugin's to judge: the parse goes on past it.
  Args empty{"wavry", "-f", "", "y.raw"};
  OwnedOptions more = player(empty);
  EXPECT_EQ(allFiles(more), std::vector<std::string>{cwdJoin("y.raw")});
  EXPECT_EQ(out_.text() + err_.text(), "");
}

TEST_F(CommandLineTest, SwitchesFlipFromTheirDefaultAndPlusSelectsTheDefault) {
  // A setup value counts when no switch is given: True alone yields 1. Once a switch is named, the
  // table's default of 0 is the starting point, so -so gives 1 even with True in the setup, and
  // +so gives 0. Repeated switches flip on from there: -so -so goes 0, 1, 0.
  struct {
    std::vector<const char*> switches;
    const char* setup_value;
    int expected;
  } cases[] = {
      {{"-so"}, nullptr, 1}, {{"-so", "-so"}, nullptr, 0},
      {{"+so"}, nullptr, 0}, {{"+so", "-so"}, nullptr, 1},
      {{"+so"}, "True", 0},  {{"-so"}, "True", 1},
      {{}, "True", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.switches.size() > 0 ? c.switches[0] : "(none)");
    zvSetSetup((root_ / "player.setup").c_str());
    // The file is written before the object is made, because making it applies the defaults. Each
    // case rewrites it, with empty content standing for no setup value, so no case sees what an
    // earlier one wrote.
    optionstest::writeFile(
        zv_setup_file,
        c.setup_value != nullptr ? std::string("supported_only ") + c.setup_value + "\n" : "");
    PlayerTable p;
    std::vector<std::string> texts{"wavry"};
    texts.insert(texts.end(), c.switches.begin(), c.switches.end());
    const Args args(std::move(texts));
    zvOptions* options = _zvGetOptions(args.argc(), args.argv(), optionstest::kPlayerEntries, p.table, 1, nullptr);
    zvGetOptionsValue(args.argc(), args.argv(), options);
    EXPECT_EQ(p.supported_only, c.expected);
    freeOptions(options, 1);
  }
}

TEST_F(CommandLineTest, UnknownOptionsAreSkippedWhenIgnored) {
  Args args{"wavry", "-xyz", "5", "-zz"};
  // The parser cannot know that 5 was meant for -xyz, so it is stored as a file. zvRetakeFiles
  // puts such a list right once a callback can tell which options take a value.
  OwnedOptions options = player(args);
  EXPECT_EQ(allFiles(options), std::vector<std::string>{cwdJoin("5")});
  EXPECT_EQ(out_.text() + err_.text(), "");
}

TEST_F(CommandLineTest, UnknownOptionEndsWithMessageAndUsage) {
  Args args{"/opt/wavry", "a.wav", "-xyz", "5"};
  // The 0 turns ignoring off, so -xyz ends the parse. The message names the program by the base
  // name of /opt/wavry and goes to the error stream, while the usage goes to standard output.
  optionstest::Ending ending = runEnding([&] { player(args, 0); });
  EXPECT_EQ(ending.err, "wavry: Unknown option -xyz\n");
  EXPECT_EQ(ending.out, kPlayerUsage);
}

TEST_F(CommandLineTest, MissingValueEndsWithUsageAndNoMessage) {
  // An option in last place has nothing to take. That differs from a text option followed by an
  // empty argument, which counts as a value and lets the parse go on. A passed-over flag needs its
  // value just as much as one that stores it.
  struct {
    Args args;
  } cases[] = {
      {{"wavry", "-buf"}},       // value option as the last argument
      {{"wavry", "-O"}},         // text option as the last argument
      {{"wavry", "x", "-f"}},    // passed-over flag as the last argument
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.argv()[1]);
    optionstest::Ending ending = runEnding([&] { player(c.args); });
    EXPECT_EQ(ending.err, "");
    EXPECT_EQ(ending.out, kPlayerUsage);
  }
}

// Shows the player's two text variables as the process ends.
void showTexts(void* data) {
  // This runs as an exit callback and gets the table through data. It writes to zvGetStdout, where
  // the usage also goes, so its line after the usage shows what the variables held once the parse
  // had given up.
  const auto* p = static_cast<const PlayerTable*>(data);
  std::fprintf(zvGetStdout(), "path=%s output=%s\n",
               p->plugin_path != nullptr ? p->plugin_path : "(none)",
               p->output != nullptr ? p->output : "(none)");
}

TEST_F(CommandLineTest, MissingValueEmptiesTextVariablesBeforeTheUsage) {
  // The option left without a value empties its own variable and not the other: with -path last,
  // plugin_path becomes null while output keeps old.wav.
  struct {
    Args args;
    std::string texts;
  } cases[] = {
      {{"wavry", "-path"}, "path=(none) output=old.wav\n"},
      {{"wavry", "-O"}, "path=old output=(none)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.argv()[1]);
    optionstest::Ending ending = runEnding([&] {
      OwnedOptions options = make(c.args, p_.table, "<input file...>");
      // The old texts are set after make, which resets the variables to their defaults, and before
      // the parse that has to clear them.
      p_.plugin_path = xzvStrClone("old");
      p_.output = xzvStrClone("old.wav");
      zvAddExitCallback(showTexts, &p_);
      zvGetOptionsValue(c.args.argc(), c.args.argv(), options);
    });
    EXPECT_EQ(ending.out, kPlayerUsage + c.texts);
    EXPECT_EQ(ending.err, "");
  }
}

// An empty argument is a value like any other for a text: "-op ''" asks
// for no plugin name, and the parse goes on.
TEST_F(CommandLineTest, EmptyArgumentAfterATextOptionIsTheEmptyText) {
  Args args{"wavry", "-path", "", "-O", "", "-op", "", "-OF", "", "a.wav"};
  OwnedOptions options = make(args, p_.table, "<input file...>");
  p_.plugin_path = xzvStrClone("old");
  p_.output = xzvStrClone("old.wav");
  EXPECT_EQ(zvGetOptionsValue(args.argc(), args.argv(), options), 1);
  // The two pointer variables end up null, whereas -op and -OF leave an empty string behind, so
  // code reading these values meets two forms of "no text".
  EXPECT_EQ(p_.plugin_path, nullptr);
  EXPECT_EQ(p_.output, nullptr);
  EXPECT_STREQ(p_.output_plugin, "");
  EXPECT_STREQ(p_.output_format, "");
  EXPECT_EQ(allFiles(options), (std::vector<std::string>{cwdJoin("a.wav")}));
  EXPECT_EQ(out_.text() + err_.text(), "");
}

TEST_F(CommandLineTest, ASecondParseContinuesWhereTheFirstStopped) {
  Args first{"wavry", "a", "-g", "0.5"};
  OwnedOptions options = player(first);
  // arg_index stands at 4 after the first parse, so this longer command line is read from b
  // onwards: a is not stored twice, and -so flips supported_only from 0 to 1. The first four
  // arguments must therefore be repeated; new ones put in their place would be passed over.
  Args more{"wavry", "a", "-g", "0.5", "b", "-so"};
  zvGetOptionsValue(more.argc(), more.argv(), options);
  EXPECT_EQ(allFiles(options), (std::vector<std::string>{cwdJoin("a"), cwdJoin("b")}));
  EXPECT_EQ(p_.supported_only, 1);
  EXPECT_EQ(zvGetOptionsValue(1, more.argv(), nullptr), 0);
}

TEST_F(CommandLineTest, HelpSwitchEndsRightAfterItsArgument) {
  CheckerTable c;
  // The message is built from a printf-style format and appears in the first line of the help.
  // With an empty message -h would be an ordinary switch.
  zvSetHelpMessage(&c.help, "Check information of %s", "zvPlugin");
  Args args{"/usr/bin/plugvet", "first", "-h", "second"};
  optionstest::Ending ending = runEnding([&] {
    // The raised level makes the parse write a line for each file it stores. The test reads those
    // lines from the error text to tell that first was stored and second was not, as the object
    // itself is local to the ending run.
    zvSetDebugLevel(20);
    OwnedOptions options = make(args, c.table, "<plugin name...>");
    zvGetOptionsValue(args.argc(), args.argv(), options);
  });
  EXPECT_EQ(ending.out,
            std::string("plugvet (1)             - Check information of zvPlugin\n"
                        "usage: plugvet [options...] <plugin name...>\n"
                        "options:\n") +
                optionstest::checkerOptionLines() +
            "\n");
  // The file before the switch was stored, the one after it never was.
  EXPECT_NE(ending.err.find("getArgFile: options->files[0] = " + cwdJoin("first") + "\n"),
            std::string::npos);
  EXPECT_EQ(ending.err.find("second"), std::string::npos);
}

// The GNU long form asks for an answer, which is no error: status 0. The
// short forms end as a usage does, with 1.
TEST_F(CommandLineTest, HelpEndsWithZeroOnlyForTheLongForm) {
  const struct {
    const char* flag;
    int status;
  } cases[] = {{"--help", 0}, {"-h", 1}, {"-help", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flag);
    const std::filesystem::path out = root_ / "help.out";
    const auto askForHelp = [&] {
      CheckerTable checker;
      zvSetHelpMessage(&checker.help, "%s", "Check information of zvPlugin");
      const Args args{"plugvet", c.flag};
      // EXPECT_EXIT checks the child's status and its stderr but not its standard output, so the
      // help goes to a file under root_ that the parent reads afterwards.
      zvSetStdStreams(in_.file(), std::fopen(out.c_str(), "w"), err_.file());
      OwnedOptions options = make(args, checker.table, "<plugin name...>");
      zvGetOptionsValue(args.argc(), args.argv(), options);
    };
    // Buffered output is written out before the child process is made. Otherwise the child could
    // inherit the filled buffers and write them a second time when it exits.
    std::fflush(nullptr);
    EXPECT_EXIT(askForHelp(), ::testing::ExitedWithCode(c.status), ::testing::Eq(std::string()));
    EXPECT_TRUE(optionstest::readFile(out).starts_with("plugvet (1)             - Check"));
  }
}

TEST_F(CommandLineTest, HelpSwitchWithoutMessageIsAnOrdinarySwitch) {
  CheckerTable c;
  // An empty message takes away the entry's special meaning: help is set to 1 like any boolean,
  // and the parse goes on to store name as a file.
  zvSetHelpMessage(&c.help, "%s", "");
  Args args{"plugvet", "-h", "name"};
  OwnedOptions options = make(args, c.table, "<plugin name...>");
  zvGetOptionsValue(args.argc(), args.argv(), options);
  EXPECT_EQ(c.help, 1);
  EXPECT_EQ(allFiles(options), std::vector<std::string>{cwdJoin("name")});
  EXPECT_EQ(out_.text() + err_.text(), "");
}

TEST_F(CommandLineTest, PluginTableTakesItsFlagsWhereverTheyStand) {
  // Two tables read this line, each in its own way. The player passes over -f and -c with their
  // values, takes 3 for -o and stores x.raw; the plugin picks out its own flags and skips the
  // rest. -H is consumed as the value of -c, so it does not act as an option.
  Args args{"wavry", "-so", "-o", "3", "x.raw", "-f", "8000", "-zz", "-c", "-H"};
  OwnedOptions options = player(args);
  // header starts at 5 and its entry has no default, so finding 5 later shows that neither making
  // the object nor updating it wrote there.
  int rate = 0, offset = 0, channels = 0, header = 5, big = 0;
  zvOption plugin_table[] = {
      {"-f", "-freq", "sampling rate", "freq", ZV_TYPE_INT, &rate, "44100"},
      {"-o", nullptr, "plugin's own offset", nullptr, ZV_TYPE_INT, &offset, nullptr},
      {"-c", nullptr, "channels", nullptr, ZV_TYPE_INT, &channels, nullptr},
      {"-H", nullptr, "header", nullptr, ZV_TYPE_INT, &header, nullptr},
      {"-so", nullptr, "a switch of the plugin", nullptr, ZV_TYPE_BOOLEAN, &big, nullptr},
  };
  OwnedOptions plugin = make(Args{"plugin"}, plugin_table);
  EXPECT_EQ(rate, 44100);
  EXPECT_EQ(zvUpdateOptionsValue(args.argc(), args.argv(), plugin), 1);
  EXPECT_EQ(rate, 8000);
  EXPECT_EQ(offset, 3);  // also a flag of the player
  EXPECT_EQ(big, 1);
  // "-c" takes "-H" as its value, which is no number: a warning, the value
  // kept, and nothing ends the program.
  EXPECT_EQ(channels, 0);
  EXPECT_EQ(header, 5);
  EXPECT_EQ(err_.text(), "Invalid number for option -c: -H\n");
  // Unlike zvGetOptionsValue, the update stores no files and does not move arg_index.
  EXPECT_EQ(plugin->file_count, 0);
  EXPECT_EQ(plugin->arg_index, 1);
  // The player's own parse saw the same arguments.
  EXPECT_EQ(p_.offset, 3.0);
  EXPECT_EQ(allFiles(options), std::vector<std::string>{cwdJoin("x.raw")});

  // A flag in last place without a value is passed over here and its variable kept, where the
  // program's own parse would end with the usage. An argc of 0 or a null object gives 0 back.
  Args last{"wavry", "-H"};
  EXPECT_EQ(zvUpdateOptionsValue(last.argc(), last.argv(), plugin), 1);
  EXPECT_EQ(header, 5);
  EXPECT_EQ(zvUpdateOptionsValue(0, last.argv(), plugin), 0);
  EXPECT_EQ(zvUpdateOptionsValue(last.argc(), last.argv(), nullptr), 0);
  EXPECT_EQ(out_.text(), "");
}

// A plugin's numbers are refused one by one, and every later flag of the
// table still applies.
TEST_F(CommandLineTest, PluginTableKeepsEachValueItRefusesAndGoesOn) {
  int rate = 44100;
  double gain = 1.0;
  zvOption plugin_table[] = {
      {"-f", nullptr, "rate", nullptr, ZV_TYPE_INT, &rate, nullptr},
      {"-g", nullptr, "gain", nullptr, ZV_TYPE_DOUBLE, &gain, nullptr},
  };
  OwnedOptions plugin = make(Args{"plugin"}, plugin_table);
  // A refused text writes a warning and leaves the variable as it was, so rate keeps 44100 through
  // 8k, 99999999999 and the empty text, while the last -g still brings gain to 0.5. In the
  // program's own parse such texts end the run.
  Args args{"wavry", "-f", "8k", "-g", "nan", "-f", "99999999999",
            "-f", "", "-g", "", "-g", "0.5"};
  EXPECT_EQ(zvUpdateOptionsValue(args.argc(), args.argv(), plugin), 1);
  EXPECT_EQ(rate, 44100);
  EXPECT_EQ(gain, 0.5);
  EXPECT_EQ(err_.text(),
            "Invalid number for option -f: 8k\n"
            "Invalid number for option -g: nan\n"
            "Number out of range for option -f: 99999999999\n"
            "Invalid number for option -f: ''\n"
            "Invalid number for option -g: ''\n");
}

// Taken again once it is known which unknown options take a value: their
// values are no files, the values of the table's own entries never were,
// every option keeps what the first parse gave it, and a switch is not
// flipped a second time.
TEST_F(CommandLineTest, FilesTakenAgainPassOverTheValuesOfOthersOptions) {
  // In the first parse -amp is unknown, so 0.25 counts as a file, and -5 is skipped as one more
  // unknown option. On the retake -amp is known to take a value, so 0.25 and -5 go with it. The
  // -amp after -O is that option's value and is not asked about; the one at the end has nothing to
  // take and simply closes the line.
  Args args{"wavry", "-amp", "0.25", "a.wav", "-s", "-O", "-amp", "-zz", "b.wav",
            "-amp", "-5", "c.wav", "-", "-amp"};
  OwnedOptions options = player(args);
  EXPECT_EQ(allFiles(options), (std::vector<std::string>{cwdJoin("0.25"), cwdJoin("a.wav"),
                                                         cwdJoin("b.wav"), cwdJoin("c.wav"), "-"}));
  // The answer 1 means that the option takes the next argument. The count kept through data lets
  // the test tell how many arguments were put to the callback.
  const auto amp_takes_a_value = [](const char* option, void* data) {
    ++*static_cast<int*>(data);
    return std::strcmp(option, "-amp") == 0 ? 1 : 0;
  };
  int asked = 0;
  EXPECT_EQ(zvRetakeFiles(args.argc(), args.argv(), options, amp_takes_a_value, &asked), 1);
  EXPECT_EQ(allFiles(options), (std::vector<std::string>{cwdJoin("a.wav"), cwdJoin("b.wav"),
                                                         cwdJoin("c.wav"), "-"}));
  EXPECT_EQ(asked, 4);  // "-amp" three times and "-zz"; never a file or the table's own
  EXPECT_EQ(p_.time_second, 1);
  EXPECT_STREQ(p_.output, "-amp");
  EXPECT_EQ(zvRetakeFiles(args.argc(), args.argv(), nullptr, amp_takes_a_value, &asked), 0);
}

// After "--" every argument is a file, for the program's parse, for the
// files taken again and for a plugin's table alike; a "--" that is an
// option's value is that value.
TEST_F(CommandLineTest, DoubleDashEndsTheOptions) {
  Args args{"wavry", "-O", "--", "-s", "a.wav", "--", "-loud.wav", "-g", "0.5", "--", "-"};
  OwnedOptions options = player(args);
  const std::vector<std::string> files = {cwdJoin("a.wav"), cwdJoin("-loud.wav"), cwdJoin("-g"),
                                          cwdJoin("0.5"), cwdJoin("--"), "-"};
  EXPECT_EQ(allFiles(options), files);
  EXPECT_STREQ(p_.output, "--");
  EXPECT_EQ(p_.time_second, 1);
  EXPECT_EQ(p_.gain, 1.0);
  EXPECT_EQ(options->given[3], 0);  // "-g" came after the end
  EXPECT_EQ(options->arg_index, args.argc());
  // The "--" at index 2 is the value of -O, so the search from 1 finds the one at 5. From 6, -g at
  // 7 takes 0.5 at 8, and the next "--" is at 9. With argc cut to 3 there is no end to find, and
  // argc itself comes back.
  EXPECT_EQ(zvEndOfOptions(args.argc(), args.argv(), options, 1), 5);
  EXPECT_EQ(zvEndOfOptions(args.argc(), args.argv(), options, 6), 9);
  EXPECT_EQ(zvEndOfOptions(3, args.argv(), options, 1), 3);

  // No unknown option stands before the end of the options, so there is nothing to ask the null
  // callback and the list comes out the same.
  EXPECT_EQ(zvRetakeFiles(args.argc(), args.argv(), options, nullptr, nullptr), 1);
  EXPECT_EQ(allFiles(options), files);

  double gain = 1.0;
  zvOption plugin_table[] = {{"-g", nullptr, "gain", nullptr, ZV_TYPE_DOUBLE, &gain, nullptr}};
  OwnedOptions plugin = make(Args{"plugin"}, plugin_table);
  EXPECT_EQ(zvUpdateOptionsValue(args.argc(), args.argv(), plugin), 1);
  EXPECT_EQ(gain, 1.0);
  EXPECT_EQ(out_.text() + err_.text(), "");
}

// A program that refuses unknown options takes a file of such a name after
// "--".
TEST_F(CommandLineTest, DoubleDashLetsARefusingProgramTakeADashName) {
  // Unknown options are refused here, so without the "--" the name -x.so would end the run with a
  // message and the usage.
  Args args{"plugvet", "--", "-x.so"};
  OwnedOptions options = player(args, 0);
  EXPECT_EQ(allFiles(options), std::vector<std::string>{cwdJoin("-x.so")});
}

// File names are taken as typed: '|' and '@' are part of them, and a name
// far past the option value size is kept whole.
TEST_F(CommandLineTest, FileNameOptionsTakeTheirTextWhole) {
  // With the slash this is 196 bytes, more than the 191 that -OF and -oplugin accept.
  const std::string long_name = "/" + std::string(195, 'n');
  // With the slash this makes ZV_PATH_SIZE - 1 bytes, the longest text a buffer of ZV_PATH_SIZE
  // holds beside its terminating null. It is also the longest a file name option accepts.
  const std::string longest = "/" + std::string(ZV_PATH_SIZE - 2, 'n');
  const struct {
    const char* flag;
    std::string text;
    // A pointer to member lets one loop read whichever variable the case's flag writes to.
    char* PlayerTable::*variable;
  } cases[] = {
      {"-O", "keep|new.wav", &PlayerTable::output},
      {"-output", "@c.wav", &PlayerTable::output},
      {"-O", long_name, &PlayerTable::output},
      {"-O", longest, &PlayerTable::output},
      {"-iparam", "@in.txt", &PlayerTable::iparam},
      {"-oparam", "a|@b", &PlayerTable::oparam},
      {"-path", "/x|@y;/z", &PlayerTable::plugin_path},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    PlayerTable p;
    Args args{"wavry", c.flag, c.text.c_str(), "in.wav"};
    OwnedOptions options = make(args, p.table, "<input file...>");
    zvGetOptionsValue(args.argc(), args.argv(), options);
    ASSERT_NE(p.*c.variable, nullptr);
    EXPECT_EQ(std::string(p.*c.variable), c.text);
    EXPECT_EQ(allFiles(options), std::vector<std::string>{cwdJoin("in.wav")});
  }
  EXPECT_EQ(out_.text() + err_.text(), "");
}

// Each refusal names the option as typed and what was wrong with its
// text, then shows the usage; nothing of the text is stored.
TEST_F(CommandLineTest, ValuesTheirVariableCannotTakeEndWithAUsageError) {
  const std::string text200(200, 't');
  // With the slash this is exactly ZV_PATH_SIZE bytes, one over the limit, so the length check is
  // tried right at its edge.
  const std::string path_too_long = "/" + std::string(ZV_PATH_SIZE - 1, 'n');
  const std::string path_limits =
      std::to_string(ZV_PATH_SIZE) + " bytes, at most " + std::to_string(ZV_PATH_SIZE - 1);
  // 99999999999 is beyond the 2147483647 of a 32-bit int, and 1e999 is beyond a double. 7000dB is
  // refused for its range and not its form: as a factor it would be 10^(7000/20) = 10^350, above
  // the largest double of about 1.8e308. -6dBFS fails on its form, since that unit is not one the
  // gain takes.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"-g", "abc"}, "Invalid number for option -g: abc"},
      {{"-gain", "nan"}, "Invalid number for option -gain: nan"},
      {{"-o", "inf"}, "Invalid number for option -o: inf"},
      {{"-buf", "0x10"}, "Invalid number for option -buf: 0x10"},
      {{"-i", "5x"}, "Invalid number for option -i: 5x"},
      {{"-debug", "1.5"}, "Invalid number for option -debug: 1.5"},
      {{"-l", "1e999"}, "Number out of range for option -l: 1e999"},
      {{"-g", "dB"}, "Invalid number for option -g: dB"},
      {{"-g", "-6dBFS"}, "Invalid number for option -g: -6dBFS"},
      {{"-gain", "7000dB"}, "Number out of range for option -gain: 7000dB"},
      {{"-buf", "99999999999"}, "Number out of range for option -buf: 99999999999"},
      {{"-OF", text200}, "Text too long for option -OF: 200 bytes, at most 191"},
      {{"-oplugin", text200}, "Text too long for option -oplugin: 200 bytes, at most 191"},
      {{"-O", path_too_long}, "Text too long for option -O: " + path_limits},
      // No text is no number, for every number type.
      {{"-g", ""}, "Invalid number for option -g: ''"},
      {{"-buf", ""}, "Invalid number for option -buf: ''"},
      {{"-debug", ""}, "Invalid number for option -debug: ''"},
      {{"-offset", ""}, "Invalid number for option -offset: ''"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> texts{"wavry", "a.wav"};
    texts.insert(texts.end(), c.args.begin(), c.args.end());
    const Args args(std::move(texts));
    optionstest::Ending ending = runEnding([&] {
      const int num_option = static_cast<int>(std::size(p_.table));
      zvOptions* options =
          _zvGetOptions(args.argc(), args.argv(), num_option, p_.table, 1, kFileLabel);
      zvGetOptionsValue(args.argc(), args.argv(), options);
    });
    EXPECT_EQ(ending.err, "wavry: " + c.message + "\n");
    EXPECT_EQ(ending.out, kPlayerUsage);
  }
}

TEST_F(CommandLineTest, FreeingReleasesStringValuesOnlyWhenAsked) {
  Args args{"wavry", "-path", "/p"};
  freeOptions(player(args).release(), 0);
  // With 0 the text stays with the program, so kept still reads /p after the object is gone.
  // Making the next object resets plugin_path without freeing the old text, which is why the test
  // holds the pointer and frees it itself.
  char* kept = p_.plugin_path;
  EXPECT_STREQ(kept, "/p");
  OwnedOptions again = player(args);
  xzvFree(kept);
  // With 1 the text is released and its variable set to null, so plugin_path is not left dangling.
  freeOptions(again.release(), 1);
  EXPECT_EQ(p_.plugin_path, nullptr);
  freeOptions(nullptr, 1);
}

TEST_F(CommandLineTest, ExitCallbackReleasesOnlyTheObjectStillCurrent) {
  Args args{"wavry", "-path", "/p", "a"};
  optionstest::Ending ending = runEnding([&] {
    OwnedOptions options = player(args);
    zvExit(1);
  });
  EXPECT_EQ(ending.out + ending.err, "");
  // Released by the program first: the callback finds nothing to release.
  ending = runEnding([&] {
    OwnedOptions options = player(args).release();
    // Freeing the current object clears zv_current_options. The callback called by hand next is
    // therefore given a pointer that is no longer current and has to leave it alone, as a second
    // release would free the same memory twice.
    freeOptions(options, 1);
    optionsExitCB(options);
    zvExit(1);
  });
  EXPECT_EQ(ending.out + ending.err, "");
}

}  // namespace
