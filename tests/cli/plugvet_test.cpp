// plugvet as a user runs it: from the build tree, with a private home,
// configuration and plugin path.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "plugin/plugin.h"
#include "tests/options/playertable.h"
#include "tests/support/fsfixtures.h"
#include "tests/support/faultyplugins.h"
#include "tests/support/refusedrecords.h"
#include "tests/support/runprogram.h"

namespace {

namespace fs = std::filesystem;

// Each test starts the built plugvet as a child process and compares its output, error text and
// exit status with texts put together here from fixture names. The expected texts come from a few
// builders for a good report, a refusal and the usage, so a format change is made in one place for
// most cases. A test first sets the plugin list in the runner's environment, where it stays for
// later runs until it is set again, then runs the program and checks the result. The listing tests
// at the end build on the same fixture class with one fixed list, and read the JSON form back
// through Python.
const std::string kFixtures = ZV_FIXTURE_PLUGIN_DIR;

std::string fixtureDir(const std::string& name) { return kFixtures + "/" + name; }
// Holds for fixtures whose library is named like their directory: good_single gives
// <fixtures>/good_single/good_single.so. The libraries in twin_a, twin_b (twin.so) and notlib
// (x.so) are not, so tests spell those paths out.
std::string fixturePath(const std::string& name) { return fixtureDir(name) + "/" + name + ".so"; }

// The report of a good fixture plugin, empty line included.
std::string goodReport(const std::string& name) {
  // The version is fixed at 1.3, so plugins with another one, such as version1010, need their
  // report written out in the test.
  return "Name: " + name + ".so\nVersion: 1.3\nDescription: Fixture plugin " + name + "\n\n";
}

// The refusal plugvet prints: the failure, then the reason's text for
// code and, when there is one, the start of its detail.
std::string refusal(const std::string& name, zvLoadError code, const std::string& detail = "") {
  // There is no line end here, which lets the result serve as a prefix. A test that compares the
  // whole error text adds "\n" itself or passes a detail that ends in one.
  std::string text = "can't load plugin: " + name + "\nreason: " + zvPluginLoadErrorText(code);
  return detail.empty() ? text : text + ": " + detail;
}

// Whether err ends with the refusal and the one line it starts.
bool endsWithRefusal(const std::string& err, const std::string& expected) {
  // The last occurrence is taken, so debug traces printed ahead of the refusal do not matter.
  const std::size_t at = err.rfind("can't load plugin: ");
  // The npos test has to come first, since compare() throws for a position past the end. An err
  // shorter than expected merely compares unequal.
  if (at == std::string::npos || err.compare(at, expected.size(), expected) != 0) return false;
  // What follows expected may be a detail, but must hold exactly one newline, at its end: ":
  // looked in /x\n" and "\n" pass, "\nmore\n" fails. An expected text that already ends in a
  // newline leaves an empty rest and gives false, so callers leave it off.
  const std::string rest = err.substr(at + expected.size());
  return rest.ends_with("\n") && rest.find('\n') == rest.size() - 1;
}

// The option lines come from the shared option table helper, so the help test follows that table
// instead of keeping a second copy of it.
const std::string kUsage =
    std::string("usage: plugvet [options...] <plugin name...>\n"
                "options:\n") +
    optionstest::checkerOptionLines() +
    "\n";

class PlugvetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runner_ = ProgramRunner::withPrivateHome(scratch_);
  }

  // Replaces the whole list. Directories are joined by ';' without one in front: {"twin_a",
  // "twin_b"} becomes <fixtures>/twin_a;<fixtures>/twin_b, and the order given is the order
  // searched.
  void usePluginPath(const std::vector<std::string>& fixtures) {
    std::string list;
    for (const std::string& fixture : fixtures) list += (list.empty() ? "" : ";") + fixtureDir(fixture);
    runner_->set("ZV_PLUGIN_PATH", list);
  }

  // The working directory is the scratch directory, so a relative name resolves there. Tests that
  // depend on another directory call the runner directly.
  ProgramResult plugvet(const std::vector<std::string>& args) {
    return runner_->run(PLUGVET_PATH, args, scratch_);
  }

  // Must be declared before scratch_, which is initialized from it. The runner, declared last, is
  // destroyed before the directory it works in is removed.
  fsfixtures::TempDir temp_;
  const fs::path scratch_ = temp_.path();
  std::unique_ptr<ProgramRunner> runner_;
};

TEST_F(PlugvetTest, GoodPluginReportsFourLines) {
  usePluginPath({"good_single"});
  ProgramResult result = plugvet({"good_single"});
  EXPECT_EQ(result.out, goodReport("good_single"));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
}

// Plugin names and plugin directories past 255 bytes, with '|' and '@' in
// them, are taken whole.
TEST_F(PlugvetTest, LongPluginNamesAndDirectoriesAreTakenWhole) {
  // The loop adds components of 60 bytes until the path exceeds 300. That passes 255 for the path
  // as a whole while each single component stays well within what file systems accept for a name.
  fs::path deep = scratch_ / "a|@b";
  while (deep.string().size() <= 300) deep /= std::string(60, 'd');
  fs::create_directories(deep);
  fs::copy_file(fixtureDir("good_single") + "/good_single.so", deep / "good_single.so");
  // The long directory reaches the program in three ways: as the value of -path, through the
  // environment list, and as part of a plugin name that is itself a path. Where the list is not
  // the way under test it is empty.
  const struct {
    std::string plugin_path;
    std::vector<std::string> args;
  } cases[] = {
      {"", {"-path", deep.string(), "good_single"}},
      {deep.string(), {"good_single"}},
      {"", {(deep / "good_single.so").string()}},
  };
  for (const auto& c : cases) {
    // Cut to 40 characters because the third case's first argument is the long path itself.
    SCOPED_TRACE(c.args.front().substr(0, 40));
    runner_->set("ZV_PLUGIN_PATH", c.plugin_path);
    ProgramResult result = plugvet(c.args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, goodReport("good_single"));
  }
}

