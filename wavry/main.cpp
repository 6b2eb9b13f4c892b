// wavry: plays sound files on the audio device or converts them into one
// output file, through input and output plugins.
#include <csignal>
#include <cstdio>

#include "runtime/diagnostics.h"
#include "wavry/player.h"

namespace {

void onStopSignal(int) { requestPlayerStop(); }

}  // namespace

int main(int argc, char** argv) {
  zvSetStdStreams(stdin, stdout, stderr);
  // Ctrl-C and a polite kill stop after the current block, so that an
  // output file is closed with everything written so far.
  std::signal(SIGINT, onStopSignal);
  std::signal(SIGTERM, onStopSignal);
  return playerMain(argc, argv);
}
