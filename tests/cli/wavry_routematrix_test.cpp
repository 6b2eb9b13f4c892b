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
  // Empty input returns this starting value, so a route that left no file shows up with this
  // checksum and a size of 0.
  std::uint64_t hash = 0xcbf29ce484222325ull;
  // The loop variable is unsigned char so that bytes from 0x80 up are not sign-extended into the
  // high bits where char is signed. The product wraps modulo 2^64, which is defined for unsigned
  // types. Since the multiplier is odd, each step can be undone, and two strings of equal length
  // that differ in one byte cannot end on the same hash.
  for (unsigned char byte : bytes) hash = (hash ^ byte) * 0x100000001b3ull;
  return hash;
}

// A triangle wave of period frames between -1 and 1. Only exact and
// correctly rounded arithmetic, so that no maths library's sine can make
// the inputs differ from one machine to another.
double triangle(int frame, int period) {
  // The remainder is taken on integers before the division, so where lies in [0, 1) however large
  // frame grows. It expects frame not to be negative and period to be above 0.
  const double where = static_cast<double>(frame % period) / period;
  // The wave starts at its peak: where 0 gives 1, 0.25 gives 0 and 0.5 gives -1. An odd period
  // never quite reaches -1: with period 89, frame 44 gives 4 * (1/178) - 1, about -0.978.
  return 4.0 * std::fabs(where - 0.5) - 1.0;
}

// The test's signal on the full scale, different in every channel: a loud
// part that runs past full scale, a quiet part below the lowest bit of
// 16-bit files, then a busy mix with exact full-scale values in it.
double signalAt(int frame, int channel, int frames) {
  // Channels get periods of 89, 103, 117 and so on, so that swapped or wrongly mixed channels
  // change the output.
  const int period = 89 + 14 * channel;
  // The bounds are whole frames. At 44100 Hz there are 13267 frames: the loud part is 0 to 5305,
  // the quiet part 5306 to 7959, the mix the rest. A peak of 1.3 is 2.28 dB over full scale, the
  // figure seen in many clipping lines of the table for float inputs.
  if (frame < frames * 2 / 5) return 1.3 * triangle(frame + 7 * channel, period);
  // One step of a 16-bit file is 1/32768, about 3.05e-5, so this part peaks at 0.82 of a step.
  // Rounded to 16 bits it is only -1, 0 and 1; in 24 bits it still spans about 210 steps either
  // way, which shows whether low bits survive the journey.
  if (frame < frames * 3 / 5) return 2.5e-5 * triangle(frame, 3 * period);
  // Three frames in every 97 hold extreme values in place of the mix; the others leave the switch
  // and reach the sum below.
  switch (frame % 97) {
    // Positive full scale has no exact integer value, while negative full scale has one, so even
    // and odd channels test the two ends differently.
    case 0: return channel % 2 == 0 ? 1.0 : -1.0;
    case 1: return -1.0;
    // Just under full scale: a double keeps it apart from 1.0, but a 32-bit float rounds it to
    // 1.0, and scaled to 32 bits it rounds to 2^31, one past the largest sample.
    case 2: return 1.0 - 1e-12;
    default: break;
  }
  // The product is taken in unsigned arithmetic, where it wraps instead of overflowing; its upper
  // 16 bits give 0 to 65535. It depends on the frame alone, so the noise is alike in every
  // channel.
  const std::uint32_t noise = (static_cast<std::uint32_t>(frame) * 2654435761u) >> 16;
  // The weights add up to 0.95 and the noise term stays within -1 and 1, so the mix itself never
  // reaches full scale; only the cases above do in this part.
  return 0.55 * triangle(frame, period) + 0.3 * triangle(frame, 17 + channel) +
         0.1 * (static_cast<double>(noise) / 32768.0 - 1.0);
}

// About 0.3 s of the signal, a few odd frames more so that no block size
// divides it.
std::vector<double> signalOf(int rate, int channels) {
  // Integer arithmetic: 44100 Hz gives 13230 + 37 = 13267 frames, and 8000 Hz gives 2400 + 37 =
  // 2437.
  const int frames = rate * 3 / 10 + 37;
  std::vector<double> samples;
  for (int f = 0; f < frames; ++f) {
    // Samples are interleaved, one whole frame after another, so the result holds frames *
    // channels values.
    for (int c = 0; c < channels; ++c) samples.push_back(signalAt(f, c, frames));
  }
  return samples;
}

// The signal in an integer format of bits, limited to its range, so that
// the loud part holds the extremes themselves.
SoundFile integerSound(int format, int channels, int rate) {
  // Full scale is one more than the largest sample: 32768 for 16 bits, 2^31 for 32 bits. A double
  // holds both exactly.
  const double full = std::ldexp(1.0, subtypeBits(format) - 1);
  SoundFile sound{format, channels, rate, {}};
  for (double sample : signalOf(rate, channels)) {
    // Rounding comes before limiting, so that a value rounded up to full is still brought down. In
    // 16 bits 1.3 becomes 42598 and then 32767, while -1.0 stays -32768. Without the limit, 2^31
    // would not fit the int32_t cast below, and that conversion is undefined.
    const double scaled = std::clamp(std::round(sample * full), -full, full - 1);
    sound.samples.push_back(static_cast<std::int32_t>(scaled));
  }
  return sound;
}