TEST_F(PlugvetTest, ReportForms) {
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      // Version ids are one line each, with no blank line between them.
      {{"-vid", "good_single"}, "1003\n"},
      {{"-vid", "-info", "good_single", "version1010"}, "1003\n1010\n"},
      {{"-info", "good_single"},
       "Name: good_single.so\nVersion: 1.3\nInformation:\n"
       "Fixture plugin good_single\nbuilt for the plugin host tests.\n\n\n"},
      {{"version1010"}, "Name: version1010.so\nVersion: 1.10\nDescription: Fixture plugin version1010\n\n"},
      {{"-v", "version1010"}, "1010\n"},
      {{"nulltexts"}, "Name: nulltexts.so\nVersion: 1.3\nDescription: \n\n"},
      {{"-i", "nulltexts"}, "Name: nulltexts.so\nVersion: 1.3\nInformation:\n\n\n"},
      // One plugin under two names is loaded once and reported twice alike.
      {{"good_single", "good_single.so"}, goodReport("good_single") + goodReport("good_single")},
      {{}, ""},
  };
  usePluginPath({"good_single", "version1010", "nulltexts"});
  for (const auto& c : cases) {
    ProgramResult result = plugvet(c.args);
    EXPECT_EQ(result.out, c.out) << ::testing::PrintToString(c.args);
    EXPECT_EQ(result.err, "") << ::testing::PrintToString(c.args);
    EXPECT_EQ(result.status, 0) << ::testing::PrintToString(c.args);
  }
}

// version1010 is on the path and would load, so its absence from the output shows that the run
// ended at the failure.
TEST_F(PlugvetTest, FailingNameStopsTheRunAfterEarlierReports) {
  usePluginPath({"good_single", "version1010"});
  ProgramResult result = plugvet({"good_single", "nothere", "version1010"});
  EXPECT_EQ(result.out, goodReport("good_single"));
  // Together the two checks allow nothing before the refusal and nothing after its line. The
  // detail between is left open, as it lists directories of the machine.
  EXPECT_TRUE(result.err.starts_with(refusal("nothere", ZV_LOAD_NOT_FOUND))) << result.err;
  EXPECT_TRUE(endsWithRefusal(result.err, refusal("nothere", ZV_LOAD_NOT_FOUND))) << result.err;
  EXPECT_EQ(result.status, 1);
}

// With both streams on one file, as "2>&1" gives, every report comes before
// what the loads after it print: their traces and the failure message.
TEST_F(PlugvetTest, ReportsPrecedeLaterTracesAndTheFailureOnOneStream) {
  // The detail carries the final newline, so this is the complete failure text and can close the
  // expected output.
  const std::string refused =
      refusal("sysver1002", ZV_LOAD_SYSTEM_TOO_OLD,
              "the plugin's is 1002, this host needs 1003 or later\n");
  const struct {
    std::vector<std::string> args;
    std::string merged;
  } cases[] = {
      {{"good_single", "sysver1002"}, goodReport("good_single") + refused},
      {{"-debug", "10", "good_single", "sysver1002"},
       "searchPluginRecList: input arg is invalid\n"
       "searchPluginRecList: input arg is invalid\n" +
           goodReport("good_single") + "checkPluginVersion: old plugin file\n"},
  };
  usePluginPath({"good_single", "sysver1002"});
  for (const auto& c : cases) {
    // The shell takes the program as $0 and its arguments as "$@", which keeps each argument
    // whole. Both streams then share one pipe, where a report still held in the output buffer
    // would show up after the error text. Because of exec, the status is plugvet's own.
    std::vector<std::string> args = {"-c", "exec \"$0\" \"$@\" 2>&1", PLUGVET_PATH};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProgramResult result = runner_->run("/bin/sh", args, scratch_);
    // Checking the start and the end separately leaves room for further traces between them in the
    // -debug case. Without -debug the two overlap on the refusal.
    EXPECT_TRUE(result.out.starts_with(c.merged)) << result.out;
    EXPECT_TRUE(result.out.ends_with(refused)) << result.out;
    EXPECT_EQ(result.status, 1);
  }
}

// Help ends with status 1 as an unknown option does, and the plugin named after -h is not
// reported. The usage goes to the standard output in both cases; the title line belongs to help
// alone, the complaint about -x to the error stream.
TEST_F(PlugvetTest, HelpAndUnknownOptionPrintTheUsage) {
  ProgramResult help = plugvet({"-h", "good_single"});
  EXPECT_EQ(help.out, "plugvet (1)             - Check information of zvPlugin\n" + kUsage);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.status, 1);

  ProgramResult unknown = plugvet({"-x"});
  EXPECT_EQ(unknown.out, kUsage);
  EXPECT_EQ(unknown.err, "plugvet: Unknown option -x\n");
  EXPECT_EQ(unknown.status, 1);
}

