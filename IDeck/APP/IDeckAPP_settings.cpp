// The host's start-up sequence and its settings file "settings.ini": sections "audio" and
// "midi", read at start-up and written whenever a setting changes.
#include "IDeck/APP/IDeckAPP_host.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "IDeck/APP/IDeckAPP.h"
#include "KIT/KIT_ThreadRole.h"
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

// Writes the keys of one file and keeps the reason of the first write that failed.
class IniWriter
{
public:
  explicit IniWriter(const char* file) : mFile(file) {}

  void Text(const char* section, const char* key, const char* value)
  {
    errno = 0;
    if (WritePrivateProfileString(section, key, value, mFile) || !mOk) return;
    mOk = false;
    mError = errno;
  }
  void Unsigned(const char* section, const char* key, int value)
  {
    char buf[32];
    snprintf(buf, sizeof(buf), "%u", (unsigned)value);
    Text(section, key, buf);
  }
  void Signed(const char* section, const char* key, int value)
  {
    char buf[32];
    snprintf(buf, sizeof(buf), "%d", value);
    Text(section, key, buf);
  }

  bool Ok() const { return mOk; }
  int Error() const { return mError; }

private:
  const char* mFile;
  bool mOk = true;
  int mError = 0;
};

// The reason of a failed file operation as the user reads it.
std::string Reason(int error)
{
  return error ? strerror(error) : "it could not be written";
}

// Whether path names something that is there but is not a folder.
bool IsThereButNoFolder(const std::string& path)
{
  struct stat st;
  return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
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

  // Without a settings folder the defaults are used and start-up goes on (the problem is
  // reported by InitState, so it is not taken for a missing sound card).
  const bool settingsOk = InitState();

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
  return settingsOk;
}

bool IDeckAPPHost::InitState()
{
  const char* product = (mPlug && mPlug->GetProductName()[0]) ? mPlug->GetProductName() : "Quavermill";
  const std::string folder = platform::ConfigFolder() + "/" + product;
  if (folder.size() > 2048)
  {
    ReportSettingsProblem("The settings folder \"" + folder +
                          "\" cannot be used: its path is too long. Quavermill runs on its default settings "
                          "and cannot save them.");
    return false;
  }

  bool exists = platform::FolderExists(folder);
  if (!exists)
  {
    errno = 0;
    if (!platform::CreateFolders(folder))
    {
      const int error = errno;
      ReportSettingsProblem("The settings folder \"" + folder + "\" cannot be made: " +
                            (IsThereButNoFolder(folder) ? "a file of that name is in the way" : Reason(error)) +
                            ". Quavermill runs on its default settings and cannot save them.");
      return false;
    }
  }

  const std::string path = folder + "/settings.ini";
  mINIPath.Set(path.c_str());
  const char* file = mINIPath.Get();

  if (platform::FolderExists(path))
  {
    ReportSettingsProblem("The settings file \"" + path +
                          "\" is a folder, so it can be neither read nor saved. Quavermill runs on its default "
                          "settings.");
  }
  else if (exists && platform::FileExists(path))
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

bool IDeckAPPHost::UpdateINI()
{
  QM_ASSERT_ROLE(kit::ThreadRole::kMain, "the settings file is written on the main thread");
  const char* file = mINIPath.Get();
  if (!file[0]) return false;
  const AppState& s = mState;
  IniWriter w(file);
  w.Unsigned("audio", "driver", s.mAudioDriverType);
  w.Text("audio", "indev", s.mAudioInDev.Get());
  w.Text("audio", "outdev", s.mAudioOutDev.Get());
  w.Unsigned("audio", "in1", s.mAudioInChanL);
  w.Unsigned("audio", "in2", s.mAudioInChanR);
  w.Unsigned("audio", "out1", s.mAudioOutChanL);
  w.Unsigned("audio", "out2", s.mAudioOutChanR);
  w.Signed("audio", "buffer", s.mBufferSize);
  w.Signed("audio", "sr", s.mAudioSR);
  w.Text("midi", "indev", s.mMidiInDev.Get());
  w.Text("midi", "outdev", s.mMidiOutDev.Get());
  w.Unsigned("midi", "inchan", s.mMidiInChan);
  w.Unsigned("midi", "outchan", s.mMidiOutChan);
  if (w.Ok())
  {
    mSettingsProblemReported = false;
    return true;
  }
  ReportSettingsProblem(std::string("The settings could not be saved to \"") + file + "\": " + Reason(w.Error()) +
                        ". They stay in use until Quavermill quits.");
  return false;
}

void IDeckAPPHost::ReportSettingsProblem(const std::string& text)
{
  if (mSettingsProblemReported) return;
  mSettingsProblemReported = true;
  ShowErrorMessage(text.c_str());
}

}  // namespace ideck
