// The two programs' own tables, each over its own variables, so that every
// case starts from the static values, and the option lines of their usage.
#pragma once

#include <string>

#include "plugvet/checkeroptions.h"
#include "wavry/playeroptions.h"

namespace optionstest {

using PlayerTable = PlayerOptions;
using CheckerTable = CheckerOptions;

// The operand of sizeof is never evaluated, so no PlayerOptions is built here; only the type of
// its table counts. The division gives the number of entries as long as table stays an array
// member: 11 entries of zvOption give 11. Were it a pointer, the result would be the size of a
// pointer over the size of an entry.
inline constexpr int kPlayerEntries = sizeof(PlayerOptions{}.table) / sizeof(zvOption);
// The count follows the table when an entry is added or dropped, but the usage lines below are
// written by hand and have to be changed with it.
inline constexpr int kCheckerEntries = sizeof(CheckerOptions{}.table) / sizeof(zvOption);

// The player table's option lines as the usage prints them, with the gain
// shown as gain.
inline std::string playerOptionLines(const char* gain) {
  // The first piece is made a std::string because two C strings cannot be joined with +. The gain
  // goes in unpadded and must not be null. The seven blanks after its bracket suit a text of three
  // characters: "-g -gain output_gain[1.0]" is 25 wide, and 25 + 7 puts the colon after column 32,
  // as on the offset line (17 + 15). A longer gain pushes the colon right. The output_plugin entry
  // is already 40 wide, so its colon follows at once.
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
         "    -h -help                        : display this message\n"
         "    --version                       : display the version and exit\n"
         "    -nosetup                        : use the defaults, read and save no setup file\n"
         "    -or ???                         : output sampling rate [Hz] (default: the input's)\n"
         "    -oc ???                         : output number of channels (default: the input's)\n"
         "    -ob ???                         : output bits/sample: 8, 16, 24, 32, 33 (float), 64 "
         "(double)\n"
         "    -dither ???[tpdf]               : dither where bits are lost: tpdf or none\n"
         "    -fade ???                       : fade each input in and out over IN[:OUT] "
         "seconds (0:2: out only)\n"
         "    -info                           : show what each file holds, without converting "
         "it\n"
         "    -json                           : with -info: one JSON document\n"
         "    -loudness                       : measure the output's loudness (EBU R128) and "
         "peaks\n"
         "    -norm ???                       : normalise the output to -16LUFS, -1dBFS (peak) "
         "or -1dBTP (true peak)\n"
         "    -ceiling ???[-1dBTP]            : with -norm to LUFS: the highest true peak\n";
}

// The checker table's option lines as the usage prints them.
inline std::string checkerOptionLines() {
  return "    -path ???                       : extra plugin search path\n"
         "    -i -info                        : display information instead of short "
         "description\n"
         "    -v -vid                         : display version ID\n"
         "    -list                           : list every plugin on the search path\n"
         "    -json                           : print the list and the reports as JSON\n"
         "    -debug ???                      : debug level\n"
         "    -h -help                        : display this message\n"
         "    --version                       : display the version and exit\n";
}

}  // namespace optionstest
