// The automatic choice asks a reader whether it takes a file and then opens
// the same file. Parsing a header twice per input is most of what opening
// costs, so the probe keeps what it opened for the open that follows.
#pragma once

#include <sndfile.h>

#include "plugins/input_sndfile/wavreader.h"
#include "plugins/sndfile/bufferedfile.h"

namespace zvsndin {

// Whether libsndfile opens path for reading, in the same way as
// openProbed; the opened file is kept for it. opened, when not -1, is a
// descriptor of path at its start that the probe reads instead of opening
// path again, and always closes.
bool probe(const char* path, int opened = -1) noexcept;

// Opens path for reading like zvsnd::openBuffered. The file the last probe
// kept is taken instead when it is of path and the file has not changed
// since; any other kept file is closed.
SNDFILE* openProbed(const char* path, SF_INFO* info, zvsnd::BufferedStream** stream) noexcept;

// The same for the plugin's own reader of plain WAV files: whether openWav
// takes path, the opened file kept; and openWav of path, the kept file
// taken instead when it is of path and unchanged since, and nothing
// opened when the libsndfile probe holds path unchanged. A file the own
// reader opened and refused is handed over open in *refused, for probe;
// else *refused is -1.
bool probeWav(const char* path, int* refused) noexcept;
WavFile* openProbedWav(const char* path) noexcept;

}  // namespace zvsndin