TEST_F(PlugvetTest, PathOptionIsSearchedAfterTheList) {
  runner_->set("ZV_PLUGIN_PATH", "");  // an empty list: only what -path adds
  ProgramResult found = plugvet({"-path", fixtureDir("version1010"), "-vid", "version1010"});
  EXPECT_EQ(found.out, "1010\n");
  EXPECT_EQ(found.status, 0);

  ProgramResult empty_path = plugvet({"-path", "", "version1010"});
  EXPECT_EQ(empty_path.status, 1);
}

TEST_F(PlugvetTest, DebugTracesNameTheReasonForARefusal) {
  // The reason here is a trace line, not the user's message. The two can differ in detail:
  // supver1008 and noversion leave the same trace, yet RefusalNamesItsReason expects different
  // load errors for them.
  const struct {
    std::string plugin;
    std::string reason;
  } cases[] = {
      {"sysver1002", "checkPluginVersion: old plugin file\n"},
      {"supver1008", "checkPluginVersion: unsupported plugin file\n"},
      {"noversion", "checkPluginVersion: unsupported plugin file\n"},
      {"norec", "zvGetSymbolAddress: GetProcAddress of zvGetPluginRec failed\n"},
      {"initrefuse", "allocPlugin: init failed\n"},
      {"unresolved", "undefined symbol: zvFixtureMissingSymbol"},
  };
  for (const auto& c : cases) {
    usePluginPath({c.plugin});
    ProgramResult result = plugvet({"-debug", "10", c.plugin});
    EXPECT_NE(result.err.find(c.reason), std::string::npos) << c.plugin << ":\n" << result.err;
    // Ending the expected text at "reason: " accepts whichever reason follows, as long as it fits
    // on that one line.
    EXPECT_TRUE(endsWithRefusal(result.err, "can't load plugin: " + c.plugin + "\nreason: "))
        << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, 1);
  }
}

TEST_F(PlugvetTest, RefusalWithoutDebugPrintsNoTraceButTheReason) {
  usePluginPath({"sysver1002"});
  ProgramResult result = plugvet({"sysver1002"});
  // Comparing the whole text is what excludes traces: with -debug 10 the same plugin also prints a
  // checkPluginVersion line.
  EXPECT_EQ(result.err, refusal("sysver1002", ZV_LOAD_SYSTEM_TOO_OLD,
                                "the plugin's is 1002, this host needs 1003 or later\n"));
  EXPECT_EQ(result.status, 1);
}

// Each reason a plugin is refused for is named on the line after the
// failure, with what the user needs to mend it.
TEST_F(PlugvetTest, RefusalNamesItsReason) {
  // A detail that ends in "\n" is pinned completely. One that ends in ", " or ": " is the stable
  // start of a text whose rest depends on the machine or on the system's loader.
  const struct {
    std::string plugin;
    zvLoadError code;
    std::string detail;
  } cases[] = {
      {"nothere", ZV_LOAD_NOT_FOUND,
       "looked in " + std::string(fs::path(PLUGVET_PATH).parent_path()) + ", "},
      {fixtureDir("notlib") + "/x.so", ZV_LOAD_NOT_LIBRARY, fixtureDir("notlib") + "/x.so: "},
      {"unresolved", ZV_LOAD_NOT_LIBRARY, fixtureDir("unresolved") + "/unresolved.so: "},
      {"norec", ZV_LOAD_MISSING_EXPORT, "zvGetPluginRec\n"},
      {"noversion", ZV_LOAD_MISSING_EXPORT, "zvPluginSystemVersion\n"},
      {"sysver1002", ZV_LOAD_SYSTEM_TOO_OLD, "the plugin's is 1002, this host needs 1003 or later\n"},
      {"supver1008", ZV_LOAD_HOST_VERSION, "the plugin needs 1008, this host is 1007\n"},
      {"nullrec", ZV_LOAD_NO_RECORD, "zvGetPluginRec returned NULL\n"},
  };
  // nothere is left out so that it cannot be found, and the notlib file needs no entry because it
  // is named by its full path.
  usePluginPath({"unresolved", "norec", "noversion", "sysver1002", "supver1008", "nullrec"});
  for (const auto& c : cases) {
    ProgramResult result = plugvet({c.plugin});
    EXPECT_TRUE(result.err.starts_with(refusal(c.plugin, c.code, c.detail))) << result.err;
    // The detail is left out on purpose: several end in a newline, which endsWithRefusal must find
    // in the rest. This call checks that the reason stays on one line, the one above that its text
    // is right.
    EXPECT_TRUE(endsWithRefusal(result.err, refusal(c.plugin, c.code))) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, 1);
  }
  usePluginPath({"initrefuse"});
  // Equality shows that this reason stands without a detail, which the prefix checks of the table
  // would not notice.
  EXPECT_EQ(plugvet({"initrefuse"}).err, refusal("initrefuse", ZV_LOAD_INIT_FAILED) + "\n");
}

