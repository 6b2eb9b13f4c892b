// wavry's conversions end to end: another rate, channel count or width on
// request, later inputs of another format made into the output's, and the
// writer's own limits.
#include <cmath>
#include <numbers>

#include "tests/cli/wavryfixture.h"

namespace wavrytest {
namespace {

using ConvertTest = WavryTest;

constexpr double kPi = std::numbers::pi;

// Frames are interleaved and the channels of a frame get the same value; the phase starts at zero.
// amplitude is a fraction of full scale, so 0.5 peaks at half of it.
std::vector<double> sine(int frames, int channels, double rate, double frequency,
                         double amplitude) {
  std::vector<double> samples;
  for (int f = 0; f < frames; ++f) {
    for (int c = 0; c < channels; ++c)
      samples.push_back(amplitude * std::sin(2 * kPi * frequency * f / rate));
  }
  return samples;
}

// Signal to noise in dB of samples against the sine of frequency (in
// cycles per sample) whose amplitude, phase and offset fit them best by
// least squares; the first and last skip samples are left out.
double snrAgainstFittedSine(const std::vector<double>& samples, double frequency,
                            std::size_t skip) {
  // Normal equations of y = a cos + b sin + c.
  double m[3][3] = {}, v[3] = {};
  // Radians per sample. A 1000 Hz tone at 48000 Hz has frequency 1/48, so one period spans 48
  // samples.
  const double w = 2 * kPi * frequency;
  // The bound is written n + skip < size because size - skip would wrap around for a vector
  // shorter than skip. 48000 samples with skip 2400 leave n = 2400..45599, which is 43200 samples
  // or 900 whole periods. The input must be longer than twice skip, or the sums stay zero and the
  // elimination divides zero by zero.
  for (std::size_t n = skip; n + skip < samples.size(); ++n) {
    const double basis[3] = {std::cos(w * n), std::sin(w * n), 1.0};
    // Adds this sample's share to the 3x3 matrix and the right-hand side, so the basis values need
    // not be stored.
    for (int i = 0; i < 3; ++i) {
      v[i] += basis[i] * samples[n];
      for (int j = 0; j < 3; ++j) m[i][j] += basis[i] * basis[j];
    }
  }
  // Gaussian elimination; the matrix is well conditioned.
  for (int i = 0; i < 3; ++i) {
    // No rows are swapped, which relies on nonzero pivots: over many periods the diagonal is close
    // to N/2, N/2 and N, while the other entries nearly cancel.
    for (int r = i + 1; r < 3; ++r) {
      // The factor is taken before the inner loop, whose first step (j = i) overwrites m[r][i]
      // with zero.
      const double f = m[r][i] / m[i][i];
      for (int j = i; j < 3; ++j) m[r][j] -= f * m[i][j];
      v[r] -= f * v[i];
    }
  }
  double x[3];
  // Back substitution runs from the last row up, since row i needs the x[j] of the rows below it.
  for (int i = 2; i >= 0; --i) {
    x[i] = v[i];
    for (int j = i + 1; j < 3; ++j) x[i] -= m[i][j] * x[j];
    x[i] /= m[i][i];
  }
  // Whatever the fitted sine and offset do not explain counts as noise: rounding, dither,
  // distortion, aliases or a wrong frequency. A wrong level or delay does not, because the fit
  // absorbs it. The offset is part of the fitted signal.
  double signal = 0.0, noise = 0.0;
  for (std::size_t n = skip; n + skip < samples.size(); ++n) {
    const double fitted = x[0] * std::cos(w * n) + x[1] * std::sin(w * n) + x[2];
    signal += fitted * fitted;
    noise += (samples[n] - fitted) * (samples[n] - fitted);
  }
  return 10.0 * std::log10(signal / noise);
}

// The tone still has 1000 Hz after the conversion, so it is fitted at 1000/48000 cycles per output
// sample. 24 bits are needed for the 100 dB limit: rounding a tone of amplitude 0.5 to 16 bits
// would by itself leave about 92 dB. Skipping 2400 samples drops 50 ms at either end, where the
// resampler's filter meets the edges of the sound.
TEST_F(ConvertTest, ResampledToneKeepsItsQuality) {
  const std::string in = path("tone.wav");
  ASSERT_TRUE(writeFullScale(in, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 44100,
                             sine(44100, 1, 44100, 1000, 0.5)));
  ProgramResult result = wavry({"-q", "-or", "48000", "-ob", "24", "-O", path("out.wav"), in});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const SoundFile out = readSound(path("out.wav"));
  EXPECT_EQ(out.rate, 48000);
  EXPECT_EQ(subtypeBits(out.format), 24);
  const std::vector<double> samples = readFullScale(path("out.wav"));
  EXPECT_NEAR(static_cast<double>(samples.size()), 48000, 1);
  EXPECT_GE(snrAgainstFittedSine(samples, 1000.0 / 48000, 2400), 100.0);
}

// Rate changes are exact within a frame, the interval after them counts
// at the output's rate, and the others keep every frame.
TEST_F(ConvertTest, LengthsFollowTheOutputsFormat) {
  // out_frames is the exact length before rounding: 10000 frames from 48000 to 44100 Hz give
  // 9187.5, and 999 from 96000 to 8000 Hz give 83.25. With -i the silence is added at the output's
  // rate: 0.5 s at 16000 Hz is 8000 frames on top of the 1600 converted ones.
  const struct {
    std::vector<std::string> options;
    int rate, channels, frames;
    double out_frames;
  } cases[] = {
      {{"-or", "48000"}, 44100, 2, 44100, 48000},
      {{"-or", "44100"}, 48000, 2, 10000, 9187.5},
      {{"-or", "22050"}, 8000, 1, 1234, 3401.1},
      {{"-or", "8000"}, 96000, 1, 999, 83.25},
      {{"-or", "16000", "-i", "0.5"}, 8000, 1, 800, 1600 + 8000},
      {{"-oc", "2"}, 8000, 1, 1001, 1001},
      {{"-oc", "1"}, 8000, 2, 1001, 1001},
      {{"-ob", "8"}, 8000, 2, 1001, 1001},
      {{"-oc", "1", "-i", "0.25"}, 8000, 2, 1001, 1001 + 2000},
  };
  for (const auto& c : cases) {
    writeFile(setupFile(), "");  // settings persist: each case from the defaults
    std::vector<std::string> args = {"-q", "-O", path("out.wav"),
                                     make("in.wav", ramp16(c.channels, c.rate, c.frames))};
    // The options go in front, which keeps the input file as the last argument.
    args.insert(args.begin(), c.options.begin(), c.options.end());
    ProgramResult result = wavry(args);
    ASSERT_EQ(result.status, 0) << result.err;
    const SoundFile out = readSound(path("out.wav"));
    // A whole expected length must be met exactly. A fractional one may be a frame off its
    // rounding: 9187.5 rounds to 9188, so 9187 to 9189 pass.
    const double tolerance = std::floor(c.out_frames) == c.out_frames ? 0.0 : 1.0;
    EXPECT_NEAR(static_cast<double>(out.frames()), std::round(c.out_frames), tolerance)
        << c.options[0] << " " << c.options[1];
  }
}

TEST_F(ConvertTest, MixingKeepsEqualChannelsExact) {
  SoundFile stereo = ramp16(2, 8000, 3000);
  // Copies the left sample of each frame over the right one, so a mix whose weights add up to one
  // must return that very value.
  for (std::size_t i = 1; i < stereo.samples.size(); i += 2)
    stereo.samples[i] = stereo.samples[i - 1];
  ASSERT_EQ(wavry({"-q", "-oc", "1", "-O", path("mono.wav"), make("s.wav", stereo)}).status, 0);
  const SoundFile mono = readSound(path("mono.wav"));
  ASSERT_EQ(mono.channels, 1);
  std::vector<std::int32_t> left;
  for (std::size_t i = 0; i < stereo.samples.size(); i += 2) left.push_back(stereo.samples[i]);
  EXPECT_EQ(mono.samples, left);

  const SoundFile one = ramp16(1, 8000, 3000);
  ASSERT_EQ(wavry({"-q", "-oc", "2", "-O", path("two.wav"), make("m.wav", one)}).status, 0);
  const SoundFile two = readSound(path("two.wav"));
  ASSERT_EQ(two.channels, 2);
  std::vector<std::int32_t> doubled;
  for (std::int32_t sample : one.samples) doubled.insert(doubled.end(), {sample, sample});
  EXPECT_EQ(two.samples, doubled);
}

TEST_F(ConvertTest, SurroundIsMixedIntoStereo) {
  // One frame each of L, R, C, LFE, Ls, Rs at half scale, in 24 bits.
  SoundFile surround{SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 6, 8000, std::vector<std::int32_t>(36, 0)};
  // Frame f sounds in channel f alone, so each output frame shows the weights of one input
  // channel. 4194304 is 2^22, half of the 24-bit full scale of 2^23.
  for (int f = 0; f < 6; ++f) surround.samples[f * 6 + f] = 4194304;
  ProgramResult result = wavry({"-q", "-oc", "2", "-ob", "24", "-O", path("out.wav"),
                                make("in.wav", surround)});
  ASSERT_EQ(result.status, 0) << result.err;
  const SoundFile out = readSound(path("out.wav"));
  ASSERT_EQ(out.channels, 2);
  // Centre and surrounds enter at k = 0.7071, and dividing by 1 + 2k = 2.4142 makes the weights of
  // a side add up to one, so L, C and Ls at full scale together still fit. A front channel at
  // 4194304 becomes 1737338, the centre or a surround 1228483.
  const double k = std::sqrt(0.5), scale = 4194304 / (1 + 2 * k);
  const auto step = [](double v) { return static_cast<std::int32_t>(std::floor(v + 0.5)); };
  // Left and right for each input frame in turn: L goes left, R right, C to both sides, the LFE to
  // neither, Ls left and Rs right. The exact comparison holds because input and output both have
  // 24 bits and no dither is added.
  const std::vector<std::int32_t> expected = {
      step(scale), 0, 0, step(scale), step(k * scale), step(k * scale), 0, 0,
      step(k * scale), 0, 0, step(k * scale)};
  EXPECT_EQ(out.samples, expected);
}

// Here the first input cannot be converted, so the run ends with status 1 and leaves no output
// file. A later input with the same trouble is skipped instead and gives status 2.
TEST_F(ConvertTest, AChannelPairWithoutAMixIsRefused) {
  ProgramResult result =
      wavry({"-q", "-oc", "3", "-O", path("out.wav"), make("in.wav", ramp16(2, 8000, 100))});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Can't mix 2 channels into 3: mono goes into any count, any count into "
                        "mono, and 5.1 (6) into stereo\n");
  EXPECT_FALSE(fs::exists(path("out.wav")));
}

// Rates too far apart for the resampler end the run at once, before the
// output is opened, whether the input's rate or the asked one is extreme.
TEST_F(ConvertTest, RatesTooFarApartAreRefused) {
  writeFile(path("in.raw"), std::string(200, '\0'));
  // One case lies on either side of the limit, which is 2^24 printed with six digits: 1e15 to 8000
  // Hz is a ratio of 1.25e11 down, and 8000 to 0.0001 Hz one of 8e7.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"-f", "1e15", "-or", "8000", path("in.raw")},
       "Can't change the sampling rate from 1e+15 Hz into 8000 Hz: rates more than 1.67772e+07 "
       "times apart are not converted\n"},
      {{"-or", "0.0001", make("in.wav", ramp16(1, 8000, 100))},
       "Can't change the sampling rate from 8000 Hz into 0.0001 Hz: rates more than 1.67772e+07 "
       "times apart are not converted\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"-q", "-O", path("out.wav")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProgramResult result = wavry(args);
    EXPECT_EQ(result.status, 1) << c.args[0];
    EXPECT_EQ(result.err, c.err);
    EXPECT_FALSE(fs::exists(path("out.wav")));
  }
}

