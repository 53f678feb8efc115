// The instrument's own settings file: the startup bank, the editor's scale, the folder for
// program files, the three MIDI options and the learned controllers.
//
// Everything here runs on the main thread. Every write goes through the ini layer, which
// writes a temporary file beside the settings file and renames it over the old one, so a
// failed write leaves the old file whole; the failure is passed on to the caller, and its
// reason kept for the caller's message (lastSettingsError).
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "ICanvas/ICanvas.h"
#include "KIT/sash/sash-ini.h"
#include "platform/Files.h"
#include "sources/synth.h"

namespace {

constexpr const char* kSectionStartup = "Startup Bank";
constexpr const char* kKeyFile = "File";
constexpr const char* kSectionEditor = "Editor";
constexpr const char* kKeyScale = "Scale";
constexpr const char* kSectionGlobal = "Global";
constexpr const char* kKeyProgramPath = "Path to Program Files";
constexpr const char* kSectionMidiGlobal = "MIDI Global";
constexpr const char* kKeyMidiThru = "MIDI Thru";
constexpr const char* kKeyIgnoreProgramChange = "Ignore Program Change";
constexpr const char* kKeySynthDisabled = "Synth is always disabled";
constexpr const char* kSectionMidiControl = "MIDI Control";
constexpr const char* kTemplateName = "quavermill.ini";

// Paths are read in full up to the system's path limit.
constexpr int kPathBufferSize = PATH_MAX;
constexpr int kValueBufferSize = 64;
// A template larger than this is not a settings file.
constexpr size_t kMaxTemplateSize = 1 << 20;
// Editor scales that can be shown: the size menu offers 0.25 to 2.
constexpr double kMaxEditorScale = 4.0;

// Line breaks and the other control bytes but the tab, which a settings file cannot hold.
bool HasControlBytes(const char* text)
{
  for (; *text; ++text)
    if (((unsigned char)*text < 0x20 && *text != '\t') || *text == 0x7F) return true;
  return false;
}

constexpr const char* kControlBytesRefused = "a line break or control character cannot be stored in a settings file";

}  // namespace

void Synth::prepareSettingsFile()
{
  const std::string file = mIniPath.Get();
  if (file.empty()) return;
  // Created 0755 under the user's umask, which is left alone.
  const std::string folder = platform::ParentFolder(file);
  errno = 0;
  if (!platform::CreateFolders(folder))
  {
    reportSettingsFileProblem("The settings folder \"" + folder + "\" cannot be made", errno);
    return;
  }

  if (platform::FileExists(file))
  {
    loadConfig();
    return;
  }

  // A new file starts as the template among the application's files, else empty.
  // Reading reports a missing template; there is no check before it.
  std::string contents;
  const bool fromTemplate =
    mPluginPath.GetLength() > 0 &&
    platform::ReadFile(std::string(mPluginPath.Get()) + kTemplateName, contents, kMaxTemplateSize);
  if (!fromTemplate) contents.clear();
  errno = 0;
  if (!platform::SaveFile(file, contents.data(), contents.size()))
  {
    reportSettingsFileProblem("The settings file \"" + file + "\" cannot be made", errno);
    return;  // nothing to read
  }
  if (fromTemplate) loadConfig();
}

void Synth::reportSettingsFileProblem(const std::string& what, int error)
{
  tellError(what + ": " + (error ? strerror(error) : "it could not be written") +
            ". Quavermill runs on its default options and cannot save them.");
}

bool Synth::noteSettingsWrite(bool ok, const char* refusal)
{
  if (ok) return true;
  // A save refused for want of a copy of the damaged file says so, and which files to move.
  const int error = errno;
  const std::string copyRefused = refusal ? std::string() : SASH_Ini_FailureReason(mIniPath.Get());
  mSettingsError = refusal                ? refusal
                   : !copyRefused.empty() ? copyRefused
                   : error                ? strerror(error)
                                          : "it could not be written";
  return ok;
}

