// wavry -info tells what each file holds without converting it, and agrees
// with ffprobe, ffmpeg and soxi on the same files; -json is a document
// Python's json module reads, whatever bytes the tags hold.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/wavryfixture.h"

namespace {

using namespace wavrytest;

const std::string kTitle = "T\u00eftle one";

struct InfoCase {
  std::string name;
  std::vector<std::string> codec;  // ffmpeg's options for the file
  bool has_bits;                   // soxi tells the bits of the file's samples
  // How far ffprobe's frames may lie from wavry's, where the container
  // states no count and wavry reads no sample to find one.
  long slack = 0;
};

const InfoCase kCases[] = {
    // No encoder's name, which differs from one ffmpeg to the next.
    {"pcm16.wav", {"-c:a", "pcm_s16le", "-fflags", "+bitexact"}, true},
    {"pcm24.wav", {"-c:a", "pcm_s24le"}, true},
    {"float.wav", {"-c:a", "pcm_f32le"}, false},
    {"sound.aiff", {}, true},
    {"sound.flac", {}, true},
    {"sound.ogg", {"-c:a", "libvorbis"}, false},
    {"sound.mp3", {"-c:a", "libmp3lame"}, false},
    {"sound.m4a", {"-c:a", "aac"}, false},
    // The last granule position less the pre-skip: the sound's own length.
    // ffprobe counts the encoder's 312 frames of priming with it.
    {"sound.opus", {"-c:a", "libopus"}, false, 312},
    {"sound.caf", {"-c:a", "pcm_s16le"}, true},
    // Matroska states a duration in milliseconds that covers the last
    // block whole; what ffmpeg decodes drops the codec's delay and the
    // discarded padding.
    {"sound.webm", {"-c:a", "libopus"}, false, 960},
    // ASF states the play duration in 100 ns; FFmpeg's decoder drops one
    // block of 2048 frames as the codec's delay.
    {"sound.wma", {"-c:a", "wmav2"}, false, 2048},
    // A bare AC-3 stream has neither tags nor a length other than the bit
    // rate's guess, which wavry does not give; in Matroska it has both.
    {"ac3.mka", {"-c:a", "ac3"}, false, 1536},
};

// The value of key in ffprobe's "TAG:key=value" lines, whatever the key's
// case.
std::string tagValue(const std::string& lines, const std::string& key) {
  std::istringstream text(lines);
  for (std::string line; std::getline(text, line);) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string name = line.substr(0, equals);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "tag:" + key) return line.substr(equals + 1);
  }
  return "";
}

class WavryInfoTest : public WavryTest {
 protected:
  ProgramResult tool(const char* program, const std::vector<std::string>& args) {
    return runner_->run(program, args, dir_);
  }

  // A second and a bit of a stereo tone in the case's form, with a title
  // and an artist.
  std::string makeWithTags(const InfoCase& c) {
    std::vector<std::string> args = {"-v", "error", "-f", "lavfi", "-i",
                                     "sine=f=440:r=44100:d=1.3", "-ac", "2", "-metadata",
                                     "title=" + kTitle, "-metadata", "artist=Art"};
    args.insert(args.end(), c.codec.begin(), c.codec.end());
    args.push_back(path(c.name));
    const ProgramResult made = tool(FFMPEG_PROGRAM, args);
    EXPECT_EQ(made.status, 0) << made.err;
    return path(c.name);
  }