// A record the host cannot honestly hold is refused with its reason, never
// a crash.
TEST_F(PlugvetTest, MalformedRecordIsRefusedWithItsReason) {
  // The fixtures and their expected errors come from a shared table. Its details hold no line end,
  // so one is added and the complete message is compared. Status 1 also tells an orderly refusal
  // from a process killed by a signal.
  for (const RefusedRecord& refused : kRefusedRecords) {
    usePluginPath({refused.fixture});
    ProgramResult result = plugvet({refused.fixture});
    EXPECT_EQ(result.err, refusal(refused.fixture, refused.code, refused.detail) + "\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, 1) << refused.fixture;
  }
}

// A plugin that users besides its owner could have written is refused,
// with the path they may write; the usual modes load.
TEST_F(PlugvetTest, PluginWritableByOthersIsRefusedWithThePath) {
  // The test works on a copy, since it changes the modes of both the file and its directory and
  // the shared fixtures must keep theirs.
  const fs::path dir = scratch_ / "plugins";
  const fs::path file = dir / "good_single.so";
  fs::create_directories(dir);
  fs::copy_file(fixtureDir("good_single") + "/good_single.so", file);
  runner_->set("ZV_PLUGIN_PATH", dir.string());
  // 0664 adds write permission for the group, 0777 opens the directory to everyone. 01777 is
  // refused as well: the sticky bit keeps others from removing or renaming the file, but not from
  // adding files beside it. The path reported is the one that is writable, so the directory is
  // named while the file is still 0644.
  const struct {
    fs::perms dir_mode;
    fs::perms file_mode;
    std::string refused;  // empty when it loads
  } cases[] = {
      {static_cast<fs::perms>(0755), static_cast<fs::perms>(0644), ""},
      {static_cast<fs::perms>(0755), static_cast<fs::perms>(0755), ""},
      {static_cast<fs::perms>(0755), static_cast<fs::perms>(0664), file.string()},
      {static_cast<fs::perms>(0777), static_cast<fs::perms>(0644), dir.string()},
      {static_cast<fs::perms>(01777), static_cast<fs::perms>(0644), dir.string()},
  };
  for (const auto& c : cases) {
    // Both modes are set in each round, so nothing carries over from the case before. Setting them
    // explicitly also makes the test independent of the umask under which the directory was
    // created.
    fs::permissions(file, c.file_mode);
    fs::permissions(dir, c.dir_mode);
    ProgramResult result = plugvet({"good_single"});
    if (c.refused.empty()) {
      EXPECT_EQ(result.out, goodReport("good_single"));
      EXPECT_EQ(result.status, 0) << result.err;
    } else {
      EXPECT_EQ(result.err, refusal("good_single", ZV_LOAD_WRITABLE, c.refused) + "\n");
      // The line above takes its wording from zvPluginLoadErrorText and would follow any change
      // there. This one fixes the words the user sees.
      EXPECT_EQ(result.err, "can't load plugin: good_single\nreason: writable by other users: " +
                                c.refused + "\n");
      EXPECT_EQ(result.status, 1);
    }
  }
}

// A bare name is a plugin name: the search path decides, never a library
// of that name in the current directory. twin_a and twin_b both hold a
// plugin named twin.
TEST_F(PlugvetTest, BareNameIsLookedForOnTheSearchPathOnly) {
  // The list leads to twin_a while the program runs inside twin_b, so the description in the
  // report tells which of the two files was loaded.
  usePluginPath({"twin_a"});
  ProgramResult found = runner_->run(PLUGVET_PATH, {"twin"}, fixtureDir("twin_b"));
  EXPECT_EQ(found.out, "Name: twin.so\nVersion: 1.3\nDescription: twin in twin_a\n\n");
  EXPECT_EQ(found.status, 0);

  // With the list empty, the twin.so in the current directory is the tempting candidate, and the
  // name must still count as not found.
  runner_->set("ZV_PLUGIN_PATH", "");
  ProgramResult missing = runner_->run(PLUGVET_PATH, {"twin"}, fixtureDir("twin_b"));
  EXPECT_EQ(missing.out, "");
  EXPECT_TRUE(endsWithRefusal(missing.err, refusal("twin", ZV_LOAD_NOT_FOUND))) << missing.err;
  EXPECT_EQ(missing.status, 1);
}

// A name with a separator is a path from the current directory, and a
// failure names it as typed.
TEST_F(PlugvetTest, NameWithASeparatorIsAPath) {
  // twin_a stays on the list as the decoy: had the name been looked up there, the description
  // would say twin_a. The relative path resolves from the fixtures directory given as the working
  // directory.
  usePluginPath({"twin_a"});
  ProgramResult found = runner_->run(PLUGVET_PATH, {"twin_b/twin.so"}, kFixtures);
  EXPECT_EQ(found.out, "Name: twin.so\nVersion: 1.3\nDescription: twin in twin_b\n\n");
  EXPECT_EQ(found.status, 0);

  // The leading "./" must reappear in the message, which a normalized or absolute path would lose.
  ProgramResult missing = runner_->run(PLUGVET_PATH, {"./nothere/gone"}, kFixtures);
  EXPECT_TRUE(missing.err.starts_with(refusal("./nothere/gone", ZV_LOAD_NOT_FOUND)))
      << missing.err;
  EXPECT_TRUE(endsWithRefusal(missing.err, refusal("./nothere/gone", ZV_LOAD_NOT_FOUND)));
  EXPECT_EQ(missing.status, 1);
}

// The plugins we ship are found beside the program and identify themselves.
TEST_F(PlugvetTest, ReportsEveryShippedPlugin) {
  for (const std::string name :
       {"input_raw", "input_sndfile", "input_ffmpeg", "output_wav", "output_sndfile",
        "output_ffmpeg", "output_audio"}) {
    ProgramResult report = plugvet({name});
    EXPECT_TRUE(report.out.starts_with("Name: " + name + ".so\nVersion: 1.0\nDescription: "))
        << report.out;
    EXPECT_FALSE(report.out.ends_with("Description: \n\n")) << report.out;
    EXPECT_EQ(report.status, 0) << name << ": " << report.err;

    ProgramResult information = plugvet({"-info", name});
    EXPECT_NE(information.out.find("Information:\n" + name + ": "), std::string::npos)
        << information.out;
    EXPECT_EQ(information.status, 0);
  }
}

}  // namespace

