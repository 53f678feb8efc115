// The host's start-up sequence and its settings file "settings.ini": sections "audio" and
// "midi", read at start-up and written whenever a setting changes.
#include "IDeck/APP/IDeckAPP_host.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "IDeck/APP/IDeckAPP.h"
#include "KIT/KIT_StartupTrace.h"
#include "KIT/KIT_ThreadRole.h"
#include "KIT/sash/sash-ini.h"
#include "platform/Files.h"

namespace ideck {

namespace {

constexpr int kNameSize = 100;  // names come back with at most 99 characters
constexpr int kMinBufferSize = 32;
constexpr int kMaxBufferSize = 8192;
constexpr int kMaxSampleRate = 768000;
constexpr int kMaxChannel = 1024;

void ReadName(const char* section, const char* key, const char* def, KIT_String& into, const char* file)
{
  char buf[kNameSize];
  GetPrivateProfileString(section, key, def, buf, kNameSize, file);
  into.Set(buf);
}

using AppState = IDeckAPPHost::AppState;

// One setting as the file keeps it: section and key, the field (a name or a number), the
// range a number must lie in (else the default is used), whether it is written signed, and
// for a name the default a missing key reads as, when it is not AppState's.
struct Setting
{
  const char* section;
  const char* key;
  KIT_String AppState::*name;
  int AppState::*number;
  int min, max;
  bool writtenSigned;
  const char* missingName = nullptr;
};

// Every setting, in the order of the file. Read, written and compared from here only; the
// defaults are AppState's, but for the MIDI names: a missing key reads as a name that
// matches no port, which start-up then stores as "off".
const Setting kSettings[] = {
  {"audio", "driver", nullptr, &AppState::mAudioDriverType, 0, IDeckAPPHost::kNumAudioDrivers - 1, false},
  {"audio", "indev", &AppState::mAudioInDev, nullptr, 0, 0, false},
  {"audio", "outdev", &AppState::mAudioOutDev, nullptr, 0, 0, false},
  {"audio", "in1", nullptr, &AppState::mAudioInChanL, 1, kMaxChannel, false},
  {"audio", "in2", nullptr, &AppState::mAudioInChanR, 1, kMaxChannel, false},
  {"audio", "out1", nullptr, &AppState::mAudioOutChanL, 1, kMaxChannel, false},
  {"audio", "out2", nullptr, &AppState::mAudioOutChanR, 1, kMaxChannel, false},
  {"audio", "buffer", nullptr, &AppState::mBufferSize, kMinBufferSize, kMaxBufferSize, true},
  {"audio", "sr", nullptr, &AppState::mAudioSR, 1, kMaxSampleRate, true},
  {"midi", "indev", &AppState::mMidiInDev, nullptr, 0, 0, false, "no input"},
  {"midi", "outdev", &AppState::mMidiOutDev, nullptr, 0, 0, false, "no output"},
  {"midi", "inchan", nullptr, &AppState::mMidiInChan, 0, 16, false},
  {"midi", "outchan", nullptr, &AppState::mMidiOutChan, 0, 16, false},
};

bool SameSetting(const Setting& f, const AppState& a, const AppState& b)
{
  return f.name ? !strcmp((a.*f.name).Get(), (b.*f.name).Get()) : a.*f.number == b.*f.number;
}

// Whether every setting of the section (all of them for null) is equal in a and b.
bool SameSettings(const AppState& a, const AppState& b, const char* section)
{
  for (const Setting& f : kSettings)
    if ((!section || !strcmp(f.section, section)) && !SameSetting(f, a, b)) return false;
  return true;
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
  void Number(const char* section, const char* key, int value, bool writtenSigned)
  {
    char buf[32];
    if (writtenSigned)
      snprintf(buf, sizeof(buf), "%d", value);
    else
      snprintf(buf, sizeof(buf), "%u", (unsigned)value);
    Text(section, key, buf);
  }

  // A failure of the save that followed the writes.
  void Fail(int error)
  {
    mOk = false;
    mError = error;
  }
  bool Ok() const { return mOk; }
  int Error() const { return mError; }

private:
  const char* mFile;
  bool mOk = true;
  int mError = 0;
};

// The reason of a failed file operation as the user reads it.
std::string Reason(int error) { return error ? strerror(error) : "it could not be written"; }

}  // namespace

bool IDeckAPPHost::AppState::operator==(const AppState& o) const { return SameSettings(*this, o, nullptr); }

bool IDeckAPPHost::AudioSettingsInStateAreEqual(AppState& a, AppState& b) { return SameSettings(a, b, "audio"); }

bool IDeckAPPHost::MIDISettingsInStateAreEqual(AppState& a, AppState& b) { return SameSettings(a, b, "midi"); }

void IDeckAPPHost::CopyAudioSettings(AppState& to, const AppState& from)
{
  for (const Setting& f : kSettings)
  {
    if (strcmp(f.section, "audio")) continue;
    if (f.name)
      to.*f.name = from.*f.name;
    else
      to.*f.number = from.*f.number;
  }
}

bool IDeckAPPHost::Init()
{
  if (!mPlug) return false;
  mPlug->SetHost("standalone", mPlug->GetPluginVersion(false));

  // Without a settings folder the defaults are used and start-up goes on (the problem is
  // reported by InitState, so it is not taken for a missing sound card).
  const bool settingsOk = InitState();
  mApplied = mState;

  TryToChangeAudioDriverType();
  // On JACK the stream starts before the devices are listed and gets its connections
  // when TryToChangeAudio has chosen them; the plug-in is reset and activated before its
  // first callback.
  const bool jackFirst = mAudioOnJack && mJack && mJack->IsConnected();
  if (jackFirst)
  {
    ResetAndActivatePlug();
    StartJackStreamEarly();
    kit::StartupMark("stream started");
  }
  ProbeAudioIO();
  kit::StartupMark("audio devices listed");

  // MIDI runs on JACK when audio does, else on the ALSA sequencer.
  OpenMidiForAudio();
  kit::StartupMark("MIDI ports opened");

  if (!jackFirst) ResetAndActivatePlug();
  return settingsOk;
}

void IDeckAPPHost::ResetAndActivatePlug()
{
  mPlug->OnParamReset(kReset);
  mPlug->OnActivate(true);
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
                            (platform::PathExists(folder) && !platform::FolderExists(folder)
                               ? "a file of that name is in the way"
                               : Reason(error)) +
                            ". Quavermill runs on its default settings and cannot save them.");
      return false;
    }
  }

  const std::string path = folder + "/settings.ini";
  // A folder in the file's place, or links that lead to no file (a loop), can be neither
  // read nor saved: said once, and the file is left alone from then on.
  int linkError = 0;
  const bool linksLeadNowhere = platform::SaveTarget(path, &linkError).empty();
  if (linksLeadNowhere || platform::FolderExists(path))
  {
    ReportSettingsProblem("The settings file \"" + path + "\" cannot be used: " +
                          (linksLeadNowhere ? Reason(linkError) : std::string("it is a folder")) +
                          ". Quavermill runs on its default settings and cannot save them.");
    mINIPath.Set("");
    return true;
  }
  mINIPath.Set(path.c_str());
  const char* file = mINIPath.Get();

  if (exists && platform::FileExists(path))
  {
    // Values no device could use are replaced by their defaults. The file is checked once
    // for all the keys.
    SASH_IniBatch batch(file);
    const AppState defaults;
    for (const Setting& f : kSettings)
    {
      if (f.name)
      {
        ReadName(f.section, f.key, f.missingName ? f.missingName : (defaults.*f.name).Get(), mState.*f.name, file);
        continue;
      }
      const int v = GetPrivateProfileInt(f.section, f.key, defaults.*f.number, file);
      mState.*f.number = (v >= f.min && v <= f.max) ? v : defaults.*f.number;
    }
  }

  UpdateINI();
  return true;
}

