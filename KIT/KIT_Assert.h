// QM_ASSERT: checks for the code's own mistakes, active in debug builds and wherever QM_CHECKS
// is defined (the CMake option of that name, on in the test command's builds).
// Outside data (files, MIDI, settings) never asserts: it is refused. The message says how
// to fix the caller, for example
//   QM_ASSERT(IsMainThread(), "drawn from another thread: post it to the main loop");
#pragma once

#if !defined(NDEBUG) || defined(QM_CHECKS)
#define QM_CHECKS_ON 1
#else
#define QM_CHECKS_ON 0
#endif

namespace kit {

// Prints "internal error" with the condition, the fix and the place, then aborts.
[[noreturn]] void AssertFailed(const char* condition, const char* fix, const char* file, int line);

// True in builds where QM_ASSERT checks.
constexpr bool kChecksOn = QM_CHECKS_ON != 0;

}  // namespace kit

#if QM_CHECKS_ON
#define QM_ASSERT(cond, fix) ((cond) ? (void)0 : ::kit::AssertFailed(#cond, fix, __FILE__, __LINE__))
#else
#define QM_ASSERT(cond, fix) ((void)0)
#endif
