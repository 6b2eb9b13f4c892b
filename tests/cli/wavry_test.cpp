// wavry as a user runs it: from the build tree, with a private home,
// configuration and plugin path, over the shipped plugins, with sound files
// made and judged by libsndfile.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "plugin/plugin.h"
#include "tests/cli/soundfiles.h"
#include "tests/cli/wavryfixture.h"
#include "tests/options/playertable.h"
#include "tests/support/fsfixtures.h"
#include "tests/support/runprogram.h"

namespace {

using namespace wavrytest;

// --- Start-up and help ------------------------------------------------------

TEST_F(WavryTest, NoArgumentsIsNotEnoughFilesOnAFirstRun) {
  // With no setup file left, this counts as a first run. The last check requires that a run ending
  // for lack of input does not create one either.
  fs::remove(setupFile());
  ProgramResult result = wavry({});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Not enough files.\n");
  EXPECT_FALSE(fs::exists(setupFile()));
}

TEST_F(WavryTest, HelpAloneShowsTheRawReadersOptionsThenThePlayers) {
  ProgramResult result = wavry({"-h"});
  EXPECT_EQ(result.status, 1);
  const std::string head =
      "wavry (1)               - play sound file\n"
      "usage: wavry [options...] <input file...>\n"
      "options:\n";
  // The player's own options close the help text, so what lies between this tail and the head must
  // be the raw reader's. Cutting both off keeps the flag search below from finding a match in the
  // player's lines.
  const std::string tail = optionstest::playerOptionLines("1.0") + "\n";
  // This has to be a fatal check: the sizes are unsigned, so on a shorter output the subtractions
  // below would wrap to huge values and substr could throw instead of reporting the mismatch.
  ASSERT_GT(result.out.size(), head.size() + tail.size());
  EXPECT_EQ(result.out.substr(0, head.size()), head);
  EXPECT_EQ(result.out.substr(result.out.size() - tail.size()), tail);
  const std::string raw = result.out.substr(head.size(), result.out.size() - head.size() - tail.size());
  for (const char* flag : {"-f -freq", "-c -channel", "-b -bit", "-H -head", "-F -format"})
    EXPECT_TRUE(contains(raw, flag)) << flag;
}

TEST_F(WavryTest, HelpWithAFileAlsoShowsTheOutputPluginsOptions) {
  const std::string in = make("in.wav", ramp16(1, 8000, 100));
  ProgramResult result = wavry({"-h", "-O", path("out.wav"), in});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out.rfind("wavry (1)               - play sound file\n", 0), 0u);
  // The output file chose its writer for this run; the setting is as it was.
  EXPECT_TRUE(contains(result.out, optionstest::playerOptionLines("1.0") + "\n")) << result.out;
}

// --- Output choice ------------------------------------------------------------

TEST_F(WavryTest, WithoutAnOutputFileEachInputReopensTheAudioOutput) {
  useAlsaFile();
  const std::string a = make("a.wav", ramp16(2, 8000, 1000));
  const std::string b = make("b.wav", ramp16(1, 11025, 500));
  ProgramResult result = wavry({"-q", "-debug", "10", a, b});
  EXPECT_EQ(result.status, 0) << result.err;
  // One such line per input shows that the output was opened twice. The two lines checked next
  // differ in channels and rate, so the second opening took the second input's format and did not
  // keep the first's.
  EXPECT_EQ(count(result.err, "zvMain: output plugin: "), 2u);
  EXPECT_TRUE(contains(result.err, "output: samp_bit = 16, num_channel = 2, samp_freq = 8000.0"));
  EXPECT_TRUE(contains(result.err, "output: samp_bit = 16, num_channel = 1, samp_freq = 11025.0"));
  EXPECT_FALSE(contains(result.out, "Output Filename"));
  // The device file starts anew at every open: the second input, mono.
  std::string mono;
  // Builds the expected device bytes, 16 bits a sample with the low byte first: 258 (0x0102)
  // becomes 02 01, and -2 becomes FE FF. The mask after the shift drops the copies of the sign bit
  // that shifting a negative value brings in.
  for (std::int32_t sample : readSound(b).samples) {
    mono += static_cast<char>(sample & 0xFF);
    mono += static_cast<char>((sample >> 8) & 0xFF);
  }
  EXPECT_EQ(readFile(path("played.raw")), mono);
}