namespace {

// --- Listing the search path and JSON -------------------------------------------

// A search path holding a good plugin, an I/O plugin, one too old, a file
// that is no library and two plugins of one name.
class PlugvetListTest : public PlugvetTest {
 protected:
  // The base SetUp has to run first, because it creates the runner that usePluginPath writes to.
  // The list order matters too: twin_a stands before twin_b, so the second twin is the shadowed
  // one, and the line numbers used below follow this order.
  void SetUp() override {
    PlugvetTest::SetUp();
    usePluginPath({"good_single", "io_output", "sysver1002", "notlib", "twin_a", "twin_b"});
  }

  // The lines about the fixtures; the shipped plugins beside the program
  // come before them.
  static std::vector<std::string> fixtureLines(const std::string& out) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string line = out.substr(start, end - start);
      if (line.find(kFixtures) != std::string::npos && !line.starts_with("directory "))
        lines.push_back(line);
    }
    return lines;
  }

  // What Python's json module reads from the standard output of a run:
  // one line per plugin in the fixtures, its fields joined by '|'.
  std::vector<std::string> parsedByPython(const std::string& json) {
    // Python acts as an independent judge of the format. Malformed JSON or an absent field raises
    // an exception, which shows as a nonzero status. A null prints as None, and an empty
    // file_types list as nothing between two bars.
    fsfixtures::writeFile(scratch_ / "out.json", json);
    const ProgramResult parsed = runner_->run(
        "python3",
        {"-c",
         "import json, sys\n"
         "for p in json.load(open(sys.argv[1])):\n"
         "    print(p['name'], p['path'], p['status'], p['code'], p['kind'], p['version'],\n"
         "          p['device_type'], ','.join(p['file_types']), p['lookup'], sep='|')\n",
         (scratch_ / "out.json").string()},
        scratch_);
    EXPECT_EQ(parsed.status, 0) << parsed.err;
    return fixtureLines(parsed.out);
  }
};