// 24-bit samples into 16 bits: each dithered value lies within one step
// of the rounding, the noise is there, and without dither the rounding is
// exact. Equal widths stay bit-exact.
TEST_F(ConvertTest, DitherStaysWithinAStepOfTheRounding) {
  SoundFile wide{SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 8000, {}};
  // The steps of 7919 wrap around the 24-bit range about nine times. As 7919 is odd, the low byte
  // runs through its 256 values evenly, so the part lost in 16 bits takes each possible size.
  for (std::int32_t i = 0; i < 20000; ++i)
    wide.samples.push_back(static_cast<std::int32_t>((i * 7919LL) % 16777216) - 8388608);
  const std::string in = make("in24.wav", wide);
  std::vector<std::int32_t> rounded;
  // Rounds half up, then limits the top: 8388480 / 256 is 32767.5 and would round to 32768, one
  // past the 16-bit range. The bottom needs no limit, as -8388608 / 256 is exactly -32768.
  for (std::int32_t sample : wide.samples)
    rounded.push_back(std::min<std::int32_t>(
        static_cast<std::int32_t>(std::floor(sample / 256.0 + 0.5)), 32767));

  ASSERT_EQ(wavry({"-q", "-ob", "16", "-O", path("d.wav"), in}).status, 0);
  const SoundFile dithered = readSound(path("d.wav"));
  ASSERT_EQ(dithered.samples.size(), rounded.size());
  std::size_t moved = 0;
  for (std::size_t i = 0; i < rounded.size(); ++i) {
    // Dither of less than one step either way can carry the rounding across one boundary at most,
    // hence the limit of 1.
    ASSERT_LE(std::abs(dithered.samples[i] - rounded[i]), 1) << i;
    moved += dithered.samples[i] != rounded[i];
  }
  // Guards against a run that leaves the dither out, which would pass the limit above. Triangular
  // dither reaching one step either way moves about a third of the samples, well over the tenth
  // asked for.
  EXPECT_GT(moved, rounded.size() / 10);

  ASSERT_EQ(wavry({"-q", "-ob", "16", "-dither", "none", "-O", path("n.wav"), in}).status, 0);
  EXPECT_EQ(readSound(path("n.wav")).samples, rounded);

  // This run follows one with -dither none but does not repeat the option, so the equality has to
  // come from the equal widths.
  const SoundFile same = ramp16(2, 8000, 5000);
  ASSERT_EQ(wavry({"-q", "-ob", "16", "-O", path("s.wav"), make("in16.wav", same)}).status, 0);
  EXPECT_EQ(readSound(path("s.wav")).samples, same.samples);
}

