// wavry writing M4A, WebM and Matroska through output_ffmpeg, judged by
// ffmpeg and by input_ffmpeg; which writer a name gets, and the names no
// writer takes.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/version.h>
}

#include "tests/cli/soundfiles.h"
#include "tests/cli/wavryfixture.h"

namespace {

using namespace wavrytest;

// A second and a half of two tones and a little noise in each channel,
// something like music for a perceptual codec.
SoundFile music(int rate) {
  SoundFile sound{SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, rate, {}};
  std::srand(7);
  const int frames = rate * 3 / 2 + 11;
  for (int i = 0; i < frames; ++i) {
    for (int c = 0; c < 2; ++c) {
      const double t = static_cast<double>(i) / rate;
      const double v = 0.3 * std::sin(2 * M_PI * (330.0 + 110 * c) * t) +
                       0.2 * std::sin(2 * M_PI * 1234.5 * t) +
                       0.02 * (std::rand() / static_cast<double>(RAND_MAX) - 0.5);
      sound.samples.push_back(static_cast<int>(std::lround(v * 32767)));
    }
  }
  return sound;
}

// The signal-to-noise ratio of got against expected, over expected's length.
double snrDb(const std::vector<double>& expected, const std::vector<double>& got) {
  double signal = 0, noise = 0;
  for (std::size_t i = 0; i < expected.size() && i < got.size(); ++i) {
    signal += expected[i] * expected[i];
    noise += (got[i] - expected[i]) * (got[i] - expected[i]);
  }
  return 10 * std::log10(signal / noise);
}

class WavryFfmpegWriterTest : public WavryTest {
 protected:
  // The output of a command run through the shell, with its status.
  static std::string run(const std::string& command, int* status = nullptr) {
    std::string out;
    if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
      char block[4096];
      for (std::size_t n; (n = std::fread(block, 1, sizeof block, pipe)) > 0;) out.append(block, n);
      const int ended = pclose(pipe);
      if (status != nullptr) *status = WIFEXITED(ended) ? WEXITSTATUS(ended) : -1;
    }
    return out;
  }
  static std::string ffmpeg(const std::string& args) {
    return run(std::string(FFMPEG_PROGRAM) + " -nostdin -v error -y " + args);
  }
  static std::string ffprobe(const std::string& entries, const std::string& file) {
    return run(std::string(FFPROBE_PROGRAM) + " -v error -of default=nw=1 -show_entries " +
               entries + " '" + file + "'");
  }
  // The integrated loudness ffmpeg's ebur128 filter measures, in LUFS.
  static double loudness(const std::string& file) {
    const std::string out =
        run(std::string(FFMPEG_PROGRAM) + " -nostdin -i '" + file + "' -af ebur128 -f null -");
    const std::size_t at = out.rfind("I:");
    return at == std::string::npos ? NAN : std::atof(out.c_str() + at + 2);
  }
  // What ffmpeg decodes file into, on the full scale.
  std::vector<double> ffmpegDecode(const std::string& file) {
    const std::string wav = file + ".ffmpeg.wav";
    ffmpeg("-i '" + file + "' -c:a pcm_f32le '" + wav + "'");
    return readFullScale(wav);
  }
  ProgramResult convert(std::vector<std::string> args) {
    args.insert(args.begin(), {"-nosetup", "-q"});
    return wavry(args);
  }
};