TEST_F(WavryTest, InputsGoIntoOneFileEachFollowedByTheInterval) {
  const SoundFile a = ramp16(2, 8000, 1000), b = ramp16(2, 8000, 500);
  ProgramResult result =
      wavry({"-q", "-i", "0.1", "-O", path("out.wav"), make("a.wav", a), make("b.wav", b)});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(count(result.out, "\nOutput Filename: " + path("out.wav") + "\n"), 2u);
  const SoundFile out = readSound(path("out.wav"));
  // The interval of 0.1 s is 800 frames at 8000 Hz and also follows the last input. The check is
  // fatal because comparing the samples of a file of the wrong length would say little.
  ASSERT_EQ(out.frames(), 1000 + 800 + 500 + 800);
  std::vector<std::int32_t> expected = a.samples;
  // 800 frames of two channels are 1600 samples. Samples are interleaved, so silence is counted in
  // samples here but in frames above.
  expected.resize(expected.size() + 1600, 0);
  expected.insert(expected.end(), b.samples.begin(), b.samples.end());
  expected.resize(expected.size() + 1600, 0);
  EXPECT_EQ(out.samples, expected);
}

TEST_F(WavryTest, LaterInputOfAnotherRateIsConvertedWithAWarning) {
  const std::string a = make("a.wav", ramp16(1, 8000, 300));
  const std::string b = make("b.wav", ramp16(1, 11025, 200));
  ProgramResult result = wavry({"-q", "-O", path("out.wav"), a, b});
  EXPECT_EQ(result.status, 0);
  // The warning is said even under -q, and the status stays 0: a converted rate is no failure. The
  // first input sets the file's rate, and later ones adapt to it.
  EXPECT_EQ(result.err, "Sampling rate (11025.000000) is different from target file's one "
                        "(8000.000000)\n");
  const SoundFile out = readSound(path("out.wav"));
  EXPECT_EQ(out.rate, 8000);
  // 200 frames at 11025 Hz last 145.1 frames at 8000.
  EXPECT_NEAR(out.frames(), 300 + 145, 1);
}

TEST_F(WavryTest, EmptyOutputPluginChoosesTheWriterByTheFileName) {
  const std::string in = make("in.wav", ramp16(1, 8000, 10));
  ProgramResult result = wavry({"-q", "-op", "", "-O", path("out.flac"), in});
  EXPECT_EQ(result.status, 0) << result.err;
  // The format word holds the container and the sample coding together. The mask leaves the
  // container, so the test does not depend on the FLAC width chosen.
  EXPECT_EQ(readSound(path("out.flac")).format & SF_FORMAT_TYPEMASK, SF_FORMAT_FLAC);
}

// libvorbis loses a block of its own on every 6-channel encode; the
// sanitized build must not take that for a leak of the program's and end
// with status 1.
TEST_F(WavryTest, SixChannelOggIsWrittenAndTheRunEndsCleanly) {
  const std::string in = make("in.wav", ramp16(6, 44100, 4410));
  ProgramResult result = wavry({"-q", "-op", "", "-O", path("out.ogg"), in});
  EXPECT_EQ(result.status, 0) << result.err;
  const SoundFile out = readSound(path("out.ogg"));
  EXPECT_EQ(out.format, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
  EXPECT_EQ(out.channels, 6);
}

TEST_F(WavryTest, PluginsInTheUsersHomeAreFound) {
  fs::create_directories(home() + "/.zv_plugins");
  // The copy gets a name that no shipped plugin has, so asking for home_writer can succeed only by
  // way of this directory, not by finding output_wav elsewhere.
  fs::copy_file(fs::path(WAVRY_PATH).parent_path() / "plugins" / "output_wav.so",
                home() + "/.zv_plugins/home_writer.so");
  // No shell sees this value, so the tilde reaches the program as it stands and has to be expanded
  // there, to the private home the file was copied to.
  runner_->set("ZV_PLUGIN_PATH", "~/.zv_plugins");
  ProgramResult result = wavry(
      {"-q", "-op", "home_writer", "-O", path("out.wav"), make("in.wav", ramp16(1, 8000, 10))});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readSound(path("out.wav")).frames(), 10);
}

// --- Blocks, lengths, offsets and time ------------------------------------------

