// Marks on the way from the process's start to the editor's first frame on screen. With
// QUAVERMILL_STARTUP_DEBUG set (not "0") each mark prints a line to standard error with
// its CLOCK_MONOTONIC time and the time since the first mark; otherwise a mark costs one
// test of a flag. The host, the platform layer, the GPU layer and the editor's view call it.
#pragma once

namespace kit {

inline constexpr const char* kStartupDebugVariable = "QUAVERMILL_STARTUP_DEBUG";

// Any thread. what is a short static text.
void StartupMark(const char* what);

}  // namespace kit
