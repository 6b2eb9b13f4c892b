// Choosing a plugin for a file and the open sequence, through the I/O
// fixture plugins, which log every entry the host calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "pluginio/iorec.h"
#include "pluginio/pluginio.h"
#include "tests/support/argv.h"
#include "tests/support/fsfixtures.h"
#include "tests/support/pluginfixtures.h"
#include "tests/support/tracecapture.h"

namespace {

using fsfixtures::readFile;
using fsfixtures::taken;

// Whether every line appears in text, in this order.
bool inOrder(const std::string& text, const std::vector<std::string>& lines) {
  // Each search starts where the last match ended, so other text may lie between the lines, but
  // one occurrence can't satisfy two equal entries. An empty list of lines gives true.
  std::size_t at = 0;
  for (const std::string& line : lines) {
    at = text.find(line, at);
    if (at == std::string::npos) return false;
    at += line.size();
  }
  return true;
}

// Base of the suites below. It adds two empty plugin directories and helpers to the host fixture:
// a test fills the directories with install() when the host is to choose, or names a fixture by
// its path, then goes in through open() and checks error_, the records and the plugins' log.
class OpenTest : public PluginHostTest {
 protected:
  void SetUp() override {
    PluginHostTest::SetUp();
    // The directories must exist before install() runs, since copy_file does not create the
    // parents of its target.
    for (const char* dir : {"s1", "s2"}) fs::create_directories(temp_ / dir);
    // s1 stands before s2 in the path. The case "list order breaks ties" relies on this order:
    // with equal fixtures in both, the one in s1 is expected.
    usePluginPath((temp_ / "s1").string() + ";" + (temp_ / "s2").string());
  }

  // Copies a fixture into plugin directory s1 or s2 under another name.
  std::string install(const std::string& fixture, const std::string& dir,
                      const std::string& name) {
    const fs::path path = temp_ / dir / (name + ".so");
    // Without overwrite_existing, copy_file would throw when a test installs twice under one name.
    fs::copy_file(fixturePath(fixture), path, fs::copy_options::overwrite_existing);
    return path.string();
  }

  // Builds the path and creates nothing, so tests can also use it for targets that must not exist
  // yet.
  std::string file(const std::string& name) const { return (temp_ / name).string(); }

  // A sound file of the fixtures' format with frames frames of 16 bits.
  std::string soundFile(const std::string& name, int frames, const std::string& header) {
    // A frame here is two zero bytes, whatever the header says. The length a reader reports
    // therefore follows from the header: 4 frames under "16 2" are 8 bytes, which make 2 stereo
    // frames of 4 bytes.
    std::string contents = header;
    contents.append(static_cast<std::size_t>(frames) * 2, '\0');
    fsfixtures::writeFile(file(name), contents);
    return file(name);
  }

  // The fixtures' log lines that name the fixture.
  std::vector<std::string> calls(const std::string& fixture) const {
    std::vector<std::string> mine;
    for (const std::string& line : logLines()) {
      // A log line is the entry, a blank, the fixture and perhaps arguments. The text after the
      // first blank must be the fixture's name alone or the name and a blank, so that "io_input"
      // does not also collect the lines of "io_input_refuses". The order of the log is kept, which
      // the sequence tests compare.
      const std::size_t blank = line.find(' ');
      if (blank == std::string::npos) continue;
      const std::string rest = line.substr(blank + 1);
      if (rest == fixture || rest.starts_with(fixture + " ")) mine.push_back(line);
    }
    return mine;
  }

  // The blank after the entry makes it match as a whole word, so asking for "set_file" would not
  // find "set_file_type".
  bool called(const std::string& fixture, const std::string& entry) const {
    const std::vector<std::string> lines = calls(fixture);
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.starts_with(entry + " "); });
  }

  // An empty name is passed as a null one, which asks for the automatic choice. Empty args go in
  // as a null vector. The default song is null, so tests that leave it out ask for no song
  // information.
  zvPlugin* open(const std::string& name, const char* file_name, const char* mode,
                 int device_type, zvWaveInfo* wave, zvSongInfo* song = nullptr,
                 std::vector<const char*> args = {}) {
    const ArgVector argv(args.begin(), args.end());
    // A value no test expects, so an open that leaves the error unwritten can't pass with the
    // result of an earlier call.
    error_ = 12345;
    return zvOpenFilePlugin(name.empty() ? nullptr : name.c_str(), file_name, mode, device_type,
                            wave, song, argv.argc(), args.empty() ? nullptr : argv.argv(),
                            &error_);
  }

  static zvWaveInfo wave(int samp_bit, int num_channel, double samp_freq) {
    zvWaveInfo info;
    // Initialise first and set the three values after, or the initialiser could wipe them. Zeros
    // stand for a caller with no wish about the format, the usual case for readers here.
    zvInitWaveInfo(&info);
    info.samp_bit = samp_bit;
    info.num_channel = num_channel;
    info.samp_freq = samp_freq;
    return info;
  }

  int error_ = 0;
};

// --- The automatic choice ---

struct ChoiceCase {
  const char* name;
  const char* in_s1;  // installed as s1/a.so
  const char* in_s2;  // installed as s2/b.so
  int device_type;
  const char* file_name;
  const char* mode;
  const char* chosen;  // "a", "b" or "" for none
};

// GoogleTest finds this overload through the parameter's type and prints the case's name in
// reports, in place of the bytes of the struct. The other case types below do the same.
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class ChoiceTest : public OpenTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(ChoiceTest, PriorityThenListOrderThenKind) {
  const ChoiceCase& c = GetParam();
  const std::string a = install(c.in_s1, "s1", "a");
  const std::string b = install(c.in_s2, "s2", "b");
  // The full path is known once the plugin is installed, so the table holds a letter that is
  // turned into a path here. No choice becomes "" on both sides, through value_or and through an
  // empty chosen.
  const std::string expected = std::string(c.chosen) == "a" ? a : std::string(c.chosen) == "b" ? b : "";
  EXPECT_EQ(taken(xzvFindSuitablePlugin(c.device_type, c.file_name, c.mode)).value_or(""),
            expected);
}

