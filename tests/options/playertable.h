// Tables shaped like the two programs': the player's 22 entries and the
// checker's 5, each over its own variables, so that every case starts from
// the static values.
#pragma once

#include <string>

#include <cstdint>

#include "zv/option.h"

namespace optionstest {

struct PlayerTable {
  double offset = 0.0;
  double length = 0.0;
  char output[256] = "";
  double gain = 0.0;
  double interval = 0.0;
  std::int32_t buffer_length = 0;
  char output_plugin[ZV_OPTION_VALUE_SIZE] = "";
  char output_format[256] = "";
  char* plugin_path = nullptr;
  int song = 0;
  int supported_only = 0;
  int time_second = 0;
  int quiet = 0;
  char iparam[256] = "";
  char oparam[256] = "";
  int debug = -1;
  int help = 0;

  zvOption table[22] = {
      {"-o", "-offset", "offset time [s]", "offset", ZV_TYPE_DOUBLE, &offset, nullptr},
      {"-l", "-length", "length of playing [s]", "length", ZV_TYPE_DOUBLE, &length, nullptr},
      {"-O", "-output", "output file (default format: wav)", nullptr, ZV_TYPE_CHAR_ARRAY, output,
       nullptr},
      {"-g", "-gain", "output gain", "output_gain", ZV_TYPE_DOUBLE, &gain, "1.0"},
      {"-i", "-interval", "interval time between sound files for file output", "interval",
       ZV_TYPE_DOUBLE, &interval, "0.0"},
      {"-buf", nullptr, "buffer length for audio output", "buffer_length", ZV_TYPE_LONG,
       &buffer_length, "1024"},
      {"-op", "-oplugin", "plugin name for output", "output_plugin", ZV_TYPE_CHAR_ARRAY,
       output_plugin, "output_audio"},
      {"-OF", nullptr, "output file format (`help' lists supported formats)", nullptr,
       ZV_TYPE_CHAR_ARRAY, output_format, nullptr},
      {"-path", nullptr, "extra plugin search path", "plugin_path", ZV_TYPE_STRING, &plugin_path,
       nullptr},
      {"-song", nullptr, "display song info", "display_song_info", ZV_TYPE_BOOLEAN, &song, "0"},
      {"-so", nullptr, "play supported file only", "supported_only", ZV_TYPE_BOOLEAN,
       &supported_only, "0"},
      {"-s", "-sec", "display time in second", "time_second", ZV_TYPE_BOOLEAN, &time_second, "0"},
      {"-q", "-quiet", "quiet mode", nullptr, ZV_TYPE_BOOLEAN, &quiet, "0"},
      {"-iparam", nullptr, "input parameter file", nullptr, ZV_TYPE_CHAR_ARRAY, iparam, nullptr},
      {"-oparam", nullptr, "output parameter file", nullptr, ZV_TYPE_CHAR_ARRAY, oparam, nullptr},
      {"-debug", nullptr, "debug level", nullptr, ZV_TYPE_INT, &debug, nullptr},
      {"-h", "-help", "display this message", nullptr, ZV_TYPE_BOOLEAN, &help, "0"},
      {"-f", "-freq", nullptr, nullptr, ZV_TYPE_NONE, nullptr, nullptr},
      {"-c", "-channel", nullptr, nullptr, ZV_TYPE_NONE, nullptr, nullptr},
      {"-b", "-bit", nullptr, nullptr, ZV_TYPE_NONE, nullptr, nullptr},
      {"-H", "-head", nullptr, nullptr, ZV_TYPE_NONE, nullptr, nullptr},
      {"-F", "-format", nullptr, nullptr, ZV_TYPE_NONE, nullptr, nullptr},
  };

  PlayerTable() = default;
  PlayerTable(const PlayerTable&) = delete;
  PlayerTable& operator=(const PlayerTable&) = delete;
};

struct CheckerTable {
  char* plugin_search_path = nullptr;
  int info = 0;
  int version_id = 0;
  int debug = -1;
  int help = 0;

  zvOption table[5] = {
      {"-path", nullptr, "extra plugin search path", nullptr, ZV_TYPE_STRING, &plugin_search_path,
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
