// What the host tells a user about the sound system: why no sound runs and what to do
// about it, that the sound stopped or waits for a server, and which set-up tool the
// Preferences dialog's "Config..." starts for a sound system (or which Debian package to
// install when none is there). Pure functions of what the host observed; the host's audio
// side, its restart timers and the Preferences dialog call them.
#pragma once

#include <string>
#include <vector>

namespace ideck {

// The sound systems the host's drivers run on.
enum class SoundSystem : int
{
  kNone = 0,  // no driver could be made
  kJack,
  kPulseAudio,
  kAlsa
};

// What the host saw when no stream could start for want of a device.
struct NoSoundFacts
{
  // The settings' driver number (0 automatic, 1 JACK, 2 PulseAudio, 3 ALSA).
  int driverType = 0;
  // The system the driver ended on.
  SoundSystem inUse = SoundSystem::kNone;
  // The system in use answered: a JACK client connected, PulseAudio or ALSA listed a device.
  bool answered = false;
  // The driver lists a device to play on.
  bool outputListed = false;
};

// The message shown once when no sound can start: the cause in a user's words, what to do,
// and last "Please check your soundcard settings in Preferences." One line.
std::string NoSoundMessage(const NoSoundFacts& facts);

// The message shown once when the sound stops while Quavermill runs (its server or device
// went away), while the host tries it again by itself. One line.
std::string SoundLostMessage(SoundSystem system);
// The message shown when a close of a JACK client has not returned for a while, so that no
// client can connect meanwhile: the close returns once the server answers again, and else
// only a new start brings the sound back. One line.
std::string SoundHeldByServerMessage();

// The set-up tools for a system, in the order they are tried: qjackctl for JACK,
// pavucontrol for PulseAudio, either for ALSA or no system.
std::vector<std::string> SetupToolsFor(SoundSystem system);

// What "Config..." says when none of the system's tools is installed: which Debian
// package to install.
std::string SetupToolMissingMessage(SoundSystem system);

}  // namespace ideck
