// The host's words about the sound system: why no sound runs, and the set-up tools.
#include "IDeck/APP/IDeckAPP_soundhelp.h"

namespace ideck {

namespace {

// Must stay equal to the number that stands for automatic in NoSoundFacts::driverType, as
// AdviceFor compares the two directly.
constexpr int kDriverAutomatic = 0;
constexpr const char* kCheckSettings = "Please check your soundcard settings in Preferences.";

// Both pointers refer to string literals, so an Advice can be returned by value and owns nothing.
// Each text is a whole sentence with its full stop, because NoSoundMessage joins them with single
// spaces.
struct Advice
{
  const char* cause;
  const char* action;
};

// The tests run from the most specific fact to the least: a listed device decides alone, then the
// system in use, then whether the user chose it.
Advice AdviceFor(const NoSoundFacts& f)
{
  if (f.outputListed) return {"No audio output device could be opened.", "Choose another device or driver."};
  const bool automatic = f.driverType == kDriverAutomatic;
  switch (f.inUse)
  {
    case SoundSystem::kJack:
      // Only this case reads f.answered: a server that runs without an output needs other advice
      // than a missing one.
      if (f.answered) return {"The JACK server offers no audio output.", "Choose another driver."};
      return {"No JACK server is running.",
              "Start the JACK server (the sound then starts by itself), or choose another driver."};
    case SoundSystem::kPulseAudio:
    case SoundSystem::kAlsa:
      // The automatic choice ends here only when neither JACK nor PulseAudio answered.
      if (automatic)
        return {"No JACK server is running and PulseAudio does not answer.",
                "Start the JACK server (the sound then starts by itself), or choose a driver."};
      if (f.inUse == SoundSystem::kPulseAudio)
        return {"PulseAudio does not answer.",
                "Start PulseAudio (the sound then starts by itself), or choose another driver."};
      // Reached only for ALSA chosen by the user, since automatic and PulseAudio have returned
      // above.
      return {"ALSA finds no sound card.",
              "Connect a sound card (the sound then starts by itself), or choose another driver."};
    case SoundSystem::kNone: break;
  }
  // Takes kNone and any value outside the enumeration. With no default label in the switch, a
  // compiler can warn when a new SoundSystem is left out.
  return {"The chosen sound system cannot be used.", "Choose another driver."};
}

}  // namespace

std::string NoSoundMessage(const NoSoundFacts& facts)
{
  const Advice a = AdviceFor(facts);
  // The std::string comes first because two char pointers cannot be added. For driverType 1,
  // kJack, nothing answered or listed: "No JACK server is running.", then "Start the JACK server
  // ...", then kCheckSettings.
  return std::string(a.cause) + " " + a.action + " " + kCheckSettings;
}

std::string SoundLostMessage(SoundSystem system)
{
  switch (system)
  {
    case SoundSystem::kJack:
      return "The JACK server went away, and the sound with it. The sound starts again by itself once the server "
             "runs.";
    case SoundSystem::kPulseAudio:
      return "PulseAudio went away, and the sound with it. The sound starts again by itself once PulseAudio runs.";
    case SoundSystem::kAlsa:
    case SoundSystem::kNone: break;
  }
  return "The sound device went away, and the sound with it. The sound starts again by itself once the device is "
         "back.";
}

std::string SoundHeldByServerMessage()
{
  return "The JACK server does not answer, and keeps Quavermill's last client from closing: the sound comes back by "
         "itself once the server answers again, or else after Quavermill is restarted.";
}

std::vector<std::string> SetupToolsFor(SoundSystem system)
{
  switch (system)
  {
    case SoundSystem::kJack: return {"qjackctl"};
    case SoundSystem::kPulseAudio: return {"pavucontrol"};
    case SoundSystem::kAlsa:
    case SoundSystem::kNone: break;
  }
  return {"qjackctl", "pavucontrol"};
}

// The tools named here must match those SetupToolsFor returns for the same system, or the user is
// told to install one that is not tried.
std::string SetupToolMissingMessage(SoundSystem system)
{
  switch (system)
  {
    case SoundSystem::kJack:
      return "The JACK set-up tool qjackctl is not installed. Install the Debian package \"qjackctl\" to configure "
             "JACK.";
    case SoundSystem::kPulseAudio:
      return "The PulseAudio volume control pavucontrol is not installed. Install the Debian package "
             "\"pavucontrol\" to configure PulseAudio.";
    case SoundSystem::kAlsa:
    case SoundSystem::kNone: break;
  }
  return "No audio set-up tool is installed. Install the Debian package \"qjackctl\" or \"pavucontrol\" to configure "
         "your sound devices.";
}

}  // namespace ideck