bool IDeckAPPHost::UpdateINI(bool userAsked) { return WriteSettings(userAsked, nullptr); }

bool IDeckAPPHost::UpdateINISetting(int AppState::*number) { return WriteSettings(false, number); }

bool IDeckAPPHost::WriteSettings(bool userAsked, int AppState::*only)
{
  QM_ASSERT_ROLE(kit::ThreadRole::kMain, "the settings file is written on the main thread");
  const char* file = mINIPath.Get();
  if (!file[0]) return false;
  // Every key that changed, the missing ones included, is written in one save.
  SASH_IniBatch batch(file);
  IniWriter w(file);
  for (const Setting& f : kSettings)
  {
    if (only && f.number != only) continue;
    if (f.name)
      w.Text(f.section, f.key, (mState.*f.name).Get());
    else
      w.Number(f.section, f.key, mState.*f.number, f.writtenSigned);
  }
  errno = 0;
  if (w.Ok() && !batch.Commit()) w.Fail(errno);
  if (w.Ok())
  {
    mSettingsProblemReported = false;
    return true;
  }
  if (userAsked) mSettingsProblemReported = false;
  // A save refused for want of a copy of the damaged file says so, and which files to move.
  const std::string copyRefused = SASH_Ini_FailureReason(file);
  ReportSettingsProblem(std::string("The settings could not be saved to \"") + file +
                        "\": " + (copyRefused.empty() ? Reason(w.Error()) : copyRefused) +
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
