// -loudness and -norm end to end: the figures wavry prints held to
// ffmpeg's ebur128 meter on the same files, and normalised outputs held to
// their inputs sample by sample and to the meter.
#include <cmath>
#include <numbers>
#include <regex>
#include <string>
#include <vector>

#include "tests/cli/wavryfixture.h"

namespace wavrytest {
namespace {

constexpr int kFloat = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
constexpr int kDouble = SF_FORMAT_WAV | SF_FORMAT_DOUBLE;

// Loudness figures: integrated, range, true peak, sample peak.
struct Figures {
  double integrated = NAN, range = NAN, true_peak = NAN, sample_peak = NAN;
};

double number(const std::string& text) {
  return text == "-inf" ? -HUGE_VAL : std::stod(text);
}

// The figures of wavry's loudness lines, in order.
std::vector<Figures> loudnessLines(const std::string& out) {
  static const std::regex line(
      "Loudness: (\\S+) LUFS, range (\\S+) LU, true peak (\\S+) dBTP, sample peak (\\S+) dBFS\n");
  std::vector<Figures> found;
  for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
    found.push_back({number((*it)[1]), number((*it)[2]), number((*it)[3]), number((*it)[4])});
  return found;
}

// A sound as the test writes it: interleaved, on the full scale.
struct Sound {
  int channels = 2;
  int rate = 48000;
  std::vector<double> samples;
};

Sound tone(double seconds, int rate, double dbfs, int channels) {
  Sound sound{channels, rate, {}};
  const double peak = std::pow(10.0, dbfs / 20.0);
  for (int i = 0; i < static_cast<int>(seconds * rate); ++i) {
    for (int c = 0; c < channels; ++c)
      sound.samples.push_back(peak * std::sin(2 * std::numbers::pi * 1000.0 * i / rate));
  }
  return sound;
}

// Something like music: a chord that swells and fades, a bass line and
// short bright bursts, different in the two channels, so that loudness,
// range and the peaks between samples all have something to measure.
Sound music(double seconds) {
  Sound sound{2, 44100, {}};
  const double two_pi = 2 * std::numbers::pi;
  for (int i = 0; i < static_cast<int>(seconds * 44100); ++i) {
    const double t = i / 44100.0;
    const double swell = 0.55 + 0.45 * std::sin(two_pi * 0.25 * t);
    const double chord = 0.2 * (std::sin(two_pi * 261.6 * t) + std::sin(two_pi * 329.6 * t) +
                                std::sin(two_pi * 392.0 * t));
    const double bass = 0.25 * std::sin(two_pi * 55.0 * t + std::sin(two_pi * 0.5 * t));
    const double beat = std::fmod(t, 0.5);
    const double burst = beat < 0.06 ? 0.3 * std::exp(-beat * 60) * std::sin(two_pi * 9500.0 * t)
                                     : 0.0;
    sound.samples.push_back(swell * chord + bass + burst);
    sound.samples.push_back(swell * chord * 0.8 - bass + 0.5 * burst);
  }
  return sound;
}

// 5.1 in WAV's order, each channel its own level; the LFE is loud and
// counts for nothing.
Sound surround(double seconds) {
  Sound sound{6, 48000, {}};
  const double levels[6] = {0.1, 0.05, 0.2, 0.9, 0.1, 0.15};
  for (int i = 0; i < static_cast<int>(seconds * 48000); ++i) {
    for (int c = 0; c < 6; ++c)
      sound.samples.push_back(levels[c] *
                              std::sin(2 * std::numbers::pi * (200.0 + 150.0 * c) * i / 48000.0));
  }
  return sound;
}

class LevelsTest : public WavryTest {
 protected:
  std::string write(const std::string& name, const Sound& sound, int format = kFloat) {
    EXPECT_TRUE(writeFullScale(path(name), format, sound.channels, sound.rate, sound.samples));
    return path(name);
  }