// Each row sets two plugins against each other. In the first, a has the better place in the path
// but b wins on priority; in the second the fixtures are equal and a wins by place. The rows after
// them pair a plugin that must be passed over with one that may be taken, or leave nothing that
// may be taken and expect "".
INSTANTIATE_TEST_SUITE_P(
    Choices, ChoiceTest,
    ::testing::Values(
        ChoiceCase{"priority beats list order", "io_input_p1", "io_input", 0, "x.zvf", "r", "b"},
        ChoiceCase{"list order breaks ties", "io_input", "io_input", 0, "x.zvf", "r", "a"},
        ChoiceCase{"priority 7 is never tried", "io_input_p7", "io_input", 0, "x.zvf", "r", "b"},
        ChoiceCase{"priority 7 even when alone", "io_input_p7", "io_input", 0, "x.wav", "r", ""},
        ChoiceCase{"read-write is no reader", "io_rw", "io_input", 0, "x.zvf", "r", "b"},
        ChoiceCase{"read-write is a writer", "io_rw", "io_output", 0, "x.zvf", "w", "a"},
        ChoiceCase{"input is no writer", "io_input", "io_output", 0, "x.zvf", "w", "b"},
        ChoiceCase{"output is no reader", "io_output", "io_input", 0, "x.zvf", "r", "b"},
        ChoiceCase{"device type must match", "io_output", "io_audio", 1, "default", "w", "b"},
        ChoiceCase{"no device without a name", "io_audio", "io_audio", 1, nullptr, "w", ""},
        ChoiceCase{"unsupported file", "io_input", "io_input_p1", 0, "x.wav", "r", ""},
        ChoiceCase{"mode a takes nothing", "io_input", "io_output", 0, "x.zvf", "a", ""},
        ChoiceCase{"empty mode", "io_input", "io_output", 0, "x.zvf", "", ""},
        ChoiceCase{"no mode", "io_input", "io_output", 0, "x.zvf", nullptr, ""}));

// Three candidates are installed so that the choice has one to pass over, one to take and one it
// does not reach. The trace shows a and b visited in the round for priority 0, and the search
// ending at b.
TEST_F(OpenTest, ChoiceIsTracedAndEveryCandidateReleased) {
  const std::string a = install("io_input_p1", "s1", "a");
  const std::string b = install("io_input", "s2", "b");
  const std::string c = install("io_output", "s2", "c");
  TraceCapture traces(100);
  EXPECT_EQ(taken(xzvFindSuitablePlugin(0, "x.zvf", "r")), b);
  const std::string text = traces.text();
  EXPECT_TRUE(inOrder(text, {"xzvFindSuitablePlugin: device_type = 0, mode = r\n",
                             "xzvFindSuitablePlugin: priority = 0, plugin_name = " + a + "\n",
                             "xzvFindSuitablePlugin: priority = 0, plugin_name = " + b + "\n",
                             "xzvFindSuitablePlugin: mode[0] = r\n",
                             "xzvFindSuitablePlugin: call zvIsSupportedByPlugin for input x.zvf\n",
                             "xzvFindSuitablePlugin: load done\n",
                             "xzvFindSuitablePlugin: found: " + b + "\n",
                             "xzvFindSuitablePlugin: done: j = 1\n"}))
      << text;
  // Only the one asked was loaded, and it stays registered with no handle
  // left counted on it; the others' turn never came.
  const std::string load_done = "xzvFindSuitablePlugin: load done\n";
  // The first and the last occurrence are the same, so the line was traced once. That it is there
  // at all was settled by the ordered check above.
  EXPECT_EQ(text.find(load_done), text.rfind(load_done)) << text;
  for (const std::string& path : {a, b, c}) {
    zvPlugin* plugin = zvLoadPlugin(path.c_str());
    ASSERT_NE(plugin, nullptr);
    // Loading b again finds the host that the choice left registered, so its count reads 2. The
    // paths a and c are loaded here for the first time and read 1. A count above 2 for b would
    // mean that the choice had leaked a handle.
    EXPECT_EQ(plugin->host->ref_count, path == b ? 2 : 1) << path;
    zvFreePlugin(plugin);
  }
  // A writer's choice is not traced as found; a failed one is.
  TraceCapture more(100);
  // Both calls go into the same capture, so the missing "found: " below covers the successful
  // choice of c as well as the failed one for y.wav.
  EXPECT_EQ(taken(xzvFindSuitablePlugin(0, "y.zvf", "w")), c);
  EXPECT_EQ(taken(xzvFindSuitablePlugin(0, "y.wav", "w")), std::nullopt);
  EXPECT_EQ(more.text().find("found: "), std::string::npos);
  EXPECT_NE(more.text().find("xzvFindSuitablePlugin: zvIsSupportedByPlugin failed: y.wav\n"),
            std::string::npos);
  EXPECT_NE(more.text().find("xzvFindSuitablePlugin: done: j = 5\n"), std::string::npos);
}

// Priority 7 keeps a plugin out of the automatic choice but not out of use. With it as the one
// plugin installed, the same file is first not found a plugin and then opens once the plugin is
// named.
TEST_F(OpenTest, PrioritySevenOpensWhenNamed) {
  const std::string p7 = install("io_input_p7", "s1", "anything");
  const std::string sound = soundFile("x.zvf", 3, "zvf 16 1 8000\n");
  zvWaveInfo info = wave(0, 0, 0.0);
  EXPECT_EQ(open("", sound.c_str(), "r", 0, &info), nullptr);
  EXPECT_EQ(error_, ZV_PLUGIN_ERROR_NOT_FOUND);
  zvPlugin* plugin = open(p7, sound.c_str(), "r", 0, &info);
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(error_, 1);
  // 3 frames of 2 bytes under a mono 16-bit header are 3 frames for the reader too.
  EXPECT_EQ(info.length, 3);
  EXPECT_TRUE(zvCloseFilePlugin(plugin));
}