TEST_F(WavryTest, LengthLimitWritesExactlyThatMuch) {
  // The input lasts 3 s and the limit is 2 s, so 16000 frames of two channels, 32000 samples, are
  // expected. Neither count is a multiple of 1024, so the last block has to be cut short to end
  // exactly at the limit.
  const std::string in = make("in.wav", ramp16(2, 8000, 24000));
  ProgramResult result = wavry({"-q", "-l", "2", "-buf", "1024", "-O", path("out.wav"), in});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(readSound(path("out.wav")).samples.size(), 32000u);
}

TEST_F(WavryTest, BlocksHoldWholeFrames) {
  // An odd block length cannot be shared evenly by two channels. A block filled with exactly 1023
  // samples would end between left and right, and the next would start with the channels swapped.
  // Comparing all 6002 samples also catches a loss in the short block at the end.
  const SoundFile sound = ramp16(2, 8000, 3001);
  const std::string in = make("in.wav", sound);
  EXPECT_EQ(wavry({"-q", "-buf", "1023", "-O", path("odd.wav"), in}).status, 0);
  EXPECT_EQ(readSound(path("odd.wav")).samples, sound.samples);
}

TEST_F(WavryTest, OffsetSeeksAndTheTimeStartsThere) {
  const SoundFile sound = ramp16(1, 8000, 16000);
  ProgramResult result = wavry({"-s", "-o", "1.5", "-O", path("out.wav"), make("in.wav", sound)});
  EXPECT_EQ(result.status, 0);
  // Only the start of the error stream is compared, since later displays follow it. It has to read
  // 1.50 and not 0.00: the time is the position in the input, not the time converted so far.
  EXPECT_EQ(result.err.rfind("Time:  1.50 [s] \r", 0), 0u) << result.err.substr(0, 40);
  const SoundFile out = readSound(path("out.wav"));
  // Of 16000 frames, 1.5 s at 8000 Hz skips 12000 and leaves 4000. The sound is mono, so frame
  // 12000 is also sample 12000 in the check below.
  ASSERT_EQ(out.frames(), 4000);
  EXPECT_EQ(out.samples[0], sound.samples[12000]);
}

TEST_F(WavryTest, TimeIsShownInHoursMinutesAndSecondsOrInSeconds) {
  // Ten frames a second make long times from small files.
  writeFile(path("long.raw"), std::string(2 * 37300, '\0'));
  // The raw file holds 37300 samples of two bytes, 3730 s at ten a second, so both offsets lie
  // inside it. 3725.9 s is 1 h, 2 min and 5.9 s: the clock form drops the fraction and does not
  // round up to 6, while -s keeps two decimals.
  const struct {
    std::vector<std::string> options;
    std::string first;
  } cases[] = {
      {{"-o", "3725.9"}, "Time: 01:02:05 \r"},
      {{"-s", "-o", "3.5"}, "Time:  3.50 [s] \r"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-f", "10", "-O", path("out.wav"), path("long.raw")});
    ProgramResult result = wavry(args);
    EXPECT_EQ(result.status, 0) << c.first;
    EXPECT_EQ(result.err.substr(0, c.first.size()), c.first);
  }
}

// Blocks of a fifth of a second: five blocks show the same second. The
// output file's position runs on over the second input, whose first
// display is written although the first input's last was the same.
TEST_F(WavryTest, EachTimeDisplayIsWrittenOncePerFile) {
  writeFile(path("long.raw"), std::string(2 * 35, '\0'));
  writeFile(path("short.raw"), std::string(2 * 5, '\0'));
  // 35 samples at ten a second end at 3.5 s, so seconds 0 to 3 appear once each. In the second
  // case each file holds 5 samples: the first ends at 0.5 s and the second runs on to 1.0 s, which
  // gives the repeated 00:00:00 and then the final 00:00:01.
  const struct {
    std::vector<std::string> files;
    std::string err;
  } cases[] = {
      {{"long.raw"}, "Time: 00:00:00 \rTime: 00:00:01 \rTime: 00:00:02 \rTime: 00:00:03 \r"},
      {{"short.raw", "short.raw"}, "Time: 00:00:00 \rTime: 00:00:00 \rTime: 00:00:01 \r"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"-f", "10", "-buf", "2", "-O", path("out.wav")};
    for (const std::string& file : c.files) args.push_back(path(file));
    ProgramResult result = wavry(args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, c.err);
  }
}

// --- Unsupported files, quiet runs and pass-over flags --------------------------

TEST_F(WavryTest, SupportedOnlySkipsWhatNoReaderRecognises) {
  writeFile(path("x.dat"), std::string(100, '\1'));
  ProgramResult loud = wavry({"-so", "-O", path("out.wav"), path("x.dat")});
  EXPECT_EQ(loud.status, 2);
  EXPECT_EQ(loud.err, "This file is not supported: " + path("x.dat") + "\n");
  EXPECT_EQ(loud.out, "");
  // The same input with -q added: the message goes, but the status still tells that an input was
  // passed over. No output file may exist after either run, so an input that is skipped must not
  // cause one to be created.
  ProgramResult quiet = wavry({"-so", "-q", "-O", path("out.wav"), path("x.dat")});
  EXPECT_EQ(quiet.status, 2);
  EXPECT_EQ(quiet.out + quiet.err, "");
  EXPECT_FALSE(fs::exists(path("out.wav")));
}

// The host tests' reader reports whatever its file's header line says.
TEST_F(WavryTest, InputWithoutChannelsOrRateIsSkippedWithAWarning) {
  runner_->set("ZV_PLUGIN_PATH", std::string(ZV_FIXTURE_PLUGIN_DIR) + "/io_input");
  // In the header line the second number is the channel count and the third the rate, so the first
  // file lacks channels and the second lacks a rate. Both warnings are expected in one run: the
  // first skipped input must not end it.
  writeFile(path("mute.zvf"), "zvf 16 0 8000\n");
  writeFile(path("still.zvf"), "zvf 16 1 0\n");
  ProgramResult result = wavry({"-q", "-O", path("out.wav"), path("mute.zvf"), path("still.zvf")});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "This file has no channels or no sampling rate: " + path("mute.zvf") +
                            "\nThis file has no channels or no sampling rate: " + path("still.zvf") +
                            "\n");
  EXPECT_FALSE(fs::exists(path("out.wav")));
}

