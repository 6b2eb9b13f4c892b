// The streams recorded by zvSetStdStreams, exactly as recorded (nullptr
// when none was), for the code that must tell them from other streams.
#pragma once

#include <cstdio>

std::FILE* recordedStdin();
std::FILE* recordedStdout();
std::FILE* recordedStderr();