// The gain comes after the stage: dither still spans one output step,
// neither more nor less, whatever the gain.
TEST_F(ConvertTest, DitherWithAGainStaysOneStep) {
  // An amplitude of 0.2 reaches 0.8 at the gain of 4, so no sample is clipped and the limit of one
  // step holds throughout.
  const std::vector<double> samples = sine(8000, 1, 8000, 441, 0.2);
  const std::string in = path("f.wav");
  ASSERT_TRUE(writeFullScale(in, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 8000, samples));
  // Dither scaled along with the sound would fail at one gain or the other: at 4 it would span
  // four steps and break the limit of 1, and at 0.25 it would move only about a twelfth of the
  // samples, less than the tenth required.
  for (double gain : {4.0, 0.25}) {
    writeFile(setupFile(), "");
    ASSERT_EQ(wavry({"-q", "-g", std::to_string(gain), "-ob", "16", "-O", path("out.wav"), in})
                  .status,
              0);
    const SoundFile out = readSound(path("out.wav"));
    ASSERT_EQ(out.samples.size(), samples.size());
    std::size_t moved = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
      // The cast repeats the rounding that storing the sample in a float file brings, so the
      // expected value starts from what the program reads.
      const double rounded = std::floor(static_cast<float>(samples[i]) * gain * 32768.0 + 0.5);
      ASSERT_LE(std::fabs(out.samples[i] - rounded), 1.0) << gain << " at " << i;
      moved += out.samples[i] != rounded;
    }
    EXPECT_GT(moved, samples.size() / 10) << gain;
  }
}