TEST_F(OpenTest, AutomaticOpenFindsTheReader) {
  // The reader lies in the second directory while the first stays empty, so the choice has to go
  // on past s1.
  install("io_input", "s2", "reader");
  const std::string sound = soundFile("x.zvf", 4, "zvf 16 2 22050\n");
  zvWaveInfo info = wave(0, 0, 0.0);
  zvPlugin* plugin = open("", sound.c_str(), "r", 0, &info);
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(error_, 1);
  EXPECT_STREQ(zvGetPluginName(plugin), file("s2/reader.so").c_str());
  EXPECT_EQ(info.num_channel, 2);
  // 4 times 2 bytes are 8 bytes, and a stereo frame of 16 bits takes 4, which leaves 2 frames.
  EXPECT_EQ(info.length, 2);
  EXPECT_TRUE(zvCloseFilePlugin(plugin));
}

// --- The "help" listing ---

struct HelpCase {
  const char* fixture;
  // Selects the field that carries the word "help": file_desc when true, file_type when false.
  // Both are expected to give the same listing.
  bool in_description;
  const char* listing;
};

void PrintTo(const HelpCase& c, std::ostream* os) {
  *os << c.fixture << (c.in_description ? " (file_desc)" : " (file_type)");
}

class HelpTest : public OpenTest, public ::testing::WithParamInterface<HelpCase> {};

// Asking for "help" as a type ends the process with code 1 after the list is printed. The open
// therefore runs in a death test's child, and the parent checks the listing and that the plugin
// was neither given a type nor opened.
TEST_P(HelpTest, ListsTheTypesAndEndsBeforeOpen) {
  const HelpCase& c = GetParam();
  const fs::path out = temp_ / "help.out";
  zvWaveInfo info = wave(16, 1, 8000.0);
  std::strcpy(c.in_description ? info.file_desc : info.file_type, "help");
  const std::string target = file("x.zvf");
  // The child starts with a copy of the parent's stdio buffers and would write out anything still
  // pending a second time when it exits.
  std::fflush(nullptr);
  // The output stream is replaced inside the child, so the parent's own streams stay as they are.
  // The listing reaches the file when the exit flushes it, and the parent reads it only after the
  // child has ended.
  EXPECT_EXIT(
      {
        zvSetStdStreams(nullptr, std::fopen(out.c_str(), "w"), nullptr);
        open(fixturePath(c.fixture), target.c_str(), "w", 0, &info);
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(readFile(out.string()), std::string("Supported file types:\n") + c.listing);
  EXPECT_FALSE(called(c.fixture, "open"));
  EXPECT_FALSE(called(c.fixture, "set_file_type"));
  EXPECT_FALSE(fs::exists(target));
}

// A type with a description is listed with it in brackets, one without it by its bare name. The
// last fixture mixes both: raw has no description while its neighbours do.
INSTANTIATE_TEST_SUITE_P(
    Lists, HelpTest,
    ::testing::Values(HelpCase{"io_output", false, "  zvf (ZV test format)\n  raw (Headerless samples)\n"},
                      HelpCase{"io_output", true, "  zvf (ZV test format)\n  raw (Headerless samples)\n"},
                      HelpCase{"io_names_only", false, "  zvf\n  raw\n"},
                      HelpCase{"io_sparse", false,
                               "  zvf (ZV test format)\n  raw\n  pcm (Plain samples)\n"}));

// "HELP" is not the request for the listing but an ordinary type name. No type matches it, so the
// writer fails with the file type error and the process goes on.
TEST_F(OpenTest, HelpIsComparedWithLetterCase) {
  zvWaveInfo info = wave(16, 1, 8000.0);
  std::strcpy(info.file_type, "HELP");
  EXPECT_EQ(open(fixturePath("io_output"), file("x.zvf").c_str(), "w", 0, &info), nullptr);
  EXPECT_EQ(error_, ZV_PLUGIN_ERROR_FILE_TYPE);
}

// --- File type selection ---

struct TypeCase {
  const char* name;
  const char* fixture;
  bool reading;
  int device_type;
  const char* file_type;
  const char* file_desc;
  // 1 is a successful open. For other values the test stops before the type is read back, so
  // selected is left empty in those rows.
  int error;
  std::vector<int> indexes;  // what set_file_type received, in order
  const char* selected;      // the type read back after the open
};

void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }

class FileTypeTest : public OpenTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(FileTypeTest, DescriptionThenNameThenTheFirstType) {
  const TypeCase& c = GetParam();
  // A reader needs a file that exists, while a writer is given a path that it creates itself.
  const std::string target =
      c.reading ? soundFile("x.zvf", 2, "zvf 16 1 8000\n") : file("x.zvf");
  // The reader offers zeros, which are not passed on, so the log of set_file_type calls is the
  // matter under test for both directions.
  zvWaveInfo info = wave(c.reading ? 0 : 16, c.reading ? 0 : 1, c.reading ? 0.0 : 8000.0);
  std::strcpy(info.file_type, c.file_type);
  std::strcpy(info.file_desc, c.file_desc);
  zvPlugin* plugin = open(fixturePath(c.fixture), c.device_type == 0 ? target.c_str() : nullptr,
                          c.reading ? "r" : "w", c.device_type, &info);
  EXPECT_EQ(error_, c.error);
  std::vector<int> indexes;
  for (const std::string& line : calls(c.fixture)) {
    // The index is the last word of the line. The substring starts at the blank, which stoi skips:
    // "set_file_type io_output 1" gives " 1" and so 1. A -1 is read the same way.
    if (line.starts_with("set_file_type ")) indexes.push_back(std::stoi(line.substr(line.rfind(' '))));
  }
  EXPECT_EQ(indexes, c.indexes);
  // The type is refused after the instance is made and before the file is opened. The instance
  // must therefore be freed again, although the plugin's open was not reached.
  if (c.error != 1) {
    EXPECT_EQ(plugin, nullptr);
    EXPECT_FALSE(called(c.fixture, "open"));
    EXPECT_TRUE(called(c.fixture, "free_instance"));
    return;
  }
  ASSERT_NE(plugin, nullptr);
  EXPECT_STREQ(info.file_type, c.selected);
  EXPECT_TRUE(zvCloseFilePlugin(plugin));
}

// A matching description settles the type: "Headerless samples" sends index 1 alone, although the
// name asks for zvf. With an empty description, "RAW" sends 0 and then 1, and the last one stands.
// An unknown name sends 0, -1, 0; that fails the writer on a file device with -11, but the audio
// device and the reader go on with zvf.
INSTANTIATE_TEST_SUITE_P(
    Types, FileTypeTest,
    ::testing::Values(
        TypeCase{"by description", "io_output", false, 0, "", "zv test FORMAT", 1, {0}, "zvf"},
        TypeCase{"by name", "io_output", false, 0, "RAW", "", 1, {0, 1}, "raw"},
        TypeCase{"description first", "io_output", false, 0, "zvf", "Headerless samples", 1, {1},
                 "raw"},
        TypeCase{"unknown on a file device", "io_output", false, 0, "nosuch", "", -11, {0, -1, 0},
                 ""},
        TypeCase{"unknown everywhere", "io_output", false, 0, "nosuch", "nosuch either", -11,
                 {-1, -1, -1, -1}, ""},
        TypeCase{"unknown on an audio device", "io_audio", false, 1, "nosuch", "", 1, {0, -1, 0},
                 "zvf"},
        TypeCase{"reader goes on", "io_input", true, 0, "nosuch", "", 1, {0, -1, 0}, "zvf"},
        TypeCase{"nothing asked", "io_output", false, 0, "", "", 1, {}, "zvf"}));

// --- Format negotiation ---

struct RefusalCase {
  const char* fixture;
  const char* file_type;
  int samp_bit;
  int num_channel;
  double samp_freq;
  int error;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.fixture << " " << c.file_type << " " << c.samp_bit << "/" << c.num_channel << "/"
      << c.samp_freq;
}

// Offers a writer values that its plugin may refuse. A few rows expect 1, where the open has to
// succeed because the value that would be refused is 0 and so is not offered.
class RefusalTest : public OpenTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, TheLastRefusalFailsTheWriter) {
  const RefusalCase& c = GetParam();
  zvWaveInfo info = wave(c.samp_bit, c.num_channel, c.samp_freq);
  std::strcpy(info.file_type, c.file_type);
  const std::string target = file("x.zvf");
  TraceCapture traces(20);
  zvPlugin* plugin = open(fixturePath(c.fixture), target.c_str(), "w", 0, &info);
  EXPECT_EQ(error_, c.error);
  // The rows that succeed end here, since the checks below are about an open that was given up.
  if (c.error == 1) {
    ASSERT_NE(plugin, nullptr);
    EXPECT_TRUE(zvCloseFilePlugin(plugin));
    return;
  }
  EXPECT_EQ(plugin, nullptr);
  EXPECT_NE(traces.text().find("openFilePlugin: wrong file information: err = " +
                               std::to_string(c.error) + "\n"),
            std::string::npos);
  // A refusal stops the sequence before the options and the open, so no file appears, but the
  // instance already made must be freed.
  EXPECT_FALSE(called(c.fixture, "open"));
  EXPECT_FALSE(called(c.fixture, "set_options"));
  EXPECT_TRUE(called(c.fixture, "free_instance"));
  EXPECT_FALSE(fs::exists(target));
}