TEST_F(PlugvetListTest, ListsEveryPluginInSearchOrderWithWhatItIs) {
  ProgramResult result = plugvet({"-list"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  // The program's plugins directory is searched before the list.
  const std::string shipped = fs::path(PLUGVET_PATH).parent_path().string() + "/plugins/";
  EXPECT_LT(result.out.find(shipped + "input_"), result.out.find(kFixtures + "/good_single/good_"))
      << result.out;
  const std::string twin_a = fixtureDir("twin_a") + "/twin.so";
  const std::vector<std::string> lines = fixtureLines(result.out);
  ASSERT_EQ(lines.size(), 6u) << result.out;
  EXPECT_EQ(lines[0], "good_single " + fixtureDir("good_single") +
                          "/good_single.so: fixture 1.0, version 1.3, no device, no file types; "
                          "loaded");
  EXPECT_EQ(lines[1], "io_output " + fixtureDir("io_output") +
                          "/io_output.so: output 1.3, version 1.0, file device, types zvf,raw; "
                          "loaded");
  EXPECT_EQ(lines[2], "sysver1002 " + fixtureDir("sysver1002") +
                          "/sysver1002.so: refused: plugin system version too old: the plugin's "
                          "is 1002, this host needs 1003 or later");
  EXPECT_TRUE(lines[3].starts_with("x " + fixtureDir("notlib") +
                                   "/x.so: refused: not a loadable library: "))
      << lines[3];
  EXPECT_EQ(lines[4],
            "twin " + twin_a + ": fixture 1.0, version 1.3, no device, no file types; loaded");
  EXPECT_EQ(lines[5], "twin " + fixtureDir("twin_b") +
                          "/twin.so: shadowed; a lookup of twin takes " + twin_a);
}

TEST_F(PlugvetListTest, JsonHoldsTheSameFieldsWithTheReasonAsCodeAndText) {
  ProgramResult result = plugvet({"-list", "-json"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  const std::string twin_a = fixtureDir("twin_a") + "/twin.so";
  const std::string notlib = fixtureDir("notlib") + "/x.so";
  const std::vector<std::string> objects = parsedByPython(result.out);
  ASSERT_EQ(objects.size(), 6u) << result.out;
  // The fields are name, path, status, code, kind, version, device type, file types and lookup.
  // Here "None||" means a null device type followed by an empty list of types.
  EXPECT_EQ(objects[0], "good_single|" + fixturePath("good_single") +
                            "|loaded|0|fixture 1.0|1.3|None||" + fixturePath("good_single"));
  // The device type 0 is a real value, the one the text listing calls a file device. It must stay
  // distinct from the null of a plugin without a device.
  EXPECT_EQ(objects[1], "io_output|" + fixturePath("io_output") +
                            "|loaded|0|output 1.3|1.0|0|zvf,raw|" + fixturePath("io_output"));
  // A refused plugin keeps its own path as the lookup: no other plugin of that name stands before
  // it.
  EXPECT_EQ(objects[2], "sysver1002|" + fixturePath("sysver1002") + "|refused|" +
                            std::to_string(ZV_LOAD_SYSTEM_TOO_OLD) + "|None|None|None||" +
                            fixturePath("sysver1002"));
  EXPECT_EQ(objects[3], "x|" + notlib + "|refused|" + std::to_string(ZV_LOAD_NOT_LIBRARY) +
                            "|None|None|None||" + notlib);
  EXPECT_EQ(objects[4], "twin|" + twin_a + "|loaded|0|fixture 1.0|1.3|None||" + twin_a);
  // Being shadowed is not an error, so the code is 0. The path is the file in twin_b, the lookup
  // the one in twin_a.
  EXPECT_EQ(objects[5],
            "twin|" + fixtureDir("twin_b") + "/twin.so|shadowed|0|None|None|None||" + twin_a);
}

// -json gives the named plugins' reports as objects too, a refusal
// included, whatever -info and -vid ask, and the array stays whole when
// the run stops at the refusal.
TEST_F(PlugvetListTest, JsonReportsNamedPluginsUpToARefusal) {
  ProgramResult result =
      plugvet({"-info", "-vid", "-json", "io_output", "sysver1002", "good_single"});
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(endsWithRefusal(result.err, refusal("sysver1002", ZV_LOAD_SYSTEM_TOO_OLD)))
      << result.err;
  // parsedByPython does not fit here: it prints other fields and drops lines without a fixture
  // path, which these do not contain.
  fsfixtures::writeFile(scratch_ / "out.json", result.out);
  const ProgramResult parsed = runner_->run(
      "python3",
      {"-c",
       "import json, sys\n"
       "for p in json.load(open(sys.argv[1])):\n"
       "    print(p['name'], p['status'], p['reason'], repr(p['information']), sep='|')\n",
       (scratch_ / "out.json").string()},
      scratch_);
  EXPECT_EQ(parsed.status, 0) << parsed.err;
  // Two lines and no third show that good_single, named after the refusal, was not reached. repr()
  // keeps the line ends of the information text visible as \n, so each plugin stays on one line,
  // and gives None for the refused one.
  EXPECT_EQ(parsed.out,
            "io_output|loaded|None|'I/O fixture io_output\\nbuilt for the plugin I/O tests.\\n'\n"
            "sysver1002|refused|plugin system version too old: the plugin's is 1002, this host "
            "needs 1003 or later|None\n");
}

}  // namespace

namespace {

// --- Texts from plugins are data ------------------------------------------------

// Plugins whose texts hold bytes that are no UTF-8, escape sequences,
// quotes, and a megabyte; a good plugin under a file name that is no UTF-8.
class PlugvetHostileTextTest : public PlugvetTest {
 protected:
  void SetUp() override {
    PlugvetTest::SetUp();
    odd_dir_ = scratch_ / "odd";
    fs::create_directories(odd_dir_);
    fs::permissions(odd_dir_, static_cast<fs::perms>(0755));
    fs::copy_file(fixturePath("good_single"), odd_dir_ / "caf\xff.so");
    runner_->set("ZV_PLUGIN_PATH", fixtureDir("io_hostile") + ";" +
                                       fixtureDir("longdescription") + ";" + odd_dir_.string());
  }

  fs::path odd_dir_;
};

TEST_F(PlugvetHostileTextTest, JsonParsesAndHoldsTheBytesAsDocumented) {
  const ProgramResult result = plugvet({"-list", "-json", "io_hostile"});
  ASSERT_EQ(result.status, 0) << result.err;
  fsfixtures::writeFile(scratch_ / "out.json", result.out);
  const ProgramResult parsed = runner_->run(
      "python3",
      {"-c",
       "import json, sys\n"
       "for p in json.load(open(sys.argv[1], 'rb')):\n"
       "    if p['path'].startswith(sys.argv[2]) or p['name'] == 'caf\\xff':\n"
       "        print(ascii([p['name'], p['status'], p['file_types'], p['description'],\n"
       "                     p['information'], p['reason']]))\n",
       (scratch_ / "out.json").string(), kFixtures},
      scratch_);
  ASSERT_EQ(parsed.status, 0) << parsed.err << result.out.substr(0, 2000);
  const std::string hostile =
      "['io_hostile', 'loaded', ['zv\"f\\xff', '\\x1b[31mred'], "
      "'hostile \\xff\\x1b]0;title\\x07 \"quoted\" \\\\ \\xed\\xa0\\x80 \\xe9', "
      "'line \\x1b[2J\\n\\tnext \\xc0\\xaf\\n', None]\n";
  EXPECT_EQ(parsed.out,
            hostile +
                "['longdescription', 'refused', [], None, None, 'record malformed: description "
                "does not end within 4096 bytes']\n"
                "['caf\\xff', 'loaded', [], 'Fixture plugin good_single', "
                "'Fixture plugin good_single\\nbuilt for the plugin host tests.\\n', None]\n" +
                hostile);
}

TEST_F(PlugvetHostileTextTest, TerminalSeesEscapesInsteadOfControls) {
  const ProgramResult list = plugvet({"-list"});
  const ProgramResult info = plugvet({"-info", "io_hostile"});
  const ProgramResult description = plugvet({"io_hostile"});
  for (const ProgramResult* result : {&list, &info, &description}) {
    EXPECT_EQ(result->status, 0) << result->err;
    EXPECT_EQ(result->out.find_first_of("\x1b\x07\xff"), std::string::npos) << result->out;
    EXPECT_EQ(result->out.find("\xc2\x9b"), std::string::npos) << result->out;
  }
  EXPECT_NE(list.out.find("types zv\"f\\xff,\\x1b[31mred; loaded"), std::string::npos)
      << list.out;
  EXPECT_NE(list.out.find("caf\\xff " + odd_dir_.string() + "/caf\\xff.so: "), std::string::npos)
      << list.out;
  EXPECT_NE(info.out.find("Information:\nline \\x1b[2J\n\tnext \\xc0\\xaf\n"), std::string::npos)
      << info.out;
  EXPECT_NE(description.out.find(
                "Description: hostile \\xff\\x1b]0;title\\x07 \"quoted\" \\ \\xed\\xa0\\x80 "
                "\xc3\xa9\n"),
            std::string::npos)
      << description.out;
}

// Within one directory the list goes by name, whatever order the
// directory itself keeps.
TEST_F(PlugvetTest, ListIsSortedByNameWithinEachDirectory) {
  const fs::path dir = scratch_ / "many";
  fs::create_directories(dir);
  fs::permissions(dir, static_cast<fs::perms>(0755));
  const std::vector<std::string> names = {"m", "b", "z", "a", "q", "c", "y", "k"};
  for (const std::string& name : names) {
    fs::copy_file(fixturePath("good_single"), dir / (name + ".so"));
  }
  runner_->set("ZV_PLUGIN_PATH", dir.string());
  const ProgramResult result = plugvet({"-list"});
  ASSERT_EQ(result.status, 0) << result.err;
  std::vector<std::string> listed;
  for (std::size_t at = 0; (at = result.out.find(dir.string() + "/", at)) != std::string::npos;) {
    at += dir.string().size() + 1;
    listed.push_back(result.out.substr(at, result.out.find(".so", at) - at));
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"a", "b", "c", "k", "m", "q", "y", "z"}))
      << result.out;
}

}  // namespace

namespace {

// --- Plugins that take down the process that loads them -------------------------

class PlugvetFaultyPluginsTest : public PlugvetTest {
 protected:
  void SetUp() override {
    PlugvetTest::SetUp();
    std::vector<std::string> dirs = {"good_single"};
    for (const FaultyPlugin& faulty : kFaultyPlugins) dirs.push_back(faulty.fixture);
    usePluginPath(dirs);
    runner_->set("ASAN_OPTIONS", kSanitizerHandlersOff);
  }
};

TEST_F(PlugvetFaultyPluginsTest, ListShowsEachWithItsReason) {
  runner_->set("ZV_PLUGIN_SCAN_TIMEOUT_MS", kShortScanTimeoutMs);
  const ProgramResult result = plugvet({"-list"});
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.status, 0) << result.err;
  for (const FaultyPlugin& faulty : kFaultyPlugins) {
    EXPECT_TRUE(result.out.find(std::string(faulty.fixture) + " " + fixturePath(faulty.fixture) +
                                ": refused: " + faulty.reason + "\n") != std::string::npos)
        << faulty.fixture << "\n"
        << result.out;
  }
}

// Named, each is refused with its reason, and the report of a plugin
// before it stands. The hang waits the whole two seconds of a plain run.
TEST_F(PlugvetFaultyPluginsTest, NamedOneIsRefusedWithItsReason) {
  for (const FaultyPlugin& faulty : kFaultyPlugins) {
    const std::string reason = std::string(faulty.fixture) == "hang_init"
                                   ? "did not answer within 2 s"
                                   : faulty.reason;
    const ProgramResult result = plugvet({"good_single", faulty.fixture});
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.status, 1) << faulty.fixture;
    EXPECT_EQ(result.err, "can't load plugin: " + std::string(faulty.fixture) +
                              "\nreason: " + reason + "\n");
  }
}

}  // namespace

