// Every fixed trace text of the player, once.
#include "wavry/traces.h"

#include <gtest/gtest.h>

#include "tests/support/tracetable.h"

namespace {

// Both format rows below print these values, so a change here must be matched in both expected
// lines; 44100.0 appears there as 44100.000000.
const zvconvert::Format kStereo16{16, 2, 44100.0};

// Each line must match in full, newline included. Where a trace takes several numbers they differ,
// as 2048, 4096 and 0 do in traceRead, so swapped arguments show up.
const std::vector<TraceRow> kPlayerTraces = {
    // Opening
    {10, [] { traceNoReaderFound(); }, "zvMain: can't find suitable plugin\n"},
    {10, [] { traceInputFormat(kStereo16, 0.5); },
     "zvMain: input: samp_bit = 16, num_channel = 2, samp_freq = 44100.000000, "
     "output_gain = 0.500000\n"},
    {10, [] { traceOutputFormat(kStereo16); },
     "zvMain: output: samp_bit = 16, num_channel = 2, samp_freq = 44100.000000\n"},
    {10, [] { traceOutputPlugin("output_wav"); }, "zvMain: output plugin: output_wav\n"},
    {10, [] { traceOutputBufferSize(4096); }, "zvMain: output buffer size: 4096\n"},
    {1, [] { traceOutputRefused(-3); }, "plugerror = -3\n"},
    {10, [] { traceInputPlugin("input_sndfile"); }, "input plugin: input_sndfile\n"},
    {10, [] { traceTotalLength(44100); }, "total length: 44100\n"},
    // The pump
    {10, [] { traceMainLoop(); }, "main loop\n"},
    {10, [] { tracePosition(1024); }, "position = 1024\n"},
    {10, [] { traceRead(2048, 4096, 0); }, "nread = 2048, current_length = 4096, length = 0\n"},
    {10, [] { traceWritten(2048); }, "nwrite = 2048\n"},
    {10, [] { traceMainLoopDone(); }, "main loop done\n"},
};

// Runs each lambda twice, at its level and one below: traceOutputRefused must print at 1 and stay
// silent at 0, the others at 10 and 9. A trace function without a row goes unchecked here.
TEST(PlayerTraceTest, EveryFixedTextOnce) { expectTraceRows(kPlayerTraces); }

}  // namespace