// Little-endian signed 16-bit samples, as input_raw reads them by default.
std::string raw16(const SoundFile& sound) {
  std::string bytes;
  for (std::int32_t sample : sound.samples) {
    // Low byte first, whatever the byte order of the machine: 258 becomes 02 01, and -2 becomes fe
    // ff.
    bytes.push_back(static_cast<char>(sample & 0xff));
    // Bits above the sixteenth are dropped, so samples must already lie in the 16-bit range, as
    // integerSound leaves them for a PCM_16 format.
    bytes.push_back(static_cast<char>((sample >> 8) & 0xff));
  }
  return bytes;
}

// One row of the table. The first three fields say what to run and where to look; the other four
// are what RouteMatrix expects and compares with an Outcome.
struct Route {
  const char* name;
  // There is no quoting, so an argument cannot hold a space. Inputs must be spelled as in kInputs,
  // or they are not made.
  const char* command;  // wavry's arguments, split at spaces
  const char* output;   // the file it writes; "-" for its standard output
  std::uint64_t checksum;
  std::uint64_t size;
  // Rows reading cut16.wav or cut24.flac expect 2. The one reading cut16.raw expects 0, as no
  // header there promises more than the file holds.
  int status;
  // Compared as one string, so the number of lines and their order count too: a join can have a
  // line for more than one of its inputs. Empty means that no clipping may be reported.
  const char* clipped;  // the clipping lines, each ending in '\n'
};

// GoogleTest finds this overload through Route's namespace and uses it to show the parameter.
// Otherwise it would dump the struct's bytes, pointers included, which can differ from one run to
// the next.
void PrintTo(const Route& route, std::ostream* os) { *os << route.name; }

// Splits at any run of white space, so doubled spaces yield no empty arguments and an empty text
// yields no words.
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
    // With a start position of 0, rfind tests for a prefix without searching the rest of the line.
    // The newline that getline removed is put back, to match the form of Route's clipped field.
    if (line.rfind("Clipped samples: ", 0) == 0) lines += line + "\n";
  }
  return lines;
}

// A string literal of text, escaped as C++ wants it.
std::string literal(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    // Only newlines, quotes and backslashes are escaped; other control bytes go through as they
    // are. The text a"b comes out as "a\"b".
    if (c == '\n') quoted += "\\n";
    else if (c == '"' || c == '\\') quoted += std::string("\\") + c;
    else quoted += c;
  }
  return quoted + "\"";
}

// What one run left behind, in the form Route's expectations take: bytes is empty if the output
// file was not made, and clipped holds just the clipping lines.
struct Outcome {
  std::string bytes;
  int status;
  std::string clipped;
};

// The table's lines for route as it ran: name, command and output, then
// checksum, size and status, then each clipping line as a literal of its own.
std::string tableLines(const Route& route, const Outcome& outcome) {
  // The longest text needs 58 characters and the closing zero: 16 hex digits, up to 20 for the
  // size, up to 11 for the status, and the punctuation.
  char numbers[96];
  // The checksum is padded to 16 digits so that the table's entries line up. The casts are needed
  // because uint64_t may be unsigned long, which %llu and %llx do not accept.
  std::snprintf(numbers, sizeof numbers, " 0x%016llxull, %llu, %d,",
                static_cast<unsigned long long>(fnv1a(outcome.bytes)),
                static_cast<unsigned long long>(outcome.bytes.size()), outcome.status);
  std::string lines = "    {" + literal(route.name) + ", " + literal(route.command) + ",\n     " +
                      literal(route.output) + "," + numbers;
  // Without clipping the row still needs its last field, so an empty literal closes it on the same
  // line.
  if (outcome.clipped.empty()) return lines + " \"\"},\n";
  std::istringstream in(outcome.clipped);
  // The compiler joins neighbouring literals, so several lines printed this way fill the single
  // clipped field. The newline is added back before literal turns it into an escape.
  for (std::string line; std::getline(in, line);) lines += "\n     " + literal(line + "\n");
  return lines + "},\n";
}