TEST_F(WavryFfmpegWriterTest, AacIsReadBackAtItsLengthAndSoundsTheSame) {
  const SoundFile made = music(44100);
  const std::string in = make("in.wav", made);
  ASSERT_EQ(convert({"-O", path("x.m4a"), in}).status, 0);
  EXPECT_EQ(ffprobe("stream=codec_name,duration_ts", path("x.m4a")),
            "codec_name=aac\nduration_ts=" + std::to_string(made.frames()) + "\n");
  const std::vector<double> original = readFullScale(in);
  // FFmpeg's decoder keeps the padding of the last AAC frame; the sound
  // itself starts where the input did.
  const std::vector<double> by_ffmpeg = ffmpegDecode(path("x.m4a"));
  ASSERT_GE(by_ffmpeg.size(), original.size());
  EXPECT_GE(snrDb(original, by_ffmpeg), 12.0);
  const ProgramResult back = wavry({"-nosetup", "-O", path("back.wav"), path("x.m4a")});
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_TRUE(contains(back.out, "Total Length: " + std::to_string(made.frames()) + "\n"))
      << back.out;
  EXPECT_GE(snrDb(original, readFullScale(path("back.wav"))), 12.0);
  EXPECT_NEAR(loudness(path("x.m4a")), loudness(in), 0.5);
}

TEST_F(WavryFfmpegWriterTest, AlacIsBitExactForFfmpegAndForInputFfmpeg) {
  const SoundFile made = music(48000);
  const std::string in = make("in.wav", made);
  ASSERT_EQ(convert({"-OF", "alac", "-O", path("x.m4a"), in}).status, 0);
  EXPECT_EQ(ffprobe("stream=codec_name", path("x.m4a")), "codec_name=alac\n");
  EXPECT_EQ(ffmpegDecode(path("x.m4a")), readFullScale(in));
  ASSERT_EQ(convert({"-O", path("back.wav"), path("x.m4a")}).status, 0);
  EXPECT_EQ(readSound(path("back.wav")).samples, made.samples);
}

// Opus, Vorbis and FLAC in Matroska end where the sound does.
TEST_F(WavryFfmpegWriterTest, WebmAndMatroskaDecodeToTheirLength) {
  const SoundFile made = music(48000);
  const std::string in = make("in.wav", made);
  for (const char* name : {"x.webm", "x.mka"}) {
    ASSERT_EQ(convert({"-O", path(name), in}).status, 0) << name;
    EXPECT_EQ(ffmpegDecode(path(name)).size(), made.samples.size()) << name;
  }
  ASSERT_EQ(convert({"-OF", "webm-vorbis", "-O", path("v.webm"), in}).status, 0);
  EXPECT_EQ(ffmpegDecode(path("v.webm")).size(), made.samples.size());
  ASSERT_EQ(convert({"-OF", "mka-flac", "-O", path("f.mka"), in}).status, 0);
  EXPECT_EQ(ffmpegDecode(path("f.mka")), readFullScale(in));
}

TEST_F(WavryFfmpegWriterTest, TagsReachTheContainer) {
  const std::string src = make("src.wav", music(44100));
  ffmpeg("-i '" + src + "' -metadata title='Phone Memo' -metadata artist='Some Band' '" +
         path("tagged.wav") + "'");
  for (const char* name : {"x.m4a", "x.mka"}) {
    ASSERT_EQ(convert({"-or", "48000", "-O", path(name), path("tagged.wav")}).status, 0);
    // Matroska's keys are upper case.
    std::string tags = ffprobe("format_tags=title,artist", path(name));
    for (char& c : tags) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(contains(tags, "tag:title=phone memo\n")) << name << ": " << tags;
    EXPECT_TRUE(contains(tags, "tag:artist=some band\n")) << name << ": " << tags;
  }
}

TEST_F(WavryFfmpegWriterTest, OfHelpListsItsTypes) {
  const std::string in = make("in.wav", ramp16(1, 8000, 80));
  const ProgramResult result = convert({"-OF", "help", "-O", path("x.m4a"), in});
  EXPECT_EQ(result.status, 1);
  for (const char* line : {"  m4a (AAC in M4A)\n", "  alac (ALAC in M4A)\n",
                           "  webm (Opus in WebM)\n", "  mka-flac (FLAC in Matroska)\n"})
    EXPECT_TRUE(contains(result.out, line)) << line << " not in\n" << result.out;
}

// Which writer an output name gets without -op, and the names none takes.
struct NameCase {
  const char* name;
  std::vector<std::string> options;
  int status;
  const char* magic;  // the file's first bytes, or nullptr when refused
};