namespace {

// -list begins with the directories it searches, in order, and why.
TEST_F(PlugvetTest, ListNamesEachDirectoryAndWhyItIsSearched) {
  const fs::path added = scratch_ / "added";
  fs::create_directories(added);
  runner_->set("ZV_PLUGIN_PATH", fixtureDir("good_single") + ";" + fixtureDir("twin_a"));
  const ProgramResult result = plugvet({"-list", "-path", "added"});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string program = fs::path(PLUGVET_PATH).parent_path().string();
  const std::string shipped =
      fs::weakly_canonical(program + "/" ZV_PLUGIN_DIR_FROM_PROGRAM).string();
  EXPECT_TRUE(result.out.starts_with(
      "directory " + program + ": the program's directory\n"
      "directory " + program + "/plugins: the program's plugins subdirectory\n"
      "directory " + fixtureDir("good_single") + ": named by ZV_PLUGIN_PATH\n"
      "directory " + fixtureDir("twin_a") + ": named by ZV_PLUGIN_PATH\n"
      "directory " + shipped + ": the installation's own plugins\n"
      "directory " + added.string() + ": added by -path\n"))
      << result.out;
}

}  // namespace

namespace {

// --- What was learned of a plugin is kept between runs ----------------------------

// Each fixture logs when its library is loaded, in whichever process: a
// run that examines a file loads it twice (the scanning process and its
// own), one that finds it in the cache once.
class PlugvetScanCacheTest : public PlugvetTest {
 protected:
  void SetUp() override {
    PlugvetTest::SetUp();
    dir_ = scratch_ / "plugins";
    fs::create_directories(dir_);
    fs::copy_file(fixturePath("good_single"), dir_ / "good_single.so");
    runner_->set("ZV_PLUGIN_PATH", dir_.string());
    runner_->set("ZV_TEST_FREE_LOG", (scratch_ / "loads.log").string());
    runner_->set("ASAN_OPTIONS", kSanitizerHandlersOff);
  }