TEST_F(WavryTest, QuietShowsOnlyTheOutputBlock) {
  ProgramResult result = wavry({"-q", "-O", path("out.wav"), make("in.wav", ramp16(1, 8000, 10))});
  EXPECT_EQ(result.err, "");
  // The whole output is compared, not searched, so any further line under -q, such as the input's
  // own block, fails here.
  EXPECT_EQ(result.out, "\nOutput Filename: " + path("out.wav") +
                            "\nFile Type: wav\nSampling Rate: 8000.000000\n"
                            "Number of Channels: 1\nBits/Sample: 16\n");
}

TEST_F(WavryTest, RawReaderOptionsPassOverThePlayer) {
  writeFile(path("x.raw"), std::string(2 * 441, '\0'));
  // The flag belongs to the raw reader, but the player has to know that it takes a value. Were
  // 44100 left over as an input name, it would be a missing file and the status would be 2.
  ProgramResult result = wavry({"-f", "44100", "-O", path("out.wav"), path("x.raw")});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(count(result.out, "Input Filename: "), 1u);
  EXPECT_TRUE(contains(result.out, "Sampling Rate: 44100.000000\n"));
  EXPECT_EQ(readSound(path("out.wav")).rate, 44100);
}

TEST_F(WavryTest, UnknownOptionIsSkippedAndItsValueTakenAsAFile) {
  const std::string in = make("x.wav", ramp16(1, 8000, 10));
  // No plugin or player option declares -zz, so nothing tells that a value follows it. The real
  // input after it still has to be converted.
  ProgramResult result = wavry({"-zz", "5", "-O", path("out.wav"), in});
  EXPECT_EQ(result.status, 2);  // "5" is a missing input
  EXPECT_EQ(count(result.out, "Input Filename: "), 1u);  // "5" does not exist
  EXPECT_TRUE(contains(result.out, "Input Filename: " + in + "\n"));
}

// --- Output failures --------------------------------------------------------------

