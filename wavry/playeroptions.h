// The player's option table and the variables it fills: what the command
// line, the setup file and the "-iparam" file set for one run. The tests of
// the option machinery use this very table.
#pragma once

#include <cstdint>

#include "options/values.h"
#include "zv/option.h"

struct PlayerOptions {
  double offset = 0.0;
  double length = 0.0;
  // File names, whole and owned by the options machinery; NULL for none.
  char* output = nullptr;
  double gain = 0.0;
  double interval = 0.0;
  std::int32_t buffer_length = 0;
  char output_plugin[ZV_OPTION_VALUE_SIZE] = "";
  char output_format[ZV_OPTION_VALUE_SIZE] = "";
  // The output's format when it is not the input's; 0 keeps the input's.
  double output_rate = 0.0;
  int output_channels = 0;
  int output_bits = 0;
  char dither[ZV_OPTION_VALUE_SIZE] = "";
  // "IN[:OUT]" seconds of fade at each input's start and end; empty for none.
  char fade[ZV_OPTION_VALUE_SIZE] = "";
  char* plugin_path = nullptr;
  int song = 0;
  int supported_only = 0;
  int time_second = 0;
  int quiet = 0;
  char* iparam = nullptr;
  char* oparam = nullptr;
  int debug = -1;
  int help = 0;
  int version = 0;
  // Read before the options are made, from the command line itself.
  int no_setup = 0;
  int info = 0;
  int json = 0;
  int loudness = 0;
  // A level with its unit ("-16LUFS"), read by the player; empty for none.
  char norm[ZV_OPTION_VALUE_SIZE] = "";
  char ceiling[ZV_OPTION_VALUE_SIZE] = "";

  // fixed texts, sic: as designed (the quotes of `help')
  zvOption table[35] = {
      {"-o", "-offset", "offset time [s]", "offset", ZV_TYPE_DOUBLE, &offset, nullptr},
      {"-l", "-length", "length of playing [s]", "length", ZV_TYPE_DOUBLE, &length, nullptr},
      {"-O", "-output", "output file (default format: wav)", nullptr, ZV_TYPE_PATH, &output,
       nullptr},
      {"-g", "-gain", "output gain", "output_gain", ZV_TYPE_GAIN, &gain, "1.0"},
      {"-i", "-interval", "interval time between sound files for file output", "interval",
       ZV_TYPE_DOUBLE, &interval, "0.0"},
      {"-buf", nullptr, "buffer length for audio output", "buffer_length", ZV_TYPE_LONG,
       &buffer_length, "1024"},
      {"-op", "-oplugin", "plugin name for output", "output_plugin", ZV_TYPE_CHAR_ARRAY,
       output_plugin, "output_audio"},
      {"-OF", nullptr, "output file format (`help' lists supported formats)", nullptr,
       ZV_TYPE_CHAR_ARRAY, output_format, nullptr},
      {"-path", nullptr, "extra plugin search path", "plugin_path", ZV_TYPE_PATH, &plugin_path,
       nullptr},
      {"-song", nullptr, "display song info", "display_song_info", ZV_TYPE_BOOLEAN, &song, "0"},
      {"-so", nullptr, "play supported file only", "supported_only", ZV_TYPE_BOOLEAN,
       &supported_only, "0"},
      {"-s", "-sec", "display time in second", "time_second", ZV_TYPE_BOOLEAN, &time_second, "0"},
      {"-q", "-quiet", "quiet mode", nullptr, ZV_TYPE_BOOLEAN, &quiet, "0"},
      {"-iparam", nullptr, "input parameter file", nullptr, ZV_TYPE_PATH, &iparam, nullptr},
      {"-oparam", nullptr, "output parameter file", nullptr, ZV_TYPE_PATH, &oparam, nullptr},
      {"-debug", nullptr, "debug level", nullptr, ZV_TYPE_INT, &debug, nullptr},
      {"-h", "-help", "display this message", nullptr, ZV_TYPE_BOOLEAN, &help, "0"},
      {"-f", "-freq", nullptr, nullptr, ZV_TYPE_NONE, nullptr, nullptr},
      {"-c", "-channel", nullptr, nullptr, ZV_TYPE_NONE, nullptr, nullptr},
      {"-b", "-bit", nullptr, nullptr, ZV_TYPE_NONE, nullptr, nullptr},
      {"-H", "-head", nullptr, nullptr, ZV_TYPE_NONE, nullptr, nullptr},
      {"-F", "-format", nullptr, nullptr, ZV_TYPE_NONE, nullptr, nullptr},
      // The project's own: the GNU spelling of -h, unlisted, and two switches.
      {"--help", nullptr, nullptr, nullptr, ZV_TYPE_BOOLEAN, &help, nullptr},
      {"--version", nullptr, "display the version and exit", nullptr, ZV_TYPE_BOOLEAN, &version,
       "0"},
      {"-nosetup", nullptr, "use the defaults, read and save no setup file", nullptr,
       ZV_TYPE_BOOLEAN, &no_setup, "0"},
      // The project's own: the output's format, for one run only.
      {"-or", nullptr, "output sampling rate [Hz] (default: the input's)", nullptr,
       ZV_TYPE_DOUBLE, &output_rate, nullptr},
      {"-oc", nullptr, "output number of channels (default: the input's)", nullptr, ZV_TYPE_INT,
       &output_channels, nullptr},
      {"-ob", nullptr, "output bits/sample: 8, 16, 24, 32, 33 (float), 64 (double)", nullptr,
       ZV_TYPE_INT, &output_bits, nullptr},
      {"-dither", nullptr, "dither where bits are lost: tpdf or none", nullptr,
       ZV_TYPE_CHAR_ARRAY, dither, "tpdf"},
      {"-fade", nullptr, "fade each input in and out over IN[:OUT] seconds (0:2: out only)",
       nullptr, ZV_TYPE_CHAR_ARRAY, fade, nullptr},
      // The project's own: what each input holds, for one run only.
      {"-info", nullptr, "show what each file holds, without converting it", nullptr,
       ZV_TYPE_BOOLEAN, &info, "0"},
      {"-json", nullptr, "with -info: one JSON document", nullptr, ZV_TYPE_BOOLEAN, &json, "0"},
      // The project's own: the output's loudness, for one run only.
      {"-loudness", nullptr, "measure the output's loudness (EBU R128) and peaks", nullptr,
       ZV_TYPE_BOOLEAN, &loudness, "0"},
      {"-norm", nullptr, "normalise the output to -16LUFS, -1dBFS (peak) or -1dBTP (true peak)",
       nullptr, ZV_TYPE_CHAR_ARRAY, norm, nullptr},
      {"-ceiling", nullptr, "with -norm to LUFS: the highest true peak", nullptr,
       ZV_TYPE_CHAR_ARRAY, ceiling, "-1dBTP"},
  };

  PlayerOptions() = default;
  PlayerOptions(const PlayerOptions&) = delete;
  PlayerOptions& operator=(const PlayerOptions&) = delete;
};