// Every input a row may name: integers limited to their range, floats
// past it, 16-bit samples with no header for input_raw, and files cut
// short inside a frame, their headers promising more.
struct Input {
  // Both the file's name in the test's directory and the word a command uses for it, so it must be
  // free of spaces.
  const char* name;
  int format;
  int channels;
  int rate;
  // Integer samples are limited to the format's range, FullScale ones are written as floats with
  // their peaks of 1.3 intact, and Raw ones are written without a header. Entries that give no
  // kind are Integer.
  enum { Integer, FullScale, Raw } kind = Integer;
  // Honoured for Integer and Raw inputs only: makeInput returns before the cut for FullScale ones.
  bool cut = false;
};
// A command that names a file absent from this list gets no such file, so a new input needs its
// entry here first. Changing an entry's format, channels or rate changes the expected bytes of
// each row that reads it.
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
    {"cut16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, Input::Integer, true},
    {"cut24.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, 48000, Input::Integer, true},
    {"cut16.raw", SF_FORMAT_RAW | SF_FORMAT_PCM_16, 2, 16000, Input::Raw, true},
};

// What the row reads: each word that names a file, "<file" among them.
bool names(const std::vector<std::string>& args, const std::string& name) {
  // Whole words are compared, so for i16.wav both "i16.wav" and "<i16.wav" count, and a longer
  // name that merely contains it does not.
  return std::any_of(args.begin(), args.end(),
                     [&](const std::string& arg) { return arg == name || arg == "<" + name; });
}

// Each row of kRoutes becomes a test of its own. SetUp makes the inputs its command names, run
// carries the command out and gathers an Outcome, and the test body compares that with the row or
// prints it.
class RouteMatrix : public WavryTest, public ::testing::WithParamInterface<Route> {
 protected:
  void SetUp() override {
    // The base fixture is set up first, since making the inputs relies on the paths it gives out.
    WavryTest::SetUp();
    makeInputs(words(GetParam().command));
    // Done for every row, also those that write a file, so that rows need no mark to say whether
    // they play to the device.
    useAlsaFile();
  }

  // The inputs the row names, in the test's directory.
  void makeInputs(const std::vector<std::string>& args) {
    // Going through kInputs and not the arguments makes a file once even if a command names it
    // twice.
    for (const Input& input : kInputs) {
      if (names(args, input.name)) makeInput(input);
    }
  }

  // The ASSERT macros return from the function they stand in, so this one must return void. They
  // leave only makeInput, but GoogleTest skips the test body once SetUp has recorded a fatal
  // failure.
  void makeInput(const Input& input) {
    const std::string at = path(input.name);
    // These samples bypass integerSound, which would limit them to full scale and leave the float
    // routes nothing to clip.
    if (input.kind == Input::FullScale) {
      ASSERT_TRUE(writeFullScale(at, input.format, input.channels, input.rate,
                                 signalOf(input.rate, input.channels)));
      return;
    }
    const SoundFile sound = integerSound(input.format, input.channels, input.rate);
    // With no header to read, rows using a raw file must give its rate, channels and width
    // themselves, as "-f 16000 -c 2 -b 16" does.
    if (input.kind == Input::Raw) writeFile(at, raw16(sound));
    else ASSERT_TRUE(writeSound(at, sound)) << input.name;
    // The extra byte off makes the cut fall inside a frame. For cut16.raw, 4837 frames are 19348
    // bytes; three quarters less one is 14510, which is 3627 whole frames and 2 bytes of the next.
    if (input.cut) fs::resize_file(at, fs::file_size(at) * 3 / 4 - 1);
  }

  // wavry with args; a word "<file" pipes file into its standard input.
  ProgramResult wavryOn(std::vector<std::string> args) {
    // Only the first word beginning with "<" is piped in. The arguments are taken by value because
    // that word is removed from them below.
    const auto piped = std::find_if(args.begin(), args.end(),
                                    [](const std::string& arg) { return arg.starts_with("<"); });
    if (piped == args.end()) return wavry(args);
    // After -c and the script, the shell takes the file as $0 and the rest as "$@", so names and
    // arguments never become part of the script's text. "<i16.wav -ob 24 -O out.wav -" thus runs
    // cat i16.wav into wavry with the other words. The pipeline's status is that of its last
    // command, which is wavry. A pipe also cannot be rewound, unlike a file redirected to standard
    // input.
    std::vector<std::string> script = {"-c", "cat \"$0\" | \"$@\"", piped->substr(1), WAVRY_PATH};
    args.erase(piped);
    script.insert(script.end(), args.begin(), args.end());
    // The script names the file without a directory, so the shell is given the test's directory to
    // run in.
    return runner_->run("/bin/sh", script, dir_);
  }

  // Runs the row's command once. It can be called again in the same test, as nothing from an
  // earlier run is taken for the new one's output.
  Outcome run(const Route& route) {
    std::vector<std::string> args = words(route.command);
    args.insert(args.begin(), {"-nosetup", "-q"});
    const std::string output = route.output;
    std::error_code ignored;
    // Without this, a run that writes nothing would be judged by the file an earlier one left. The
    // error_code overload keeps a failed removal from throwing; a file that is not there is no
    // error.
    fs::remove(path(output), ignored);
    const ProgramResult result = wavryOn(args);
    const bool to_stdout = output == "-";
    // When the sound itself goes to standard output, clipping lines are looked for on the error
    // stream alone, so that sample bytes are not read as text. Otherwise both streams are
    // searched, standard output first. A missing file counts as empty bytes and so fails on size
    // and checksum instead of on reading.
    return {to_stdout ? result.out : fs::exists(path(output)) ? readFile(path(output)) : "",
            result.status, clippingLines(to_stdout ? result.err : result.out + result.err)};
  }
};

TEST_P(RouteMatrix, WritesTheSameBytesAsBefore) {
  const Route& route = GetParam();
  const Outcome outcome = run(route);
  // Being set is enough, even to an empty value. In this mode the table's expectations are not
  // looked at, so a passing run says only that two runs agreed.
  if (std::getenv("ZV_PRINT_ROUTE_CHECKSUMS") != nullptr) {
    const Outcome again = run(route);
    // An EXPECT and not an ASSERT, so the row is still printed when the two runs differ. The lines
    // printed are those of the first run.
    EXPECT_EQ(again.bytes, outcome.bytes) << route.name << " is not deterministic";
    std::printf("%s", tableLines(route, outcome).c_str());
    return;
  }
  // All four checks are EXPECTs, so one failure does not hide the others, and the mix of them
  // hints at the cause: a wrong checksum with the right size means that samples or header fields
  // changed, not the length.
  EXPECT_EQ(outcome.status, route.status);
  // Sizes can be worked out by hand for the headerless recording: the Device row plays 13267
  // frames of 2 channels at 2 bytes each, which is 53068.
  EXPECT_EQ(outcome.bytes.size(), route.size);
  EXPECT_EQ(fnv1a(outcome.bytes), route.checksum);
  // Since outcome.clipped is a std::string, this compares the text and not the pointers.
  EXPECT_EQ(outcome.clipped, route.clipped);
}

// Each row: a name, wavry's arguments (after "-nosetup -q"), the file the
// run writes ("played.raw" is the ALSA file device's recording; "<file"
// among the arguments pipes the file in), and what
// it wrote. "-buf" cuts most inputs into several blocks, the last one
// short; rows without it move each input in the player's own file block.
const Route kRoutes[] = {
    {"I8ToOb8", "-buf 700 -ob 8 -O out.wav i8.wav",
     "out.wav", 0xf00f6269612c1ba8ull, 4954, 0, ""},
    {"I8ToOb16", "-buf 700 -ob 16 -O out.wav i8.wav",
     "out.wav", 0x32276026c658bcddull, 9828, 0, ""},
    {"I8ToOb24", "-buf 700 -ob 24 -O out.wav i8.wav",
     "out.wav", 0x231ea19a0f28a66bull, 14726, 0, ""},
    {"I8ToOb32", "-buf 700 -ob 32 -O out.wav i8.wav",
     "out.wav", 0xff130bb1510dc6ccull, 19600, 0, ""},
    {"I8ToOb33", "-buf 700 -ob 33 -O out.wav i8.wav",
     "out.wav", 0xc7f0a309ce4a8777ull, 19590, 0, ""},
    {"I8ToOb64", "-buf 700 -ob 64 -O out.wav i8.wav",
     "out.wav", 0x56b2d908d51e4a01ull, 39086, 0, ""},
    {"I16ToOb8", "-buf 4096 -ob 8 -O out.wav i16.wav",
     "out.wav", 0x6e8ff7b75285dadcull, 26614, 0,
     "Clipped samples: 1457 (peak before clipping: 0.07 dBFS)\n"},
    {"I16ToOb16", "-buf 4096 -ob 16 -O out.wav i16.wav",
     "out.wav", 0x3823b37e0efa327eull, 53148, 0, ""},
    {"I16ToOb24", "-buf 4096 -ob 24 -O out.wav i16.wav",
     "out.wav", 0x5631b162a8ca0517ull, 79706, 0, ""},
    {"I16ToOb32", "-buf 4096 -ob 32 -O out.wav i16.wav",
     "out.wav", 0xf306ac0fab156e88ull, 106240, 0, ""},
    {"I16ToOb33", "-buf 4096 -ob 33 -O out.wav i16.wav",
     "out.wav", 0x9a7b48d755c87056ull, 106230, 0, ""},
    {"I16ToOb64", "-buf 4096 -ob 64 -O out.wav i16.wav",
     "out.wav", 0x2bcecd9b8ad7683cull, 212366, 0, ""},
    {"I24ToOb8", "-buf 5000 -ob 8 -O out.wav i24.wav",
     "out.wav", 0xaaa402ba1f546bd5ull, 28954, 0,
     "Clipped samples: 1585 (peak before clipping: 0.07 dBFS)\n"},
    {"I24ToOb16", "-buf 5000 -ob 16 -O out.wav i24.wav",
     "out.wav", 0xb16656100634c7daull, 57828, 0,
     "Clipped samples: 1518 (peak before clipping: 0.00 dBFS)\n"},
    {"I24ToOb24", "-buf 5000 -ob 24 -O out.wav i24.wav",
     "out.wav", 0xdd1881de4dc4f625ull, 86726, 0, ""},
    {"I24ToOb32", "-buf 5000 -ob 32 -O out.wav i24.wav",
     "out.wav", 0x11e4888334e87175ull, 115600, 0, ""},
    {"I24ToOb33", "-buf 5000 -ob 33 -O out.wav i24.wav",
     "out.wav", 0x7d424ca5b76d256dull, 115590, 0, ""},
    {"I24ToOb64", "-buf 5000 -ob 64 -O out.wav i24.wav",
     "out.wav", 0xa10acfd4a2c976f8ull, 231086, 0, ""},
    {"I32ToOb8", "-buf 1500 -ob 8 -O out.wav i32.wav",
     "out.wav", 0x7a81eacd84b3f968ull, 13384, 0,
     "Clipped samples: 722 (peak before clipping: 0.07 dBFS)\n"},
    {"I32ToOb16", "-buf 1500 -ob 16 -O out.wav i32.wav",
     "out.wav", 0x4c03b84a3410d986ull, 26688, 0,
     "Clipped samples: 691 (peak before clipping: 0.00 dBFS)\n"},
    {"I32ToOb24", "-buf 1500 -ob 24 -O out.wav i32.wav",
     "out.wav", 0x229ff0b134699c18ull, 40016, 0,
     "Clipped samples: 691 (peak before clipping: 0.00 dBFS)\n"},
    {"I32ToOb32", "-buf 1500 -ob 32 -O out.wav i32.wav",
     "out.wav", 0x4d99cc7d524f85ceull, 53320, 0, ""},
    {"I32ToOb33", "-buf 1500 -ob 33 -O out.wav i32.wav",
     "out.wav", 0x60b17beb39349fafull, 53310, 0, ""},
    {"I32ToOb64", "-buf 1500 -ob 64 -O out.wav i32.wav",
     "out.wav", 0x245427ba8a083063ull, 106526, 0, ""},
    {"F32ToOb8", "-buf 3000 -ob 8 -O out.wav f32.wav",
     "out.wav", 0x9bfcc36e6dfc475full, 26614, 0,
     "Clipped samples: 2663 (peak before clipping: 2.33 dBFS)\n"},
    {"F32ToOb16", "-buf 3000 -ob 16 -O out.wav f32.wav",
     "out.wav", 0x3bdf08a8ce473a91ull, 53148, 0,
     "Clipped samples: 2600 (peak before clipping: 2.28 dBFS)\n"},
    {"F32ToOb24", "-buf 3000 -ob 24 -O out.wav f32.wav",
     "out.wav", 0x420f909e96318b6cull, 79706, 0,
     "Clipped samples: 2600 (peak before clipping: 2.28 dBFS)\n"},
    {"F32ToOb32", "-buf 3000 -ob 32 -O out.wav f32.wav",
     "out.wav", 0xfdf665e19a03f6f6ull, 106240, 0,
     "Clipped samples: 2600 (peak before clipping: 2.28 dBFS)\n"},
    {"F32ToOb33", "-buf 3000 -ob 33 -O out.wav f32.wav",
     "out.wav", 0x2439ebaea6dfaaf5ull, 106230, 0, ""},
    {"F32ToOb64", "-buf 3000 -ob 64 -O out.wav f32.wav",
     "out.wav", 0x5934f382644feed7ull, 212366, 0, ""},
    {"F64ToOb8", "-buf 2222 -ob 8 -O out.wav f64.wav",
     "out.wav", 0xa75850d00bb99889ull, 19354, 0,
     "Clipped samples: 1928 (peak before clipping: 2.33 dBFS)\n"},
    {"F64ToOb16", "-buf 2222 -ob 16 -O out.wav f64.wav",
     "out.wav", 0xbff9eb06cdb9e26cull, 38628, 0,
     "Clipped samples: 1881 (peak before clipping: 2.28 dBFS)\n"},
    {"F64ToOb24", "-buf 2222 -ob 24 -O out.wav f64.wav",
     "out.wav", 0xa94b700122fd217aull, 57926, 0,
     "Clipped samples: 1881 (peak before clipping: 2.28 dBFS)\n"},
    {"F64ToOb32", "-buf 2222 -ob 32 -O out.wav f64.wav",
     "out.wav", 0x0d31d6842eaa1297ull, 77200, 0,
     "Clipped samples: 1881 (peak before clipping: 2.28 dBFS)\n"},
    {"F64ToOb33", "-buf 2222 -ob 33 -O out.wav f64.wav",
     "out.wav", 0x9ed5dc800b1798b7ull, 77190, 0, ""},
    {"F64ToOb64", "-buf 2222 -ob 64 -O out.wav f64.wav",
     "out.wav", 0x991c2832689be26full, 154286, 0, ""},
    {"I16Gain1Tpdf", "-buf 4096 -g 1 -dither tpdf -ob 16 -O out.wav i16.wav",
     "out.wav", 0x3823b37e0efa327eull, 53148, 0, ""},
    {"I16Gain1NoDither", "-buf 4096 -g 1 -dither none -ob 16 -O out.wav i16.wav",
     "out.wav", 0x3823b37e0efa327eull, 53148, 0, ""},
    {"I16GainHalfTpdf", "-buf 4096 -g 0.5 -dither tpdf -ob 16 -O out.wav i16.wav",
     "out.wav", 0x0a15aa8b62b1d801ull, 53148, 0, ""},
    {"I16GainHalfNoDither", "-buf 4096 -g 0.5 -dither none -ob 16 -O out.wav i16.wav",
     "out.wav", 0x0a15aa8b62b1d801ull, 53148, 0, ""},
    {"I16GainMinus1_5Tpdf", "-buf 4096 -g -1.5 -dither tpdf -ob 16 -O out.wav i16.wav",
     "out.wav", 0x93a82735ecb270f9ull, 53148, 0,
     "Clipped samples: 6112 (peak before clipping: 3.52 dBFS)\n"},
    {"I16GainMinus1_5NoDither", "-buf 4096 -g -1.5 -dither none -ob 16 -O out.wav i16.wav",
     "out.wav", 0x93a82735ecb270f9ull, 53148, 0,
     "Clipped samples: 6112 (peak before clipping: 3.52 dBFS)\n"},
    {"I16Gain3Tpdf", "-buf 4096 -g 3 -dither tpdf -ob 16 -O out.wav i16.wav",
     "out.wav", 0xb7362141c8d5302full, 53148, 0,
     "Clipped samples: 12523 (peak before clipping: 9.54 dBFS)\n"},
    {"I16Gain3NoDither", "-buf 4096 -g 3 -dither none -ob 16 -O out.wav i16.wav",
     "out.wav", 0xb7362141c8d5302full, 53148, 0,
     "Clipped samples: 12523 (peak before clipping: 9.54 dBFS)\n"},
    {"F32ToOb24GainHalfTpdf", "-buf 3000 -g 0.5 -dither tpdf -ob 24 -O out.wav f32.wav",
     "out.wav", 0xf6b9b73aea9d7ba5ull, 79706, 0, ""},
    {"F32ToOb24GainHalfNoDither", "-buf 3000 -g 0.5 -dither none -ob 24 -O out.wav f32.wav",
     "out.wav", 0x010cb0ddee2401d1ull, 79706, 0, ""},
    {"F32ToOb24GainMinus1_5Tpdf", "-buf 3000 -g -1.5 -dither tpdf -ob 24 -O out.wav f32.wav",
     "out.wav", 0xc8a3bcc1e606462cull, 79706, 0,
     "Clipped samples: 6112 (peak before clipping: 5.80 dBFS)\n"},
    {"F32ToOb24GainMinus1_5NoDither", "-buf 3000 -g -1.5 -dither none -ob 24 -O out.wav f32.wav",
     "out.wav", 0x09af6a88560af45full, 79706, 0,
     "Clipped samples: 6112 (peak before clipping: 5.80 dBFS)\n"},
    {"F32ToOb24Gain3Tpdf", "-buf 3000 -g 3 -dither tpdf -ob 24 -O out.wav f32.wav",
     "out.wav", 0xb2ff717018b56fdfull, 79706, 0,
     "Clipped samples: 12523 (peak before clipping: 11.82 dBFS)\n"},
    {"F32ToOb24Gain3NoDither", "-buf 3000 -g 3 -dither none -ob 24 -O out.wav f32.wav",
     "out.wav", 0x260c8a12064e3b45ull, 79706, 0,
     "Clipped samples: 12523 (peak before clipping: 11.82 dBFS)\n"},
    {"F64ToOb33Gain3", "-buf 2222 -g 3 -ob 33 -O out.wav f64.wav",
     "out.wav", 0xdc30bf28cff37128ull, 77190, 0, ""},
    {"F64ToOb33GainMinus1_5", "-g -1.5 -ob 33 -O out.wav f64.wav",
     "out.wav", 0xb8776b46dba06940ull, 77190, 0, ""},
    {"I24ToOb8GainMinus1_5Tpdf", "-buf 5000 -g -1.5 -dither tpdf -ob 8 -O out.wav i24.wav",
     "out.wav", 0x57111597433b1f63ull, 28954, 0,
     "Clipped samples: 6640 (peak before clipping: 3.57 dBFS)\n"},
    {"I24ToOb8GainMinus1_5NoDither", "-buf 5000 -g -1.5 -dither none -ob 8 -O out.wav i24.wav",
     "out.wav", 0x00ab4159f0502422ull, 28954, 0,
     "Clipped samples: 6638 (peak before clipping: 3.52 dBFS)\n"},
    {"I8ToOb16Gain3", "-buf 700 -g 3 -ob 16 -O out.wav i8.wav",
     "out.wav", 0xe4760464db68b4b2ull, 9828, 0,
     "Clipped samples: 2284 (peak before clipping: 9.54 dBFS)\n"},
    {"I32ToOb64GainHalf", "-g 0.5 -ob 64 -O out.wav i32.wav",
     "out.wav", 0x0d10349971a0a7e3ull, 106526, 0, ""},
    {"I16UnbufferedGain3", "-g 3 -O out.wav i16.wav",
     "out.wav", 0xb7362141c8d5302full, 53148, 0,
     "Clipped samples: 12523 (peak before clipping: 9.54 dBFS)\n"},
    {"RateUp16To48k", "-or 48000 -O out.wav i16.wav",
     "out.wav", 0xa94aec2127bb2044ull, 57840, 0,
     "Clipped samples: 1449 (peak before clipping: 3.68 dBFS)\n"},
    {"RateDown24To44k", "-or 44100 -O out.wav i24.wav",
     "out.wav", 0x66c0666445756395ull, 79688, 0,
     "Clipped samples: 1329 (peak before clipping: 3.27 dBFS)\n"},
    {"RateUp8To22kOb16", "-or 22050 -ob 16 -O out.wav i8.wav",
     "out.wav", 0x619fc02dd48fdde6ull, 26948, 0,
     "Clipped samples: 374 (peak before clipping: 3.69 dBFS)\n"},
    {"RateDownF32To8kGain3Ob16", "-or 8000 -g 3 -ob 16 -O out.wav f32.wav",
     "out.wav", 0x8ba6043af8236733ull, 9708, 0,
     "Clipped samples: 2176 (peak before clipping: 11.66 dBFS)\n"},
    {"RateUp32To96kOb24NoDither", "-or 96000 -ob 24 -dither none -O out.wav i32.wav",
     "out.wav", 0x2efb7c01c358fcdcull, 173870, 0,
     "Clipped samples: 2966 (peak before clipping: 3.83 dBFS)\n"},
    {"RateUpMonoTo32kBuf", "-buf 999 -or 32000 -O out.wav m16.wav",
     "out.wav", 0x872ac62dad79e01full, 19334, 0,
     "Clipped samples: 451 (peak before clipping: 0.52 dBFS)\n"},
    {"StereoToMono", "-buf 4096 -oc 1 -O out.wav i16.wav",
     "out.wav", 0xe03d8fd292c9e491ull, 26614, 0, ""},
    {"MonoToStereo", "-buf 4096 -oc 2 -O out.wav m16.wav",
     "out.wav", 0x547c1e8e076361b8ull, 53148, 0, ""},
    {"SixToStereo", "-buf 6000 -oc 2 -O out.wav six24.wav",
     "out.wav", 0xa0b3652389d89ca6ull, 86726, 0, ""},
    {"SixToStereoOb16GainHalf", "-oc 2 -ob 16 -g 0.5 -O out.wav six24.wav",
     "out.wav", 0xe6c4b1e4cb4d416cull, 57828, 0, ""},
    {"F32ToMonoOb16NoDither", "-oc 1 -ob 16 -dither none -O out.wav f32.wav",
     "out.wav", 0x99579be881c8bffeull, 26614, 0,
     "Clipped samples: 345 (peak before clipping: 2.28 dBFS)\n"},
    {"SixToStereoAt44kOb16", "-or 44100 -oc 2 -ob 16 -O out.wav six24.wav",
     "out.wav", 0xed3775293f527d2dull, 53136, 0,
     "Clipped samples: 68 (peak before clipping: 0.91 dBFS)\n"},
    {"JoinOfWidths", "-buf 4096 -O out.wav i16.wav i24.wav i8.wav",
     "out.wav", 0xb3cc8372a5b9dcbeull, 159940, 0,
     "Clipped samples: 1307 (peak before clipping: 3.27 dBFS)\n"
     "Clipped samples: 741 (peak before clipping: 3.69 dBFS)\n"},
    {"JoinOfRatesAndChannels", "-i 0.05 -O out.wav i16.wav m24.wav f32.wav",
     "out.wav", 0x9a8e0ade7f8524f0ull, 186004, 0,
     "Clipped samples: 1310 (peak before clipping: 2.52 dBFS)\n"
     "Clipped samples: 2600 (peak before clipping: 2.28 dBFS)\n"},
    {"JoinIntoOb24", "-i 0.1 -ob 24 -O out.wav i8.wav f64.wav i32.wav",
     "out.wav", 0x1b81486427db1f45ull, 58058, 0,
     "Clipped samples: 439 (peak before clipping: 2.06 dBFS)\n"
     "Clipped samples: 210 (peak before clipping: 0.75 dBFS)\n"},
    {"JoinGain3ClipsEach", "-g 3 -O out.wav i16.wav f32.wav i24.wav",
     "out.wav", 0x8e12bfc894697f59ull, 159272, 0,
     "Clipped samples: 12523 (peak before clipping: 9.54 dBFS)\n"
     "Clipped samples: 12523 (peak before clipping: 11.82 dBFS)\n"
     "Clipped samples: 12405 (peak before clipping: 12.82 dBFS)\n"},
    {"JoinResampledMixed", "-or 48000 -i 0.02 -O out.wav m16.wav i24.wav six24.wav",
     "out.wav", 0x2211234bf9a7a337ull, 92468, 0,
     "Clipped samples: 705 (peak before clipping: 2.28 dBFS)\n"
     "Clipped samples: 130 (peak before clipping: 0.00 dBFS)\n"
     "Clipped samples: 61 (peak before clipping: 0.00 dBFS)\n"},
    {"JoinFlacAiffRaw", "-i 0.03 -f 16000 -c 2 -b 16 -O out.wav i24.flac i16.aiff s16.raw",
     "out.wav", 0x7d4315aae10d15e3ull, 286352, 0,
     "Clipped samples: 1478 (peak before clipping: 3.68 dBFS)\n"
     "Clipped samples: 1441 (peak before clipping: 3.55 dBFS)\n"},
    {"Offset", "-o 0.1 -O out.wav i16.wav",
     "out.wav", 0x90060752b1954935ull, 35508, 0, ""},
    {"Length", "-buf 1000 -l 0.05 -O out.wav i24.wav",
     "out.wav", 0x01fdd43512020681ull, 14504, 0, ""},
    {"OffsetLengthInterval", "-o 0.05 -l 0.1 -i 0.03 -O out.wav f32.wav i16.wav",
     "out.wav", 0xe55e15a1c86890a9ull, 91822, 0, ""},
    {"OffsetLengthResampled", "-o 0.12 -l 0.1 -or 48000 -O out.wav i16.wav",
     "out.wav", 0x53b0224d63cdf498ull, 19280, 0,
     "Clipped samples: 48 (peak before clipping: 3.47 dBFS)\n"},
    {"LengthPastTheEnd", "-o 0.2 -l 0.5 -O out.wav i8.wav",
     "out.wav", 0x9f4a7054fb5a2f77ull, 1754, 0, ""},
    {"LengthMixedDown", "-l 0.1 -oc 1 -O out.wav six24.wav",
     "out.wav", 0x61804a268282039full, 14504, 0, ""},
    {"AiffIn", "-buf 4096 -O out.wav i16.aiff",
     "out.wav", 0x3823b37e0efa327eull, 53148, 0, ""},
    {"FlacInOb16", "-ob 16 -O out.wav i24.flac",
     "out.wav", 0xb16656100634c7daull, 57828, 0,
     "Clipped samples: 1518 (peak before clipping: 0.00 dBFS)\n"},
    {"FlacMonoInToStereo", "-oc 2 -O out.wav i16.flac",
     "out.wav", 0xc417e08488b7c62dull, 26688, 0, ""},
    {"FloatAiffInOb24GainMinus1_5", "-ob 24 -g -1.5 -O out.wav f32.aiff",
     "out.wav", 0x421dd4ba7c6dc51full, 40016, 0,
     "Clipped samples: 3032 (peak before clipping: 5.80 dBFS)\n"},
    {"RawIn", "-buf 3000 -f 16000 -c 2 -b 16 -O out.wav s16.raw",
     "out.wav", 0xbbb8213f9cd7fdd7ull, 19428, 0, ""},
    {"RawInOb8GainHalf", "-f 16000 -c 2 -b 16 -ob 8 -g 0.5 -O out.wav s16.raw",
     "out.wav", 0xf3ecefbd2862b682ull, 9754, 0, ""},
    {"PipedWavIn", "<i16.wav -ob 24 -O out.wav -",
     "out.wav", 0x5631b162a8ca0517ull, 79706, 0, ""},
    {"PipedRawInGain3", "<s16.raw -f 16000 -c 2 -b 16 -g 3 -O out.wav -",
     "out.wav", 0xeb4b6baff510a913ull, 19428, 0,
     "Clipped samples: 4526 (peak before clipping: 9.54 dBFS)\n"},
    {"CutWavIn", "-buf 4096 -O out.wav cut16.wav",
     "out.wav", 0x29096a000b382b09ull, 39868, 2, ""},
    {"CutFlacInOb16", "-ob 16 -O out.wav cut24.flac",
     "out.wav", 0x6a141da2b551bdfbull, 32848, 2,
     "Clipped samples: 1342 (peak before clipping: 0.00 dBFS)\n"},
    {"CutRawIn", "-f 16000 -c 2 -b 16 -O out.wav cut16.raw",
     "out.wav", 0x9ad91dcd39e25f80ull, 14588, 0, ""},
    {"CutWavJoinedToFloat", "-ob 33 -i 0.02 -O out.wav cut16.wav f32.wav",
     "out.wav", 0xdcc6a78457240674ull, 199918, 2, ""},
    {"AiffOut", "-O out.aiff i16.wav",
     "out.aiff", 0x8c8ee9c28888e8edull, 53122, 0, ""},
    {"AiffOutOb24", "-ob 24 -O out.aiff f64.wav",
     "out.aiff", 0xff578f3f768d1638ull, 57876, 0,
     "Clipped samples: 1881 (peak before clipping: 2.28 dBFS)\n"},
    {"AuOutOb24", "-ob 24 -O out.au i32.wav",
     "out.au", 0xfb9bce65d051dc01ull, 39936, 0,
     "Clipped samples: 691 (peak before clipping: 0.00 dBFS)\n"},
    {"W64OutOb8", "-ob 8 -O out.w64 i16.wav",
     "out.w64", 0xb2b2c6ea0282451bull, 26638, 0,
     "Clipped samples: 1457 (peak before clipping: 0.07 dBFS)\n"},
    {"CafOutOb64", "-ob 64 -O out.caf f32.wav",
     "out.caf", 0xd5d8a4e28b04e616ull, 216368, 0, ""},
    {"PipeOut", "-O - i24.wav",
     "-", 0xdd1881de4dc4f625ull, 86726, 0, ""},
    {"PipeOutOb16GainHalf", "-ob 16 -g 0.5 -O - f32.wav",
     "-", 0xd8023b22186ec95dull, 53148, 0, ""},
    {"Device", "-op output_audio i16.wav",
     "played.raw", 0x6de908f045e8b79full, 53068, 0, ""},
    {"DeviceOb24", "-op output_audio -ob 24 f32.wav",
     "played.raw", 0x7403c50669907a31ull, 106136, 0,
     "Clipped samples: 2600 (peak before clipping: 2.28 dBFS)\n"},
    {"DeviceGain3", "-op output_audio -g 3 i24.wav",
     "played.raw", 0x7086817cfb6005dcull, 115496, 0,
     "Clipped samples: 13598 (peak before clipping: 9.54 dBFS)\n"},
    {"DeviceResampled", "-op output_audio -or 48000 m16.wav",
     "played.raw", 0x2b561eb4adae912full, 28880, 0,
     "Clipped samples: 705 (peak before clipping: 2.28 dBFS)\n"},
    {"DeviceOb8NoDither", "-op output_audio -ob 8 -dither none f64.wav",
     "played.raw", 0x2aed660a5d97e5b7ull, 38548, 0,
     "Clipped samples: 1958 (peak before clipping: 2.28 dBFS)\n"},
};

INSTANTIATE_TEST_SUITE_P(Routes, RouteMatrix, ::testing::ValuesIn(kRoutes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
