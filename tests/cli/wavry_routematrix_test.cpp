// The bytes wavry writes, pinned: a table of command lines over every width
// in and out, gains, dither, rate and channel changes, joins of unlike
// inputs, trims and intervals, several readers and writers and the ALSA
// file device, each with the checksum and size of the file it made, its
// exit status and what it said about clipping. Any change to how samples
// travel from reader to writer that alters a single output byte fails
// here.
//
// To refresh the table after a library changes what it writes, run
//   ZV_PRINT_ROUTE_CHECKSUMS=1 build/tests/cli_test --gtest_filter='Routes/*'
// which runs every row twice, flags any whose bytes differ between runs,
// and prints the table's lines in place of checking them. Bytes that hold
// the time differ only a second apart, so compare two such printouts too:
// that is why no row writes floats through libsndfile's AIFF, whose PEAK
// chunk is stamped with the time of writing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/soundfiles.h"
#include "tests/cli/wavryfixture.h"

namespace {

using namespace wavrytest;

// 64-bit FNV-1a: small, and any changed byte changes it.
std::uint64_t fnv1a(const std::string& bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char byte : bytes) hash = (hash ^ byte) * 0x100000001b3ull;
  return hash;
}

constexpr double kPi = 3.14159265358979323846;

// The test's signal on the full scale, different in every channel: a loud
// part that runs past full scale, a quiet part below the lowest bit of
// 16-bit files, then a busy mix with exact full-scale values in it.
double signalAt(int frame, int channel, int frames) {
  const double phase = 2 * kPi * frame * 0.0113 * (1.0 + 0.37 * channel);
  if (frame < frames * 2 / 5) return 1.3 * std::sin(phase + channel);
  if (frame < frames * 3 / 5) return 2.5e-5 * std::sin(phase * 0.7);
  switch (frame % 97) {
    case 0: return channel % 2 == 0 ? 1.0 : -1.0;
    case 1: return -1.0;
    case 2: return 1.0 - 1e-12;
    default: break;
  }
  return 0.55 * std::sin(phase) + 0.3 * std::sin(phase * 3.1 + 1.0) +
         0.1 * (((frame * (channel + 3)) % 64) / 32.0 - 1.0);
}

// About 0.3 s of the signal, a few odd frames more so that no block size
// divides it.
std::vector<double> signalOf(int rate, int channels) {
  const int frames = rate * 3 / 10 + 37;
  std::vector<double> samples;
  for (int f = 0; f < frames; ++f) {
    for (int c = 0; c < channels; ++c) samples.push_back(signalAt(f, c, frames));
  }
  return samples;
}

// The signal in an integer format of bits, limited to its range, so that
// the loud part holds the extremes themselves.
SoundFile integerSound(int format, int channels, int rate) {
  const double full = std::ldexp(1.0, subtypeBits(format) - 1);
  SoundFile sound{format, channels, rate, {}};
  for (double sample : signalOf(rate, channels)) {
    const double scaled = std::clamp(std::round(sample * full), -full, full - 1);
    sound.samples.push_back(static_cast<std::int32_t>(scaled));
  }
  return sound;
}

// Little-endian signed 16-bit samples, as input_raw reads them by default.
std::string raw16(const SoundFile& sound) {
  std::string bytes;
  for (std::int32_t sample : sound.samples) {
    bytes.push_back(static_cast<char>(sample & 0xff));
    bytes.push_back(static_cast<char>((sample >> 8) & 0xff));
  }
  return bytes;
}

struct Route {
  const char* name;
  const char* command;  // wavry's arguments, split at spaces
  const char* output;   // the file it writes; "-" for its standard output
  std::uint64_t checksum;
  std::uint64_t size;
  int status;
  const char* clipped;  // the clipping lines, each ending in '\n'
};

void PrintTo(const Route& route, std::ostream* os) { *os << route.name; }

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> split;
  for (std::string word; in >> word;) split.push_back(word);
  return split;
}

// The lines of text about clipping, in order.
std::string clippingLines(const std::string& text) {
  std::istringstream in(text);
  std::string lines;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Clipped samples: ", 0) == 0) lines += line + "\n";
  }
  return lines;
}