// The first input sets the output's format, and a differing later one is converted with a notice,
// leaving the status at 0. The 24000 frames at 48000 Hz last half a second, hence 22050 frames at
// 44100 Hz.
TEST_F(ConvertTest, LaterInputsOfOtherRatesAreConverted) {
  const std::string a = make("a.wav", ramp16(2, 44100, 44100));
  const std::string b = make("b.wav", ramp16(2, 48000, 24000));
  ProgramResult result = wavry({"-q", "-O", path("out.wav"), a, b});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "Sampling rate (48000.000000) is different from target file's one "
                        "(44100.000000)\n");
  // The output block shows the file as it is written.
  EXPECT_EQ(count(result.out, "Sampling Rate: 44100.000000\n"), 2u);
  const SoundFile out = readSound(path("out.wav"));
  EXPECT_EQ(out.rate, 44100);
  EXPECT_NEAR(static_cast<double>(out.frames()), 44100 + 22050, 1);
}

// The 700 mono frames follow the 1000 stereo ones with each sample written twice, 1700 frames in
// all. Both files have 16 bits, so the values compare exactly.
TEST_F(ConvertTest, LaterMonoInputGoesIntoBothChannels) {
  const SoundFile stereo = ramp16(2, 8000, 1000), mono = ramp16(1, 8000, 700);
  ProgramResult result =
      wavry({"-q", "-O", path("out.wav"), make("s.wav", stereo), make("m.wav", mono)});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "Number of channels (1) is different from target file's one (2)\n");
  const SoundFile out = readSound(path("out.wav"));
  ASSERT_EQ(out.channels, 2);
  ASSERT_EQ(out.frames(), 1700);
  std::vector<std::int32_t> expected = stereo.samples;
  for (std::int32_t sample : mono.samples) expected.insert(expected.end(), {sample, sample});
  EXPECT_EQ(out.samples, expected);
}