// Each of the five messages is followed by one line naming the output, the
// plugin and the reason: the plugin's refusal with the values it takes,
// the system's error for the file, a plugin of the wrong kind or device,
// the load refusal.
TEST_F(WavryTest, OutputThatCannotBeOpenedEndsWithItsReason) {
  const std::string wav = make("in.wav", ramp16(1, 8000, 10));
  SoundFile wide = ramp16(1, 8000, 10);
  // The 32-bit input serves the two width cases below, where -ob asks for the same 32 bits
  // outright and FLAC has to refuse them, with the type given by the name or by -OF.
  wide.format = SF_FORMAT_WAV | SF_FORMAT_PCM_32;
  const std::string wav32 = make("in32.wav", wide);
  const std::string three = make("in3.wav", ramp16(3, 8000, 10));
  const std::string cd_rate = make("in44.wav", ramp16(1, 44100, 10));
  // Writers of the plugin host's tests that refuse every rate or every
  // channel count.
  const std::string fixtures = ZV_FIXTURE_PLUGIN_DIR;
  runner_->set("ZV_PLUGIN_PATH", fixtures + "/io_refuse_rate;" + fixtures + "/io_refuse_channels");
  const std::string kType = "The file type is not supported.\n";
  const std::string kRate = "The sampling rate is not supported.\n";
  const std::string kChannels = "The number of channels is not supported.\n";
  const std::string kBits = "The bits/sample is not supported.\n";
  const std::string kOpen = "Can't open output plugin.\n";
  // A line starts with "Output" and the file name when -O is given, and with "Playback" when it is
  // not. The cases reach the same messages by different ways, so that the reason is seen to come
  // from the plugin asked for and not from a fixed text.
  const struct {
    std::vector<std::string> args;
    std::string message;
    // The whole line, or for a load refusal its start.
    std::string line;
  } cases[] = {
      {{"-OF", "nosuch", "-O", path("a.wav"), wav}, kType,
       "Output " + path("a.wav") +
           " through output_wav: output_wav has no file type nosuch; it has wav, wavex or rf64\n"},
      {{"-op", "output_sndfile", "-O", path("a.zzz"), wav}, kType,
       "Output " + path("a.zzz") +
           " through output_sndfile: the name's extension names none of its file types\n"},
      {{"-op", "io_refuse_rate", "-O", path("d.fix"), wav}, kRate,
       "Output " + path("d.fix") +
           " through io_refuse_rate: io_refuse_rate refused a sampling rate of 8000 Hz\n"},
      // A rate asked for with -or is refused; the input's own gives way to
      // the nearest one the writer takes.
      {{"-op", "output_sndfile", "-or", "44100", "-O", path("d.opus"), cd_rate}, kRate,
       "Output " + path("d.opus") +
           " through output_sndfile: opus takes 8000, 12000, 16000, 24000 or 48000 Hz, not "
           "44100\n"},
      {{"-op", "io_refuse_channels", "-O", path("e.fix"), wav}, kChannels,
       "Output " + path("e.fix") +
           " through io_refuse_channels: io_refuse_channels refused a channel count of 1\n"},
      {{"-op", "output_sndfile", "-O", path("e.mp3"), three}, kChannels,
       "Output " + path("e.mp3") + " through output_sndfile: mp3 takes 1 or 2 channels, not 3\n"},
      // A width asked for with -ob is refused; the input's own gives way to
      // the nearest one the writer takes.
      {{"-op", "output_sndfile", "-ob", "32", "-O", path("b.flac"), wav32}, kBits,
       "Output " + path("b.flac") + " through output_sndfile: flac takes 8, 16 or 24 bits, not 32\n"},
      {{"-op", "output_sndfile", "-OF", "flac", "-ob", "32", "-O", path("b.flac"), wav32}, kBits,
       "Output " + path("b.flac") + " through output_sndfile: flac takes 8, 16 or 24 bits, not 32\n"},
      {{"-op", "output_wav", "-O", path("nodir/c.wav"), wav}, kOpen,
       "Output " + path("nodir/c.wav") + " through output_wav: No such file or directory\n"},
      {{"-op", "output_wav", wav}, kOpen,
       "Playback through output_wav: output_wav writes files, not an audio device\n"},
      {{"-op", "input_raw", "-O", path("c.wav"), wav}, kOpen,
       "Output " + path("c.wav") + " through input_raw: input_raw is not an output plugin\n"},
      {{"-op", "nosuch", "-O", path("c.wav"), wav}, kOpen,
       "Output " + path("c.wav") + " through nosuch: " + zvPluginLoadErrorText(ZV_LOAD_NOT_FOUND) +
           ": looked in "},
  };
  for (const auto& c : cases) {
    writeFile(setupFile(), "");  // settings persist: each case from the defaults
    ProgramResult result = wavry(c.args);
    EXPECT_EQ(result.status, 1) << c.line;
    EXPECT_TRUE(result.err.starts_with(c.message + c.line)) << result.err;
    // Two newlines mean the message and its reason and nothing after them. For the load refusal,
    // of which only the start is compared, this also requires the list of places searched to stay
    // on one line.
    EXPECT_EQ(count(result.err, "\n"), 2u) << result.err;
  }
}