  // How often each fixture was loaded by one run of plugvet -list.
  int loadsOf(const std::string& fixture, const ProgramResult& result) {
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string log = fsfixtures::readFile(scratch_ / "loads.log");
    fs::remove(scratch_ / "loads.log");
    int loads = 0;
    for (std::size_t at = 0; (at = log.find("load " + fixture + " ", at)) != std::string::npos;
         ++at)
      ++loads;
    return loads;
  }
  ProgramResult list() { return plugvet({"-list"}); }
  fs::path cacheFile() const { return scratch_ / "home" / ".cache" / "wavry" / "plugins"; }

  fs::path dir_;
};

TEST_F(PlugvetScanCacheTest, UnchangedFilesAreNotExaminedAgain) {
  EXPECT_EQ(loadsOf("good_single", list()), 2);
  EXPECT_TRUE(fs::exists(cacheFile()));
  EXPECT_EQ(loadsOf("good_single", list()), 1);
  // Touched, it is examined again; an added file is, the others are not.
  fs::last_write_time(dir_ / "good_single.so",
                      fs::last_write_time(dir_ / "good_single.so") + std::chrono::seconds(5));
  EXPECT_EQ(loadsOf("good_single", list()), 2);
  fs::copy_file(fixturePath("good_safe"), dir_ / "good_safe.so");
  ProgramResult added = list();
  EXPECT_EQ(loadsOf("good_single", added), 1);
  fs::copy_file(fixturePath("good_safe"), dir_ / "again.so");
  EXPECT_EQ(loadsOf("good_safe", list()), 2 + 1);  // again.so examined, good_safe.so not
  // Removed, it is gone from the list at once.
  fs::remove(dir_ / "again.so");
  EXPECT_EQ(list().out.find("again.so"), std::string::npos);
}

// One that did not answer in time is tried again: the machine may only
// have been busy.
TEST_F(PlugvetScanCacheTest, AFileThatHeldTheScannerIsTriedAgain) {
  fs::copy_file(fixturePath("hang_init"), dir_ / "hang_init.so");
  runner_->set("ZV_PLUGIN_SCAN_TIMEOUT_MS", kShortScanTimeoutMs);
  for (int run = 0; run < 2; ++run) {
    const ProgramResult result = list();
    EXPECT_NE(result.out.find("hang_init.so: refused: did not answer within 0.8 s"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(loadsOf("hang_init", result), 1) << run;
  }
}

TEST_F(PlugvetScanCacheTest, AFileThatTookTheScannerDownIsRefusedWithoutAnotherTry) {
  fs::copy_file(fixturePath("crash_init"), dir_ / "crash_init.so");
  for (int run = 0; run < 2; ++run) {
    const ProgramResult result = list();
    EXPECT_NE(result.out.find("crash_init.so: refused: crashed while being examined (signal 11)"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(loadsOf("crash_init", result), run == 0 ? 1 : 0) << run;
  }
}

TEST_F(PlugvetScanCacheTest, DamagedOrOtherCachesAreRebuiltAndAnUnwritableOneIsNoError) {
  EXPECT_EQ(loadsOf("good_single", list()), 2);
  const std::string whole = fsfixtures::readFile(cacheFile());
  for (const std::string& damaged :
       {whole.substr(0, whole.size() / 2), std::string("zv-plugin-cache 0 old\n"),
        whole.substr(0, whole.find('\n') + 1) + "%\x01garbage\n" +
            whole.substr(whole.find('\n') + 1),
        std::string("\xff\xfe\0\0", 4)}) {
    fsfixtures::writeFile(cacheFile(), damaged);
    EXPECT_EQ(loadsOf("good_single", list()), 2);
    EXPECT_EQ(loadsOf("good_single", list()), 1);
  }
  // A cache others could have written is not trusted.
  fs::permissions(cacheFile(), static_cast<fs::perms>(0666));
  EXPECT_EQ(loadsOf("good_single", list()), 2);
  // Where no cache can be made, every run examines, and ends well.
  fsfixtures::writeFile(scratch_ / "cachefile", "");
  runner_->set("XDG_CACHE_HOME", (scratch_ / "cachefile").string());
  EXPECT_EQ(loadsOf("good_single", list()), 2);
  EXPECT_EQ(loadsOf("good_single", list()), 2);
}

}  // namespace
