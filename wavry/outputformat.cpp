#include "wavry/outputformat.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "runtime/diagnostics.h"
#include "zv/sampledata.h"

namespace {

constexpr int kOutputWidths[] = {8, 16, 24, 32, ZV_SAMP_BIT_FLOAT, ZV_SAMP_BIT_DOUBLE};

// The rates sound is usually kept at, which a writer that refuses one is
// offered instead.
constexpr double kUsualRates[] = {8000,  11025, 12000,  16000,  22050,  24000,  32000, 44100,
                                  48000, 88200, 96000, 176400, 192000, 352800, 384000};

// A width as users name it.
std::string widthName(int bits) {
  if (bits == ZV_SAMP_BIT_FLOAT) return "32-bit float";
  if (bits == ZV_SAMP_BIT_DOUBLE) return "64-bit float";
  return std::to_string(bits) + "-bit";
}

// The widths to offer a writer that refused bits, nearest first: the
// narrower ones from the widest down, which lose least, then the wider.
std::vector<int> widthsNear(int bits) {
  std::vector<int> widths;
  for (auto width = std::rbegin(kOutputWidths); width != std::rend(kOutputWidths); ++width) {
    if (*width < bits) widths.push_back(*width);
  }
  for (int width : kOutputWidths) {
    if (width > bits) widths.push_back(width);
  }
  return widths;
}

// The rates to offer a writer that refused rate, nearest first: the
// higher ones from the lowest up, since a higher rate keeps every band of
// the sound and a lower one cuts the top off; then the lower ones from the
// highest down, which cut least.
std::vector<double> ratesNear(double rate) {
  std::vector<double> rates;
  for (double usual : kUsualRates) {
    if (usual > rate) rates.push_back(usual);
  }
  for (auto usual = std::rbegin(kUsualRates); usual != std::rend(kUsualRates); ++usual) {
    if (*usual < rate) rates.push_back(*usual);
  }
  return rates;
}

bool canResample(double from, double to) {
  std::string why;
  return zvconvert::canChangeRate(from, to) && zvconvert::resamplerAvailable(&why);
}

// The output for wave at rate; on success wave and song are those tried.
// The count of frames told to the writer holds only at the rate asked for.
zvPlugin* openAt(const OutputOpener& open, zvWaveInfo* wave, zvSongInfo* song, double rate,
                 int* error) {
  zvWaveInfo tried = *wave;
  zvSongInfo tried_song = *song;
  tried.samp_freq = rate;
  if (rate != wave->samp_freq) tried.length = 0;
  zvPlugin* output = open(&tried, &tried_song, error);
  if (output == nullptr) return nullptr;
  *wave = tried;
  *song = tried_song;
  return output;
}

// The output at wave's width: at its rate, else, when the rate is free, at
// the nearest one the writer takes. *refusal is the writer's reason for
// the rate it refused, empty when it took it.
zvPlugin* openAtNearestRate(const OutputOpener& open, zvWaveInfo* wave, zvSongInfo* song,
                            double input_rate, std::string* refusal, int* error) {
  refusal->clear();
  zvPlugin* output = openAt(open, wave, song, wave->samp_freq, error);
  if (output != nullptr || *error != ZV_PLUGIN_ERROR_SAMP_FREQ || input_rate <= 0.0)
    return output;
  *refusal = zvGetOpenFailureReason();
  for (double rate : ratesNear(wave->samp_freq)) {
    if (!canResample(input_rate, rate)) continue;
    output = openAt(open, wave, song, rate, error);
    if (output != nullptr || *error != ZV_PLUGIN_ERROR_SAMP_FREQ) return output;
  }
  return nullptr;
}

// The nearest width the writer takes, each at the nearest rate when that
// is free too.
zvPlugin* openAtNearestWidth(const OutputOpener& open, zvWaveInfo* wave, zvSongInfo* song,
                             double input_rate, std::string* refusal, int* error) {
  for (int width : widthsNear(wave->samp_bit)) {
    zvWaveInfo tried = *wave;
    zvSongInfo tried_song = *song;
    tried.samp_bit = width;
    zvPlugin* output = openAtNearestRate(open, &tried, &tried_song, input_rate, refusal, error);
    if (output != nullptr) {
      *wave = tried;
      *song = tried_song;
      return output;
    }
    if (*error != ZV_PLUGIN_ERROR_SAMP_BIT) return nullptr;
  }
  return nullptr;
}

}  // namespace

zvconvert::Format soundFormat(const zvconvert::Format& read, zvPlugin* reader) {
  zvconvert::Format sound = read;
  if (int source = 0; zvGetPluginSourceSampleBit(reader, &source) == ZV_TRUE)
    sound.samp_bit = source;
  return sound;
}

zvconvert::Format askedFormat(const zvconvert::Format& sound, double rate, int channels,
                              int bits) {
  zvconvert::Format asked = sound;
  if (rate > 0.0) asked.samp_freq = rate;
  if (channels > 0) asked.num_channel = channels;
  if (bits > 0) asked.samp_bit = bits;
  return asked;
}

bool isOutputWidth(int bits) {
  return std::ranges::find(kOutputWidths, bits) != std::end(kOutputWidths);
}

zvPlugin* openNegotiated(const OutputOpener& open, zvWaveInfo* wave, zvSongInfo* song,
                         const FormatFreedom& freedom, int* error) {
  const zvWaveInfo asked = *wave;
  const zvSongInfo asked_song = *song;
  std::string refusal;
  zvPlugin* output = openAtNearestRate(open, wave, song, freedom.input_rate, &refusal, error);
  if (output == nullptr && *error == ZV_PLUGIN_ERROR_SAMP_BIT && freedom.width)
    output = openAtNearestWidth(open, wave, song, freedom.input_rate, &refusal, error);
  if (output == nullptr) {
    const bool retried = freedom.width || freedom.input_rate > 0.0;
    if (!retried || (*error != ZV_PLUGIN_ERROR_SAMP_BIT && *error != ZV_PLUGIN_ERROR_SAMP_FREQ))
      return nullptr;
    *wave = asked;
    *song = asked_song;
    return open(wave, song, error);
  }
  if (wave->samp_bit != asked.samp_bit)
    zvWarning("%s takes no %s samples; writing %s samples\n", wave->file_type,
              widthName(asked.samp_bit).c_str(), widthName(wave->samp_bit).c_str());
  if (!refusal.empty()) zvWarning("%s; writing at %g Hz\n", refusal.c_str(), wave->samp_freq);
  return output;
}