TEST_F(WavryTest, OutputFormatHelpListsTheWritersTypes) {
  ProgramResult result =
      wavry({"-OF", "help", "-O", path("out.wav"), make("in.wav", ramp16(1, 8000, 10))});
  // Asking for the list ends the run with status 1, as -h does, and although an input and an
  // output are named no file may be created.
  EXPECT_EQ(result.status, 1);
  for (const char* type : {"wav", "wavex", "rf64"}) EXPECT_TRUE(contains(result.out, type)) << type;
  EXPECT_FALSE(fs::exists(path("out.wav")));
}

TEST_F(WavryTest, OutputFileThatCannotTakeTheSamplesIsAFailure) {
  // 48000 stereo frames of 16 bits are 192000 bytes, more than the size limit below allows in
  // either unit that shells use for it.
  const std::string in = make("in.wav", ramp16(2, 8000, 48000));
  // A full device refuses even the header.
  ProgramResult full = wavry({"-q", "-O", "/dev/full", in});
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err,
            "Can't open output plugin.\nOutput /dev/full through output_wav: No space left on "
            "device\n");
  // A file size limit lets the header and the first blocks through, then
  // refuses the rest: what was written stays readable.
  ProgramResult limited = runner_->run(
      "/bin/sh",
      {"-c", "trap '' XFSZ; ulimit -f 64; exec \"$0\" \"$@\"", WAVRY_PATH, "-q", "-O",
       path("out.wav"), in},
      dir_);
  // The limit of 64 is 32768 or 65536 bytes, as the shell counts blocks of 512 or 1024. The shell
  // ignores SIGXFSZ, and an ignored signal stays ignored across exec, so the write past the limit
  // returns an error. Otherwise the signal would kill the program before it could report anything.
  // As exec replaces the shell, the status is wavry's own.
  EXPECT_EQ(limited.status, 1);
  EXPECT_EQ(limited.err, "Can't write output file: " + path("out.wav") + "\n");
  const SoundFile partial = readSound(path("out.wav"));
  EXPECT_TRUE(isWave(partial, SF_FORMAT_PCM_16));
  EXPECT_GT(partial.frames(), 0);
  // Together with the check above, this shows that the limit struck in the middle: some frames
  // reached the file, but not all.
  EXPECT_LT(partial.frames(), 48000);
  // A writer that takes the first part of a block and refuses the rest
  // (the host tests' writer, told to fail its second write). The writer
  // declares the option with a value, so the value is no input.
  runner_->set("ZV_PLUGIN_PATH", std::string(ZV_FIXTURE_PLUGIN_DIR) + "/io_output");
  // Blocks are counted from 0 here, so the value 1 names the second write. The input is long
  // enough to need several blocks of 10000.
  ProgramResult short_write = wavry({"-q", "-buf", "10000", "-op", "io_output", "-O",
                                     path("out.zvf"), "-iofixture-fail-block", "1", in});
  EXPECT_EQ(short_write.status, 1);
  EXPECT_EQ(short_write.err, "Can't write output file: " + path("out.zvf") + "\n");
}

// --- Settings ---------------------------------------------------------------------

TEST_F(WavryTest, SettingsPersistAndTheCommandLineWins) {
  const std::string in = make("in.wav", ramp16(1, 8000, 10));
  ASSERT_EQ(wavry({"-q", "-g", "0.5", "-O", path("one.wav"), in}).status, 0);
  EXPECT_TRUE(contains(readFile(setupFile()), "output_gain 0.500000\n"));
  // No -g is given here, so the halved samples checked below can only come from the gain that the
  // first run saved.
  ASSERT_EQ(wavry({"-q", "-O", path("two.wav"), in}).status, 0);
  const SoundFile source = readSound(in), halved = readSound(path("two.wav"));
  ASSERT_EQ(halved.samples.size(), source.samples.size());
  for (std::size_t i = 0; i < source.samples.size(); ++i)
    EXPECT_EQ(halved.samples[i], static_cast<std::int32_t>(std::floor(source.samples[i] * 0.5 + 0.5)));
  // The saved gain is 0.5 by now. The option has to override it for the run and also replace it in
  // the file.
  ASSERT_EQ(wavry({"-q", "-g", "0.25", "-O", path("three.wav"), in}).status, 0);
  EXPECT_TRUE(contains(readFile(setupFile()), "output_gain 0.250000\n"));
}