  // What ffprobe says: rate, channels and frames, then the title and the
  // artist. The frames are the stream's length where it counts in frames,
  // else what ffmpeg decodes: an MP3's length counts the encoder's delay.
  std::string reference(const std::string& file) {
    const ProgramResult stream = tool(
        FFPROBE_PROGRAM, {"-v", "error", "-select_streams", "a:0", "-show_entries",
                          "stream=sample_rate,channels,time_base,duration_ts", "-of",
                          "default=nw=1:nk=1", file});
    std::istringstream fields(stream.out);
    std::string rate, channels, time_base, frames;
    fields >> rate >> channels >> time_base >> frames;
    if (time_base != "1/" + rate) {
      const ProgramResult decoded =
          tool(FFMPEG_PROGRAM, {"-v", "error", "-y", "-i", file, "-f", "s16le", path("decoded")});
      EXPECT_EQ(decoded.status, 0) << decoded.err;
      frames = std::to_string(fs::file_size(path("decoded")) / (2 * std::stoul(channels)));
    }
    const ProgramResult tags =
        tool(FFPROBE_PROGRAM, {"-v", "error", "-show_entries",
                               "format_tags=title,artist:stream_tags=title,artist", "-of",
                               "default=nw=1", file});
    return rate + " " + channels + " " + frames + " " +
           tagValue(tags.out, "title") + "|" + tagValue(tags.out, "artist");
  }

  // The same fields of each object of wavry's JSON, read by Python, one
  // line a file; a file that could not be read gives its name and error.
  std::vector<std::string> fromJson(const std::string& json) {
    writeFile(path("info.json"), json);
    const ProgramResult read = tool(
        PYTHON_PROGRAM,
        {"-c",
         "import json, sys\n"
         "for f in json.load(open(sys.argv[1], encoding='utf-8')):\n"
         "    if 'error' in f: print(f['name'], 'error', f['error']); continue\n"
         "    t = f['tags']\n"
         "    print('%g %d %d %s|%s %d' % (f['sampling_rate'], f['channels'], f['frames'],\n"
         "          t.get('title', ''), t.get('artist', ''), f['bits']))\n",
         path("info.json")});
    EXPECT_EQ(read.status, 0) << read.err << json;
    std::vector<std::string> lines;
    std::istringstream text(read.out);
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }
};

TEST_F(WavryInfoTest, AgreesWithFfprobeAndSoxiOnEveryForm) {
  std::vector<std::string> args = {"-info", "-json"};
  for (const InfoCase& c : kCases) args.push_back(makeWithTags(c));
  const ProgramResult result = wavry(args);
  ASSERT_EQ(result.status, 0) << result.err;
  const std::vector<std::string> lines = fromJson(result.out);
  ASSERT_EQ(lines.size(), std::size(kCases));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const InfoCase& c = kCases[i];
    SCOPED_TRACE(c.name);
    std::istringstream ours(lines[i]), theirs(reference(path(c.name)));
    std::string our_rate, our_channels, their_rate, their_channels, our_tags, their_tags;
    long our_frames = 0, their_frames = 0;
    ours >> our_rate >> our_channels >> our_frames >> std::ws;
    theirs >> their_rate >> their_channels >> their_frames >> std::ws;
    std::getline(theirs, their_tags);
    our_tags = lines[i].substr(static_cast<std::size_t>(ours.tellg()));
    EXPECT_EQ(our_rate + " " + our_channels, their_rate + " " + their_channels);
    EXPECT_LE(std::labs(our_frames - their_frames), c.slack) << our_frames << " " << their_frames;
    EXPECT_EQ(our_tags.substr(0, our_tags.rfind(' ')), their_tags);
    if (c.has_bits) {
      const ProgramResult bits = tool(SOX_PROGRAM, {"--i", "-b", path(c.name)});
      EXPECT_EQ(lines[i].substr(lines[i].rfind(' ') + 1) + "\n", bits.out);
    }
  }
}

TEST_F(WavryInfoTest, TextShowsEachFieldAndSavesNothing) {
  const std::string file = makeWithTags(kCases[0]);
  const ProgramResult result = wavry({"-info", "-g", "0.5", file});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "File: " + file + "\nType: WAV, 16-bit PCM\nSampling Rate: 44100 Hz\n"
            "Channels: 2 (stereo)\nBits/Sample: 16 (16-bit integer)\nFrames: 57330\n"
            "Duration: 0:00:01.300\nFile Size: " + std::to_string(fs::file_size(file)) +
            " bytes\nBit Rate: " + [&] {
              char rate[32];
              std::snprintf(rate, sizeof rate, "%.1f",
                            static_cast<double>(fs::file_size(file)) * 8.0 / 1.3 / 1000.0);
              return std::string(rate);
            }() + " kbit/s\nTitle: " + kTitle + "\nArtist: Art\n");
  EXPECT_EQ(readFile(setupFile()), "");
  EXPECT_FALSE(fs::exists(path("out.wav")));
}

