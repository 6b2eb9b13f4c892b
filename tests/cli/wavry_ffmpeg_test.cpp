// wavry on the files people bring from phones, music stores and videos,
// made by the ffmpeg program: ALAC converts bit-exact, tags show, trims
// cut where FFmpeg's own decode says, and text is still refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/version.h>
}

#include "tests/cli/soundfiles.h"
#include "tests/cli/wavryfixture.h"

namespace {

using namespace wavrytest;

class WavryFfmpegTest : public WavryTest {
 protected:
  // Runs the ffmpeg program quietly; false when it fails.
  static bool ffmpeg(const std::string& args) {
    const std::string command =
        std::string(FFMPEG_PROGRAM) + " -nostdin -v error -y " + args + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
  }

  // in converted into out by wavry, without the settings an earlier run
  // saved (-o and -l are among them); the run's result.
  ProgramResult convert(const std::string& in, const std::string& out,
                        std::vector<std::string> options = {}) {
    options.insert(options.end(), {"-nosetup", "-q", "-O", out, in});
    return wavry(options);
  }
};

TEST_F(WavryFfmpegTest, AlacConvertsToTheSamplesOfItsSource) {
  const SoundFile made = ramp16(2, 44100, 20000);
  const std::string src = make("src.wav", made);
  ASSERT_TRUE(ffmpeg("-i '" + src + "' -c:a alac '" + path("in.m4a") + "'"));
  const ProgramResult result = convert(path("in.m4a"), path("out.wav"));
  ASSERT_EQ(result.status, 0) << result.err;
  const SoundFile back = readSound(path("out.wav"));
  EXPECT_TRUE(isWave(back, SF_FORMAT_PCM_16));
  EXPECT_EQ(back.channels, 2);
  EXPECT_EQ(back.rate, 44100);
  EXPECT_EQ(back.samples, made.samples);
}

TEST_F(WavryFfmpegTest, SongShowsTheContainersTags) {
  const std::string src = make("src.wav", ramp16(1, 8000, 800));
  ASSERT_TRUE(ffmpeg("-i '" + src + "' -c:a aac -metadata title='Phone Memo' "
                     "-metadata artist='Some Band' -metadata track=4/9 -metadata disc=2/3 "
                     "-metadata composer='Some Writer' '" + path("tagged.m4a") + "'"));
  const ProgramResult result = wavry({"-song", "-O", path("out.wav"), path("tagged.m4a")});
  ASSERT_EQ(result.status, 0) << result.err;
  for (const char* line : {"Title: Phone Memo\n", "Artist: Some Band\n", "Track: 4 / 9\n",
                           "Disc: 2 / 3\n", "Composer: Some Writer\n", "Software: Lavf"}) {
    EXPECT_TRUE(contains(result.out, line)) << line << " not in\n" << result.out;
  }
}

// -o and -l cut the decode exactly where FFmpeg's own decode of the whole
// file has those frames, for a lossy codec in M4A and for the sound of a
// video.
TEST_F(WavryFfmpegTest, TrimsAreSlicesOfTheWholeDecode) {
  const std::string src = make("src.wav", ramp16(1, 44100, 88200));
  ASSERT_TRUE(ffmpeg("-i '" + src + "' -c:a aac '" + path("aac.m4a") + "'"));
  ASSERT_TRUE(ffmpeg("-f lavfi -i testsrc=size=64x64:rate=5 -i '" + src +
                     "' -map 0:v -map 1:a -c:v libx264 -c:a aac -shortest '" +
                     path("video.mp4") + "'"));
  for (const char* name : {"aac.m4a", "video.mp4"}) {
    SCOPED_TRACE(name);
    const std::string in = path(name);
    ASSERT_TRUE(ffmpeg("-i '" + in + "' -vn -c:a pcm_f32le '" + in + ".ref.wav'"));
    const std::vector<double> whole = readFullScale(in + ".ref.wav");
    ASSERT_FALSE(whole.empty());
    // The whole file, then 0.25 s from 0.5 s on.
    const ProgramResult full = convert(in, in + ".wav");
    ASSERT_EQ(full.status, 0) << full.err;
    EXPECT_EQ(readFullScale(in + ".wav"), whole);
    const ProgramResult cut = convert(in, in + ".cut.wav", {"-o", "0.5", "-l", "0.25"});
    ASSERT_EQ(cut.status, 0) << cut.err;
    const std::vector<double> expected(whole.begin() + 22050, whole.begin() + 22050 + 11025);
    EXPECT_EQ(readFullScale(in + ".cut.wav"), expected);
  }
}

// A file cut short or with damaged bytes is a read error, as in any
// reader: status 2, and the output keeps the frames the message counts.
// The whole file converts as before, with nothing said.
TEST_F(WavryFfmpegTest, CutOrDamagedFilesAreReadErrors) {
  const std::string src = make("src.wav", ramp16(2, 44100, 44100));
  const struct {
    const char* name;
    const char* encode;
    bool cut;  // cut in half, or with a run of damaged bytes there
  } cases[] = {{"flac.mkv", "-c:a flac", true},
               {"aac.m4a", "-c:a aac -movflags +faststart", true},
               {"alac.m4a", "-c:a alac", false},
               {"aac-indexlast.m4a", "-c:a aac", false},
               {"opus.webm", "-c:a libopus", false},
               // Its decoder drops a block of start padding that the
               // duration counts.
               {"wma2.wma", "-c:a wmav2", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string whole = path(c.name);
    ASSERT_TRUE(ffmpeg("-i '" + src + "' " + c.encode + " '" + whole + "'"));
    const ProgramResult clean = convert(whole, whole + ".wav");
    EXPECT_EQ(clean.status, 0) << clean.err;
    EXPECT_EQ(clean.err, "");

    std::string bytes = readFile(whole);
    if (c.cut) {
      bytes.resize(bytes.size() / 2);
    } else {
      for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 600; ++i) bytes[i] ^= 0x5a;
    }
    const std::string broken = path(std::string("broken.") + c.name);
    writeFile(broken, bytes);
    const ProgramResult result = convert(broken, broken + ".wav");
    EXPECT_EQ(result.status, 2) << result.err;
    const std::int64_t kept = readSound(broken + ".wav").frames();
    EXPECT_LT(kept, 44100);
    EXPECT_TRUE(contains(result.err, "Read error in " + broken + " after " + std::to_string(kept) +
                                         " frames: "))
        << result.err;
  }
}

// Matroska states its duration in milliseconds, an estimate: a file that
// ends more than 1 % short of it converts, with a warning that names both
// lengths.
TEST_F(WavryFfmpegTest, EndingWellShortOfAnEstimatedLengthIsAWarning) {
  const SoundFile made = ramp16(1, 8000, 320000);
  ASSERT_TRUE(ffmpeg("-i '" + make("src.wav", made) + "' -c:a flac '" + path("in.mkv") + "'"));
  const std::string bytes = readFile(path("in.mkv"));
  // The segment's Duration element: its ID, an 8-byte size, a double.
  const std::size_t at = bytes.find("\x44\x89\x88");
  ASSERT_NE(at, std::string::npos);
  std::uint64_t written = 0;
  for (int i = 0; i < 8; ++i)
    written = written << 8 | static_cast<unsigned char>(bytes[at + 3 + i]);
  double milliseconds;
  std::memcpy(&milliseconds, &written, sizeof written);
  ASSERT_EQ(milliseconds, 40000.0);
  const struct {
    double milliseconds;
    const char* warning;
  } cases[] = {{40000.0, ""},
               {40320.0, ""},  // 0.8 % short
               {40480.0, " ends after 320000 frames, short of the 323840 its header estimates\n"},
               {60000.0, " ends after 320000 frames, short of the 480000 its header estimates\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.milliseconds);
    std::uint64_t bits;
    std::memcpy(&bits, &c.milliseconds, sizeof bits);
    std::string stated = bytes;
    for (int i = 7; i >= 0; --i, bits >>= 8) stated[at + 3 + i] = static_cast<char>(bits & 0xff);
    writeFile(path("stated.mkv"), stated);
    const ProgramResult result = convert(path("stated.mkv"), path("out.wav"));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, *c.warning ? "input_ffmpeg: " + path("stated.mkv") + c.warning : "");
    EXPECT_EQ(readSound(path("out.wav")).samples, made.samples);
  }
}

TEST_F(WavryFfmpegTest, TextIsStillNotSupported) {
  writeFile(path("notes.txt"), "Shopping list: milk, bread, a new pair of headphones.\n");
  const ProgramResult result = wavry({"-O", path("out.wav"), path("notes.txt")});
  EXPECT_TRUE(contains(result.err, "This file is not supported: " + path("notes.txt") + "\n"))
      << result.err;
}

// Without FFmpeg's libraries input_ffmpeg still loads: such files are not
// supported, and the run says why once; other files play on. The library
// is hidden in a mount namespace of the run's own, which needs the
// privilege to make one.
TEST_F(WavryFfmpegTest, WithoutFfmpegSuchFilesAreRefusedWithTheReason) {
  const std::string src = make("src.wav", ramp16(1, 8000, 800));
  ASSERT_TRUE(ffmpeg("-i '" + src + "' -c:a aac '" + path("in.m4a") + "'"));
  if (!canHideLibraries()) GTEST_SKIP() << "no mount namespace for this user";
  const std::string soname = "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR);
  const ProgramResult result =
      wavryWithout(soname, {"-nosetup", "-O", path("out.wav"), path("in.m4a"), src});
  EXPECT_TRUE(contains(result.err, "input_ffmpeg: FFmpeg's " + soname + " cannot be loaded: "))
      << result.err;
  EXPECT_EQ(count(result.err, "cannot be loaded"), 1u) << result.err;
  EXPECT_TRUE(contains(result.err, "This file is not supported: " + path("in.m4a") + "\n"))
      << result.err;
  EXPECT_EQ(readSound(path("out.wav")).samples, ramp16(1, 8000, 800).samples);
}

}  // namespace
