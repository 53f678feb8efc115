// The host's words about the sound system: the message when no sound can start, chosen
// from what the host saw, and the set-up tool message of "Config...".
#include <string>

#include <gtest/gtest.h>

#include "IDeck/APP/IDeckAPP_soundhelp.h"

using ideck::NoSoundFacts;
using ideck::SoundSystem;

namespace {

constexpr const char* kLast = " Please check your soundcard settings in Preferences.";

TEST(NoSoundMessage, NamesTheCauseAndWhatToDo)
{
  struct Case
  {
    NoSoundFacts facts;  // driver number, system in use, answered, output listed
    const char* start;  // the message up to its last sentence
  };
  const Case cases[] = {
    // Automatic: JACK not there, PulseAudio silent, so the choice fell to ALSA (or to
    // PulseAudio when ALSA could not be made), which lists nothing.
    {{0, SoundSystem::kAlsa, false, false},
     "No JACK server is running and PulseAudio does not answer. Start the JACK server (the sound then starts by "
     "itself), or choose a driver."},
    {{0, SoundSystem::kPulseAudio, false, false},
     "No JACK server is running and PulseAudio does not answer. Start the JACK server (the sound then starts by "
     "itself), or choose a driver."},
    // Automatic on a JACK server that has not answered yet, and JACK chosen without a server.
    {{0, SoundSystem::kJack, false, false},
     "No JACK server is running. Start the JACK server (the sound then starts by itself), or choose another "
     "driver."},
    {{1, SoundSystem::kJack, false, false},
     "No JACK server is running. Start the JACK server (the sound then starts by itself), or choose another "
     "driver."},
    // A server that runs without a device to play on.
    {{1, SoundSystem::kJack, true, false}, "The JACK server offers no audio output. Choose another driver."},
    {{2, SoundSystem::kPulseAudio, false, false},
     "PulseAudio does not answer. Start PulseAudio (the sound then starts by itself), or choose another driver."},
    {{3, SoundSystem::kAlsa, false, false},
     "ALSA finds no sound card. Connect a sound card (the sound then starts by itself), or choose another driver."},
    // Devices listed, none of them to play on; no driver at all.
    {{2, SoundSystem::kPulseAudio, true, true},
     "No audio output device could be opened. Choose another device or driver."},
    {{1, SoundSystem::kJack, true, true}, "No audio output device could be opened. Choose another device or driver."},
    {{3, SoundSystem::kNone, false, false}, "The chosen sound system cannot be used. Choose another driver."},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.start);
    const std::string text = ideck::NoSoundMessage(c.facts);
    EXPECT_EQ(text, std::string(c.start) + kLast);
    // One line: the terminal says the same as the message box.
    EXPECT_EQ(text.find('\n'), std::string::npos);
  }
}

TEST(SetupTools, ForEachSystemAndThePackageToInstall)
{
  struct Case
  {
    SoundSystem system;
    std::vector<std::string> tools;
    const char* package;  // named in the message when none is installed
  };
  const Case cases[] = {
    {SoundSystem::kJack, {"qjackctl"}, "\"qjackctl\""},
    {SoundSystem::kPulseAudio, {"pavucontrol"}, "\"pavucontrol\""},
    {SoundSystem::kAlsa, {"qjackctl", "pavucontrol"}, "\"qjackctl\" or \"pavucontrol\""},
    {SoundSystem::kNone, {"qjackctl", "pavucontrol"}, "\"qjackctl\" or \"pavucontrol\""},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE((int)c.system);
    EXPECT_EQ(ideck::SetupToolsFor(c.system), c.tools);
    const std::string text = ideck::SetupToolMissingMessage(c.system);
    EXPECT_NE(text.find("Install the Debian package " + std::string(c.package)), std::string::npos) << text;
  }
}

}  // namespace
