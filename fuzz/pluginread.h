// Opens a file through the fuzz build's copy of a reader plugin and reads
// it through: the host's whole read path, plugin included, on one input.
#pragma once

#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "pluginio/pluginio.h"

#ifndef ZV_FUZZ_PLUGIN_DIR
#error "ZV_FUZZ_PLUGIN_DIR must name the directory of the instrumented plugins"
#endif

namespace fuzz {

// Enough for every path through a reader; more only repeats the loop.
constexpr int kBlockSamples = 512;
constexpr int kMaxBlocks = 64;

inline void readAll(zvPlugin* input, const zvWaveInfo& wave) {
  std::vector<double> block(kBlockSamples);
  const int channels = wave.num_channel > 0 ? wave.num_channel : 1;
  const int wanted = (kBlockSamples / channels) * channels;
  for (int i = 0; i < kMaxBlocks; ++i) {
    const int n = zvReadPluginDouble(input, block.data(), wanted);
    check(n <= wanted);
    if (n <= 0) break;
  }
}

// Reads file with plugin, the arguments applied to the plugin's options;
// seeks into the middle and reads again.
inline void readThrough(const char* plugin, const char* file,
                        const std::vector<std::string>& texts) {
  const std::string name = std::string(ZV_FUZZ_PLUGIN_DIR "/") + plugin;
  const ArgVector args(texts.begin(), texts.end());
  zvWaveInfo wave;
  zvInitWaveInfo(&wave);
  zvSongInfo song;
  zvInitSongInfo(&song);
  int error = 0;
  zvPlugin* input =
      zvOpenFilePlugin(name.c_str(), file, "r", ZV_PLUGIN_DEVICE_FILE, &wave, &song,
                       args.argc(), args.argv(), &error);
  if (input == nullptr) return;
  readAll(input, wave);
  const int64_t total = zvGetPluginTotalLength(input);
  if (total > 0) {
    zvSeekPlugin(input, total / 2);
    readAll(input, wave);
  }
  zvSeekPlugin(input, -1);
  zvSeekPlugin(input, total + 1);
  readAll(input, wave);
  zvCloseFilePlugin(input);
}

}  // namespace fuzz