// A file is named by its container and coding, and what FFmpeg reads by
// its codec and container.
TEST_F(WavryInfoTest, TypeNamesTheCodecAndTheContainer) {
  const struct {
    InfoCase file;
    std::string type;
  } cases[] = {
      {{"aac.m4a", {"-c:a", "aac"}, false}, "AAC (LC) in MPEG-4"},
      {{"flac.mka", {"-c:a", "flac"}, false}, "FLAC in Matroska"},
      {{"opus.webm", {"-c:a", "libopus"}, false}, "Opus in WebM"},
      {{"alac.m4a", {"-c:a", "alac"}, false}, "ALAC in MPEG-4"},
      {{"pcm24.wav", {"-c:a", "pcm_s24le"}, true}, "WAV, 24-bit PCM, extensible"},
      {{"u8.wav", {"-c:a", "pcm_u8"}, true}, "WAV, 8-bit unsigned PCM"},
      {{"float.caf", {"-c:a", "pcm_f32le"}, true}, "CAF, 32-bit float"},
      {{"sound.flac", {}, true}, "FLAC, 16-bit"},
      {{"vorbis.ogg", {"-c:a", "libvorbis"}, false}, "Ogg, Vorbis"},
  };
  for (const auto& c : cases) {
    const ProgramResult result = wavry({"-info", makeWithTags(c.file)});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(contains(result.out, "\nType: " + c.type + "\n")) << result.out;
  }
}

// Every file is shown, and one that cannot be read gives its reason and
// the status 2.
TEST_F(WavryInfoTest, UnreadableFilesAreNamedAndTheOthersShown) {
  const std::string good = makeWithTags(kCases[4]);
  writeFile(path("noise.bin"), std::string(4000, '\x5a'));
  const ProgramResult result =
      wavry({"-info", "-json", path("missing.wav"), good, path("noise.bin")});
  EXPECT_EQ(result.status, 2);
  const std::vector<std::string> lines = fromJson(result.out);
  ASSERT_EQ(lines.size(), 3u) << result.out;
  EXPECT_EQ(lines[0], path("missing.wav") + " error there is no such file");
  EXPECT_EQ(lines[1].substr(0, 11), "44100 2 573");
  EXPECT_EQ(lines[2].rfind(path("noise.bin") + " error ", 0), 0u) << lines[2];
  const std::string missing = "Can't read " + path("missing.wav") + ": there is no such file\n";
  EXPECT_TRUE(contains(result.err, missing)) << result.err;
  const ProgramResult text = wavry({"-info", path("missing.wav"), good});
  EXPECT_EQ(text.status, 2);
  EXPECT_EQ(text.out.rfind("File: " + good + "\n", 0), 0u) << text.out;
}

// Tags in another character set than UTF-8 reach the document as
// characters of their byte values.
TEST_F(WavryInfoTest, JsonTakesBytesThatAreNoUtf8) {
  const InfoCase latin1 = {"latin1.wav", {"-c:a", "pcm_s16le"}, true};
  std::vector<std::string> args = {"-v", "error", "-f", "lavfi", "-i", "sine=r=8000:d=0.1",
                                   "-metadata", "title=caf\xe9 \"\\\x01", path(latin1.name)};
  ASSERT_EQ(tool(FFMPEG_PROGRAM, args).status, 0);
  const ProgramResult result = wavry({"-info", "-json", path(latin1.name)});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::vector<std::string> lines = fromJson(result.out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "8000 1 800 caf\u00e9 \"\\\x01| 16");
}

}  // namespace