// The run goes on past the refused file: the output holds the 500 frames of s.wav and the 500 of
// u.wav, without the 300 of t.wav, and status 2 tells of the skipped one.
TEST_F(ConvertTest, LaterInputThatCannotBeMixedIsSkipped) {
  const SoundFile stereo = ramp16(2, 8000, 500);
  ProgramResult result = wavry({"-q", "-O", path("out.wav"), make("s.wav", stereo),
                                make("t.wav", ramp16(3, 8000, 300)), make("u.wav", stereo)});
  EXPECT_EQ(result.status, 2);
  EXPECT_TRUE(contains(result.err, "Can't convert " + path("t.wav") +
                                       ": Can't mix 3 channels into 2"))
      << result.err;
  EXPECT_EQ(readSound(path("out.wav")).frames(), 1000);
}

// FLAC keeps at most 24 bits: wider inputs are written in 24, dithered,
// with one line that says so.
TEST_F(ConvertTest, FlacFromWiderInputsTakesTheNearestWidthAndSaysSo) {
  const std::vector<double> samples = sine(4000, 2, 8000, 300, 0.7);
  const struct {
    int subtype;
    std::string line;
  } cases[] = {
      {SF_FORMAT_FLOAT, "flac takes no 32-bit float samples; writing 24-bit samples\n"},
      {SF_FORMAT_DOUBLE, "flac takes no 64-bit float samples; writing 24-bit samples\n"},
      {SF_FORMAT_PCM_32, "flac takes no 32-bit samples; writing 24-bit samples\n"},
  };
  for (const auto& c : cases) {
    const std::string in = path("wide.wav");
    ASSERT_TRUE(writeFullScale(in, SF_FORMAT_WAV | c.subtype, 2, 8000, samples));
    // The input is read back because storing the sine as float or 32-bit integers rounds it; the
    // expected values must start from the stored ones.
    const std::vector<double> stored = readFullScale(in);
    ProgramResult result = wavry({"-q", "-op", "", "-O", path("out.flac"), in});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, c.line);
    EXPECT_TRUE(contains(result.out, "Bits/Sample: 24\n")) << result.out;
    const SoundFile out = readSound(path("out.flac"));
    EXPECT_EQ(out.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
    ASSERT_EQ(out.samples.size(), stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
      // 8388608 is 2^23, the full scale of 24 bits. The tolerance of one step leaves room for the
      // dither.
      const double rounded = std::floor(stored[i] * 8388608.0 + 0.5);
      ASSERT_LE(std::fabs(out.samples[i] - rounded), 1.0) << c.line << i;
    }
  }
}

