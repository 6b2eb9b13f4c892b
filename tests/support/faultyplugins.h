// The fixture plugins (tests/plugins) that take down the process loading
// them, each with what a host that examines it elsewhere says of it. A
// sanitizer would turn a crash or an abort into its own exit: the programs
// run with its handlers off.
#pragma once

struct FaultyPlugin {
  const char* fixture;
  const char* reason;
};

inline constexpr FaultyPlugin kFaultyPlugins[] = {
    {"crash_constructor", "crashed while being examined (signal 11)"},
    {"crash_init", "crashed while being examined (signal 11)"},
    {"crash_instance", "crashed while being examined (signal 11)"},
    {"abort_init", "crashed while being examined (signal 6)"},
    {"exit_init", "crashed while being examined (exit status 3)"},
    {"hang_init", "did not answer within 0.8 s"},
};

// The shorter wait the programs are given for a plugin, so that the one
// that hangs costs the tests little; long enough for a healthy plugin
// under the sanitizers on a busy machine.
inline constexpr const char* kShortScanTimeoutMs = "800";
inline constexpr const char* kSanitizerHandlersOff =
    "handle_segv=0:handle_abort=0:handle_sigbus=0:handle_sigfpe=0:detect_leaks=0";