// The type is offered first, then channels, bits and rate, and a later refusal replaces an earlier
// one. A plugin refusing channels (-14) and rate (-12) ends with -12; an unknown type (-11)
// followed by refused channels ends with -14.
INSTANTIATE_TEST_SUITE_P(
    Writers, RefusalTest,
    ::testing::Values(RefusalCase{"io_refuse_channels", "", 16, 2, 44100.0, -14},
                      RefusalCase{"io_refuse_bits", "", 16, 2, 44100.0, -13},
                      RefusalCase{"io_refuse_rate", "", 16, 2, 44100.0, -12},
                      RefusalCase{"io_refuse_channels_rate", "", 16, 2, 44100.0, -12},
                      RefusalCase{"io_refuse_channels", "nosuch", 16, 2, 44100.0, -14},
                      RefusalCase{"io_output", "nosuch", 16, 2, 44100.0, -11},
                      // values of 0 are not offered, so not refused
                      RefusalCase{"io_refuse_channels_rate", "", 16, 0, 0.0, 1},
                      RefusalCase{"io_refuse_bits", "", 0, 2, 44100.0, 1}));

// What fails a writer is no error for a reader: the file decides its format. The offered 24 bits,
// 1 channel and 44100 are refused, the open still gives 1, and the record is overwritten with the
// file's 16, 2 and 11025.
TEST_F(OpenTest, ReaderRefusingEveryValueStillOpensWithItsOwn) {
  const std::string sound = soundFile("x.zvf", 6, "zvf 16 2 11025\n");
  zvWaveInfo info = wave(24, 1, 44100.0);
  zvPlugin* plugin = open(fixturePath("io_input_refuses"), sound.c_str(), "r", 0, &info);
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(error_, 1);
  // These three show that the values really were offered. Without them the test would also pass if
  // a reader's wishes were skipped.
  EXPECT_TRUE(called("io_input_refuses", "set_num_channel"));
  EXPECT_TRUE(called("io_input_refuses", "set_samp_bit"));
  EXPECT_TRUE(called("io_input_refuses", "set_samp_freq"));
  EXPECT_EQ(info.samp_bit, 16);
  EXPECT_EQ(info.num_channel, 2);
  EXPECT_EQ(info.samp_freq, 11025.0);
  // 6 times 2 bytes are 12 bytes, or 3 stereo frames of 4 bytes.
  EXPECT_EQ(info.length, 3);
  EXPECT_TRUE(zvCloseFilePlugin(plugin));
}

