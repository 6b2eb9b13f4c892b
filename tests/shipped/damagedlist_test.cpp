// libsndfile can loop forever opening a WAV whose LIST holds a sub-chunk
// claiming more than the LIST or the file has, or a LIST of some type other
// than INFO. input_sndfile hides such a LIST from it and reads the audio.
// Each open runs in a child whose alarm turns a hang into a failure.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "pluginio/iorec.h"
#include "tests/shipped/shippedhost.h"
#include "tests/support/riffchunks.h"

namespace shipped {
namespace {

using namespace riffchunks;

constexpr int kRefused = 255;

class DamagedListTest : public SndfileReaderTest {
 protected:
  // Probes file and opens it as the automatic choice does; the exit status
  // is the frames read, or kRefused when the probe or the open refused.
  [[noreturn]] void exitWithFramesOf(const std::string& file) const {
    alarm(20);
    const bool accepted = ioRec(reader_)->is_supported(file.c_str()) == ZV_TRUE;
    const ReadBack back = readSound(file, "input_sndfile");
    std::exit(accepted && back.error == 1 ? static_cast<int>(back.sound.frames()) : kRefused);
  }
};

const std::vector<std::int16_t> kSamples = {1, -2, 300, -400, 5000, -6000, 7, 8, 9, 10};

std::vector<double> fullScale(const std::vector<std::int16_t>& samples) {
  std::vector<double> values;
  for (const std::int16_t sample : samples) values.push_back(sample / 32768.0);
  return values;
}

std::string repeated(const std::string& part, int times) {
  std::string whole;
  for (int n = 0; n < times; ++n) whole += part;
  return whole;
}

TEST_F(DamagedListTest, DamagedListIsIgnoredAndTheAudioRead) {
  const std::string fmt = mono16Format();
  const std::string data = data16(kSamples);
  const std::string runaway = damagedList("INFO", 0xFFFFFFF4u);
  // A sub-chunk reaching past its LIST though not past the file.
  const std::string overlong = damagedList("INVI", 98);
  const std::string padding = chunk("JUNK", std::string(120, '\0'));
  // A LIST claiming more than the file: the data chunk is part of it.
  const std::string huge = chunk("LIST", 0xFFFF000Eu, "INFO" + chunk("INAM", 0xFFFFFFFFu, ""));
  const std::string named = chunk("LIST", "INFO" + chunk("INAM", "kept"));
  // A chunk claiming more than the file, with a LIST in what it claims.
  const std::string engulfing = chunk("IDPI", 0x01001113u, named);
  // Cut by the file's end in its second sub-chunk, or just before it.
  const std::string comment = chunk("ICMT", std::string(20, 'c'));
  const std::string cut =
      riffWave(fmt + data + chunk("LIST", "INFO" + chunk("INAM", "kept") + comment));
  const struct {
    std::string name;
    std::string contents;
    int frames;  // or kRefused
    bool warned;
    std::string title;
  } kCases[] = {
      {"runaway.wav", riffWave(fmt + runaway + data), 10, true, ""},
      {"overlong.wav", riffWave(fmt + overlong + data + padding), 10, true, ""},
      {"after_data.wav", riffWave(fmt + data + runaway), 10, true, ""},
      {"two_damaged.wav", riffWave(fmt + runaway + overlong + data + padding), 10, true, ""},
      {"intact_beside.wav", riffWave(fmt + named + runaway + data), 10, true, "kept"},
      {"huge_list.wav", riffWave(fmt + huge + data), kRefused, false, ""},
      {"list_in_overlong_chunk.wav", riffWave(fmt + data + engulfing), 10, true, ""},
      {"too_many_damaged.wav", riffWave(fmt + repeated(runaway, 65) + data), kRefused, false, ""},
      {"cut_in_list.wav", cut.substr(0, cut.size() - 10), 10, true, ""},
      {"cut_between_sub_chunks.wav", cut.substr(0, cut.size() - comment.size()), 10, false, "kept"},
      {"intact.wav", riffWave(fmt + named + data), 10, false, "kept"},
      // Hidden too, unsaid: only an INFO list holds song information.
      {"other_type.wav", riffWave(fmt + chunk("LIST", "adtl" + chunk("labl", "1234")) + data), 10,
       false, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string file = path(c.name);
    fsfixtures::writeFile(file, c.contents);
    std::fflush(nullptr);
    const std::string warning = "^input_sndfile: Ignoring a damaged LIST chunk in " + file + "\n$";
    EXPECT_EXIT(exitWithFramesOf(file), ::testing::ExitedWithCode(c.frames),
                c.warned ? warning : "^$");
    if (c.frames == kRefused) continue;
    const ReadBack back = readSound(file, "input_sndfile");
    EXPECT_EQ(back.sound.samples, fullScale(kSamples));
    EXPECT_STREQ(back.song.title, c.title.c_str());
  }
}

// What the fuzz target found to hang libsndfile, as it is and with the
// chunks after its fmt chunk between ours and a data chunk. None has a
// data chunk outside the LIST chunks hidden, so each is refused at once;
// with one after them, the audio is read unless a chunk claiming more
// than the file takes it in.
TEST_F(DamagedListTest, KnownHangsOfLibsndfileEndAtOnce) {
  const struct {
    std::string name;
    int frames_followed;  // or kRefused
  } kCases[] = {
      {"libsndfile-wav-list-hang.wav", kRefused},   {"libsndfile-wav-list-hang-2.wav", kRefused},
      {"libsndfile-wav-list-hang-3.wav", kRefused}, {"libsndfile-wav-list-hang-4.wav", kRefused},
      {"libsndfile-wav-list-hang-5.wav", kRefused}, {"libsndfile-wav-list-hang-6.wav", 10},
      {"libsndfile-wav-list-hang-7.wav", kRefused}, {"libsndfile-rf64-list-hang.wav", kRefused},
      {"libsndfile-rf64-list-hang-2.wav", kRefused},
  };
  constexpr std::size_t kAfterFormat = 12 + 8 + 16;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string known = std::string(ZV_KNOWN_INPUTS_DIR) + "/" + c.name;
    std::string chunks = fsfixtures::readFile(known).substr(kAfterFormat);
    if (chunks.size() % 2 != 0) chunks += '\0';
    const std::string followed = path("followed.wav");
    fsfixtures::writeFile(followed, riffWave(mono16Format() + chunks + data16(kSamples)));
    std::fflush(nullptr);
    EXPECT_EXIT(exitWithFramesOf(known), ::testing::ExitedWithCode(kRefused), "");
    EXPECT_EXIT(exitWithFramesOf(followed), ::testing::ExitedWithCode(c.frames_followed), "");
  }
  const auto files = fs::directory_iterator(ZV_KNOWN_INPUTS_DIR);
  EXPECT_EQ(std::count_if(fs::begin(files), fs::end(files),
                          [](const auto& entry) { return entry.path().extension() == ".wav"; }),
            std::ssize(kCases));
}

}  // namespace
}  // namespace shipped