  // What ffmpeg's meter reads in file.
  Figures ffmpegFigures(const std::string& file) {
    const ProgramResult result = runner_->run(
        FFMPEG_PROGRAM, {"-nostdin", "-hide_banner", "-nostats", "-i", file, "-af",
                         "ebur128=peak=true+sample:framelog=verbose", "-f", "null", "-"});
    EXPECT_EQ(result.status, 0) << result.err;
    const auto value = [&result](const std::string& pattern) {
      std::smatch match;
      const std::regex wanted(pattern + " +(\\S+)");
      return std::regex_search(result.err, match, wanted) ? number(match[1]) : NAN;
    };
    Figures figures;
    figures.integrated = value("I:");
    figures.range = value("LRA:");
    figures.sample_peak = value("Sample peak:\\s+Peak:");
    figures.true_peak = value("True peak:\\s+Peak:");
    return figures;
  }

  // The one loudness line of a conversion of args into out.wav.
  Figures measured(std::vector<std::string> args) {
    args.insert(args.begin(), {"-loudness", "-O", path("out.wav")});
    const ProgramResult result = wavry(args);
    EXPECT_EQ(result.status, 0) << result.err;
    const std::vector<Figures> lines = loudnessLines(result.out);
    EXPECT_EQ(lines.size(), 1u) << result.out;
    return lines.empty() ? Figures{} : lines.back();
  }
};

void expectClose(const Figures& ours, const Figures& theirs, const std::string& name) {
  // Both sides are shown to a tenth: 0.1 apart at most.
  constexpr double kTolerance = 0.1 + 1e-9;
  EXPECT_NEAR(ours.integrated, theirs.integrated, kTolerance) << name;
  EXPECT_NEAR(ours.range, theirs.range, kTolerance) << name;
  EXPECT_NEAR(ours.true_peak, theirs.true_peak, kTolerance) << name;
  EXPECT_NEAR(ours.sample_peak, theirs.sample_peak, kTolerance) << name;
}

TEST_F(LevelsTest, FiguresMatchFfmpegsMeter) {
  const std::string speech = std::string(ZV_SAMPLES_DIR) + "/speech.flac";
  const struct {
    const char* name;
    std::vector<std::string> inputs;
    double lufs;  // NAN: ffmpeg's figure alone
  } cases[] = {
      {"tone -23 dBFS stereo", {write("t23.wav", tone(4, 48000, -23, 2))}, -23.0},
      {"tone -20 dBFS stereo", {write("t20.wav", tone(4, 48000, -20, 2))}, -20.0},
      {"tone -20 dBFS mono", {write("t20m.wav", tone(4, 48000, -20, 1))}, -23.0},
      // Joined four times: five seconds are too few for a range two meters agree on.
      {"speech", {speech, speech, speech, speech}, NAN},
      {"music", {write("music.wav", music(6))}, NAN},
      {"5.1", {write("surround.wav", surround(4), SF_FORMAT_WAVEX | SF_FORMAT_FLOAT)}, NAN},
  };
  for (const auto& c : cases) {
    const Figures ours = measured(c.inputs);
    expectClose(ours, ffmpegFigures(path("out.wav")), c.name);
    if (!std::isnan(c.lufs)) {
      EXPECT_NEAR(ours.integrated, c.lufs, 0.05) << c.name;
    }
  }
}

// Played, each file has its line; under -q there is none, and a run
// without -loudness maps nothing of libebur128.
TEST_F(LevelsTest, PlaybackMeasuresEachFileAndQuietShowsNothing) {
  useAlsaFile();
  const std::string loud = write("loud.wav", tone(1, 48000, -10, 2));
  const std::string soft = write("soft.wav", tone(1, 48000, -30, 2));
  ProgramResult played = wavry({"-loudness", loud, soft});
  ASSERT_EQ(played.status, 0) << played.err;
  const std::vector<Figures> lines = loudnessLines(played.out);
  ASSERT_EQ(lines.size(), 2u) << played.out;
  EXPECT_NEAR(lines[0].integrated, -10.0, 0.1);
  EXPECT_NEAR(lines[1].integrated, -30.0, 0.1);

  runner_->set("LD_DEBUG", "libs");
  ProgramResult quiet = wavry({"-q", "-loudness", "-O", path("out.wav"), loud});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_FALSE(contains(quiet.out, "Loudness:")) << quiet.out;
  ProgramResult plain = wavry({"-O", path("out.wav"), loud});
  EXPECT_FALSE(contains(plain.err, "libebur128")) << plain.err;
  ProgramResult measuring = wavry({"-loudness", "-O", path("out.wav"), loud});
  EXPECT_TRUE(contains(measuring.err, "libebur128.so.1")) << measuring.err;
}

// The output is the input times one constant, to the last bit of a double.
double constantFactor(const std::vector<double>& in, const std::vector<double>& out) {
  EXPECT_EQ(in.size(), out.size());
  if (in.size() != out.size() || in.empty()) return NAN;
  std::size_t loudest = 0;
  for (std::size_t i = 0; i < in.size(); ++i)
    if (std::fabs(in[i]) > std::fabs(in[loudest])) loudest = i;
  const double factor = out[loudest] / in[loudest];
  std::size_t off = 0;
  for (std::size_t i = 0; i < in.size(); ++i)
    off += std::fabs(out[i] - in[i] * factor) > 1e-12 * std::fabs(in[loudest] * factor);
  EXPECT_EQ(off, 0u) << "samples not on the one gain";
  return factor;
}

TEST_F(LevelsTest, NormalisedOutputsReachTheirLevelWithOneGain) {
  const Sound sound = music(4);
  const std::string in = write("music.wav", sound, kDouble);
  const double peak = [&sound] {
    double most = 0;
    for (double s : sound.samples) most = std::max(most, std::fabs(s));
    return most;
  }();
  const struct {
    const char* level;
    double lufs, sample_peak, true_peak;  // NAN where the level does not fix it
  } cases[] = {
      {"-16LUFS", -16.0, NAN, NAN},
      {"-23LUFS", -23.0, NAN, NAN},
      {"-1dBFS", NAN, -1.0, NAN},
      {"-1dBTP", NAN, NAN, -1.0},
      {"-3dBTP", NAN, NAN, -3.0},
  };
  for (const auto& c : cases) {
    ProgramResult result = wavry({"-norm", c.level, "-ob", "64", "-O", path("n.wav"), in});
    ASSERT_EQ(result.status, 0) << c.level << result.err;
    EXPECT_TRUE(contains(result.out, "Normalising Gain: ")) << result.out;
    const std::vector<double> out = readFullScale(path("n.wav"));
    const double factor = constantFactor(sound.samples, out);
    const Figures meter = ffmpegFigures(path("n.wav"));
    if (!std::isnan(c.lufs)) {
      EXPECT_NEAR(meter.integrated, c.lufs, 0.1) << c.level;
    }
    if (!std::isnan(c.sample_peak)) {
      EXPECT_NEAR(20 * std::log10(peak * factor), c.sample_peak, 1e-9) << c.level;
    }
    if (!std::isnan(c.true_peak)) {
      EXPECT_NEAR(meter.true_peak, c.true_peak, 0.1) << c.level;
    }
    EXPECT_LE(meter.true_peak, -1.0 + 0.1) << c.level;
  }
}

// Loud enough a target would push the peaks past the ceiling: the gain is
// lowered to meet it and a line gives both gains.
TEST_F(LevelsTest, TheCeilingLowersALoudnessGain) {
  Sound peaky = music(4);
  for (double& sample : peaky.samples) sample *= 0.5;
  const std::string in = write("peaky.wav", peaky, kDouble);
  for (const char* ceiling : {"-1dBTP", "-4dBTP"}) {
    ProgramResult result =
        wavry({"-norm", "-8LUFS", "-ceiling", ceiling, "-ob", "64", "-O", path("c.wav"), in});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::regex said("-norm: \\+\\S+ dB would reach -8.0 LUFS but bring the true peak to "
                          "\\S+ dBTP, above the ceiling of " +
                          std::string(ceiling).substr(0, 2) + "\\.0 dBTP; \\+\\S+ dB is applied");
    EXPECT_TRUE(std::regex_search(result.err, said)) << result.err;
    constantFactor(peaky.samples, readFullScale(path("c.wav")));
    const Figures meter = ffmpegFigures(path("c.wav"));
    EXPECT_NEAR(meter.true_peak, std::stod(ceiling), 0.1) << ceiling;
    EXPECT_LT(meter.integrated, -8.0) << ceiling;
  }
}

// The programme is every input after its trims: one gain for all, the
// spike cut off by -o counts for nothing, and -g changes nothing of the
// level reached.
TEST_F(LevelsTest, OneGainForTheWholeTrimmedProgramme) {
  Sound first = tone(2, 48000, -30, 2), second = tone(2, 48000, -20, 2);
  first.samples[100] = 0.99;  // in the first half second, which -o passes over
  const std::string a = write("a.wav", first, kDouble), b = write("b.wav", second, kDouble);
  ProgramResult result =
      wavry({"-o", "0.5", "-norm", "-6dBFS", "-ob", "64", "-O", path("ab.wav"), a, b});
  ASSERT_EQ(result.status, 0) << result.err;
  std::vector<double> in(first.samples.begin() + 48000, first.samples.end());
  in.insert(in.end(), second.samples.begin() + 48000, second.samples.end());
  const double factor = constantFactor(in, readFullScale(path("ab.wav")));
  EXPECT_NEAR(20 * std::log10(std::pow(10.0, -20 / 20.0) * factor), -6.0, 1e-6);
  ProgramResult gained =
      wavry({"-g", "0.25", "-o", "0.5", "-norm", "-6dBFS", "-ob", "64", "-O", path("g.wav"), a, b});
  ASSERT_EQ(gained.status, 0) << gained.err;
  EXPECT_NEAR(constantFactor(in, readFullScale(path("g.wav"))), factor, 1e-12 * factor);
}

// The first pass measures the inputs faded as they will be written: a
// spike early in a fade-in counts at its faded height, so the loudest
// sample written is the one the peak target names.
TEST_F(LevelsTest, FadesAreMeasuredAsTheyAreWritten) {
  Sound sound = tone(2, 48000, -20, 2);
  sound.samples[2 * 4800] = 0.9;  // a tenth of the way into a one-second fade-in
  const std::string in = write("spike.wav", sound, kDouble);
  ProgramResult result =
      wavry({"-fade", "1", "-norm", "-1dBFS", "-ob", "64", "-O", path("f.wav"), in});
  ASSERT_EQ(result.status, 0) << result.err;
  double loudest = 0;
  for (double sample : readFullScale(path("f.wav"))) loudest = std::max(loudest, std::fabs(sample));
  EXPECT_NEAR(20 * std::log10(loudest), -1.0, 1e-6);
}

// The first pass opens and closes each input once more: the input block
// still describes the file the second pass reads, not the type alone.
TEST_F(LevelsTest, TheInputBlockDescribesTheOpenFile) {
  const std::string in =
      write("d.wav", tone(1, 48000, -20, 2), SF_FORMAT_WAV | SF_FORMAT_PCM_24);
  for (const char* norm : {"", "-1dBFS"}) {
    std::vector<std::string> args = {"-O", path("d-out.wav"), in};
    if (norm[0] != '\0') args.insert(args.begin(), {"-norm", norm});
    const ProgramResult result = wavry(args);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(contains(result.out, "File Type: WAV, 24-bit PCM\n")) << norm << result.out;
  }
}

// A pipe is read twice from its copy: the same output as from the file,
// for a form read as it arrives and for one copied whole.
TEST_F(LevelsTest, PipesAreNormalisedAsFilesAre) {
  const std::string wav = write("m.wav", music(2), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  ASSERT_TRUE(runFfmpeg("-i '" + wav + "' '" + path("m.flac") + "'"));
  for (const std::string& in : {wav, path("m.flac")}) {
    ProgramResult file = wavry({"-q", "-norm", "-16LUFS", "-O", path("file.wav"), in});
    ASSERT_EQ(file.status, 0) << file.err;
    ProgramResult piped = runner_->run(
        "/bin/sh", {"-c", "cat '" + in + "' | '" + WAVRY_PATH + "' -q -norm -16LUFS -O '" +
                              path("pipe.wav") + "' -"});
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(readFile(path("pipe.wav")), readFile(path("file.wav"))) << in;
  }
  // Raw samples from a pipe, their format given; and -info, which reads
  // the pipe once and converts nothing, is left its input.
  ASSERT_TRUE(runFfmpeg("-i '" + wav + "' -f s16le '" + path("m.raw") + "'"));
  ProgramResult file = wavry({"-q", "-f", "44100", "-c", "2", "-b", "16", "-norm", "-1dBFS", "-O",
                              path("file.wav"), path("m.raw")});
  ASSERT_EQ(file.status, 0) << file.err;
  const std::string wavry_path = WAVRY_PATH;
  ProgramResult raw = runner_->run(
      "/bin/sh", {"-c", "cat '" + path("m.raw") + "' | '" + wavry_path +
                            "' -q -f 44100 -c 2 -b 16 -norm -1dBFS -O '" + path("pipe.wav") +
                            "' -"});
  ASSERT_EQ(raw.status, 0) << raw.err;
  EXPECT_EQ(readFile(path("pipe.wav")), readFile(path("file.wav")));
  ProgramResult info = runner_->run(
      "/bin/sh", {"-c", "cat '" + wav + "' | '" + wavry_path + "' -info -norm -1dBFS -"});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_TRUE(contains(info.out, "Frames: 88200")) << info.out;
}

// Played, the inputs are normalised together too: one gain, named once.
TEST_F(LevelsTest, PlaybackIsNormalisedWithOneGain) {
  useAlsaFile();
  const int pcm16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  const std::string loud = write("loud.wav", tone(1, 8000, -10, 1), pcm16);
  const std::string soft = write("soft.wav", tone(1, 8000, -30, 1), pcm16);
  ProgramResult played = wavry({"-q", "-norm", "-3dBFS", "-ob", "16", loud, soft});
  ASSERT_EQ(played.status, 0) << played.err;
  EXPECT_EQ(count(played.out, "Normalising Gain: +7.0 dB (-3.0 dBFS)"), 1u) << played.out;
  // The device is opened again for each file: what it played last, the
  // soft one, raised by the gain that brings the loud one to -3 dBFS.
  const std::string bytes = readFile(path("played.raw"));
  ASSERT_EQ(bytes.size(), 2u * 8000u);
  int most = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto low = static_cast<unsigned char>(bytes[i]);
    const auto high = static_cast<unsigned char>(bytes[i + 1]);
    most = std::max(most, std::abs(static_cast<int16_t>(high << 8 | low)));
  }
  EXPECT_NEAR(20 * std::log10(most / 32768.0), -23.0, 0.01);
}

// A pipe that cannot be copied whole cannot be read twice: the run is
// refused with the reason before any output is made.
TEST_F(LevelsTest, APipeThatCannotBeCopiedIsRefused) {
  const std::string wav = write("m.wav", music(2), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  runner_->limitFileSize(64 * 1024);
  const std::string wavry_path = WAVRY_PATH;
  ProgramResult piped = runner_->run(
      "/bin/sh", {"-c", "cat '" + wav + "' | '" + wavry_path + "' -q -norm -16LUFS -O '" +
                            path("out.wav") + "' -"});
  EXPECT_EQ(piped.status, 1) << piped.err;
  EXPECT_TRUE(contains(piped.err, "Can't read - twice for -norm: File too large")) << piped.err;
  EXPECT_FALSE(fs::exists(path("out.wav")));
}

TEST_F(LevelsTest, WrongLevelsAreRefusedAndNothingIsSaved) {
  const std::string in = write("in.wav", tone(0.5, 8000, -20, 1));
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"-norm", "-16"}, "wavry: -norm: a level is a number and its unit, as in -16LUFS"},
      {{"-norm", "-16dB"}, "not -16dB"},
      {{"-norm", "5dBFS"}, "wavry: -norm: a level lies between -70 and 0 dBFS, not 5dBFS"},
      {{"-norm", "-16LUFS", "-ceiling", "-1dBFS"},
       "wavry: -ceiling takes a true peak in dBTP, as in -1dBTP, not -1dBFS"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-O", path("out.wav"), in});
    ProgramResult result = wavry(args);
    EXPECT_EQ(result.status, 1) << c.message;
    EXPECT_TRUE(contains(result.err, c.message)) << result.err;
    EXPECT_FALSE(fs::exists(path("out.wav"))) << c.message;
  }
  const std::vector<std::string> levels = {"-loudness", "-norm",  "-20LUFS",        "-ceiling",
                                           "-2dBTP",    "-O",     path("out.wav"), in};
  ASSERT_EQ(wavry(levels).status, 0);
  const std::string saved = readFile(setupFile());
  for (const char* word : {"loudness", "norm", "ceiling", "LUFS", "dBTP"})
    EXPECT_FALSE(contains(saved, word)) << saved;
}

// Below the telephone's rate there is no loudness to measure: said, and
// the output written as it is; peaks are measured at any rate.
TEST_F(LevelsTest, LoudnessNeedsEightKilohertz) {
  const std::string in = write("low.wav", tone(2, 4000, -20, 1), kDouble);
  const char* warning = "Can't measure the loudness at 4000 Hz: it is measured from 8000 Hz";
  ProgramResult shown = wavry({"-loudness", "-O", path("out.wav"), in});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_TRUE(contains(shown.err, warning)) << shown.err;
  EXPECT_FALSE(contains(shown.out, "Loudness:")) << shown.out;
  ProgramResult loudness = wavry({"-norm", "-16LUFS", "-ob", "64", "-O", path("n.wav"), in});
  EXPECT_EQ(loudness.status, 0) << loudness.err;
  EXPECT_TRUE(contains(loudness.err, warning)) << loudness.err;
  EXPECT_EQ(readFullScale(path("n.wav")), readFullScale(in));
  ProgramResult peak = wavry({"-norm", "-6dBFS", "-ob", "64", "-O", path("p.wav"), in});
  EXPECT_EQ(peak.status, 0) << peak.err;
  const double factor = constantFactor(readFullScale(in), readFullScale(path("p.wav")));
  EXPECT_NEAR(20 * std::log10(factor), 14.0, 1e-6);
}

// Without libebur128 loudness cannot be measured: a run that asks for it
// is refused with the loader's reason before anything is written; peaks
// need no library.
TEST_F(LevelsTest, WithoutLibebur128OnlyPeaksAreMeasured) {
  if (!canHideLibraries()) GTEST_SKIP() << "no mount namespace for this user";
  const std::string in = write("in.wav", tone(1, 8000, -20, 1), kDouble);
  for (const std::vector<std::string>& asked :
       {std::vector<std::string>{"-loudness"}, {"-norm", "-16LUFS"}}) {
    std::vector<std::string> args = asked;
    args.insert(args.end(), {"-O", path("out.wav"), in});
    const ProgramResult refused = wavryWithout("libebur128.so.1", args);
    EXPECT_EQ(refused.status, 1) << asked[0];
    EXPECT_TRUE(contains(refused.err, "Can't measure loudness: libebur128.so.1 cannot be "
                                      "loaded (")) << refused.err;
    EXPECT_TRUE(contains(refused.err, "); install libebur128-1 to measure loudness\n"))
        << refused.err;
    EXPECT_FALSE(fs::exists(path("out.wav")));
  }
  const ProgramResult peak =
      wavryWithout("libebur128.so.1", {"-q", "-norm", "-1dBTP", "-O", path("p.wav"), in});
  EXPECT_EQ(peak.status, 0) << peak.err;
  EXPECT_TRUE(fs::exists(path("p.wav")));
}

// Silence has no level to scale: written as it is, with a warning.
TEST_F(LevelsTest, SilenceIsWrittenAsItIs) {
  const std::string in = write("silent.wav", Sound{1, 8000, std::vector<double>(8000, 0.0)});
  ProgramResult result = wavry({"-norm", "-16LUFS", "-loudness", "-O", path("out.wav"), in});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(contains(result.err, "-norm: the inputs are silent or below the loudness gate"))
      << result.err;
  EXPECT_EQ(readFullScale(path("out.wav")), std::vector<double>(8000, 0.0));
  const std::vector<Figures> lines = loudnessLines(result.out);
  ASSERT_EQ(lines.size(), 1u) << result.out;
  EXPECT_EQ(lines[0].integrated, -HUGE_VAL);
  EXPECT_EQ(lines[0].sample_peak, -HUGE_VAL);
}


// Measuring changes nothing of what is written, whatever the route.
TEST_F(LevelsTest, MeasuringLeavesTheOutputAsItWas) {
  Sound sound = music(1);
  const std::string in16 = write("in16.wav", sound, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  const std::string in24 = write("in24.wav", sound, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
  const std::vector<std::vector<std::string>> cases = {
      {in16},
      {"-g", "0.5", in16},
      {"-ob", "16", in24},
      {"-ob", "16", "-dither", "none", in24},
      {"-or", "48000", in16},
      {"-oc", "1", "-g", "3", in16},
  };
  for (const auto& args : cases) {
    std::vector<std::string> plain = {"-q", "-O", path("plain.wav")};
    std::vector<std::string> measured = {"-loudness", "-O", path("m.wav")};
    plain.insert(plain.end(), args.begin(), args.end());
    measured.insert(measured.end(), args.begin(), args.end());
    ASSERT_EQ(wavry(plain).status, 0) << args.front();
    ProgramResult result = wavry(measured);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(loudnessLines(result.out).size(), 1u) << result.out;
    EXPECT_EQ(readFile(path("m.wav")), readFile(path("plain.wav"))) << args.front();
  }
}

// Past full scale: an integer output holds its samples clipped, and the
// figures are those of what it holds; a float output keeps them whole,
// and normalising brings them back under full scale with one gain.
TEST_F(LevelsTest, PastFullScale) {
  Sound hot = tone(4, 48000, 6.0, 2);
  const std::string in = write("hot.wav", hot, kDouble);
  const struct {
    const char* bits;
    double sample_peak;
  } cases[] = {{"16", 0.0}, {"24", 0.0}, {"33", 6.0}, {"64", 6.0}};
  for (const auto& c : cases) {
    const Figures ours = measured({"-ob", c.bits, in});
    EXPECT_NEAR(ours.sample_peak, c.sample_peak, 0.05) << c.bits;
    EXPECT_NEAR(ours.sample_peak, ffmpegFigures(path("out.wav")).sample_peak, 0.1 + 1e-9) << c.bits;
  }
  ProgramResult result = wavry({"-norm", "-1dBFS", "-ob", "64", "-O", path("n.wav"), in});
  ASSERT_EQ(result.status, 0) << result.err;
  const double factor = constantFactor(hot.samples, readFullScale(path("n.wav")));
  EXPECT_NEAR(20 * std::log10(factor), -7.0, 1e-6);
  EXPECT_FALSE(contains(result.out, "Clipped samples")) << result.out;
}

// A file cut short reads as far as it goes in both passes: the output is
// what the plain conversion writes, times the one gain.
TEST_F(LevelsTest, ACutFileIsNormalisedAsFarAsItGoes) {
  const std::string whole = write("whole.wav", music(2), kDouble);
  std::string bytes = readFile(whole);
  bytes.resize(bytes.size() - 40001);  // past a frame's edge too
  writeFile(path("cut.wav"), bytes);
  ProgramResult plain = wavry({"-q", "-ob", "64", "-O", path("plain.wav"), path("cut.wav")});
  ProgramResult normalised =
      wavry({"-q", "-norm", "-1dBTP", "-ob", "64", "-O", path("n.wav"), path("cut.wav")});
  EXPECT_EQ(normalised.status, plain.status) << normalised.err;
  EXPECT_EQ(normalised.err, plain.err);
  const std::vector<double> in = readFullScale(path("plain.wav"));
  ASSERT_FALSE(in.empty());
  constantFactor(in, readFullScale(path("n.wav")));
  EXPECT_NEAR(ffmpegFigures(path("n.wav")).true_peak, -1.0, 0.1);
}

}  // namespace
}  // namespace wavrytest