// 8- and 24-bit sound in 3, 5, 6 or 7 channels, whose frames do not
// divide the writer's blocks, reaches libsndfile's files whole.
TEST_F(ConvertTest, NarrowAndWideSamplesInOddChannelCountsAreWrittenWhole) {
  // The frames take 18, 9, 5 and 7 bytes, so a block whose size is a power of two ends inside a
  // frame. The unsigned 8-bit inputs are expected as signed 8-bit FLAC and CAF.
  const struct {
    int subtype;
    int channels;
    const char* name;
    int format;
  } cases[] = {
      {SF_FORMAT_PCM_24, 6, "x.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
      {SF_FORMAT_PCM_24, 3, "x.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
      {SF_FORMAT_PCM_U8, 5, "x.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_S8},
      {SF_FORMAT_PCM_U8, 7, "x.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_S8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.channels));
    SoundFile sound = ramp16(c.channels, 8000, 3000);
    const int bits = subtypeBits(c.subtype);
    // Shifting by 8 brings 16-bit values into -128..127. For 24 bits, 32767 * 256 + 77 = 8388429
    // still fits, and the 77 keeps the low byte nonzero, so losing or misplacing that byte shows.
    for (std::int32_t& sample : sound.samples) sample = bits == 8 ? sample >> 8 : sample * 256 + 77;
    sound.format = SF_FORMAT_WAV | c.subtype;
    const std::string in = make("in.wav", sound);
    const ProgramResult result = wavry({"-q", "-O", path(c.name), in});
    ASSERT_EQ(result.status, 0) << result.err;
    const SoundFile out = readSound(path(c.name));
    EXPECT_EQ(out.format, c.format);
    EXPECT_EQ(out.samples, sound.samples);
  }
}

// A resampled full-scale square wave overshoots: the writer clips and
// counts what the conversion made.
TEST_F(ConvertTest, ClippingIsCountedAfterTheConversion) {
  SoundFile square{SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, {}};
  // Twenty samples high and twenty low, at the two ends of the 16-bit range. Copied as they are
  // they fit, so the plain run reports nothing; band-limited interpolation swings past them at the
  // edges.
  for (int i = 0; i < 8000; ++i) square.samples.push_back((i / 20) % 2 == 0 ? 32767 : -32768);
  const std::string in = make("square.wav", square);
  ProgramResult plain = wavry({"-q", "-O", path("plain.wav"), in});
  EXPECT_FALSE(contains(plain.out, "Clipped samples: ")) << plain.out;
  ProgramResult resampled = wavry({"-q", "-or", "16000", "-O", path("out.wav"), in});
  EXPECT_EQ(resampled.status, 0) << resampled.err;
  // Checks that there is one line, not its figures, which depend on the resampler's filter.
  EXPECT_EQ(count(resampled.out, "Clipped samples: "), 1u) << resampled.out;
}

// Playback converts too: the device gets the asked-for channel count.
TEST_F(ConvertTest, PlaybackTakesTheOutputsFormat) {
  useAlsaFile();
  const SoundFile mono = ramp16(1, 8000, 800);
  ProgramResult result = wavry({"-q", "-oc", "2", make("m.wav", mono)});
  EXPECT_EQ(result.status, 0) << result.err;
  // The bytes expected from the device: 16-bit little-endian, each mono sample twice. A sample of
  // -2 gives FE FF FE FF.
  std::string stereo;
  for (std::int32_t sample : mono.samples) {
    for (int channel = 0; channel < 2; ++channel) {
      stereo += static_cast<char>(sample & 0xFF);
      stereo += static_cast<char>((sample >> 8) & 0xFF);
    }
  }
  EXPECT_EQ(readFile(path("played.raw")), stereo);
}

// The loader's own report of what it maps: libsoxr only for a run that
// changes the rate.
TEST_F(ConvertTest, TheResamplerIsLoadedOnlyForARateChange) {
  const std::string in = make("in.wav", ramp16(2, 8000, 100));
  // Makes the dynamic loader list the libraries it looks for on standard error, so neither run can
  // be expected to leave that empty. The setting stays for both runs.
  runner_->set("LD_DEBUG", "libs");
  // Changes channels and width but not the rate, which shows that the other conversions do without
  // the library.
  ProgramResult plain = wavry({"-q", "-oc", "1", "-ob", "8", "-O", path("out.wav"), in});
  ASSERT_EQ(plain.status, 0);
  EXPECT_FALSE(contains(plain.err, "libsoxr")) << plain.err;
  ProgramResult resampled = wavry({"-q", "-or", "16000", "-O", path("out.wav"), in});
  ASSERT_EQ(resampled.status, 0);
  EXPECT_TRUE(contains(resampled.err, "libsoxr.so.0")) << resampled.err;
}

TEST_F(ConvertTest, OutputFormatOptionsAreCheckedAndNeverSaved) {
  const std::string in = make("in.wav", ramp16(1, 8000, 10));
  const struct {
    std::vector<std::string> args;
    std::string message;
  } refused[] = {
      {{"-ob", "20"}, "-ob takes 8, 16, 24 or 32 (integers), 33 (32-bit float) or 64 (64-bit "
                      "float), not 20"},
      {{"-oc", "-2"}, "-oc must be a channel count above 0: -2"},
      {{"-or", "-8000"}, "-or must be a sampling rate above 0 Hz: -8000"},
      {{"-dither", "rectangular"}, "-dither takes tpdf or none, not rectangular"},
  };
  for (const auto& c : refused) {
    std::vector<std::string> args = c.args;
    // The bad option comes before an output and input that are fine, so the refusal can be put
    // down to the option alone.
    args.insert(args.end(), {"-O", path("out.wav"), in});
    ProgramResult result = wavry(args);
    EXPECT_EQ(result.status, 1) << c.message;
    EXPECT_TRUE(contains(result.err, c.message)) << result.err;
  }
  // A run that succeeds, without -nosetup, so that the settings file read next comes from a run
  // that was given these options. The search is for the distinctive values; a bare 2 or 24 could
  // turn up in other settings.
  ASSERT_EQ(wavry({"-q", "-or", "16000", "-oc", "2", "-ob", "24", "-dither", "none", "-O",
                   path("out.wav"), in})
                .status,
            0);
  const std::string saved = readFile(setupFile());
  for (const char* key : {"16000", "dither", "none"}) EXPECT_FALSE(contains(saved, key)) << saved;
}

}  // namespace
}  // namespace wavrytest