TEST_F(OpenTest, ReaderIsOfferedNoZeroValuesAndReportsTheFile) {
  const std::string sound = soundFile("x.zvf", 10, "zvf 24 1 96000\n");
  zvWaveInfo info = wave(0, 0, 0.0);
  zvPlugin* plugin = open(fixturePath("io_input"), sound.c_str(), "r", 0, &info);
  ASSERT_NE(plugin, nullptr);
  // The whole log is compared, so any added call fails the test. Zeros and an empty type lead to
  // no set call, and the null song to no song call. The options are passed even without arguments,
  // with the fixture's defaults of -1 and 0.
  EXPECT_EQ(calls("io_input"),
            (std::vector<std::string>{"init_instance io_input",
                                      "set_options io_input fail_block=-1 fail_result=0",
                                      "open io_input " + sound + " r",
                                      "get_total_length io_input"}));
  EXPECT_STREQ(info.file_type, "zvf");
  EXPECT_STREQ(info.file_desc, "ZV test format");
  EXPECT_STREQ(info.file_filter, "*.zvf");
  EXPECT_EQ(info.samp_bit, 24);
  EXPECT_EQ(info.num_channel, 1);
  EXPECT_EQ(info.samp_freq, 96000.0);
  // 10 frames of 16 bits are 5 frames of the reader's 32-bit data.
  EXPECT_EQ(info.length, 5);
  EXPECT_TRUE(zvCloseFilePlugin(plugin));
}

// An opened handle keeps its record's kinds and its file's bits and
// channels for the sample path, whatever the debug level: tracing takes
// the path it traces.
TEST_F(OpenTest, OpenedHandleKeepsItsKindsAndFormat) {
  const std::string target = file("out.zvf");
  for (int level : {0, 50, 100}) {
    SCOPED_TRACE("debug level " + std::to_string(level));
    zvSetDebugLevel(level);
    zvWaveInfo info = wave(24, 3, 48000.0);
    zvPlugin* plugin = open(fixturePath("io_output"), target.c_str(), "w", 0, &info);
    // The level is put back before the first assertion, because a failing ASSERT returns at once
    // and would leave tracing on for later tests.
    zvSetDebugLevel(0);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->io_kinds, static_cast<unsigned>(kIoOutput));
    EXPECT_EQ(plugin->io_samp_bit, 24);
    EXPECT_EQ(plugin->io_num_channel, 3);
    EXPECT_TRUE(keptOpenFile(plugin));
    // The fixture allows one instance at a time, so the handle must be closed before the next
    // level opens it again.
    EXPECT_TRUE(zvCloseFilePlugin(plugin));
  }
}

// The traces of a transfer through an opened handle, or (asks) through
// one that keeps nothing and asks the plugin about every block.
std::string transferTraces(zvPlugin* plugin, bool asks, int level, const char* mode) {
  EXPECT_TRUE(keptOpenFile(plugin));
  // Clearing the kinds makes this handle ask the plugin about every block. The check above has to
  // come first, while the handle is still as the open left it.
  if (asks) plugin->io_kinds = 0;
  double block[8] = {0.5, -0.25, 0.125, 1.0, -1.0, 0.0, 0.75, -0.5};
  int bits = 0;
  // The work buffer, which the record's handles share, made before.
  if (mode[0] == 'w') {
    // This write comes before the capture starts, so that making the buffer shows up in neither of
    // the two traces compared. Otherwise the handle that runs first would trace more than the
    // second.
    EXPECT_EQ(zvWritePluginDoubleWeighted(plugin, block, 2, 1.0), 2);
  }
  TraceCapture traces(level);
  if (mode[0] == 'r') {
    // The file holds 40 samples of 16 bits and the two reads take 16, so neither is cut short.
    // Both read functions are run because each has its own traces.
    EXPECT_EQ(zvReadPluginDouble(plugin, block, 8), 8);
    EXPECT_EQ(zvReadPluginSamples(plugin, block, 8, &bits), 8);
  } else {
    EXPECT_EQ(zvWritePluginDoubleWeighted(plugin, block, 8, 0.5), 8);
  }
  return traces.text();
}

// A transfer through a kept handle traces what one that asks the plugin
// about every block traces, the queries it leaves out included.
TEST_F(OpenTest, AKeptHandleTransfersWithTheTracesOfOneThatAsks) {
  const std::string sound = soundFile("x.zvf", 40, "zvf 16 2 8000\n");
  const std::string target = file("out.zvf");
  const struct {
    const char* fixture;
    const char* mode;
  } cases[] = {{"io_input", "r"}, {"io_rw", "r"}, {"io_output", "w"}, {"io_rw", "w"}};
  for (const auto& c : cases) {
    for (int level : {50, 80, 100}) {
      SCOPED_TRACE(std::string(c.fixture) + " " + c.mode + " at level " + std::to_string(level));
      std::string traced[2];
      // Pass 0 uses the handle as opened and pass 1 the one that asks. Everything else is the
      // same, down to the file, so any difference in the text comes from the path taken.
      for (int asks = 0; asks < 2; ++asks) {
        zvWaveInfo info = c.mode[0] == 'r' ? wave(0, 0, 0.0) : wave(16, 2, 8000.0);
        const char* name = c.mode[0] == 'r' ? sound.c_str() : target.c_str();
        zvPlugin* plugin = open(fixturePath(c.fixture), name, c.mode, 0, &info);
        ASSERT_NE(plugin, nullptr);
        traced[asks] = transferTraces(plugin, asks == 1, level, c.mode);
        // Closed within the pass, since io_output refuses a second open while its first handle
        // lives.
        EXPECT_TRUE(zvCloseFilePlugin(plugin));
      }
      EXPECT_EQ(traced[0], traced[1]);
      // Two empty texts would be equal as well, so the comparison counts only if something was
      // traced.
      EXPECT_NE(traced[0], "");
    }
  }
}

