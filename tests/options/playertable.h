// The two programs' tables: the player's own 22 entries and one shaped like
// the checker's 5, each over its own variables, so that every case starts
// from the static values.
#pragma once

#include <string>

#include <cstdint>

#include "wavry/playeroptions.h"
#include "zv/option.h"

namespace optionstest {

using PlayerTable = PlayerOptions;

struct CheckerTable {
  char* plugin_search_path = nullptr;
  int info = 0;
  int version_id = 0;
  int debug = -1;
  int help = 0;

  zvOption table[5] = {
      {"-path", nullptr, "extra plugin search path", nullptr, ZV_TYPE_PATH, &plugin_search_path,
       nullptr},
      {"-i", "-info", "display information instead of short description", nullptr, ZV_TYPE_BOOLEAN,
       &info, nullptr},
      {"-v", "-vid", "display version ID", nullptr, ZV_TYPE_BOOLEAN, &version_id, "0"},
      {"-debug", nullptr, "debug level", nullptr, ZV_TYPE_INT, &debug, nullptr},
      {"-h", "-help", "display this message", nullptr, ZV_TYPE_BOOLEAN, &help, "0"},
  };

  CheckerTable() = default;
  CheckerTable(const CheckerTable&) = delete;
  CheckerTable& operator=(const CheckerTable&) = delete;
};

// The player table's option lines as the usage prints them, with the gain
// shown as gain.
inline std::string playerOptionLines(const char* gain) {
  return std::string(
             "    -o -offset offset               : offset time [s]\n"
             "    -l -length length               : length of playing [s]\n"
             "    -O -output ???                  : output file (default format: wav)\n"
             "    -g -gain output_gain[") +
         gain +
         "]       : output gain\n"
         "    -i -interval interval[0.0]      : interval time between sound files for file "
         "output\n"
         "    -buf buffer_length[1024]        : buffer length for audio output\n"
         "    -op -oplugin output_plugin[output_audio]: plugin name for output\n"
         "    -OF ???                         : output file format (`help' lists supported "
         "formats)\n"
         "    -path plugin_path               : extra plugin search path\n"
         "    -song  (display_song_info[False]): display song info\n"
         "    -so  (supported_only[False])    : play supported file only\n"
         "    -s -sec  (time_second[False])   : display time in second\n"
         "    -q -quiet                       : quiet mode\n"
         "    -iparam ???                     : input parameter file\n"
         "    -oparam ???                     : output parameter file\n"
         "    -debug ???                      : debug level\n"
         "    -h -help                        : display this message\n";
}

}  // namespace optionstest
