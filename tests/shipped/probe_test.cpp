// input_sndfile's is_supported keeps the file it opened for the open that
// follows: it must still accept exactly what libsndfile opens by name, and
// an open must read the file as it is when it opens, not as it was probed.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "pluginio/iorec.h"
#include "tests/shipped/shippedhost.h"
#include "tests/shipped/signals.h"
#include "tests/support/opencount.h"

namespace shipped {
namespace {

class ProbeTest : public SndfileReaderTest {
 protected:
  bool probe(const std::string& file) const {
    return ioRec(reader_)->is_supported(file.c_str()) == ZV_TRUE;
  }

  // A 16-bit stereo WAV of frames frames, written by output_wav.
  std::string wav(const std::string& name, int frames) const {
    const std::string file = path(name);
    EXPECT_EQ(writeSound("output_wav", file, exactSound(16, 2, 8000.0, frames)), 1);
    return file;
  }
};

std::size_t openDescriptors() {
  const fs::directory_iterator listed("/proc/self/fd");
  return static_cast<std::size_t>(std::distance(begin(listed), end(listed)));
}

bool libsndfileOpens(const std::string& file) {
  SF_INFO info{};
  SNDFILE* opened = sf_open(file.c_str(), SFM_READ, &info);
  if (opened != nullptr) sf_close(opened);
  return opened != nullptr;
}

TEST_F(ProbeTest, AcceptsExactlyWhatLibsndfileOpens) {
  const std::string bytes = fsfixtures::readFile(wav("whole.wav", 100));
  fs::create_directory(path("folder.wav"));
  const struct {
    std::string name;
    std::string contents;  // not written for "folder.wav" and "missing.wav"
    bool expected;
  } kCases[] = {
      {"whole.wav", bytes, true},
      {"cut_in_data.wav", bytes.substr(0, bytes.size() / 2), true},
      {"cut_in_header.wav", bytes.substr(0, 12), false},
      {"empty.wav", "", false},
      {"text.wav", "this is not a sound file at all\n", false},
      {"noise.raw", std::string(4096, '\x5a'), false},
      {"folder.wav", "", false},
      {"missing.wav", "", false},
  };
  const std::size_t descriptors = openDescriptors();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string file = path(c.name);
    if (c.name != "folder.wav" && c.name != "missing.wav") fsfixtures::writeFile(file, c.contents);
    EXPECT_EQ(libsndfileOpens(file), c.expected);
    EXPECT_EQ(probe(file), c.expected);
  }
  // What both readers refused is closed, and the last probe kept nothing.
  EXPECT_EQ(openDescriptors(), descriptors);
}

TEST_F(ProbeTest, OpenAfterTheProbeReadsTheWholeFile) {
  const std::string file = wav("a.wav", 300);
  ASSERT_TRUE(probe(file));
  const ReadBack back = readSound(file, "input_sndfile");
  ASSERT_EQ(back.error, 1);
  EXPECT_EQ(back.sound.samples, exactSound(16, 2, 8000.0, 300).samples);
  // The probe's file went to that open; the next open opens anew.
  EXPECT_EQ(readSound(file, "input_sndfile").sound.samples.size(), 600u);
}

TEST_F(ProbeTest, OpenOfAnotherFileIgnoresTheProbe) {
  const std::string probed = wav("probed.wav", 100);
  const std::string other = wav("other.wav", 200);
  ASSERT_TRUE(probe(probed));
  EXPECT_EQ(readSound(other, "input_sndfile").sound.frames(), 200);
  EXPECT_EQ(readSound(probed, "input_sndfile").sound.frames(), 100);
}

TEST_F(ProbeTest, FileChangedAfterTheProbeIsOpenedAsItIsNow) {
  const std::string file = wav("changing.wav", 100);
  const std::string replacement = wav("replacement.wav", 250);
  ASSERT_TRUE(probe(file));
  fs::rename(replacement, file);
  EXPECT_EQ(readSound(file, "input_sndfile").sound.frames(), 250);

  // Written over in place: the same file, with other contents.
  ASSERT_TRUE(probe(file));
  fsfixtures::writeFile(file, fsfixtures::readFile(wav("longer.wav", 400)));
  EXPECT_EQ(readSound(file, "input_sndfile").sound.frames(), 400);

  ASSERT_TRUE(probe(file));
  fs::remove(file);
  EXPECT_EQ(readSound(file, "input_sndfile").error, 0);
}

// The automatic choice asks and then opens: each input is opened once,
// whichever of the plugin's readers takes it, and the open that follows
// the probe takes the probe's file.
TEST_F(ProbeTest, ProbeAndOpenOpenTheInputOnce) {
  const Sound written = exactSound(16, 2, 8000.0, 300);
  const struct {
    const char* name;
    const char* plugin;
    const char* type;
  } kCases[] = {
      {"own.wav", "output_wav", ""},
      {"coded.flac", "output_sndfile", "flac"},
      {"big_endian.aiff", "output_sndfile", "aiff"},
      {"container.caf", "output_sndfile", "caf"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string file = path(c.name);
    ASSERT_EQ(writeSound(c.plugin, file, written, c.type), 1);
    opencount::OpenCounter counter(file);
    ASSERT_TRUE(counter.watching());
    ASSERT_TRUE(probe(file));
    EXPECT_EQ(counter.opens(), 1);
    // The open takes the probe's file.
    const ReadBack back = readSound(file, "input_sndfile");
    ASSERT_EQ(back.error, 1);
    EXPECT_EQ(back.sound.samples, written.samples);
    EXPECT_EQ(counter.opens(), 0);
  }
}

// A file libsndfile took in the probe that is then replaced by a plain
// WAV is opened as the WAV it is now.
TEST_F(ProbeTest, CodedFileReplacedByAWavAfterTheProbeIsReadAsTheWav) {
  const std::string file = path("replaced.flac");
  ASSERT_EQ(writeSound("output_sndfile", file, exactSound(16, 2, 8000.0, 100), "flac"), 1);
  ASSERT_TRUE(probe(file));
  fs::rename(wav("now.wav", 250), file);
  const ReadBack back = readSound(file, "input_sndfile");
  ASSERT_EQ(back.error, 1);
  EXPECT_EQ(back.sound.frames(), 250);
  EXPECT_EQ(back.sound.samples, exactSound(16, 2, 8000.0, 250).samples);
}

TEST_F(ProbeTest, RefusedProbeKeepsNothing) {
  const std::string file = wav("first.wav", 100);
  ASSERT_TRUE(probe(file));
  fsfixtures::writeFile(path("text.wav"), "not sound\n");
  EXPECT_FALSE(probe(path("text.wav")));
  EXPECT_EQ(readSound(file, "input_sndfile").sound.frames(), 100);
}

}  // namespace
}  // namespace shipped