// What a handle's writes clip is counted on that handle alone, and a
// handle whose file opens starts at none, wherever an earlier one lay.
TEST_F(OpenTest, EachHandleCountsItsOwnClips) {
  const double over[4] = {1.5, -2.0, 0.25, 1.0};
  zvWaveInfo first_info = wave(16, 1, 8000.0), second_info = wave(16, 1, 8000.0);
  // The handles come from two fixtures because io_output gives out one instance at a time.
  zvPlugin* first = open(fixturePath("io_output"), file("a.zvf").c_str(), "w", 0, &first_info);
  zvPlugin* second = open(fixturePath("io_rw"), file("b.zvf").c_str(), "w", 0, &second_info);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // At 16 bits 1.5, -2.0 and 1.0 clip and 0.25 does not, so this write adds 3 to the first handle.
  // The next one starts at over + 2 and sends 0.25 and 1.0, adding 1 to the second handle.
  EXPECT_EQ(zvWritePluginDoubleWeighted(first, over, 4, 1.0), 4);
  EXPECT_EQ(zvWritePluginDoubleWeighted(second, over + 2, 2, 1.0), 2);
  double peak = 0.0;
  EXPECT_EQ(zvTakePluginClipCount(second, &peak), 1);  // +1.0 is past 32767/32768
  EXPECT_EQ(peak, 1.0);
  EXPECT_EQ(zvWritePluginDoubleWeighted(first, over, 2, 1.0), 2);
  EXPECT_TRUE(zvCloseFilePlugin(second));
  // 3 clips from the first write and 2 from the repeated 1.5 and -2.0 make 5, untouched by taking
  // and closing the other handle. The peak is a magnitude, so -2.0 is reported as 2.0. Taking the
  // count also resets it, as the next check shows.
  EXPECT_EQ(zvTakePluginClipCount(first, &peak), 5);
  EXPECT_EQ(peak, 2.0);
  EXPECT_EQ(zvTakePluginClipCount(first, &peak), 0);
  // Leaves one clip that is not taken before the close. If the next handle got the same memory
  // without being cleared, it would start at 1.
  EXPECT_EQ(zvWritePluginDoubleWeighted(first, over, 1, 1.0), 1);
  EXPECT_TRUE(zvCloseFilePlugin(first));
  zvWaveInfo again_info = wave(16, 1, 8000.0);
  zvPlugin* again = open(fixturePath("io_output"), file("c.zvf").c_str(), "w", 0, &again_info);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(zvTakePluginClipCount(again, &peak), 0);
  EXPECT_EQ(peak, 0.0);
  EXPECT_TRUE(zvCloseFilePlugin(again));
}

// The whole sequence for a writer, in the order the plugin sees it.
TEST_F(OpenTest, WriterSequenceInOrder) {
  const std::string target = file("out.zvf");
  zvWaveInfo info = wave(24, 2, 48000.0);
  std::strcpy(info.file_type, "raw");
  // A buffer size and a length are set so that the two calls that pass them on appear in the log;
  // the tests with neither show no such lines for a reader.
  info.buffer_size = 4096;
  info.length = 1000;
  zvSongInfo song;
  zvInitSongInfo(&song);
  song.info_mask = ZV_SONG_INFO_TITLE;
  std::strcpy(song.title, "Song");
  TraceCapture traces(20);
  zvPlugin* plugin =
      open(fixturePath("io_output"), target.c_str(), "w", 0, &info, &song,
           {"wavry", "-iofixture-fail-block", "5", "-q", "-iofixture-fail-result", "-9", "in.zvf"});
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(error_, 1);
  // The order matters to a plugin: the format, sizes, tags and options are all in place before its
  // open is called, and the song information is read back after it.
  EXPECT_EQ(calls("io_output"),
            (std::vector<std::string>{"init_instance io_output",
                                      "set_file_type io_output 0",
                                      "set_file_type io_output 1",
                                      "set_num_channel io_output 2",
                                      "set_samp_bit io_output 24",
                                      "set_samp_freq io_output 48000",
                                      "set_buffer_size io_output 4096",
                                      "set_total_length io_output 1000",
                                      "set_song_info io_output 0x2 Song",
                                      "set_options io_output fail_block=5 fail_result=-9",
                                      "open io_output " + target + " w",
                                      "get_song_info io_output 0x2"}));
  const std::string text = traces.text();
  EXPECT_TRUE(inOrder(text, {"openFilePlugin: plugin_name = " + fixturePath("io_output") + "\n",
                             "openFilePlugin: load plugin done\n",
                             "openFilePlugin: set wave_info done\n",
                             "openFilePlugin: update options done\n",
                             "zvOpenPlugin: open done: err = 1\n",
                             "openFilePlugin: length = 0\n"}))
      << text;
  EXPECT_STREQ(info.file_type, "raw");
  EXPECT_STREQ(info.file_desc, "Headerless samples");
  EXPECT_STREQ(info.file_filter, "*.raw");
  EXPECT_EQ(info.buffer_size, 4096);
  EXPECT_EQ(info.samp_bit, 24);
  EXPECT_EQ(info.num_channel, 2);
  EXPECT_EQ(info.samp_freq, 48000.0);
  // A pure writer reports no length, whatever it was told.
  EXPECT_EQ(info.length, 0);
  EXPECT_TRUE(zvCloseFilePlugin(plugin));
  // Read after the close. The header carries the negotiated 24 bits, 2 channels and 48000, and
  // nothing follows it because no sample was written.
  EXPECT_EQ(readFile(target), "zvf 24 2 48000\n");
}

// A plugin that can also read is asked for its length even when it writes. The 50 passed in goes
// to set_total_length and is then replaced by the plugin's own answer of 0.
TEST_F(OpenTest, ReadWriteWriterReportsItsLength) {
  zvWaveInfo info = wave(16, 1, 8000.0);
  info.length = 50;
  zvPlugin* plugin = open(fixturePath("io_rw"), file("x.zvf").c_str(), "w", 0, &info);
  ASSERT_NE(plugin, nullptr);
  EXPECT_TRUE(called("io_rw", "set_total_length"));
  EXPECT_TRUE(called("io_rw", "get_total_length"));
  EXPECT_EQ(info.length, 0);  // nothing written yet
  EXPECT_TRUE(zvCloseFilePlugin(plugin));
}

