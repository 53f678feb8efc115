// The thread-role registry: one thread-local byte per thread, set by the host at the start
// of each thread it runs.
#include "KIT/KIT_ThreadRole.h"

namespace kit {
namespace {

thread_local uint8_t tRole = 0;  // 0: never named, plays every role

}  // namespace

void SetThreadRole(ThreadRole role) { tRole = static_cast<uint8_t>(role); }

void ClearThreadRole() { tRole = 0; }

bool IsThreadRole(ThreadRole role) { return tRole == 0 || tRole == static_cast<uint8_t>(role); }

const char* ThreadRoleName(ThreadRole role)
{
  switch (role)
  {
    case ThreadRole::kMain: return "main";
    case ThreadRole::kAudio: return "audio";
    case ThreadRole::kMidiInput: return "MIDI input";
    case ThreadRole::kMidiSender: return "MIDI sender";
    case ThreadRole::kWorker: return "worker";
  }
  return "unknown";
}

ScopedThreadRole::ScopedThreadRole(ThreadRole role) : mSaved(tRole) { tRole = static_cast<uint8_t>(role); }

ScopedThreadRole::~ScopedThreadRole() { tRole = mSaved; }

}  // namespace kit
