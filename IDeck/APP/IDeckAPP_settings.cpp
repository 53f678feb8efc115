// The host's start-up sequence and its settings file "settings.ini": sections "audio" and
// "midi", read at start-up and written whenever a setting changes.
#include "IDeck/APP/IDeckAPP_host.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "IDeck/APP/IDeckAPP.h"
#include "KIT/sash/sash-ini.h"
#include "platform/Files.h"

namespace ideck {

namespace {

constexpr int kNameSize = 100;  // names come back with at most 99 characters
constexpr int kMinBufferSize = 32;
constexpr int kMaxBufferSize = 8192;
constexpr int kMaxSampleRate = 768000;
constexpr unsigned kMaxChannel = 1024;

void ReadName(const char* section, const char* key, const char* def, KIT_String& into, const char* file)
{
  char buf[kNameSize];
  GetPrivateProfileString(section, key, def, buf, kNameSize, file);
  into.Set(buf);
}

// An audio channel number (counted from 1) as stored unsigned; def when it cannot be one.
int ReadChannel(const char* section, const char* key, int def, const char* file)
{
  const unsigned v = (unsigned)GetPrivateProfileInt(section, key, def, file);
  return (v >= 1 && v <= kMaxChannel) ? (int)v : def;
}

void WriteUnsigned(const char* section, const char* key, int value, const char* file)
{
  char buf[32];
  snprintf(buf, sizeof(buf), "%u", (unsigned)value);
  WritePrivateProfileString(section, key, buf, file);
}

void WriteSigned(const char* section, const char* key, int value, const char* file)
{
  char buf[32];
  snprintf(buf, sizeof(buf), "%d", value);
  WritePrivateProfileString(section, key, buf, file);
}

}  // namespace

bool IDeckAPPHost::AppState::operator==(const AppState& o) const
{
  return mAudioDriverType == o.mAudioDriverType && mBufferSize == o.mBufferSize && mAudioSR == o.mAudioSR &&
         mMidiInChan == o.mMidiInChan && mMidiOutChan == o.mMidiOutChan &&
         !strcmp(mAudioInDev.Get(), o.mAudioInDev.Get()) && !strcmp(mAudioOutDev.Get(), o.mAudioOutDev.Get()) &&
         !strcmp(mMidiInDev.Get(), o.mMidiInDev.Get()) && !strcmp(mMidiOutDev.Get(), o.mMidiOutDev.Get()) &&
         mAudioInChanL == o.mAudioInChanL && mAudioInChanR == o.mAudioInChanR &&
         mAudioOutChanL == o.mAudioOutChanL && mAudioOutChanR == o.mAudioOutChanR;
}

bool IDeckAPPHost::AudioSettingsInStateAreEqual(AppState& a, AppState& b)
{
  return a.mAudioDriverType == b.mAudioDriverType && !strcmp(a.mAudioInDev.Get(), b.mAudioInDev.Get()) &&
         !strcmp(a.mAudioOutDev.Get(), b.mAudioOutDev.Get()) && a.mAudioSR == b.mAudioSR &&
         a.mBufferSize == b.mBufferSize && a.mAudioInChanL == b.mAudioInChanL &&
         a.mAudioInChanR == b.mAudioInChanR && a.mAudioOutChanL == b.mAudioOutChanL &&
         a.mAudioOutChanR == b.mAudioOutChanR;
}

bool IDeckAPPHost::MIDISettingsInStateAreEqual(AppState& a, AppState& b)
{
  return !strcmp(a.mMidiInDev.Get(), b.mMidiInDev.Get()) && !strcmp(a.mMidiOutDev.Get(), b.mMidiOutDev.Get()) &&
         a.mMidiInChan == b.mMidiInChan && a.mMidiOutChan == b.mMidiOutChan;
}

bool IDeckAPPHost::Init()
{
  if (!mPlug) return false;
  mPlug->SetHost("standalone", mPlug->GetPluginVersion(false));

  if (!InitState()) return false;

  // A driver that may be JACK is made once the connection held for start-up (see Create)
  // is there: the two share the JACK library's message handler. Other drivers do not wait.
  if (mServerHold && mState.mAudioDriverType != kDriverPulseAudio && mState.mAudioDriverType != kDriverALSA)
    mServerHold->Wait();

  TryToChangeAudioDriverType();
  ProbeAudioIO();

  // MIDI runs on JACK when audio does, else on the ALSA sequencer.
  OpenMidiForAudio();

  mPlug->OnParamReset(kReset);
  mPlug->OnActivate(true);
  return true;
}

bool IDeckAPPHost::InitState()
{
  const char* product = (mPlug && mPlug->GetProductName()[0]) ? mPlug->GetProductName() : "Quavermill";
  const std::string folder = platform::ConfigFolder() + "/" + product;
  if (folder.size() > 2048) return false;

  bool exists = platform::FolderExists(folder);
  if (!exists && !platform::CreateFolders(folder)) return false;

  const std::string path = folder + "/settings.ini";
  mINIPath.Set(path.c_str());
  const char* file = mINIPath.Get();

  if (exists && platform::FileExists(path))
  {
    AppState& s = mState;
    const AppState defaults;
    s.mAudioDriverType = GetPrivateProfileInt("audio", "driver", 0, file);
    ReadName("audio", "indev", "Built-in Input", s.mAudioInDev, file);
    ReadName("audio", "outdev", "Built-in Output", s.mAudioOutDev, file);
    s.mAudioInChanL = ReadChannel("audio", "in1", defaults.mAudioInChanL, file);
    s.mAudioInChanR = ReadChannel("audio", "in2", defaults.mAudioInChanR, file);
    s.mAudioOutChanL = ReadChannel("audio", "out1", defaults.mAudioOutChanL, file);
    s.mAudioOutChanR = ReadChannel("audio", "out2", defaults.mAudioOutChanR, file);
    s.mBufferSize = GetPrivateProfileInt("audio", "buffer", 512, file);
    s.mAudioSR = GetPrivateProfileInt("audio", "sr", 44100, file);
    ReadName("midi", "indev", "no input", s.mMidiInDev, file);
    ReadName("midi", "outdev", "no output", s.mMidiOutDev, file);
    s.mMidiInChan = GetPrivateProfileInt("midi", "inchan", 0, file);
    s.mMidiOutChan = GetPrivateProfileInt("midi", "outchan", 0, file);

    // Values no device could use are replaced by their defaults.
    if (s.mAudioDriverType < 0 || s.mAudioDriverType >= kNumAudioDrivers) s.mAudioDriverType = kDriverAutomatic;
    if (s.mBufferSize < kMinBufferSize || s.mBufferSize > kMaxBufferSize) s.mBufferSize = defaults.mBufferSize;
    if (s.mAudioSR <= 0 || s.mAudioSR > kMaxSampleRate) s.mAudioSR = defaults.mAudioSR;
    if (s.mMidiInChan < 0 || s.mMidiInChan > 16) s.mMidiInChan = 0;
    if (s.mMidiOutChan < 0 || s.mMidiOutChan > 16) s.mMidiOutChan = 0;
  }

  UpdateINI();
  return true;
}

void IDeckAPPHost::UpdateINI()
{
  const char* file = mINIPath.Get();
  if (!file[0]) return;
  const AppState& s = mState;
  WriteUnsigned("audio", "driver", s.mAudioDriverType, file);
  WritePrivateProfileString("audio", "indev", s.mAudioInDev.Get(), file);
  WritePrivateProfileString("audio", "outdev", s.mAudioOutDev.Get(), file);
  WriteUnsigned("audio", "in1", s.mAudioInChanL, file);
  WriteUnsigned("audio", "in2", s.mAudioInChanR, file);
  WriteUnsigned("audio", "out1", s.mAudioOutChanL, file);
  WriteUnsigned("audio", "out2", s.mAudioOutChanR, file);
  WriteSigned("audio", "buffer", s.mBufferSize, file);
  WriteSigned("audio", "sr", s.mAudioSR, file);
  WritePrivateProfileString("midi", "indev", s.mMidiInDev.Get(), file);
  WritePrivateProfileString("midi", "outdev", s.mMidiOutDev.Get(), file);
  WriteUnsigned("midi", "inchan", s.mMidiInChan, file);
  WriteUnsigned("midi", "outchan", s.mMidiOutChan, file);
}

}  // namespace ideck