// Uses the fixture whose refusal of 2 channels fails a writer with -14. Mode "a" opens with it all
// the same, and the title is not handed over although the mask asks for it.
TEST_F(OpenTest, ModeAIsNeverConfiguredAsAWriter) {
  const std::string sound = soundFile("x.zvf", 2, "zvf 16 1 8000\n");
  zvWaveInfo info = wave(16, 2, 8000.0);
  zvSongInfo song{};
  song.info_mask = ZV_SONG_INFO_TITLE;
  zvPlugin* plugin =
      open(fixturePath("io_refuse_channels"), sound.c_str(), "a", 0, &info, &song);
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(error_, 1);
  EXPECT_TRUE(called("io_refuse_channels", "open"));
  // The last call asks for song information with a mask of 0x0, so the record was cleared before
  // the plugin saw it.
  EXPECT_EQ(calls("io_refuse_channels").back(), "get_song_info io_refuse_channels 0x0");
  EXPECT_FALSE(called("io_refuse_channels", "set_song_info"));
  EXPECT_TRUE(zvCloseFilePlugin(plugin));

  EXPECT_EQ(open("", sound.c_str(), "a", 0, &info), nullptr);
  EXPECT_EQ(error_, ZV_PLUGIN_ERROR_NOT_FOUND);
}

// --- Song information ---

TEST_F(OpenTest, WriterGetsTagsOnlyWhenThereAreAny) {
  zvWaveInfo info = wave(16, 1, 8000.0);
  zvSongInfo song;
  // Fills the record with bytes that are not zero, so the comparison below can tell a cleared
  // record from an untouched one. The mask is then set to 0, meaning no tags to write.
  std::memset(&song, 0x41, sizeof song);
  song.info_mask = 0;
  zvPlugin* plugin = open(fixturePath("io_output"), file("x.zvf").c_str(), "w", 0, &info, &song);
  ASSERT_NE(plugin, nullptr);
  EXPECT_FALSE(called("io_output", "set_song_info"));
  const zvSongInfo cleared{};
  EXPECT_EQ(std::memcmp(&song, &cleared, sizeof song), 0);
  EXPECT_TRUE(zvCloseFilePlugin(plugin));
}

// The mask coming in does not survive: title and artist are set, but the mask afterwards names
// only the title that the plugin supplied. The empty artist proves that the filler bytes were
// cleared and not just left unmarked.
TEST_F(OpenTest, ReaderFillsAClearedRecord) {
  const std::string sound = soundFile("x.zvf", 2, "zvf 16 1 8000\n");
  zvWaveInfo info = wave(0, 0, 0.0);
  zvSongInfo song;
  std::memset(&song, 0x41, sizeof song);
  song.info_mask = ZV_SONG_INFO_TITLE | ZV_SONG_INFO_ARTIST;
  zvPlugin* plugin = open(fixturePath("io_input"), sound.c_str(), "r", 0, &info, &song);
  ASSERT_NE(plugin, nullptr);
  EXPECT_FALSE(called("io_input", "set_song_info"));
  EXPECT_TRUE(called("io_input", "get_song_info"));
  EXPECT_EQ(song.info_mask, static_cast<uint32_t>(ZV_SONG_INFO_TITLE));
  EXPECT_STREQ(song.title, "Fixture song");
  EXPECT_STREQ(song.artist, "");
  EXPECT_TRUE(zvCloseFilePlugin(plugin));
}

// Without a wave record the song record is left alone too. Neither get_song_info nor
// get_total_length is logged, and the title keeps its text.
TEST_F(OpenTest, WithoutWaveInformationOnlyOptionsAndOpen) {
  const std::string sound = soundFile("x.zvf", 2, "zvf 16 1 8000\n");
  zvSongInfo song{};
  song.info_mask = ZV_SONG_INFO_TITLE;
  std::strcpy(song.title, "kept");
  zvPlugin* plugin = open(fixturePath("io_input"), sound.c_str(), "r", 0, nullptr, &song);
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(calls("io_input"),
            (std::vector<std::string>{"init_instance io_input",
                                      "set_options io_input fail_block=-1 fail_result=0",
                                      "open io_input " + sound + " r"}));
  EXPECT_STREQ(song.title, "kept");
  EXPECT_TRUE(zvCloseFilePlugin(plugin));
}

// --- Read-back fallbacks ---

TEST_F(OpenTest, ReadBackKeepsFieldsThePluginCannotFill) {
  // The first plugin has names alone: its type name stands in for the description, and the filter,
  // which it can't give, keeps the caller's text. The second one has descriptions but none for
  // raw, so there the name does not stand in and the description stays empty.
  zvWaveInfo info = wave(16, 1, 8000.0);
  std::strcpy(info.file_filter, "kept");
  TraceCapture traces(50);
  zvPlugin* plugin = open(fixturePath("io_names_only"), file("x.zvf").c_str(), "w", 0, &info);
  ASSERT_NE(plugin, nullptr);
  EXPECT_STREQ(info.file_type, "zvf");
  EXPECT_STREQ(info.file_desc, "zvf");  // its name, for want of a description
  EXPECT_STREQ(info.file_filter, "kept");
  EXPECT_NE(traces.text().find("openFilePlugin: xzvGetPluginFileFilter failed\n"),
            std::string::npos);
  EXPECT_TRUE(zvCloseFilePlugin(plugin));

  const std::string sound = soundFile("y.zvf", 2, "zvf 16 1 8000\n");
  zvWaveInfo sparse = wave(0, 0, 0.0);
  std::strcpy(sparse.file_type, "raw");
  plugin = open(fixturePath("io_sparse"), sound.c_str(), "r", 0, &sparse);
  ASSERT_NE(plugin, nullptr);
  EXPECT_STREQ(sparse.file_type, "raw");
  EXPECT_STREQ(sparse.file_desc, "");  // the type has no description
  EXPECT_STREQ(sparse.file_filter, "*");
  EXPECT_NE(traces.text().find("openFilePlugin: xzvGetPluginFileDescription failed\n"),
            std::string::npos);
  EXPECT_TRUE(zvCloseFilePlugin(plugin));
}

// --- Failures ---