TEST_F(WavryFfmpegWriterTest, OutputNamesGetTheirFormatOrARefusal) {
  const std::string in = make("in.wav", ramp16(2, 44100, 4410));
  const NameCase cases[] = {
      {"x.txt", {}, 1, nullptr},
      {"x.xyz", {}, 1, nullptr},
      {"noext", {}, 0, "RIFF"},
      {"x.txt", {"-OF", "flac"}, 0, "fLaC"},
      {"x.txt", {"-OF", "wav"}, 0, "RIFF"},
      {"x.txt", {"-op", "output_wav"}, 0, "RIFF"},
      {"x.flac", {}, 0, "fLaC"},
      {"x.m4a", {}, 0, nullptr},
      {"x.aac", {}, 0, nullptr},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.options.empty() ? "" : " " + c.options[0]));
    const std::string out = path(c.name);
    std::filesystem::remove(out);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-O", out, in});
    const ProgramResult result = convert(args);
    EXPECT_EQ(result.status, c.status) << result.err;
    if (c.status == 1) {
      const std::string extension = std::string(c.name).substr(2);
      EXPECT_EQ(result.err, "No writer takes ." + extension +
                                " files; name another type, or choose one with -OF or -op\n");
      EXPECT_FALSE(std::filesystem::exists(out));
    } else if (c.magic != nullptr) {
      EXPECT_EQ(readFile(out).substr(0, 4), c.magic);
    } else {
      EXPECT_FALSE(contains(readFile(out).substr(0, 16), "RIFF"));
      EXPECT_TRUE(contains(ffprobe("stream=codec_name", out), "codec_name=aac")) << c.name;
    }
  }
  // A device takes WAV whatever it is called.
  EXPECT_EQ(convert({"-O", "/dev/null", in}).status, 0);
}

TEST_F(WavryFfmpegWriterTest, WithoutLibavformatM4aIsRefusedWithTheReason) {
  const std::string in = make("in.wav", ramp16(1, 8000, 800));
  if (!canHideLibraries()) GTEST_SKIP() << "no mount namespace for this user";
  const std::string soname = "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR);
  const ProgramResult result =
      wavryWithout(soname, {"-nosetup", "-q", "-O", path("x.m4a"), in});
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(contains(result.err, "No writer takes .m4a files (FFmpeg's " + soname +
                                       " cannot be loaded: "))
      << result.err;
  EXPECT_TRUE(contains(result.err, "); name another type, or choose one with -OF or -op\n"))
      << result.err;
  EXPECT_FALSE(std::filesystem::exists(path("x.m4a")));
}

// A type on a pipe: FLAC and M4A go back to finish their header or index,
// so they are made in a temporary file and copied to the pipe at the end;
// the reference decoder finds the FLAC file whole.
TEST_F(WavryFfmpegWriterTest, TypesGoToAPipe) {
  const SoundFile made = music(44100);
  const std::string in = make("in.wav", made);
  const std::string wavry = std::string("timeout 60 '") + WAVRY_PATH + "' -q -O - ";
  const auto piped = [&](const std::string& script) {
    return runner_->run("/bin/sh", {"-c", wavry + script}, dir_).status;
  };
  EXPECT_EQ(piped("-OF flac in.wav | cat > piped.flac"), 0);
  EXPECT_EQ(ffmpegDecode(path("piped.flac")), readFullScale(in));
  EXPECT_EQ(runner_->run("/bin/sh", {"-c", "flac -s -t piped.flac"}, dir_).status, 0);
  EXPECT_EQ(piped("-OF alac in.wav | cat > piped.m4a"), 0);
  EXPECT_EQ(ffmpegDecode(path("piped.m4a")), readFullScale(in));
  // The choice by type holds for the run only.
  EXPECT_TRUE(contains(readFile(setupFile()), "output_audio")) << readFile(setupFile());
}

}  // namespace