// A string literal of text, escaped as C++ wants it.
std::string literal(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '\n') quoted += "\\n";
    else if (c == '"' || c == '\\') quoted += std::string("\\") + c;
    else quoted += c;
  }
  return quoted + "\"";
}

struct Outcome {
  std::string bytes;
  int status;
  std::string clipped;
};

// The table's lines for route as it ran: name, command and output, then
// checksum, size and status, then each clipping line as a literal of its own.
std::string tableLines(const Route& route, const Outcome& outcome) {
  char numbers[96];
  std::snprintf(numbers, sizeof numbers, " 0x%016llxull, %llu, %d,",
                static_cast<unsigned long long>(fnv1a(outcome.bytes)),
                static_cast<unsigned long long>(outcome.bytes.size()), outcome.status);
  std::string lines = "    {" + literal(route.name) + ", " + literal(route.command) + ",\n     " +
                      literal(route.output) + "," + numbers;
  if (outcome.clipped.empty()) return lines + " \"\"},\n";
  std::istringstream in(outcome.clipped);
  for (std::string line; std::getline(in, line);) lines += "\n     " + literal(line + "\n");
  return lines + "},\n";
}

// Every input a row may name: integers limited to their range, floats
// past it, and 16-bit samples with no header for input_raw.
struct Input {
  const char* name;
  int format;
  int channels;
  int rate;
  enum { Integer, FullScale, Raw } kind = Integer;
};
constexpr Input kInputs[] = {
    {"i8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 2, 8000},
    {"i16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100},
    {"i24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 48000},
    {"i32.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 2, 22050},
    {"f32.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, Input::FullScale},
    {"f64.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 2, 32000, Input::FullScale},
    {"m16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100},
    {"m24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 16000},
    {"six24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 6, 48000},
    {"i16.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, 44100},
    {"f32.aiff", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 2, 22050, Input::FullScale},
    {"i24.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, 48000},
    {"i16.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 22050},
    {"s16.raw", SF_FORMAT_RAW | SF_FORMAT_PCM_16, 2, 16000, Input::Raw},
};

class RouteMatrix : public WavryTest, public ::testing::WithParamInterface<Route> {
 protected:
  void SetUp() override {
    WavryTest::SetUp();
    makeInputs(words(GetParam().command));
    useAlsaFile();
  }

  // The inputs the row names, in the test's directory.
  void makeInputs(const std::vector<std::string>& args) {
    for (const Input& input : kInputs) {
      if (std::find(args.begin(), args.end(), input.name) != args.end()) makeInput(input);
    }
  }

  void makeInput(const Input& input) {
    const std::string at = path(input.name);
    if (input.kind == Input::FullScale) {
      ASSERT_TRUE(writeFullScale(at, input.format, input.channels, input.rate,
                                 signalOf(input.rate, input.channels)));
      return;
    }
    const SoundFile sound = integerSound(input.format, input.channels, input.rate);
    if (input.kind == Input::Raw) writeFile(at, raw16(sound));
    else ASSERT_TRUE(writeSound(at, sound)) << input.name;
  }

  Outcome run(const Route& route) {
    std::vector<std::string> args = words(route.command);
    args.insert(args.begin(), {"-nosetup", "-q"});
    const std::string output = route.output;
    std::error_code ignored;
    fs::remove(path(output), ignored);
    const ProgramResult result = wavry(args);
    const bool to_stdout = output == "-";
    return {to_stdout ? result.out : fs::exists(path(output)) ? readFile(path(output)) : "",
            result.status, clippingLines(to_stdout ? result.err : result.out + result.err)};
  }
};

TEST_P(RouteMatrix, WritesTheSameBytesAsBefore) {
  const Route& route = GetParam();
  const Outcome outcome = run(route);
  if (std::getenv("ZV_PRINT_ROUTE_CHECKSUMS") != nullptr) {
    const Outcome again = run(route);
    EXPECT_EQ(again.bytes, outcome.bytes) << route.name << " is not deterministic";
    std::printf("%s", tableLines(route, outcome).c_str());
    return;
  }
  EXPECT_EQ(outcome.status, route.status);
  EXPECT_EQ(outcome.bytes.size(), route.size);
  EXPECT_EQ(fnv1a(outcome.bytes), route.checksum);
  EXPECT_EQ(outcome.clipped, route.clipped);
}

// Each row: a name, wavry's arguments (after "-nosetup -q"), the file the
// run writes ("played.raw" is the ALSA file device's recording), and what
// it wrote. "-buf" cuts most inputs into several blocks, the last one
// short; rows without it move each input in the player's own file block.
const Route kRoutes[] = {
    {"I8ToOb8", "-buf 700 -ob 8 -O out.wav i8.wav",
     "out.wav", 0xedc8ae80b1781d9eull, 4954, 0, ""},
    {"I8ToOb16", "-buf 700 -ob 16 -O out.wav i8.wav",
     "out.wav", 0xe68bf1f1554ad659ull, 9828, 0, ""},
    {"I8ToOb24", "-buf 700 -ob 24 -O out.wav i8.wav",
     "out.wav", 0x48e51fbd8c849e1dull, 14726, 0, ""},
    {"I8ToOb32", "-buf 700 -ob 32 -O out.wav i8.wav",
     "out.wav", 0xf8a1eb20a0808940ull, 19600, 0, ""},
    {"I8ToOb33", "-buf 700 -ob 33 -O out.wav i8.wav",
     "out.wav", 0x7f7ada25784767b5ull, 19590, 0, ""},
    {"I8ToOb64", "-buf 700 -ob 64 -O out.wav i8.wav",
     "out.wav", 0xe451d93b2be6c1a3ull, 39086, 0, ""},
    {"I16ToOb8", "-buf 4096 -ob 8 -O out.wav i16.wav",
     "out.wav", 0x107b7d970bbbb7d0ull, 26614, 0,
     "Clipped samples: 2484 (peak before clipping: 0.07 dBFS)\n"},
    {"I16ToOb16", "-buf 4096 -ob 16 -O out.wav i16.wav",
     "out.wav", 0xe6a5ac47099733a6ull, 53148, 0, ""},
    {"I16ToOb24", "-buf 4096 -ob 24 -O out.wav i16.wav",
     "out.wav", 0xa81caa0ff7939301ull, 79706, 0, ""},
    {"I16ToOb32", "-buf 4096 -ob 32 -O out.wav i16.wav",
     "out.wav", 0xbc1beba69381343cull, 106240, 0, ""},
    {"I16ToOb33", "-buf 4096 -ob 33 -O out.wav i16.wav",
     "out.wav", 0x5297e44d5d7e70c5ull, 106230, 0, ""},
    {"I16ToOb64", "-buf 4096 -ob 64 -O out.wav i16.wav",
     "out.wav", 0xcc87d2191eccf35eull, 212366, 0, ""},
    {"I24ToOb8", "-buf 5000 -ob 8 -O out.wav i24.wav",
     "out.wav", 0x58a3f892ac356876ull, 28954, 0,
     "Clipped samples: 2710 (peak before clipping: 0.07 dBFS)\n"},
    {"I24ToOb16", "-buf 5000 -ob 16 -O out.wav i24.wav",
     "out.wav", 0x7e4a437cf43777e3ull, 57828, 0,
     "Clipped samples: 2694 (peak before clipping: 0.00 dBFS)\n"},
    {"I24ToOb24", "-buf 5000 -ob 24 -O out.wav i24.wav",
     "out.wav", 0x64680f6b87759194ull, 86726, 0, ""},
    {"I24ToOb32", "-buf 5000 -ob 32 -O out.wav i24.wav",
     "out.wav", 0x2d0f8706e529dc46ull, 115600, 0, ""},
    {"I24ToOb33", "-buf 5000 -ob 33 -O out.wav i24.wav",
     "out.wav", 0xc660c9d3717a05d2ull, 115590, 0, ""},
    {"I24ToOb64", "-buf 5000 -ob 64 -O out.wav i24.wav",
     "out.wav", 0x27c79840cbde0300ull, 231086, 0, ""},
    {"I32ToOb8", "-buf 1500 -ob 8 -O out.wav i32.wav",
     "out.wav", 0xd87ffab61de458a6ull, 13384, 0,
     "Clipped samples: 1231 (peak before clipping: 0.07 dBFS)\n"},
    {"I32ToOb16", "-buf 1500 -ob 16 -O out.wav i32.wav",
     "out.wav", 0xda3a22fbb70adeb5ull, 26688, 0,
     "Clipped samples: 1224 (peak before clipping: 0.00 dBFS)\n"},
    {"I32ToOb24", "-buf 1500 -ob 24 -O out.wav i32.wav",
     "out.wav", 0xe2c8e67bfb0cd6deull, 40016, 0,
     "Clipped samples: 1223 (peak before clipping: 0.00 dBFS)\n"},
    {"I32ToOb32", "-buf 1500 -ob 32 -O out.wav i32.wav",
     "out.wav", 0xa92a3c32746a52efull, 53320, 0, ""},
    {"I32ToOb33", "-buf 1500 -ob 33 -O out.wav i32.wav",
     "out.wav", 0xff8f6e1f47f3eb21ull, 53310, 0, ""},
    {"I32ToOb64", "-buf 1500 -ob 64 -O out.wav i32.wav",
     "out.wav", 0xc03e145e04c6de49ull, 106526, 0, ""},
    {"F32ToOb8", "-buf 3000 -ob 8 -O out.wav f32.wav",
     "out.wav", 0x98700e688273629bull, 26614, 0,
     "Clipped samples: 4835 (peak before clipping: 2.33 dBFS)\n"},
    {"F32ToOb16", "-buf 3000 -ob 16 -O out.wav f32.wav",
     "out.wav", 0x3c21a7d2b631a356ull, 53148, 0,
     "Clipped samples: 4850 (peak before clipping: 2.28 dBFS)\n"},
    {"F32ToOb24", "-buf 3000 -ob 24 -O out.wav f32.wav",
     "out.wav", 0x05bea28d6bd14c46ull, 79706, 0,
     "Clipped samples: 4850 (peak before clipping: 2.28 dBFS)\n"},
    {"F32ToOb32", "-buf 3000 -ob 32 -O out.wav f32.wav",
     "out.wav", 0xb6cf35849f672860ull, 106240, 0,
     "Clipped samples: 4850 (peak before clipping: 2.28 dBFS)\n"},
    {"F32ToOb33", "-buf 3000 -ob 33 -O out.wav f32.wav",
     "out.wav", 0x73b51222a85469d5ull, 106230, 0, ""},
    {"F32ToOb64", "-buf 3000 -ob 64 -O out.wav f32.wav",
     "out.wav", 0x98f8fdd1156df113ull, 212366, 0, ""},
    {"F64ToOb8", "-buf 2222 -ob 8 -O out.wav f64.wav",
     "out.wav", 0xa7d473068c0f4e5full, 19354, 0,
     "Clipped samples: 3509 (peak before clipping: 2.33 dBFS)\n"},
    {"F64ToOb16", "-buf 2222 -ob 16 -O out.wav f64.wav",
     "out.wav", 0x5706e8f09a9173cfull, 38628, 0,
     "Clipped samples: 3523 (peak before clipping: 2.28 dBFS)\n"},
    {"F64ToOb24", "-buf 2222 -ob 24 -O out.wav f64.wav",
     "out.wav", 0x36aba57ac00dd95dull, 57926, 0,
     "Clipped samples: 3523 (peak before clipping: 2.28 dBFS)\n"},
    {"F64ToOb32", "-buf 2222 -ob 32 -O out.wav f64.wav",
     "out.wav", 0x82cf03a9c8f8e0ecull, 77200, 0,
     "Clipped samples: 3523 (peak before clipping: 2.28 dBFS)\n"},
    {"F64ToOb33", "-buf 2222 -ob 33 -O out.wav f64.wav",
     "out.wav", 0x485b5d2399372494ull, 77190, 0, ""},
    {"F64ToOb64", "-buf 2222 -ob 64 -O out.wav f64.wav",
     "out.wav", 0xb2a2557025077b65ull, 154286, 0, ""},
    {"I16Gain1Tpdf", "-buf 4096 -g 1 -dither tpdf -ob 16 -O out.wav i16.wav",
     "out.wav", 0xe6a5ac47099733a6ull, 53148, 0, ""},
    {"I16Gain1NoDither", "-buf 4096 -g 1 -dither none -ob 16 -O out.wav i16.wav",
     "out.wav", 0xe6a5ac47099733a6ull, 53148, 0, ""},
    {"I16GainHalfTpdf", "-buf 4096 -g 0.5 -dither tpdf -ob 16 -O out.wav i16.wav",
     "out.wav", 0xf06e5af3b3551084ull, 53148, 0, ""},
    {"I16GainHalfNoDither", "-buf 4096 -g 0.5 -dither none -ob 16 -O out.wav i16.wav",
     "out.wav", 0xf06e5af3b3551084ull, 53148, 0, ""},
    {"I16GainMinus1_5Tpdf", "-buf 4096 -g -1.5 -dither tpdf -ob 16 -O out.wav i16.wav",
     "out.wav", 0x4b50877dc3f5ed6bull, 53148, 0,
     "Clipped samples: 8888 (peak before clipping: 3.52 dBFS)\n"},
    {"I16GainMinus1_5NoDither", "-buf 4096 -g -1.5 -dither none -ob 16 -O out.wav i16.wav",
     "out.wav", 0x4b50877dc3f5ed6bull, 53148, 0,
     "Clipped samples: 8888 (peak before clipping: 3.52 dBFS)\n"},
    {"I16Gain3Tpdf", "-buf 4096 -g 3 -dither tpdf -ob 16 -O out.wav i16.wav",
     "out.wav", 0x70fe4cbdbf0c5916ull, 53148, 0,
     "Clipped samples: 14484 (peak before clipping: 9.54 dBFS)\n"},
    {"I16Gain3NoDither", "-buf 4096 -g 3 -dither none -ob 16 -O out.wav i16.wav",
     "out.wav", 0x70fe4cbdbf0c5916ull, 53148, 0,
     "Clipped samples: 14484 (peak before clipping: 9.54 dBFS)\n"},
    {"F32ToOb24GainHalfTpdf", "-buf 3000 -g 0.5 -dither tpdf -ob 24 -O out.wav f32.wav",
     "out.wav", 0xd7be78109e69d129ull, 79706, 0, ""},
    {"F32ToOb24GainHalfNoDither", "-buf 3000 -g 0.5 -dither none -ob 24 -O out.wav f32.wav",
     "out.wav", 0xabb522e13bb873e3ull, 79706, 0, ""},
    {"F32ToOb24GainMinus1_5Tpdf", "-buf 3000 -g -1.5 -dither tpdf -ob 24 -O out.wav f32.wav",
     "out.wav", 0x4fe50ad68bb9c157ull, 79706, 0,
     "Clipped samples: 8890 (peak before clipping: 5.80 dBFS)\n"},
    {"F32ToOb24GainMinus1_5NoDither", "-buf 3000 -g -1.5 -dither none -ob 24 -O out.wav f32.wav",
     "out.wav", 0xe82d409f6726fc2bull, 79706, 0,
     "Clipped samples: 8890 (peak before clipping: 5.80 dBFS)\n"},
    {"F32ToOb24Gain3Tpdf", "-buf 3000 -g 3 -dither tpdf -ob 24 -O out.wav f32.wav",
     "out.wav", 0x808e1650306f9fc6ull, 79706, 0,
     "Clipped samples: 14484 (peak before clipping: 11.82 dBFS)\n"},
    {"F32ToOb24Gain3NoDither", "-buf 3000 -g 3 -dither none -ob 24 -O out.wav f32.wav",
     "out.wav", 0x050d735129548c8aull, 79706, 0,
     "Clipped samples: 14484 (peak before clipping: 11.82 dBFS)\n"},
    {"F64ToOb33Gain3", "-buf 2222 -g 3 -ob 33 -O out.wav f64.wav",
     "out.wav", 0xe6bcd8ce6de2209cull, 77190, 0, ""},
    {"F64ToOb33GainMinus1_5", "-g -1.5 -ob 33 -O out.wav f64.wav",
     "out.wav", 0xa765fddbdd5390fbull, 77190, 0, ""},
    {"I24ToOb8GainMinus1_5Tpdf", "-buf 5000 -g -1.5 -dither tpdf -ob 8 -O out.wav i24.wav",
     "out.wav", 0xbc215b3db9ace156ull, 28954, 0,
     "Clipped samples: 9625 (peak before clipping: 3.57 dBFS)\n"},
    {"I24ToOb8GainMinus1_5NoDither", "-buf 5000 -g -1.5 -dither none -ob 8 -O out.wav i24.wav",
     "out.wav", 0xb4f4cc6a6885d3dbull, 28954, 0,
     "Clipped samples: 9624 (peak before clipping: 3.52 dBFS)\n"},
    {"I8ToOb16Gain3", "-buf 700 -g 3 -ob 16 -O out.wav i8.wav",
     "out.wav", 0x56d07456ffc9184eull, 9828, 0,
     "Clipped samples: 2681 (peak before clipping: 9.54 dBFS)\n"},
    {"I32ToOb64GainHalf", "-g 0.5 -ob 64 -O out.wav i32.wav",
     "out.wav", 0xc7ac096a14dd79f9ull, 106526, 0, ""},
    {"I16UnbufferedGain3", "-g 3 -O out.wav i16.wav",
     "out.wav", 0x70fe4cbdbf0c5916ull, 53148, 0,
     "Clipped samples: 14484 (peak before clipping: 9.54 dBFS)\n"},
    {"RateUp16To48k", "-or 48000 -O out.wav i16.wav",
     "out.wav", 0x18c9c078c41e3c60ull, 57840, 0,
     "Clipped samples: 2669 (peak before clipping: 3.50 dBFS)\n"},
    {"RateDown24To44k", "-or 44100 -O out.wav i24.wav",
     "out.wav", 0x5b0fce3dafe5663dull, 79688, 0,
     "Clipped samples: 2474 (peak before clipping: 3.34 dBFS)\n"},
    {"RateUp8To22kOb16", "-or 22050 -ob 16 -O out.wav i8.wav",
     "out.wav", 0x6f2bc63e43da4cd0ull, 26948, 0,
     "Clipped samples: 666 (peak before clipping: 3.40 dBFS)\n"},
    {"RateDownF32To8kGain3Ob16", "-or 8000 -g 3 -ob 16 -O out.wav f32.wav",
     "out.wav", 0x93233df0a41ecf61ull, 9708, 0,
     "Clipped samples: 2556 (peak before clipping: 12.41 dBFS)\n"},
    {"RateUp32To96kOb24NoDither", "-or 96000 -ob 24 -dither none -O out.wav i32.wav",
     "out.wav", 0x036b2f84afeb1667ull, 173870, 0,
     "Clipped samples: 5420 (peak before clipping: 3.64 dBFS)\n"},
    {"RateUpMonoTo32kBuf", "-buf 999 -or 32000 -O out.wav m16.wav",
     "out.wav", 0xfa786fad076e4b9dull, 19334, 0,
     "Clipped samples: 862 (peak before clipping: 1.26 dBFS)\n"},
    {"StereoToMono", "-buf 4096 -oc 1 -O out.wav i16.wav",
     "out.wav", 0x56569a9b18d1620cull, 26614, 0, ""},
    {"MonoToStereo", "-buf 4096 -oc 2 -O out.wav m16.wav",
     "out.wav", 0x49cc64fb1679ab98ull, 53148, 0, ""},
    {"SixToStereo", "-buf 6000 -oc 2 -O out.wav six24.wav",
     "out.wav", 0x6e6495bd8e4e567aull, 86726, 0, ""},
    {"SixToStereoOb16GainHalf", "-oc 2 -ob 16 -g 0.5 -O out.wav six24.wav",
     "out.wav", 0x5cbe56e46a0f13caull, 57828, 0, ""},
    {"F32ToMonoOb16NoDither", "-oc 1 -ob 16 -dither none -O out.wav f32.wav",
     "out.wav", 0xc7192f956556cd02ull, 26614, 0,
     "Clipped samples: 874 (peak before clipping: 2.27 dBFS)\n"},
    {"SixToStereoAt44kOb16", "-or 44100 -oc 2 -ob 16 -O out.wav six24.wav",
     "out.wav", 0xa3e96300fc3d3f65ull, 53136, 0,
     "Clipped samples: 240 (peak before clipping: 1.71 dBFS)\n"},
    {"JoinOfWidths", "-buf 4096 -O out.wav i16.wav i24.wav i8.wav",
     "out.wav", 0xa7dbb41e8ab6b0d7ull, 159940, 0,
     "Clipped samples: 2480 (peak before clipping: 3.34 dBFS)\n"
     "Clipped samples: 1334 (peak before clipping: 3.50 dBFS)\n"},
    {"JoinOfRatesAndChannels", "-i 0.05 -O out.wav i16.wav m24.wav f32.wav",
     "out.wav", 0xf66d0328c56f6753ull, 186004, 0,
     "Clipped samples: 2491 (peak before clipping: 2.49 dBFS)\n"
     "Clipped samples: 4850 (peak before clipping: 2.28 dBFS)\n"},
    {"JoinIntoOb24", "-i 0.1 -ob 24 -O out.wav i8.wav f64.wav i32.wav",
     "out.wav", 0xba012ad09b0fe02bull, 58058, 0,
     "Clipped samples: 849 (peak before clipping: 2.71 dBFS)\n"
     "Clipped samples: 451 (peak before clipping: 0.70 dBFS)\n"},
    {"JoinGain3ClipsEach", "-g 3 -O out.wav i16.wav f32.wav i24.wav",
     "out.wav", 0x35ef3f6a03b585c3ull, 159272, 0,
     "Clipped samples: 14484 (peak before clipping: 9.54 dBFS)\n"
     "Clipped samples: 14484 (peak before clipping: 11.82 dBFS)\n"
     "Clipped samples: 14436 (peak before clipping: 12.88 dBFS)\n"},
    {"JoinResampledMixed", "-or 48000 -i 0.02 -O out.wav m16.wav i24.wav six24.wav",
     "out.wav", 0x2ba93d2aff5eabf3ull, 92468, 0,
     "Clipped samples: 1319 (peak before clipping: 3.01 dBFS)\n"
     "Clipped samples: 349 (peak before clipping: 0.00 dBFS)\n"
     "Clipped samples: 121 (peak before clipping: 0.00 dBFS)\n"},
    {"JoinFlacAiffRaw", "-i 0.03 -f 16000 -c 2 -b 16 -O out.wav i24.flac i16.aiff s16.raw",
     "out.wav", 0x0ee5229dff7181dfull, 286352, 0,
     "Clipped samples: 2672 (peak before clipping: 3.50 dBFS)\n"
     "Clipped samples: 2638 (peak before clipping: 3.32 dBFS)\n"},
    {"Offset", "-o 0.1 -O out.wav i16.wav",
     "out.wav", 0xb1d7742e4fccecb7ull, 35508, 0, ""},
    {"Length", "-buf 1000 -l 0.05 -O out.wav i24.wav",
     "out.wav", 0xfe2dec2a5843c060ull, 14504, 0, ""},
    {"OffsetLengthInterval", "-o 0.05 -l 0.1 -i 0.03 -O out.wav f32.wav i16.wav",
     "out.wav", 0x50769b481b609b2full, 91822, 0, ""},
    {"OffsetLengthResampled", "-o 0.12 -l 0.1 -or 48000 -O out.wav i16.wav",
     "out.wav", 0x551bf216aeb4ab19ull, 19280, 0,
     "Clipped samples: 53 (peak before clipping: 3.50 dBFS)\n"},
    {"LengthPastTheEnd", "-o 0.2 -l 0.5 -O out.wav i8.wav",
     "out.wav", 0x8df18d62c0194ffcull, 1754, 0, ""},
    {"LengthMixedDown", "-l 0.1 -oc 1 -O out.wav six24.wav",
     "out.wav", 0xdf8cd3e30a2590a4ull, 14504, 0, ""},
    {"AiffIn", "-buf 4096 -O out.wav i16.aiff",
     "out.wav", 0xe6a5ac47099733a6ull, 53148, 0, ""},
    {"FlacInOb16", "-ob 16 -O out.wav i24.flac",
     "out.wav", 0x7e4a437cf43777e3ull, 57828, 0,
     "Clipped samples: 2694 (peak before clipping: 0.00 dBFS)\n"},
    {"FlacMonoInToStereo", "-oc 2 -O out.wav i16.flac",
     "out.wav", 0x854d3456c30dfeb5ull, 26688, 0, ""},
    {"FloatAiffInOb24GainMinus1_5", "-ob 24 -g -1.5 -O out.wav f32.aiff",
     "out.wav", 0x514a03de37138413ull, 40016, 0,
     "Clipped samples: 4469 (peak before clipping: 5.80 dBFS)\n"},
    {"RawIn", "-buf 3000 -f 16000 -c 2 -b 16 -O out.wav s16.raw",
     "out.wav", 0x57bdd0086352403full, 19428, 0, ""},
    {"RawInOb8GainHalf", "-f 16000 -c 2 -b 16 -ob 8 -g 0.5 -O out.wav s16.raw",
     "out.wav", 0x723051666b6cf7cbull, 9754, 0, ""},
    {"AiffOut", "-O out.aiff i16.wav",
     "out.aiff", 0x4d371cbb662c54f9ull, 53122, 0, ""},
    {"AiffOutOb24", "-ob 24 -O out.aiff f64.wav",
     "out.aiff", 0xc2496ef6bdebca63ull, 57876, 0,
     "Clipped samples: 3523 (peak before clipping: 2.28 dBFS)\n"},
    {"AuOutOb24", "-ob 24 -O out.au i32.wav",
     "out.au", 0x4a9a8d27f0f44443ull, 39936, 0,
     "Clipped samples: 1223 (peak before clipping: 0.00 dBFS)\n"},
    {"W64OutOb8", "-ob 8 -O out.w64 i16.wav",
     "out.w64", 0xcac0e3fc39d23ebbull, 26638, 0,
     "Clipped samples: 2484 (peak before clipping: 0.07 dBFS)\n"},
    {"CafOutOb64", "-ob 64 -O out.caf f32.wav",
     "out.caf", 0x34ae5c9834fe01e2ull, 216368, 0, ""},
    {"PipeOut", "-O - i24.wav",
     "-", 0x64680f6b87759194ull, 86726, 0, ""},
    {"PipeOutOb16GainHalf", "-ob 16 -g 0.5 -O - f32.wav",
     "-", 0xa120770393fad4e0ull, 53148, 0, ""},
    {"Device", "-op output_audio i16.wav",
     "played.raw", 0x69f76f9696040f33ull, 53068, 0, ""},
    {"DeviceOb24", "-op output_audio -ob 24 f32.wav",
     "played.raw", 0x1f1a98ef0247747dull, 106136, 0,
     "Clipped samples: 4850 (peak before clipping: 2.28 dBFS)\n"},
    {"DeviceGain3", "-op output_audio -g 3 i24.wav",
     "played.raw", 0x95b7214bae1b37c0ull, 115496, 0,
     "Clipped samples: 15775 (peak before clipping: 9.54 dBFS)\n"},
    {"DeviceResampled", "-op output_audio -or 48000 m16.wav",
     "played.raw", 0x9cd381e01960710eull, 28880, 0,
     "Clipped samples: 1319 (peak before clipping: 3.01 dBFS)\n"},
    {"DeviceOb8NoDither", "-op output_audio -ob 8 -dither none f64.wav",
     "played.raw", 0xf3d50b87cb18a34full, 38548, 0,
     "Clipped samples: 3509 (peak before clipping: 2.28 dBFS)\n"},
};

INSTANTIATE_TEST_SUITE_P(Routes, RouteMatrix, ::testing::ValuesIn(kRoutes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