struct FailureCase {
  const char* name;
  const char* plugin;  // a fixture case, or a name as given
  // True when plugin is a fixture to be turned into its path, false when the text goes to the open
  // as it stands. An empty text asks for the automatic choice.
  bool fixture;
  const char* mode;
  int error;
  // Must appear in the trace. It tells apart the failures that share a code, such as a plugin of
  // the wrong kind and a missing mode, which both give ZV_PLUGIN_ERROR.
  const char* trace;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class OpenFailureTest : public OpenTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(OpenFailureTest, ErrorCodeAndNoHandle) {
  const FailureCase& c = GetParam();
  // Gives the automatic choice a reader to ask, so "nothing suits" means that a candidate turned
  // the file down and not that the directories were empty.
  install("io_input", "s1", "reader");
  const std::string name = c.fixture ? fixturePath(c.plugin) : std::string(c.plugin);
  zvWaveInfo info = wave(0, 0, 0.0);
  TraceCapture traces(30);
  // No fixture takes a ".wav" file, and a reader cannot open a missing one.
  EXPECT_EQ(open(name, file("missing.wav").c_str(), c.mode, 0, &info), nullptr);
  EXPECT_EQ(error_, c.error);
  EXPECT_NE(traces.text().find(c.trace), std::string::npos) << traces.text();
}

// The rows fail at different stages, from the missing mode and the search through loading and
// making the instance to the open itself. In "open refuses" the -20 is the plugin's own result,
// handed to the caller unchanged.
INSTANTIATE_TEST_SUITE_P(
    Codes, OpenFailureTest,
    ::testing::Values(
        FailureCase{"not an I/O plugin", "good_single", true, "r", ZV_PLUGIN_ERROR,
                    "zvOpenPlugin: error: not I/O plugin\n"},
        FailureCase{"wrong revision", "io_input12", true, "r", ZV_PLUGIN_ERROR,
                    "zvOpenPlugin: error: not I/O plugin\n"},
        FailureCase{"cannot load", "no_such_plugin", false, "r", ZV_PLUGIN_ERROR_LOAD,
                    "openFilePlugin: can't load plugin: no_such_plugin\n"},
        FailureCase{"nothing suits", "", false, "r", ZV_PLUGIN_ERROR_NOT_FOUND,
                    "openFilePlugin: can't find suitable plugin.\n"},
        FailureCase{"instance fails", "io_instance_fails", true, "r",
                    ZV_PLUGIN_ERROR_INIT_INSTANCE, "openFilePlugin: instantiate error\n"},
        FailureCase{"open refuses", "io_input", true, "r", -20,
                    "zvOpenPlugin: open done: err = -20\n"},
        FailureCase{"named without a mode", "io_input", true, nullptr, ZV_PLUGIN_ERROR,
                    "zvOpenFilePlugin: no mode\n"}));

// The second open is refused while the first handle lives and must not harm it: the first still
// closes well, and after that the same open succeeds.
TEST_F(OpenTest, SingleInstancePluginRefusesASecondOpen) {
  zvWaveInfo info = wave(16, 1, 8000.0);
  zvPlugin* first = open(fixturePath("io_output"), file("a.zvf").c_str(), "w", 0, &info);
  ASSERT_NE(first, nullptr);
  TraceCapture traces(10);
  EXPECT_EQ(open(fixturePath("io_output"), file("b.zvf").c_str(), "w", 0, &info), nullptr);
  EXPECT_EQ(error_, ZV_PLUGIN_ERROR_INSTANTIATABLE);
  EXPECT_NE(traces.text().find("openFilePlugin: not instantiatable\n"), std::string::npos);
  EXPECT_TRUE(zvCloseFilePlugin(first));
  zvPlugin* second = open(fixturePath("io_output"), file("b.zvf").c_str(), "w", 0, &info);
  EXPECT_NE(second, nullptr);
  EXPECT_TRUE(zvCloseFilePlugin(second));
  // No error pointer is needed.
  EXPECT_EQ(zvOpenFilePlugin("no_such_plugin", nullptr, "r", 0, nullptr, nullptr, 0, nullptr,
                             nullptr),
            nullptr);
}

// --- Closing ---

TEST_F(OpenTest, CloseWithoutCloseEntryReleasesButFails) {
  // A plugin without a close entry makes the close report false, but its instance is freed
  // nonetheless. Callers can't take false to mean that the handle is still open.
  zvWaveInfo info = wave(16, 1, 8000.0);
  zvPlugin* plugin = open(fixturePath("io_noclose"), file("x.zvf").c_str(), "w", 0, &info);
  ASSERT_NE(plugin, nullptr);
  EXPECT_FALSE(zvCloseFilePlugin(plugin));
  EXPECT_EQ(calls("io_noclose").back(), "free_instance io_noclose");
  // Released: the single instance may be made again.
  plugin = open(fixturePath("io_noclose"), file("x.zvf").c_str(), "w", 0, &info);
  ASSERT_NE(plugin, nullptr);
  EXPECT_FALSE(zvCloseFilePlugin(plugin));

  plugin = open(fixturePath("io_output"), file("y.zvf").c_str(), "w", 0, &info);
  ASSERT_NE(plugin, nullptr);
  EXPECT_TRUE(zvCloseFilePlugin(plugin));
  const std::vector<std::string> lines = calls("io_output");
  // The size is unsigned, so taking 2 from a shorter list would wrap around to a huge index.
  ASSERT_GE(lines.size(), 2u);
  // The plugin's close must come before its instance is freed, as the two last lines of its log
  // show.
  EXPECT_EQ(lines[lines.size() - 2], "close io_output");
  EXPECT_EQ(lines.back(), "free_instance io_output");

  EXPECT_FALSE(zvCloseFilePlugin(nullptr));
  zvPlugin* other = zvLoadPlugin(fixturePath("good_single").c_str());
  ASSERT_NE(other, nullptr);
  TraceCapture traces(80);
  // A handle from zvLoadPlugin whose plugin does no I/O is turned down with false, like the null
  // pointer above, and the trace gives the reason.
  EXPECT_FALSE(zvCloseFilePlugin(other));
  EXPECT_NE(traces.text().find("zvIsIoPlugin: not I/O plugin\n"), std::string::npos);
}

}  // namespace
