// Thread roles: which of the application's threads the calling thread is. The host names
// each thread when it starts (main, audio, MIDI input, MIDI sender) and the GPU layer its
// completion worker; an entry point states its role where it is declared and checks it
// with QM_ASSERT_ROLE in checked builds (KIT_Assert.h). A thread that never named itself
// (a unit test, the offline render tool) plays every role, since it drives processing and
// the main thread's work itself.
#pragma once

#include <cstdint>

#include "KIT/KIT_Assert.h"

namespace kit {

enum class ThreadRole : uint8_t
{
  kMain = 1 << 0,
  kAudio = 1 << 1,
  kMidiInput = 1 << 2,
  kMidiSender = 1 << 3,
  kWorker = 1 << 4,
};

// Names the calling thread; a thread keeps one role for its life.
void SetThreadRole(ThreadRole role);

// Forgets the calling thread's role (a test thread that stood in for another thread).
void ClearThreadRole();

// True when the calling thread has this role, or never named itself.
bool IsThreadRole(ThreadRole role);

// The role's name for messages: "main", "audio", "MIDI input", "MIDI sender", "worker".
const char* ThreadRoleName(ThreadRole role);

// Names the calling thread for a scope and puts the earlier name back at its end.
class ScopedThreadRole
{
public:
  explicit ScopedThreadRole(ThreadRole role);
  ~ScopedThreadRole();
  ScopedThreadRole(const ScopedThreadRole&) = delete;
  ScopedThreadRole& operator=(const ScopedThreadRole&) = delete;

private:
  uint8_t mSaved;
};

}  // namespace kit

// Checks that an entry point runs on its thread; the message names the way to reach it.
#define QM_ASSERT_ROLE(role, fix) QM_ASSERT(::kit::IsThreadRole(role), fix)