TEST_F(WavryTest, ParameterFilesAreReadFirstAndWrittenInsteadOfTheSetup) {
  const std::string in = make("in.wav", ramp16(1, 8000, 10));
  writeFile(path("in.txt"), "output_gain 0.5\n");
  ProgramResult result =
      wavry({"-q", "-iparam", path("in.txt"), "-oparam", path("out.txt"), "-O", path("o.wav"), in});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "Input Parameter File: " + path("in.txt") + "\nOutput Parameter File: " +
                            path("out.txt") + "\n");
  EXPECT_TRUE(contains(readFile(path("out.txt")), "output_gain 0.500000\n"));
  // With -oparam the settings go to the named file alone. The setup must not take on the gain of
  // 0.5 that came from the input parameter file.
  EXPECT_EQ(readFile(setupFile()), "");
  ProgramResult to_stdout = wavry({"-q", "-oparam", "-", "-O", path("o.wav"), in});
  // A file writer did the work because of -O, yet the settings still name the audio output: the
  // writer chosen by an output file holds for that run only.
  EXPECT_TRUE(contains(to_stdout.out, "output_plugin output_audio\n"));
  // "-" reads the standard input.
  writeFile(path("gain.txt"), "output_gain 0.25\n");
  // The redirection uses a relative name, so the shell has to start in the test's directory. No
  // option sets a gain, so the 0.25 printed back through "-oparam -" can only have been read from
  // the standard input.
  ProgramResult from_stdin = runner_->run(
      "/bin/sh",
      {"-c", "exec \"$0\" \"$@\" < gain.txt", WAVRY_PATH, "-q", "-iparam", "-", "-oparam",
       "-", "-O", path("o.wav"), in},
      dir_);
  EXPECT_TRUE(contains(from_stdin.out, "output_gain 0.250000\n")) << from_stdin.out;
}

TEST_F(WavryTest, BufferTooLargeToAllocateIsRefused) {
  // No output file is named, so going on would mean opening the audio output. The exact match
  // below leaves no room for a message from it: the length has to be refused first.
  ProgramResult result = wavry({"-buf", "300000000", make("in.wav", ramp16(1, 8000, 10))});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "The buffer length is too large: 300000000\n");
}

// --- Samples ------------------------------------------------------------------------

TEST_F(WavryTest, HalfGainRoundsHalfUpAndDoubleGainClips) {
  // The values sit where rounding and clipping change: both ends of the range, small odd values of
  // either sign, and 16383 and 16384, of which the first can be doubled within 16 bits and the
  // second cannot.
  SoundFile sound{SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000,
                  {-32768, -32767, -3, -2, -1, 0, 1, 2, 3, 16383, 16384, 32766, 32767}};
  const std::string in = make("in.wav", sound);
  ASSERT_EQ(wavry({"-q", "-g", "0.5", "-O", path("half.wav"), in}).status, 0);
  ASSERT_EQ(wavry({"-q", "-g", "2.0", "-O", path("double.wav"), in}).status, 0);
  const SoundFile half = readSound(path("half.wav")), twice = readSound(path("double.wav"));
  ASSERT_EQ(half.samples.size(), sound.samples.size());
  ASSERT_EQ(twice.samples.size(), sound.samples.size());
  // Halves go up, towards positive infinity: 3 gives 1.5 and becomes 2, while -3 gives -1.5 and
  // becomes -1. Doubling 16383 gives 32766, which is kept; 16384 would give 32768 and is held at
  // 32767, and -32767 is held at -32768.
  for (std::size_t i = 0; i < sound.samples.size(); ++i) {
    const double x = sound.samples[i];
    EXPECT_EQ(half.samples[i], static_cast<std::int32_t>(std::floor(x * 0.5 + 0.5))) << x;
    EXPECT_EQ(twice.samples[i], static_cast<std::int32_t>(std::clamp(x * 2.0, -32768.0, 32767.0)))
        << x;
  }
}

