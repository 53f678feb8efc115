// What the host prints about audio and MIDI. A user sees one line per change of state
// (audio started, could not start, stopped); the sound libraries' own messages (the ALSA
// library's errors, the JACK client's errors and notices, RtAudio's warnings and RtMidi's
// messages) and the host's device listing appear only when QUAVERMILL_AUDIO_DEBUG is set to
// anything but "" or "0". Called from the main thread and the libraries' threads.
#pragma once

#include <string>

namespace ideck {

// The environment variable that turns the full detail on.
inline constexpr const char* kAudioDebugVariable = "QUAVERMILL_AUDIO_DEBUG";

// Reads the variable and routes the ALSA and JACK libraries' messages: dropped, or written
// to standard error with the library's name in front. Called once at start-up, before any
// device is touched; again after the variable changed (tests).
void InitAudioDiagnostics();
// Whether the full detail is shown.
bool AudioDetailShown();
// Prints one line of detail to standard error when the detail is shown (printf style).
void AudioDetail(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The library's message of an error the host handles: detail only.
void AudioLibraryMessage(const std::string& text);

// While one lives on the main thread and the detail is off, what is written to the
// standard error file is dropped: the sound server's client library (PulseAudio's) prints
// there directly, with no handler to route it ("Failed to create secure directory").
// Made around the audio library's calls.
class QuietStandardError
{
public:
  QuietStandardError();
  ~QuietStandardError();
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
  int mSaved = -1;
};

}  // namespace ideck