int Synth::loadConfig()
{
  const char* file = mIniPath.Get();
  SASH_IniBatch batch(file);  // the file is checked once for all its keys
  std::vector<char> text((size_t)kPathBufferSize, 0);
  char* buf = text.data();

  mStartupFxb.Set("");
  GetPrivateProfileString(kSectionStartup, kKeyFile, "", buf, kPathBufferSize, file);
  if (buf[0]) mStartupFxb.Set(buf);

  GetPrivateProfileString(kSectionEditor, kKeyScale, "", buf, kValueBufferSize, file);
  double scale = 0.0;
  if (buf[0])
  {
    // Only a scale the editor can be drawn at is taken; anything else keeps the current one.
    char* end = nullptr;
    scale = strtod(buf, &end);
    if (end == buf || !std::isfinite(scale) || scale > kMaxEditorScale) scale = 0.0;
  }

  GetPrivateProfileString(kSectionGlobal, kKeyProgramPath, "", buf, kPathBufferSize, file);
  if (buf[0]) mProgramPath.Set(buf);

  struct Option
  {
    const char* key;
    std::atomic<bool>* value;
  };
  const Option options[3] = {
    {kKeyMidiThru, &mMidiThru},
    {kKeyIgnoreProgramChange, &mIgnoreProgramChange},
    {kKeySynthDisabled, &mSynthAlwaysDisabled},
  };
  for (const Option& o : options)
  {
    GetPrivateProfileString(kSectionMidiGlobal, o.key, *o.value ? "true" : "false", buf, kValueBufferSize, file);
    if (buf[0]) *o.value = strcasecmp(buf, "true") == 0;
  }

  for (int n = 0; n < kNumControllers; ++n)
  {
    char key[16];
    snprintf(key, sizeof(key), "CC%i", n);
    GetPrivateProfileString(kSectionMidiControl, key, "-1", buf, kValueBufferSize, file);
    if (!buf[0]) continue;
    // A number at the text's start; text that is no number, and any number that names no
    // target, unbinds the controller.
    errno = 0;
    const long v = strtol(buf, nullptr, 10);
    int target = -1;
    if (errno == 0 && v >= INT_MIN && v <= INT_MAX && !(v == 0 && buf[0] != '0')) target = (int)v;
    mControllerMap[n] = isLearnTarget(target) ? target : -1;
  }
  batch.Commit();
  if (scale > 0.0) resizeUI((float)scale);  // after the file is let go: it may draw
  return 0;
}

int Synth::saveConfig(int which)
{
  const char* file = mIniPath.Get();
  SASH_IniBatch batch(file);  // one save for all the options written
  bool ok = saveStartupFxb();

  if (which == kSaveAll || which == kSaveScale)
  {
    // The open editor's scale; with the editor closed, the scale it will open at.
    float scale = mEditorScale;
    if (EditorWindowIsOpen()) scale = GetUI()->GetDrawScale();
    char value[64];
    snprintf(value, sizeof(value), "%f", scale);
    ok = WritePrivateProfileString(kSectionEditor, kKeyScale, value, file) && ok;
  }

  const struct
  {
    int which;
    const char* key;
    bool value;
  } options[3] = {
    {kSaveMidiThru, kKeyMidiThru, mMidiThru},
    {kSaveIgnoreProgramChange, kKeyIgnoreProgramChange, mIgnoreProgramChange},
    {kSaveSynthDisabled, kKeySynthDisabled, mSynthAlwaysDisabled},
  };
  for (const auto& o : options)
  {
    if (which != kSaveAll && which != o.which) continue;
    ok = WritePrivateProfileString(kSectionMidiGlobal, o.key, o.value ? "true" : "false", file) && ok;
  }

  if (which == kSaveAll) ok = saveControllerMap() && ok;
  // The writes above wait for the batch: its save is the one that can fail, and the reason
  // named is its own (none when it set no errno).
  errno = 0;
  ok = noteSettingsWrite(batch.Commit()) && ok;
  return ok ? 0 : -1;
}

bool Synth::saveControllerMap()
{
  // The whole section in one write: the file holds either the old bindings or the new.
  std::string entries;
  for (int n = 0; n < kNumControllers; ++n)
  {
    // Every binding, the bank buttons' negative targets included.
    const int target = mControllerMap[n];
    if (target == -1 || !isLearnTarget(target)) continue;
    char entry[40];
    snprintf(entry, sizeof(entry), "CC%i=%i", n, target);
    entries.append(entry).push_back('\0');
  }
  entries.push_back('\0');
  errno = 0;
  return noteSettingsWrite(WritePrivateProfileSection(kSectionMidiControl, entries.c_str(), mIniPath.Get()));
}

bool Synth::storeProgramPath(KIT_String* folder)
{
  if (folder) mProgramPath.Set(folder->Get());
  if (HasControlBytes(mProgramPath.Get())) return noteSettingsWrite(false, kControlBytesRefused);
  errno = 0;
  return noteSettingsWrite(
    WritePrivateProfileString(kSectionGlobal, kKeyProgramPath, mProgramPath.Get(), mIniPath.Get()));
}

// The startup bank in memory is the one the file names: the options menu offers to load
// and unselect it by that, and the next start loads what the file says.
bool Synth::setStartupFxb(const char* path)
{
  const KIT_String old(mStartupFxb);
  mStartupFxb.Set(path ? path : "");
  if (saveStartupFxb()) return true;
  mStartupFxb.Set(old.Get());
  return false;
}

bool Synth::unsetStartupFxb()
{
  const char empty[2] = {0, 0};
  errno = 0;
  if (!noteSettingsWrite(WritePrivateProfileSection(kSectionStartup, empty, mIniPath.Get()))) return false;
  mStartupFxb.Set("");
  return true;
}

bool Synth::saveStartupFxb()
{
  if (HasControlBytes(mStartupFxb.Get())) return noteSettingsWrite(false, kControlBytesRefused);
  // The section holds this one key; written at once, so the file never lacks it.
  std::string entries = std::string(kKeyFile) + "=" + mStartupFxb.Get();
  entries.push_back('\0');
  entries.push_back('\0');
  errno = 0;
  return noteSettingsWrite(WritePrivateProfileSection(kSectionStartup, entries.c_str(), mIniPath.Get()));
}
