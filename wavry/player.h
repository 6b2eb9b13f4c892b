// The player: start-up, the loop over the input files and the end of the
// run. main() records the streams and the stop signals, then calls it.
#pragma once

// Exit status of a run stopped by SIGINT or SIGTERM, as shells report one.
inline constexpr int kStoppedStatus = 130;

// Asks the running loop to stop after the block it is moving; safe to call
// from a signal handler.
void requestPlayerStop();

// Runs the player over argv; returns the process's exit status. Fatal
// errors end the process through zvExit instead.
int playerMain(int argc, char** argv);