TEST_F(WavryTest, UnitGainReproducesEveryPcmWidthBitForBit) {
  for (int subtype : {SF_FORMAT_PCM_U8, SF_FORMAT_PCM_16, SF_FORMAT_PCM_24, SF_FORMAT_PCM_32}) {
    const int bits = subtypeBits(subtype);
    SoundFile sound{SF_FORMAT_WAV | subtype, 2, 8000, {}};
    // Samples are signed at each width, 8 bits included, where the range is -128 to 127. The shift
    // is done in 64 bits because at a width of 32 it reaches 2147483648, which an int cannot hold.
    const std::int64_t top = (std::int64_t{1} << (bits - 1)) - 1, bottom = -top - 1;
    for (std::int64_t v : {bottom, bottom + 1, std::int64_t{-1}, std::int64_t{0}, std::int64_t{1},
                           top - 1, top})
      sound.samples.push_back(static_cast<std::int32_t>(v));
    // Spreads 1000 values over the whole range. The product wraps at 32 bits, the shift keeps its
    // top bits as a number from 0 up, and adding bottom moves that into the signed range. With 8
    // bits, i = 1 gives 158, and 158 - 128 = 30. At 32 bits the shift is by 0 and the sum needs
    // the 64-bit type.
    for (std::uint32_t i = 0; i < 1000; ++i)
      sound.samples.push_back(
          static_cast<std::int32_t>(static_cast<std::int64_t>((i * 2654435761u) >> (32 - bits)) + bottom));
    // Seven edge values and 1000 spread ones make 1007 samples. One more completes the last stereo
    // frame.
    if (sound.samples.size() % 2 != 0) sound.samples.push_back(0);
    const std::string in = make("in" + std::to_string(bits) + ".wav", sound);
    const std::string out = path("out" + std::to_string(bits) + ".wav");
    ASSERT_EQ(wavry({"-q", "-O", out, in}).status, 0) << bits;
    const SoundFile copy = readSound(out);
    EXPECT_TRUE(isWave(copy, subtype)) << bits;
    EXPECT_EQ(copy.samples, sound.samples) << bits;
  }
}

// --- Stopping -------------------------------------------------------------------------

// Waits up to a minute for the file to hold at least bytes.
void waitUntilGrown(const std::string& file, std::uintmax_t bytes) {
  // The steady clock is not moved when the system's time is set, so the wait can be neither cut
  // short nor drawn out by that.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  auto grown = [&] {
    // The form of file_size that takes an error code does not throw while the file does not exist
    // yet. On failure it returns the largest value of its type, which would pass the size
    // comparison, so the error has to be tested first.
    std::error_code missing;
    const std::uintmax_t size = fs::file_size(file, missing);
    return !missing && size >= bytes;
  };
  // Running out of time is not reported here: the function simply returns, and the caller's checks
  // on the status and the file have to show it.
  while (!grown() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

TEST_F(WavryTest, InterruptedConversionLeavesAReadableFileAndNoSavedSettings) {
  // A minute of 16-bit stereo is over 10 million bytes. The signal is sent once 200000 are
  // written, a little over one second of sound, and the tiny blocks slow the conversion, so that
  // it is very likely still running then.
  const SoundFile sound = ramp16(2, 44100, 44100 * 60);
  const std::string in = make("long.wav", sound);
  const std::string out = path("out.wav");
  // start leaves the program running, so the test can watch the output file grow and send the
  // signal. finish then waits for the end and collects the status.
  const pid_t pid =
      runner_->start(WAVRY_PATH, {"-q", "-buf", "2", "-g", "0.5", "-O", out, in}, dir_);
  waitUntilGrown(out, 200000);
  kill(pid, SIGINT);
  EXPECT_EQ(runner_->finish(pid, std::chrono::seconds(60)).status, 130);
  const SoundFile partial = readSound(out);
  EXPECT_TRUE(isWave(partial, SF_FORMAT_PCM_16));
  EXPECT_GT(partial.frames(), 0);
  EXPECT_LT(partial.frames(), sound.frames());
  // A gain of 0.5 was asked for, which a completed run would have saved. After the interrupt the
  // setup has to be as empty as before.
  EXPECT_EQ(readFile(setupFile()), "");
}

}  // namespace
