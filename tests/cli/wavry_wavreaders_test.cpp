// The WAV files wavry writes, judged by other readers: libsndfile gets the
// samples back exactly, sox and ffmpeg read every width and form without a
// warning (but sox's one of any extensible floating point), ffprobe sees
// the speakers of the extensible form, and Python's wave module opens
// 16-bit stereo.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/cli/soundfiles.h"
#include "tests/cli/wavryfixture.h"

namespace {

using namespace wavrytest;

struct ReaderCase {
  const char* name;
  int subtype;
  int channels;
  int format_tag;  // of the fmt chunk wavry writes
  const char* layout;  // as ffprobe names it, for the extensible form
};

constexpr int kPcm = 1;
constexpr int kFloat = 3;
constexpr int kExtensible = 0xFFFE;

const ReaderCase kReaderCases[] = {
    {"Unsigned8Stereo", SF_FORMAT_PCM_U8, 2, kPcm, nullptr},
    {"Pcm16Mono", SF_FORMAT_PCM_16, 1, kPcm, nullptr},
    {"Pcm16Stereo", SF_FORMAT_PCM_16, 2, kPcm, nullptr},
    {"Pcm24Stereo", SF_FORMAT_PCM_24, 2, kExtensible, "stereo"},
    {"Pcm32Stereo", SF_FORMAT_PCM_32, 2, kExtensible, "stereo"},
    {"FloatStereo", SF_FORMAT_FLOAT, 2, kFloat, nullptr},
    {"DoubleStereo", SF_FORMAT_DOUBLE, 2, kFloat, nullptr},
    {"Pcm16SixChannels", SF_FORMAT_PCM_16, 6, kExtensible, "5.1"},
    {"Pcm24SixChannels", SF_FORMAT_PCM_24, 6, kExtensible, "5.1"},
    {"FloatSixChannels", SF_FORMAT_FLOAT, 6, kExtensible, "5.1"},
    {"DoubleSixChannels", SF_FORMAT_DOUBLE, 6, kExtensible, "5.1"},
};

// Samples over the whole range of the width, its two ends among them;
// floating point holds 16-bit values on the scale of -1 to 1.
SoundFile fullRange(int subtype, int channels, int frames) {
  SoundFile sound{SF_FORMAT_WAV | subtype, channels, 48000, {}};
  const int bits = subtypeBits(sound.format);
  const std::int64_t low = -(std::int64_t{1} << (bits - 1));
  const std::int64_t span = std::int64_t{1} << bits;
  for (std::int64_t i = 0; i < std::int64_t{frames} * channels; ++i) {
    const std::int64_t step = (i * 2654435761) % span;
    sound.samples.push_back(static_cast<std::int32_t>(i < 2 ? (i == 0 ? low : low + span - 1)
                                                            : low + step));
  }
  return sound;
}

// The format tag of the first fmt chunk of a RIFF file; -1 without one.
int formatTagOf(const std::string& bytes) {
  for (std::size_t at = 12; at + 10 <= bytes.size();) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const std::uint32_t size = byte(at + 4) | byte(at + 5) << 8 | byte(at + 6) << 16 |
                               static_cast<std::uint32_t>(byte(at + 7)) << 24;
    if (bytes.compare(at, 4, "fmt ") == 0) return byte(at + 8) | byte(at + 9) << 8;
    at += 8 + size + (size & 1);
  }
  return -1;
}

// The count of "Samples read:" in what "sox -n stat" printed; -1 without it.
long soxSamplesRead(const std::string& stat) {
  const std::string label = "Samples read:";
  const std::size_t at = stat.find(label);
  return at == std::string::npos ? -1 : std::stol(stat.substr(at + label.size()));
}

// sox's words for every extensible header of floating point, ffmpeg's own
// too: it looks for the extension's size a second time. Taken out of err
// for such a header.
std::string withoutSoxExtensibleFloatWarning(std::string err, const ReaderCase& c) {
  const bool floats = c.subtype == SF_FORMAT_FLOAT || c.subtype == SF_FORMAT_DOUBLE;
  if (c.format_tag != kExtensible || !floats) return err;
  const std::string warning = "sox WARN wav: wave header missing extended part of fmt chunk\n";
  if (const std::size_t at = err.find(warning); at != std::string::npos) err.erase(at, warning.size());
  return err;
}

class WavReaders : public WavryTest, public ::testing::WithParamInterface<ReaderCase> {
 protected:
  ProgramResult shell(const std::string& script) {
    return runner_->run("/bin/sh", {"-c", script}, dir_);
  }
};

TEST_P(WavReaders, ReadWithoutAWarning) {
  const ReaderCase& c = GetParam();
  constexpr int kFrames = 4000;
  makeFullScale("in.wav", fullRange(c.subtype, c.channels, kFrames));
  const ProgramResult written = wavry({"-q", "-O", "out.wav", "in.wav"});
  ASSERT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(formatTagOf(readFile(path("out.wav"))), c.format_tag);

  SoundFile back = readSound(path("out.wav"));
  const int major = c.format_tag == kExtensible ? SF_FORMAT_WAVEX : SF_FORMAT_WAV;
  EXPECT_EQ(back.format, major | c.subtype)
      << "libsndfile reads it as " << std::hex << back.format;
  EXPECT_EQ(back.channels, c.channels);
  EXPECT_TRUE(readFullScale(path("out.wav")) == readFullScale(path("in.wav")));

  const ProgramResult sox = shell(std::string(SOX_PROGRAM) + " out.wav -n stat");
  EXPECT_EQ(sox.status, 0) << sox.err;
  EXPECT_FALSE(contains(withoutSoxExtensibleFloatWarning(sox.err, c), "WARN")) << sox.err;
  EXPECT_EQ(soxSamplesRead(sox.err), kFrames * c.channels) << sox.err;

  // A plain PCM or float header names no speakers; without this ffmpeg
  // notes the layout it guesses, for sox's own files too.
  const ProgramResult ffmpeg =
      shell(std::string(FFMPEG_PROGRAM) +
            " -nostdin -v warning -guess_layout_max 0 -i out.wav -f null -");
  EXPECT_EQ(ffmpeg.status, 0);
  EXPECT_EQ(ffmpeg.err, "");

  if (c.layout == nullptr) return;
  const ProgramResult probe =
      shell(std::string(FFPROBE_PROGRAM) +
            " -v error -show_entries stream=channel_layout -of csv=p=0 out.wav");
  EXPECT_EQ(probe.status, 0) << probe.err;
  EXPECT_EQ(probe.out, std::string(c.layout) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Forms, WavReaders, ::testing::ValuesIn(kReaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Before 3.12 the module takes WAVE_FORMAT_PCM only.
TEST_F(WavryTest, PythonWaveModuleOpensSixteenBitStereo) {
  const SoundFile sound = ramp16(2, 44100, 3000);
  make("in.wav", sound);
  ASSERT_EQ(wavry({"-q", "-O", "out.wav", "in.wav"}).status, 0);
  const ProgramResult python = runner_->run(
      PYTHON_PROGRAM,
      {"-c",
       "import wave, struct\n"
       "w = wave.open('out.wav')\n"
       "frames = w.readframes(w.getnframes())\n"
       "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes())\n"
       "print(sum(struct.unpack('<%dh' % (len(frames) // 2), frames)))\n"},
      dir_);
  ASSERT_EQ(python.status, 0) << python.err;
  std::int64_t sum = 0;
  for (const std::int32_t sample : sound.samples) sum += sample;
  EXPECT_EQ(python.out, "2 2 44100 3000\n" + std::to_string(sum) + "\n");
}

}  // namespace
