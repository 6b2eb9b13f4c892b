// Files that end before the length their header states: cut inside the
// last frame, the whole frames convert and the begun one is told of; cut
// any further, or damaged, what is there converts and the run says it is
// a read error. Nothing shorter than its header says ends with status 0.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/cli/soundfiles.h"
#include "tests/cli/wavryfixture.h"

namespace {

using namespace wavrytest;

// Enough for several FLAC blocks.
constexpr int kFrames = 20000;
constexpr int kChannels = 2;

struct CutCase {
  const char* name;
  int format;
  // Bytes cut from the end; kHalf cuts the file in half.
  long cut;
  // The frames the output keeps (-1: not checked), and the begun frame's
  // samples told of (0: none, the run is a read error).
  long frames;
  int begun;
};

constexpr long kHalf = -1;

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

// A tone, which codes in FLAC blocks of several kinds.
SoundFile toneIn(int format) {
  SoundFile sound = ramp16(kChannels, 8000, kFrames);
  sound.format = format;
  for (std::size_t i = 0; i < sound.samples.size(); ++i)
    sound.samples[i] = static_cast<std::int32_t>(std::lround(8000.0 * std::sin(0.05 * static_cast<double>(i))));
  return sound;
}

class CutShortTest : public WavryTest, public ::testing::WithParamInterface<CutCase> {
 protected:
  // The whole file; sox codes the FLAC, as most FLAC files are coded by
  // another program than the reader's library.
  std::string makeWhole(int format) {
    const int major = format & SF_FORMAT_TYPEMASK;
    if (major != SF_FORMAT_FLAC && major != SF_FORMAT_MPEG) return make("whole", toneIn(format));
    const std::string wav = make("whole.wav", toneIn(SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    const std::string coded = path(major == SF_FORMAT_FLAC ? "whole.flac" : "whole.mp3");
    if (major == SF_FORMAT_FLAC) {
      const std::string command = std::string(SOX_PROGRAM) + " '" + wav + "' '" + coded + "'";
      EXPECT_EQ(std::system(command.c_str()), 0);
    } else {
      // lame's gapless header states the frames exactly.
      EXPECT_TRUE(runFfmpeg("-i '" + wav + "' -c:a libmp3lame '" + coded + "'"));
    }
    return coded;
  }
  std::string oggByFfmpeg();
};

TEST_P(CutShortTest, IsToldAndNeverPassesForWhole) {
  const CutCase& c = GetParam();
  const std::string whole = readFile(makeWhole(c.format));
  const std::size_t keep = c.cut == kHalf ? whole.size() / 2 : whole.size() - c.cut;
  const std::string name = path(std::string("cut-") + c.name);
  writeFile(name, whole.substr(0, keep));
  const ProgramResult result = wavry({"-nosetup", "-q", "-O", path("out.wav"), name});
  const SoundFile out = readSound(path("out.wav"));
  if (c.begun > 0) {
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "The last frame of " + name + " holds " + std::to_string(c.begun) +
                              " of its 2 samples and is dropped\n");
    EXPECT_EQ(out.frames(), c.frames);
    return;
  }
  EXPECT_EQ(result.status, 2) << result.err;
  EXPECT_TRUE(contains(result.err, "Read error in " + name + " after ")) << result.err;
  // A FLAC decoder may lose sync at the cut first, which libsndfile says.
  const bool lost_sync = contains(result.err, "lost sync");
  EXPECT_TRUE(lost_sync || contains(result.err, "the file ends before the " +
                                                     std::to_string(kFrames) +
                                                     " frames its header states"))
      << result.err;
  if (c.frames >= 0) {
    EXPECT_EQ(out.frames(), c.frames);
  }
}

// Stereo frames of 4 bytes (16-bit), 6 (24-bit) and 8 (float).
const CutCase kCutCases[] = {
    {"wav16-1", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, kFrames - 1, 1},
    {"wav16-2", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, kFrames - 1, 1},
    {"wav16-3", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3, kFrames - 1, 0},
    {"wav16-4", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 4, kFrames - 1, 0},
    {"wav16-1000", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1000, kFrames - 250, 0},
    {"wav16-half", SF_FORMAT_WAV | SF_FORMAT_PCM_16, kHalf, -1, 0},
    {"wav24-1", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, kFrames - 1, 1},
    {"wav24-3", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 3, kFrames - 1, 1},
    {"wav24-999", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 999, kFrames - 167, 0},
    {"float-1", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, kFrames - 1, 1},
    {"float-3", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 3, kFrames - 1, 1},
    {"float-half", SF_FORMAT_WAV | SF_FORMAT_FLOAT, kHalf, -1, 0},
    {"aiff-2", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, kFrames - 1, 1},
    {"aiff-1000", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1000, kFrames - 250, 0},
    {"aiff-half", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, kHalf, -1, 0},
    {"caf-2", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 2, kFrames - 1, 1},
    {"caf-1000", SF_FORMAT_CAF | SF_FORMAT_FLOAT, 1000, -1, 0},
    {"w64-2", SF_FORMAT_W64 | SF_FORMAT_PCM_16, 2, kFrames - 1, 1},
    {"w64-1000", SF_FORMAT_W64 | SF_FORMAT_PCM_16, 1000, kFrames - 250, 0},
    {"w64-half", SF_FORMAT_W64 | SF_FORMAT_PCM_16, kHalf, -1, 0},
    {"au-2", SF_FORMAT_AU | SF_FORMAT_PCM_16, 2, kFrames - 1, 1},
    {"au-1000", SF_FORMAT_AU | SF_FORMAT_PCM_16, 1000, kFrames - 250, 0},
    {"au-ulaw-half", SF_FORMAT_AU | SF_FORMAT_ULAW, kHalf, -1, 0},
    {"wavex-1000", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 1000, kFrames - 250, 0},
    {"rf64-1000", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 1000, kFrames - 250, 0},
    {"flac-2", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, -1, 0},
    {"flac-100", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 100, -1, 0},
    {"flac-half", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, kHalf, -1, 0},
    {"mp3-1000", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1000, -1, 0},
    {"mp3-half", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, kHalf, -1, 0},
};

// Bytes of the middle of the file zeroed, or a WAV's data size made
// larger: never passed for whole. The Ogg file is ffmpeg's, whose damaged
// page libsndfile still opens, finding no length.
std::string CutShortTest::oggByFfmpeg() {
  const std::string wav = make("tone.wav", toneIn(SF_FORMAT_WAV | SF_FORMAT_PCM_16));
  EXPECT_TRUE(runFfmpeg("-i '" + wav + "' -c:a libvorbis '" + path("tone.ogg") + "'"));
  return path("tone.ogg");
}

TEST_F(CutShortTest, DamagedFilesAreReadErrors) {
  const struct {
    const char* name;
    int format;
    std::size_t damaged_at;  // 0: the middle
  } cases[] = {
      {"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 0},
      {"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 0},
      {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0},
      {"wav-size", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 41},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = readFile(makeWhole(c.format));
    if ((c.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG) bytes = readFile(oggByFfmpeg());
    if (c.damaged_at > 0) {
      bytes[c.damaged_at] = '\x7f';
    } else {
      bytes.replace(bytes.size() / 2, 64, std::string(64, '\0'));
    }
    const std::string name = path(std::string("damaged-") + c.name);
    writeFile(name, bytes);
    const ProgramResult result = wavry({"-nosetup", "-O", path("out.wav"), name});
    EXPECT_EQ(result.status, 2) << result.err;
    // libsndfile may refuse the file at once, and then another reader
    // that claims it may refuse it with its reason.
    EXPECT_TRUE(contains(result.err, "Read error in " + name + " after ") ||
                contains(result.err, "This file is not supported: " + name) ||
                contains(result.err, "Can't open input file: " + name))
        << result.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Types, CutShortTest, ::testing::ValuesIn(kCutCases),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name) c = c == '-' ? '_' : c;
                           return name;
                         });

}  // namespace

namespace {

using namespace wavrytest;

// A reader's file of the I/O fixture: its header line, then 16-bit mono.
std::string fixtureFile(const std::string& header, int frames) {
  std::string bytes = header + "\n";
  for (int i = 0; i < frames; ++i) {
    const auto sample = static_cast<std::int16_t>(i * 13 - 3000);
    bytes.append(reinterpret_cast<const char*>(&sample), sizeof sample);
  }
  return bytes;
}

// An estimated length is no promise: an input more than 1 % short of it
// converts what it holds, with a warning that names both lengths.
TEST_F(WavryTest, InputWellShortOfItsEstimatedLengthIsWarnedOf) {
  runner_->set("ZV_PLUGIN_PATH", std::string(ZV_FIXTURE_PLUGIN_DIR) + "/io_input");
  const struct {
    int frames;
    bool warned;
  } cases[] = {{1000, false}, {990, false}, {989, true}, {400, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frames);
    writeFile(path("in.zvf"), fixtureFile("zvf 16 1 8000 estimate 1000", c.frames));
    const ProgramResult result = wavry({"-nosetup", "-q", "-O", path("out.wav"), path("in.zvf")});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, c.warned ? path("in.zvf") + " ends after " + std::to_string(c.frames) +
                                         " frames, more than 1 % short of its estimated 1000\n"
                                   : "");
    EXPECT_EQ(readSound(path("out.wav")).frames(), c.frames);
  }
}

// A reader that says its sound was made at another width than it hands
// over has that width written, unless -ob asks for another.
TEST_F(WavryTest, WidthTheSoundWasMadeAtIsWrittenByDefault) {
  runner_->set("ZV_PLUGIN_PATH", std::string(ZV_FIXTURE_PLUGIN_DIR) + "/io_input");
  writeFile(path("in.zvf"), fixtureFile("zvf 16 1 8000 source 24", 100));
  const struct {
    std::vector<std::string> options;
    int subtype;
  } cases[] = {{{}, SF_FORMAT_PCM_24}, {{"-ob", "16"}, SF_FORMAT_PCM_16}};
  for (const auto& c : cases) {
    std::vector<std::string> args = {"-nosetup", "-q", "-O", path("out.wav"), path("in.zvf")};
    args.insert(args.begin(), c.options.begin(), c.options.end());
    const ProgramResult result = wavry(args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(isWave(readSound(path("out.wav")), c.subtype));
  }
}

// An MP3 with bytes past the size its Xing header states: mpg123 says so
// on standard error as libsndfile opens it, which is none of the user's
// business; the sound converts, and the run says nothing.
TEST_F(WavryTest, LibraryLinesOfAnOpeningFileNeverReachTheTerminal) {
  const std::string in = make("in.wav", ramp16(2, 44100, 4410));
  ASSERT_EQ(wavry({"-nosetup", "-q", "-O", path("x.mp3"), in}).status, 0);
  writeFile(path("long.mp3"), readFile(path("x.mp3")) + std::string(300, 'U'));
  const ProgramResult result =
      wavry({"-nosetup", "-q", "-O", path("out.wav"), path("long.mp3")});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_GT(readSound(path("out.wav")).frames(), 0);
}

}  // namespace
