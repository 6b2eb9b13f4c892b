// wavry on pipes: "-O -" streams a WAV that sox, ffmpeg and wavry itself
// read from the pipe, with every printed line on the error stream; "-" and
// a FIFO as the input are read once, whole. Every program in a pipeline is
// bounded by timeout, so no case can hang.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/cli/soundfiles.h"
#include "tests/cli/wavryfixture.h"
#include "tests/support/fullstorage.h"

namespace {

using namespace wavrytest;

// The bound of each program of a pipeline, in seconds.
constexpr const char* kBound = "timeout 60 ";

std::string quoted(const std::string& text) { return "'" + text + "'"; }

class WavryPipesTest : public WavryTest {
 protected:
  // Runs script in the test's directory; "WAVRY" in it is the program
  // under test.
  ProgramResult shell(std::string script) {
    const std::string wavry = std::string(kBound) + quoted(WAVRY_PATH);
    for (std::size_t at; (at = script.find("WAVRY")) != std::string::npos;)
      script.replace(at, 5, wavry);
    return runner_->run("/bin/sh", {"-c", script}, dir_);
  }

  // Whether path holds the samples of in.wav exactly, as libsndfile reads
  // both.
  void expectInputSamples(const std::string& name) {
    const std::vector<double> original = readFullScale(path("in.wav"));
    const std::vector<double> got = readFullScale(path(name));
    ASSERT_FALSE(original.empty());
    EXPECT_EQ(got.size(), original.size()) << name;
    EXPECT_TRUE(got == original) << name;
  }
};

struct PipeCase {
  const char* name;
  int format;
  int channels;
  const char* ffmpeg_codec;  // what ffmpeg writes the samples back as
};

const PipeCase kPipeCases[] = {
    {"Pcm16Stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, "pcm_s16le"},
    {"Pcm24SixChannels", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 6, "pcm_s24le"},
    {"FloatStereo", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, "pcm_f32le"},
};

class WavryPipeCase : public WavryPipesTest, public ::testing::WithParamInterface<PipeCase> {};

TEST_P(WavryPipeCase, SoxFfmpegAndWavryReadTheStreamWhole) {
  const PipeCase& c = GetParam();
  SoundFile sound = ramp16(c.channels, 44100, 30000);
  sound.format = c.format;
  makeFullScale("in.wav", sound);
  // Each writer's status is kept in a file: the shell tells only the last.
  const ProgramResult result = shell(
      "{ WAVRY -q -O - in.wav; echo $? >sox.status; } | " + std::string(kBound) +
      quoted(SOX_PROGRAM) + " -t wav - sox.wav && "
      "{ WAVRY -q -O - in.wav; echo $? >ffmpeg.status; } | " + std::string(kBound) +
      quoted(FFMPEG_PROGRAM) + " -nostdin -v error -f wav -i - -c:a " + c.ffmpeg_codec +
      " -y ffmpeg.wav && "
      "{ WAVRY -q -O - in.wav; echo $? >wavry.status; } | WAVRY -q -O wavry.wav -");
  EXPECT_EQ(result.status, 0) << result.err;
  for (const std::string reader : {"sox", "ffmpeg", "wavry"}) {
    EXPECT_EQ(readFile(path(reader + ".status")), "0\n") << reader;
    expectInputSamples(reader + ".wav");
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, WavryPipeCase, ::testing::ValuesIn(kPipeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The file information, the output block and the time display all go to
// the error stream; the pipe gets the header with the sizes of the one
// input's samples.
TEST_F(WavryPipesTest, NothingButTheWaveReachesTheStandardOutput) {
  make("in.wav", ramp16(2, 8000, 1000));
  for (const std::string output : {"-", "/dev/stdout"}) {
    const ProgramResult result = shell("WAVRY -O " + output + " in.wav | cat >piped.wav");
    EXPECT_EQ(result.status, 0) << output << result.err;
    EXPECT_TRUE(contains(result.err, "Input Filename: ")) << result.err;
    EXPECT_TRUE(contains(result.err, "in.wav\nFile Type: ")) << result.err;
    EXPECT_TRUE(contains(result.err, "Output Filename: " + output + "\n")) << result.err;
    EXPECT_TRUE(contains(result.err, "Time: ")) << result.err;
    // The header, with the JUNK chunk RF64 would need, and the samples,
    // not a byte more.
    const std::string bytes = readFile(path("piped.wav"));
    ASSERT_EQ(bytes.size(), 80u + 4000u) << output;
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(4, 4), std::string("\xE8\x0F\x00\x00", 4));
    EXPECT_EQ(bytes.substr(72, 8), std::string("data\xA0\x0F\x00\x00", 8));
  }
}

// A WAV on a pipe has its real sizes when the frames it gets are known
// before the first: one input of known length, trimmed within it, at its
// own rate. Otherwise its sizes are those of an endless stream.
TEST_F(WavryPipesTest, WavOnAPipeCarriesItsSizesWhenTheyAreKnownBeforehand) {
  make("in.wav", ramp16(2, 8000, 1000));
  const struct {
    const char* options;
    const char* data_size;  // little-endian, or nullptr for a stream
    std::size_t bytes;
  } cases[] = {
      {"in.wav", "\xA0\x0F\x00\x00", 80 + 4000},
      {"-o 0.025 -l 0.05 in.wav", "\x40\x06\x00\x00", 80 + 1600},
      {"-i 0.01 in.wav", "\xE0\x10\x00\x00", 80 + 4320},
      {"-l 1 in.wav", nullptr, 44 + 4000},
      {"in.wav in.wav", nullptr, 44 + 8000},
      {"-or 16000 in.wav", nullptr, 44 + 8000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    const ProgramResult result =
        shell("WAVRY -nosetup -q -O - " + std::string(c.options) + " | cat >piped.wav");
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string bytes = readFile(path("piped.wav"));
    ASSERT_EQ(bytes.size(), c.bytes);
    const std::size_t data_at = c.data_size != nullptr ? 72 : 36;
    const std::string size =
        c.data_size != nullptr ? std::string(c.data_size, 4) : std::string(4, '\xFF');
    EXPECT_EQ(bytes.substr(data_at, 8), "data" + size);
  }
}

// Such a pipe is read without a word of warning by sox and by ffmpeg.
TEST_F(WavryPipesTest, SoxAndFfmpegReadAPipeOfKnownLengthQuietly) {
  make("in.wav", ramp16(2, 44100, 30000));
  const ProgramResult result = shell(
      "WAVRY -q -O - in.wav | " + std::string(kBound) + quoted(SOX_PROGRAM) +
      " -V2 -t wav - -n 2>sox.err && WAVRY -q -O - in.wav | " + std::string(kBound) +
      quoted(FFMPEG_PROGRAM) +
      " -nostdin -v warning -guess_layout_max 0 -f wav -i - -f null - 2>ffmpeg.err");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readFile(path("sox.err")), "");
  EXPECT_EQ(readFile(path("ffmpeg.err")), "");
}

// A standard output redirected to a file can be written over: the file
// gets its sizes, as any other output file.
TEST_F(WavryPipesTest, StandardOutputOnAFileGetsItsSizes) {
  make("in.wav", ramp16(2, 8000, 1000));
  const ProgramResult result = shell("WAVRY -q -O - in.wav >out.wav");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(contains(result.err, "Output Filename: -\n")) << result.err;
  const auto riff = fullstorage::readRiffSizes(path("out.wav"));
  ASSERT_TRUE(riff.has_value());
  EXPECT_EQ(riff->riff_end, riff->file_size);
  EXPECT_EQ(riff->data_end - riff->data_start, 4000u);
  expectInputSamples("out.wav");
}

// libsndfile's writers stream to a pipe the formats it streams, and make
// the others in a temporary file.
TEST_F(WavryPipesTest, OtherWritersTakeAPipe) {
  make("in.wav", ramp16(2, 8000, 1000));
  const ProgramResult au = shell("WAVRY -q -op output_sndfile -OF au -O - in.wav | cat >out.au");
  EXPECT_EQ(au.status, 0) << au.err;
  EXPECT_TRUE(readSound(path("out.au")).samples == readSound(path("in.wav")).samples);

  // AIFF goes back to its header: it is made in a temporary file, which
  // the pipe gets whole at the end.
  const ProgramResult aiff =
      shell("{ WAVRY -q -OF aiff -O - in.wav; echo $? >status; } | cat >out.aiff");
  EXPECT_EQ(readFile(path("status")), "0\n") << aiff.err;
  const SoundFile back = readSound(path("out.aiff"));
  EXPECT_EQ(back.format & SF_FORMAT_TYPEMASK, SF_FORMAT_AIFF);
  EXPECT_TRUE(back.samples == readSound(path("in.wav")).samples);
}

// A standard output that already holds other bytes keeps them: the file
// libsndfile writes, header and all, begins after them. One that appends
// would take the header rewritten at the end, so it is refused and left
// as it was.
TEST_F(WavryPipesTest, LibsndfileWritersKeepWhatTheStandardOutputHeld) {
  make("in.wav", ramp16(2, 8000, 1000));
  const struct {
    const char* plugin;
    const char* type;
  } writers[] = {{"output_sndfile", "au"}, {"output_sndfile", "w64"}, {"output_wav", "wavex"}};
  for (const auto& writer : writers) {
    SCOPED_TRACE(writer.type);
    const std::string options =
        std::string(" -q -op ") + writer.plugin + " -OF " + writer.type + " -O - in.wav";
    const std::string name = std::string("out.") + writer.type;
    const ProgramResult after = shell("{ printf head; WAVRY" + options + "; } >" + name);
    EXPECT_EQ(after.status, 0) << after.err;
    const std::string bytes = readFile(path(name));
    ASSERT_GT(bytes.size(), 4u);
    EXPECT_EQ(bytes.substr(0, 4), "head");
    writeFile(path("cut." + name), bytes.substr(4));
    EXPECT_TRUE(readSound(path("cut." + name)).samples == readSound(path("in.wav")).samples);

    writeFile(path("appended"), "head");
    const ProgramResult appended = shell("WAVRY" + options + " >>appended");
    EXPECT_EQ(appended.status, 1) << appended.err;
    EXPECT_EQ(readFile(path("appended")), "head");
  }
}

// From a pipe, and from a file the shell opened.
TEST_F(WavryPipesTest, StandardInputIsRead) {
  make("in.wav", ramp16(2, 44100, 20000));
  for (const std::string script :
       {"cat in.wav | WAVRY -q -O out.wav -", "WAVRY -q -O out.wav - <in.wav"}) {
    const ProgramResult result = shell(script);
    EXPECT_EQ(result.status, 0) << script << result.err;
    expectInputSamples("out.wav");
    fs::remove(path("out.wav"));
  }
}

// The FIFO is opened once: a second open would wait for a writer that has
// gone, and what the first read would be lost.
TEST_F(WavryPipesTest, FifoIsReadWhole) {
  make("in.wav", ramp16(2, 44100, 20000));
  ASSERT_TRUE(fsfixtures::makeFifo(path("fifo")));
  const ProgramResult result =
      shell(std::string(kBound) + "cat in.wav >fifo & WAVRY -q -O out.wav fifo; wait");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  expectInputSamples("out.wav");
}

TEST_F(WavryPipesTest, FifoWrittenByWavryIsReadByWavry) {
  make("in.wav", ramp16(6, 44100, 20000));
  ASSERT_TRUE(fsfixtures::makeFifo(path("fifo")));
  const ProgramResult result = shell("WAVRY -q -O fifo in.wav & WAVRY -q -O out.wav fifo; wait");
  EXPECT_EQ(result.status, 0) << result.err;
  expectInputSamples("out.wav");
}

// Every reader reads its type from a pipe and from a FIFO: sample for
// sample what it reads from the file. Those that seek get a copy of the
// whole input first; the M4A has its index at the end, where ffmpeg puts
// it, so only the whole input tells what it is.
TEST_F(WavryPipesTest, EveryInputTypeIsReadFromAPipeAsFromItsFile) {
  makeFullScale("in.wav", ramp16(2, 44100, 30000));
  const std::string sox = quoted(SOX_PROGRAM) + " in.wav ";
  const std::string ffmpeg = quoted(FFMPEG_PROGRAM) + " -nostdin -v error -y -i in.wav ";
  const struct {
    const char* type;
    std::string make;     // how the test makes in.TYPE from in.wav
    const char* options;  // what wavry is told of it
  } cases[] = {
      {"wav", "true", ""},
      {"raw", sox + "-t raw in.raw", "-f 44100 -c 2 -b 16 "},
      {"aiff", sox + "in.aiff", ""},
      {"flac", sox + "in.flac", ""},
      {"ogg", sox + "in.ogg", ""},
      {"mp3", ffmpeg + "-c:a libmp3lame in.mp3", ""},
      {"m4a", ffmpeg + "-c:a aac in.m4a", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const std::string in = std::string("in.") + c.type;
    ASSERT_EQ(shell(c.make).status, 0);
    if (std::string(c.type) == "m4a") {
      const std::string bytes = readFile(path(in));
      ASSERT_GT(bytes.find("moov"), bytes.find("mdat"));
    }
    fs::remove(path("fifo"));
    ASSERT_TRUE(fsfixtures::makeFifo(path("fifo")));
    const std::string wavry = std::string("WAVRY -q ") + c.options;
    const ProgramResult result = shell(
        wavry + "-O file.wav " + in + " && cat " + in + " | " + wavry + "-O pipe.wav - && { (" +
        kBound + "cat " + in + " >fifo &); " + wavry + "-O fifo.wav fifo; }");
    EXPECT_EQ(result.status, 0) << result.err;
    const std::vector<double> from_file = readFullScale(path("file.wav"));
    ASSERT_GT(from_file.size(), 50000u);
    EXPECT_TRUE(readFullScale(path("pipe.wav")) == from_file);
    EXPECT_TRUE(readFullScale(path("fifo.wav")) == from_file);
  }
}

// The line that names the type of the input wavry read.
std::string fileTypeLine(const std::string& err) {
  const std::size_t at = err.find("File Type: ");
  return at == std::string::npos ? "" : err.substr(at, err.find('\n', at) - at);
}

// A FLAC whose metadata outgrows the first bytes of a pipe, as the flac
// program pads the files of long recordings, goes to the reader that
// takes the file.
TEST_F(WavryPipesTest, PipeGoesToTheReaderOfItsFileWhenItsHeaderIsLong) {
  make("in.wav", ramp16(2, 44100, 20000));
  ASSERT_EQ(shell(quoted(SOX_PROGRAM) + " in.wav short.flac").status, 0);
  // A PADDING block of 100000 bytes after STREAMINFO, which takes over
  // its mark of the last block.
  std::string bytes = readFile(path("short.flac"));
  ASSERT_EQ(bytes.substr(0, 4), "fLaC");
  const char last = static_cast<char>(bytes[4] & 0x80);
  bytes[4] = static_cast<char>(bytes[4] & 0x7F);
  const std::uint32_t size = 100000;
  std::string padding = {static_cast<char>(last | 1), static_cast<char>(size >> 16),
                         static_cast<char>((size >> 8) & 0xFF), static_cast<char>(size & 0xFF)};
  padding.append(size, '\0');
  bytes.insert(4 + 4 + 34, padding);
  writeFile(path("in.flac"), bytes);

  const ProgramResult file = shell("WAVRY -O file.wav in.flac");
  const ProgramResult pipe = shell("cat in.flac | WAVRY -O pipe.wav -");
  EXPECT_EQ(file.status, 0) << file.err;
  EXPECT_EQ(pipe.status, 0) << pipe.err;
  EXPECT_NE(fileTypeLine(file.out + file.err), "");
  EXPECT_EQ(fileTypeLine(pipe.out + pipe.err), fileTypeLine(file.out + file.err));
  const std::vector<double> from_file = readFullScale(path("file.wav"));
  ASSERT_FALSE(from_file.empty());
  EXPECT_TRUE(readFullScale(path("pipe.wav")) == from_file);
}

// FLAC goes to a pipe, and onto the end of an output opened to append,
// through a temporary file, so that the stream information at its start
// gets the length and signature: the bytes are the file's own, here for a
// stream of many parts encoded apart.
TEST_F(WavryPipesTest, FlacThroughAPipeOrOntoAnAppendedOutputIsTheFileItself) {
  make("in.wav", ramp16(2, 48000, 480000));
  const ProgramResult result = shell(
      "WAVRY -q -O file.flac in.wav && { WAVRY -q -OF flac -O - in.wav; echo $? >pipe.status; } |"
      " cat >pipe.flac && printf head >appended.flac &&"
      " WAVRY -q -OF flac -O - in.wav >>appended.flac");
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readFile(path("pipe.status")), "0\n");
  const std::string file = readFile(path("file.flac"));
  ASSERT_GT(file.size(), 4096u);
  EXPECT_TRUE(readFile(path("pipe.flac")) == file);
  EXPECT_TRUE(readFile(path("appended.flac")) == "head" + file);
  expectInputSamples("pipe.flac");
}

// Every type of every shipped writer, by the writer that lists it.
struct WriterType {
  const char* writer;
  const char* type;
};

const WriterType kWriterTypes[] = {
    {"output_wav", "wav"},           {"output_wav", "wavex"},        {"output_wav", "rf64"},
    {"output_sndfile", "aiff"},      {"output_sndfile", "flac"},     {"output_sndfile", "ogg"},
    {"output_sndfile", "opus"},      {"output_sndfile", "mp3"},      {"output_sndfile", "caf"},
    {"output_sndfile", "au"},        {"output_sndfile", "w64"},      {"output_ffmpeg", "m4a"},
    {"output_ffmpeg", "mp4"},        {"output_ffmpeg", "alac"},      {"output_ffmpeg", "aac"},
    {"output_ffmpeg", "webm"},       {"output_ffmpeg", "webm-vorbis"}, {"output_ffmpeg", "mka"},
    {"output_ffmpeg", "mka-flac"},
};

void PrintTo(const WriterType& row, std::ostream* out) { *out << row.writer << " " << row.type; }

// The names "-OF help" lists, one a line as "  NAME (DESCRIPTION)".
std::vector<std::string> listedTypes(const std::string& help) {
  std::vector<std::string> types;
  for (std::size_t at = help.find("\n  "); at != std::string::npos;
       at = help.find("\n  ", at + 1)) {
    const std::size_t end = help.find(" (", at + 3);
    if (end != std::string::npos) types.push_back(help.substr(at + 3, end - at - 3));
  }
  return types;
}

TEST_F(WavryPipesTest, EveryWriterTypeHasAPipeCase) {
  make("in.wav", ramp16(2, 48000, 100));
  std::vector<std::string> listed;
  for (const std::string writer : {"output_wav", "output_sndfile", "output_ffmpeg"}) {
    const ProgramResult help = shell("WAVRY -op " + writer + " -OF help -O x.wav in.wav");
    const std::vector<std::string> types = listedTypes(help.out + help.err);
    EXPECT_FALSE(types.empty()) << writer << help.out << help.err;
    for (const std::string& type : types) listed.push_back(writer + " " + type);
  }
  std::vector<std::string> tabled;
  for (const WriterType& row : kWriterTypes)
    tabled.push_back(std::string(row.writer) + " " + row.type);
  EXPECT_EQ(listed, tabled);
}

class WavryWriterPipe : public WavryPipesTest, public ::testing::WithParamInterface<WriterType> {
 protected:
  // name decoded by ffmpeg, as 32-bit floating-point samples.
  std::string decoded(const std::string& name) {
    const ProgramResult result = runner_->run(
        FFMPEG_PROGRAM,
        {"-nostdin", "-v", "error", "-i", name, "-f", "f32le", "-c:a", "pcm_f32le", "-"}, dir_);
    EXPECT_EQ(result.status, 0) << name << result.err;
    return result.out;
  }
};

// The type named with -OF, written to a pipe and to a FIFO, decodes to the
// very samples of the same conversion written to a file. The bytes may
// differ where a file is finished differently from a stream: Ogg takes a
// new random serial number each time, and Matroska on a stream has no
// index. Every encoder here
// is deterministic, so even the lossy types decode exactly alike.
TEST_P(WavryWriterPipe, WritesToAPipeAndAFifoWhatItWritesToAFile) {
  const std::string type = GetParam().type;
  // A fifth of a second on the full scale, at a rate every type takes.
  make("in.wav", ramp16(2, 48000, 9600));
  ASSERT_TRUE(fsfixtures::makeFifo(path("fifo")));
  const std::string wavry = "WAVRY -q -OF " + type + " -O ";
  const ProgramResult result =
      shell(wavry + "file." + type + " in.wav && { " + wavry +
            "- in.wav; echo $? >pipe.status; } | cat >pipe." + type + " && { " + kBound +
            "cat fifo >fifo." + type + " & " + wavry +
            "fifo in.wav; status=$?; wait; exit $status; }");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readFile(path("pipe.status")), "0\n") << result.err;
  const std::string from_file = decoded("file." + type);
  ASSERT_GT(from_file.size(), 0u);
  EXPECT_TRUE(decoded("pipe." + type) == from_file) << "pipe";
  EXPECT_TRUE(decoded("fifo." + type) == from_file) << "fifo";
}

INSTANTIATE_TEST_SUITE_P(Types, WavryWriterPipe, ::testing::ValuesIn(kWriterTypes),
                         [](const auto& info) {
                           std::string name = info.param.type;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
