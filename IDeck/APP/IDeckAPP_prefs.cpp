// The Preferences dialog: its procedure, which edits the host's current settings as the
// user picks audio driver, devices, buffer size, sample rate, channels and MIDI ports, and
// the functions that fill its lists from the settings and the probed devices. OK restarts
// the stream when the settings differ from the running stream's, Apply always, Cancel (and
// a quit that ends the dialog) restores what was chosen when the dialog opened; while it is
// open the host's own retries start the applied settings and fill the lists again (after a
// list that is open has closed). A chosen device that the host awaits after a restart is
// shown as the choice, marked as not connected, and stays chosen until the user picks
// another. Called by the main window's Preferences command (IDeckAPP_mainwnd.cpp) and the
// stream's timers (IDeckAPP_main.cpp). Main thread only.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "IDeck/APP/IDeckAPP.h"
#include "IDeck/APP/IDeckAPP_host.h"
#include "IDeck/APP/IDeckAPP_main.h"
#include "IDeck/APP/IDeckAPP_resources.h"
#include "KIT/sash/sash-ctrl.h"
#include "KIT/sash/sash-dlg.h"
#include "KIT/sash/sash-msgbox.h"
#include "platform/Process.h"

namespace ideck {

namespace {

// The driver list shows the settings' driver numbers in order.
constexpr const char* kDriverNames[IDeckAPPHost::kNumAudioDrivers] = {"Automatic", "JACK", "PulseAudio", "ALSA"};

constexpr int kMidiChannels = 16;

// What the dialog keeps while it is open: the settings file as it was at the opening, which
// Cancel puts back; the devices awaited then, whose entries stay in the lists for the user
// to pick again and which Cancel awaits again; the settings the stream was last started
// with (those at the opening, then each Apply's), which the host's own retries use rather
// than those being edited; and whether a driver picked since then closed the stream.
struct Opening
{
  std::string ini;
  IDeckAPPHost::AwaitedDevices awaited;
  IDeckAPPHost::AppState applied;
  bool streamClosed = false;
};
Opening gOpening;

// The entry of a chosen device that is awaited: its name and this, with the item data below.
constexpr const char* kAwaitedSuffix = " (not connected)";
constexpr LPARAM kAwaitedEntry = 1;

LRESULT Combo(HWND dlg, int id, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0)
{
  return SendMessage(GetDlgItem(dlg, id), msg, wParam, lParam);
}

int AddString(HWND dlg, int id, const char* text) { return (int)Combo(dlg, id, CB_ADDSTRING, 0, (LPARAM)text); }

void SelectIndex(HWND dlg, int id, int index) { Combo(dlg, id, CB_SETCURSEL, (WPARAM)index); }

int SelectedIndex(HWND dlg, int id) { return (int)Combo(dlg, id, CB_GETCURSEL); }

// Selects the entry whose text is exactly text; none when no entry is.
void SelectText(HWND dlg, int id, const char* text)
{
  SelectIndex(dlg, id, (int)Combo(dlg, id, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)text));
}

// The selected entry's text ("" when none is selected).
std::string SelectedText(HWND dlg, int id)
{
  const int sel = SelectedIndex(dlg, id);
  if (sel < 0) return "";
  const int len = (int)Combo(dlg, id, CB_GETLBTEXTLEN, (WPARAM)sel);
  if (len < 0) return "";
  std::vector<char> buf((size_t)len + 1, '\0');
  Combo(dlg, id, CB_GETLBTEXT, (WPARAM)sel, (LPARAM)buf.data());
  return buf.data();
}

void AddNumber(HWND dlg, int id, int n) { AddString(dlg, id, std::to_string(n).c_str()); }

// Fills a left and right channel list for a device of n channels: 1 .. n-1 in both, n in
// the right one only, so the right channel always follows the left.
void FillChannelPair(HWND dlg, int leftId, int rightId, unsigned n, int left, int right)
{
  Combo(dlg, leftId, CB_RESETCONTENT);
  Combo(dlg, rightId, CB_RESETCONTENT);
  for (unsigned c = 1; c < n; ++c)
  {
    AddNumber(dlg, leftId, (int)c);
    AddNumber(dlg, rightId, (int)c);
  }
  AddNumber(dlg, rightId, (int)n);
  SelectIndex(dlg, leftId, left - 1);
  SelectIndex(dlg, rightId, right - 1);
}

// Adds the entry of an awaited device or port that is not listed: its name, marked as not
// connected. Its position, -1 when none is awaited or it is listed.
int AddAwaitedEntry(HWND dlg, int id, const std::string& awaited)
{
  if (awaited.empty() || Combo(dlg, id, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)awaited.c_str()) >= 0) return -1;
  const int at = AddString(dlg, id, (awaited + kAwaitedSuffix).c_str());
  Combo(dlg, id, CB_SETITEMDATA, (WPARAM)at, kAwaitedEntry);
  return at;
}

// Whether the selected entry is an awaited one's.
bool AwaitedSelected(HWND dlg, int id)
{
  const int sel = SelectedIndex(dlg, id);
  return sel >= 0 && Combo(dlg, id, CB_GETITEMDATA, (WPARAM)sel) == kAwaitedEntry;
}

// The name the selected entry stands for: an awaited one's entry stands for its name alone.
std::string ChosenName(HWND dlg, int id)
{
  std::string text = SelectedText(dlg, id);
  const size_t mark = strlen(kAwaitedSuffix);
  if (AwaitedSelected(dlg, id) && text.size() >= mark) text.resize(text.size() - mark);
  return text;
}

// A pick of an awaited one's entry: it is awaited again (a pick or an Apply since may have
// ended that), so that it stays the choice while it is not there.
void AwaitAgain(IDeckAPPHost& host, bool midi, ERoute direction, const std::string& name)
{
  IDeckAPPHost::AwaitedDevices awaited = host.GetAwaitedDevices();
  (midi ? awaited.midi : awaited.audio)[direction] = name;
  host.SetAwaitedDevices(awaited);
}

// Fills a device list with the names of the devices, selecting the last one named name
// (the first entry when none is). The device awaited when the dialog opened gets an entry
// of its own after them while it is not listed, selected when it is the one named.
void FillDeviceList(HWND dlg, int id, const std::vector<uint32_t>& devices, const IDeckAPPHost& host, const char* name,
                    const std::string& awaited)
{
  int select = -1;
  for (size_t i = 0; i < devices.size(); ++i)
  {
    const KIT_String devName = host.GetAudioDeviceName((int)devices[i]);
    AddString(dlg, id, devName.Get());
    if (!strcmp(devName.Get(), name)) select = (int)i;
  }
  const int awaitedAt = AddAwaitedEntry(dlg, id, awaited);
  if (select < 0 && awaitedAt >= 0 && awaited == name) select = awaitedAt;
  SelectIndex(dlg, id, std::max(select, 0));
}

// A left-channel choice: left := i + 1, right := i + 2, shown in the right list.
void ChooseLeftChannel(HWND dlg, int rightId, int index, int& left, int& right)
{
  left = index + 1;
  right = index + 2;
  SelectIndex(dlg, rightId, right - 1);
}

// Tells the user when the stream did not open with the chosen settings. A missing device
// was said already, with its cause: one message, not two.
void ReportStreamFailure(IDeckAPPHost::AudioStart result)
{
  if (result == IDeckAPPHost::AudioStart::kStreamFailed && gHWND)
    MessageBox(gHWND, "Audio could not be started with these settings. Please choose another device or buffer size.",
               "Error", MB_OK);
}

// The first executable file called name in a folder of PATH; "" when there is none.
std::string FindOnPath(const char* name)
{
  const char* path = getenv("PATH");
  if (!path) return "";
  std::string dirs = path;
  size_t start = 0;
  while (start <= dirs.size())
  {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
    const std::string file = dir + "/" + name;
    if (access(file.c_str(), X_OK) == 0) return file;
    start = end + 1;
  }
  return "";
}

}  // namespace

std::string IDeckAPPHost::StartDeviceSetupTool(SoundSystem system)
{
  for (const std::string& tool : SetupToolsFor(system))
  {
    const std::string path = FindOnPath(tool.c_str());
    if (path.empty()) continue;
    // The tool runs on by itself; the process object collects it once it ends.
    std::unique_ptr<platform::Process> p(platform::Process::Launch(path, {}, false));
    if (p) return path;
  }
  return "";
}

void IDeckAPPHost::PopulateAudioDialogs(HWND dlg)
{
  PopulateDriverSpecificControls(dlg);
  // Emptied first: a driver change fills the dialog again.
  Combo(dlg, IDC_COMBO_AUDIO_BUF_SIZE, CB_RESETCONTENT);
  for (const char* size : kBufferSizeOptions) AddString(dlg, IDC_COMBO_AUDIO_BUF_SIZE, size);
  // On JACK the server's period runs, whatever size the settings ask for: that is shown
  // (added to the list when it is none of the offered sizes).
  const unsigned period = JackPeriod();
  const std::string shown = std::to_string(period ? (int)period : mState.mBufferSize);
  if (period && Combo(dlg, IDC_COMBO_AUDIO_BUF_SIZE, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)shown.c_str()) < 0)
    AddString(dlg, IDC_COMBO_AUDIO_BUF_SIZE, shown.c_str());
  SelectText(dlg, IDC_COMBO_AUDIO_BUF_SIZE, shown.c_str());
}

void IDeckAPPHost::PopulateDriverSpecificControls(HWND dlg)
{
  Combo(dlg, IDC_COMBO_AUDIO_IN_DEV, CB_RESETCONTENT);
  Combo(dlg, IDC_COMBO_AUDIO_OUT_DEV, CB_RESETCONTENT);
  FillDeviceList(dlg, IDC_COMBO_AUDIO_IN_DEV, mInputDevIndices, *this, mState.mAudioInDev.Get(),
                 gOpening.awaited.audio[kInput]);
  FillDeviceList(dlg, IDC_COMBO_AUDIO_OUT_DEV, mOutputDevIndices, *this, mState.mAudioOutDev.Get(),
                 gOpening.awaited.audio[kOutput]);

  // The selected device's information; none for an awaited one, which is not there.
  const auto selectedInfo = [&](int id, const std::vector<uint32_t>& devices) -> const RtAudio::DeviceInfo* {
    const size_t sel = (size_t)std::max(SelectedIndex(dlg, id), 0);
    return sel < devices.size() ? GetProbedDeviceInfo((int)devices[sel]) : nullptr;
  };
  const RtAudio::DeviceInfo* in = selectedInfo(IDC_COMBO_AUDIO_IN_DEV, mInputDevIndices);
  const RtAudio::DeviceInfo* out = selectedInfo(IDC_COMBO_AUDIO_OUT_DEV, mOutputDevIndices);
  PopulateAudioInputList(dlg, in);
  PopulateAudioOutputList(dlg, out);
  // An awaited device's channels are not known while it is not there.
  const auto clearChannels = [&](int deviceId, int leftId, int rightId) {
    if (!AwaitedSelected(dlg, deviceId)) return;
    Combo(dlg, leftId, CB_RESETCONTENT);
    Combo(dlg, rightId, CB_RESETCONTENT);
  };
  clearChannels(IDC_COMBO_AUDIO_IN_DEV, IDC_COMBO_AUDIO_IN_L, IDC_COMBO_AUDIO_IN_R);
  clearChannels(IDC_COMBO_AUDIO_OUT_DEV, IDC_COMBO_AUDIO_OUT_L, IDC_COMBO_AUDIO_OUT_R);
  PopulateSampleRateList(dlg, in, out);
  // On JACK the server's rate runs, whatever rate the settings ask for: that is shown.
  if (const unsigned rate = JackRate()) SelectText(dlg, IDC_COMBO_AUDIO_SR, std::to_string(rate).c_str());
}

void IDeckAPPHost::PopulateAudioInputList(HWND dlg, const RtAudio::DeviceInfo* info)
{
  if (!info || !info->probed) return;
  FillChannelPair(dlg, IDC_COMBO_AUDIO_IN_L, IDC_COMBO_AUDIO_IN_R, std::max(info->inputChannels, 1u),
                  mState.mAudioInChanL, mState.mAudioInChanR);
}

void IDeckAPPHost::PopulateAudioOutputList(HWND dlg, const RtAudio::DeviceInfo* info)
{
  if (!info || !info->probed) return;
  FillChannelPair(dlg, IDC_COMBO_AUDIO_OUT_L, IDC_COMBO_AUDIO_OUT_R, std::max(info->outputChannels, 1u),
                  mState.mAudioOutChanL, mState.mAudioOutChanR);
}

void IDeckAPPHost::PopulateSampleRateList(HWND dlg, const RtAudio::DeviceInfo* input, const RtAudio::DeviceInfo* output)
{
  Combo(dlg, IDC_COMBO_AUDIO_SR, CB_RESETCONTENT);
  if (input && output && input->probed && output->probed)
  {
    for (unsigned int rate : input->sampleRates)
      for (unsigned int outRate : output->sampleRates)
      {
        if (outRate != rate) continue;
        const int at = AddString(dlg, IDC_COMBO_AUDIO_SR, std::to_string(rate).c_str());
        Combo(dlg, IDC_COMBO_AUDIO_SR, CB_SETITEMDATA, (WPARAM)at, (LPARAM)rate);
      }
  }
  SelectText(dlg, IDC_COMBO_AUDIO_SR, std::to_string(mState.mAudioSR).c_str());
}

bool IDeckAPPHost::PopulateMidiDialogs(HWND dlg)
{
  for (int id : {IDC_COMBO_MIDI_IN_DEV, IDC_COMBO_MIDI_OUT_DEV, IDC_COMBO_MIDI_IN_CHAN, IDC_COMBO_MIDI_OUT_CHAN})
    Combo(dlg, id, CB_RESETCONTENT);
  if (!GetMidiIn() || !GetMidiOut()) return false;

  const auto fillPorts = [&](int id, const KIT_PtrList<KIT_String>& names, KIT_String& setting) {
    const ERoute direction = id == IDC_COMBO_MIDI_IN_DEV ? kInput : kOutput;
    for (int i = 0; i < names.GetSize(); ++i) AddString(dlg, id, names.Get(i)->Get());
    const std::string& awaited = gOpening.awaited.midi[direction];
    const int awaitedAt = AddAwaitedEntry(dlg, id, awaited);
    const int at = (int)Combo(dlg, id, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)setting.Get());
    if (at >= 0)
    {
      SelectIndex(dlg, id, at);
      return;
    }
    // One awaited after a restart and not back yet stays the choice, shown as not connected.
    if (awaitedAt >= 0 && awaited == setting.Get())
    {
      SelectIndex(dlg, id, awaitedAt);
      return;
    }
    // Without its server no port is listed: the stored one stays until it answers.
    if (!MidiPortsKnown(direction))
    {
      SelectIndex(dlg, id, 0);
      return;
    }
    setting.Set("off");
    UpdateINI();
    SelectIndex(dlg, id, 0);
  };
  fillPorts(IDC_COMBO_MIDI_IN_DEV, mMidiInputDevNames, mState.mMidiInDev);
  fillPorts(IDC_COMBO_MIDI_OUT_DEV, mMidiOutputDevNames, mState.mMidiOutDev);

  for (int id : {IDC_COMBO_MIDI_IN_CHAN, IDC_COMBO_MIDI_OUT_CHAN})
  {
    AddString(dlg, id, "all");
    for (int c = 1; c <= kMidiChannels; ++c) AddNumber(dlg, id, c);
  }
  SelectIndex(dlg, IDC_COMBO_MIDI_IN_CHAN, mState.mMidiInChan);
  SelectIndex(dlg, IDC_COMBO_MIDI_OUT_CHAN, mState.mMidiOutChan);
  return true;
}

void IDeckAPPHost::PopulatePreferencesDialog(HWND dlg)
{
  Combo(dlg, IDC_COMBO_AUDIO_DRIVER, CB_RESETCONTENT);
  for (const char* name : kDriverNames) AddString(dlg, IDC_COMBO_AUDIO_DRIVER, name);
  SelectIndex(dlg, IDC_COMBO_AUDIO_DRIVER, mState.mAudioDriverType);
  PopulateAudioDialogs(dlg);
  PopulateMidiDialogs(dlg);
}

namespace {

// The dialog while it is open, and how deep its command handling runs now.
HWND gOpenDialog = nullptr;
int gCommandDepth = 0;
// The host's refill of the lists, put off while one of them was open.
bool gRefillPending = false;

constexpr int kLists[] = {IDC_COMBO_AUDIO_DRIVER,   IDC_COMBO_AUDIO_IN_DEV, IDC_COMBO_AUDIO_OUT_DEV,
                          IDC_COMBO_AUDIO_BUF_SIZE, IDC_COMBO_AUDIO_SR,     IDC_COMBO_AUDIO_IN_L,
                          IDC_COMBO_AUDIO_IN_R,     IDC_COMBO_AUDIO_OUT_L,  IDC_COMBO_AUDIO_OUT_R,
                          IDC_COMBO_MIDI_IN_DEV,    IDC_COMBO_MIDI_OUT_DEV, IDC_COMBO_MIDI_IN_CHAN,
                          IDC_COMBO_MIDI_OUT_CHAN};

// Whether one of the dialog's lists shows its items for the user to pick from now.
bool AListIsOpen(HWND dlg)
{
  for (int id : kLists)
    if (Combo(dlg, id, CB_GETDROPPEDSTATE)) return true;
  return false;
}

// Fills the lists again from the settings and devices as they are now. Not under an open
// list: the item picked there is taken from the items shown, so the refill follows once the
// list has closed (CBN_CLOSEUP, after the pick's CBN_SELCHANGE).
void Refill(IDeckAPPHost& host, HWND dlg)
{
  gRefillPending = AListIsOpen(dlg);
  if (!gRefillPending) host.PopulatePreferencesDialog(dlg);
}

std::string ReadFile(const char* path)
{
  std::string text;
  if (FILE* f = path && *path ? fopen(path, "rb") : nullptr)
  {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    fclose(f);
  }
  return text;
}

void NoteOpening(IDeckAPPHost& host)
{
  gOpening.ini = ReadFile(host.GetSettingsPath());
  gOpening.applied = host.GetState();
  gOpening.streamClosed = false;
}

// A stream started or a device reset while the dialog was open may have rewritten the
// file: it is written again from the restored settings.
void RestoreSettingsFile(IDeckAPPHost& host)
{
  if (ReadFile(host.GetSettingsPath()) != gOpening.ini) host.UpdateINI();
}

// Starts the stream with the settings as they are now. Without a stream it is tried again
// as at start-up, so that "the sound then starts by itself" holds when a server does not
// answer.
IDeckAPPHost::AudioStart StartOrRetry(IDeckAPPHost& host)
{
  const IDeckAPPHost::AudioStart result = host.StartAudio();
  if (result != IDeckAPPHost::AudioStart::kRunning) RetryAudioSoon();
  return result;
}

// OK and Apply: the stream starts with the chosen settings, which the host's retries use
// from now on, and awaited MIDI ports that are back open.
void ApplyChoices(IDeckAPPHost& host)
{
  const IDeckAPPHost::AudioStart result = StartOrRetry(host);
  gOpening.applied = host.GetState();
  gOpening.streamClosed = false;
  host.ConnectReturnedMidi();
  ReportStreamFailure(result);
}

// Puts back what was chosen when the dialog opened: the settings, the driver, the stream,
// the MIDI ports and the settings file. Cancel comes here, and so does a quit that ends the
// dialog.
void CancelChoices(IDeckAPPHost& host)
{
  IDeckAPPHost::AppState& cur = host.GetState();
  IDeckAPPHost::AppState& saved = host.GetTempState();
  // The stream runs (or is tried again) as at the opening unless the settings were changed,
  // an Apply started other ones, or a driver pick closed it.
  const bool sameAudio = IDeckAPPHost::AudioSettingsInStateAreEqual(cur, saved) &&
                         IDeckAPPHost::AudioSettingsInStateAreEqual(gOpening.applied, saved) && !gOpening.streamClosed;
  const bool sameMidi = IDeckAPPHost::MIDISettingsInStateAreEqual(cur, saved);
  const bool driverChanged = cur.mAudioDriverType != saved.mAudioDriverType;
  cur = saved;
  // What was awaited stays chosen: the stream and the ports below fall back without storing.
  host.SetAwaitedDevices(gOpening.awaited);
  gOpening.applied = saved;
  gOpening.streamClosed = false;
  if (!sameAudio)
  {
    if (driverChanged)
    {
      host.TryToChangeAudioDriverType();
      host.ProbeAudioIO();
      if (host.AudioRunsOnJack() != (host.GetMidiApi() == IDeckAPPHost::kMidiApiJACK)) host.OpenMidiForAudio();
    }
    host.RelistWhileAwaiting();
    StartOrRetry(host);
  }
  // The ports picked while the dialog was open are put back as the settings name them.
  if (!sameMidi)
  {
    const KIT_String in(cur.mMidiInDev), out(cur.mMidiOutDev);
    host.SelectMIDIDevice(kInput, in.Get());
    host.SelectMIDIDevice(kOutput, out.Get());
  }
  RestoreSettingsFile(host);
}

// The procedure's commands, one function each; host is the one instance.
void OnOK(IDeckAPPHost& host, HWND dlg)
{
  // An awaited device that is back is found (on ALSA and PulseAudio nothing else looks).
  host.RelistWhileAwaiting();
  if (!host.StreamPlaysTheChoices())
    ApplyChoices(host);
  else
    host.ConnectReturnedMidi();
  EndDialog(dlg, IDOK);
}

void OnApply(IDeckAPPHost& host)
{
  host.RelistWhileAwaiting();
  ApplyChoices(host);
}

void OnCancel(IDeckAPPHost& host, HWND dlg)
{
  EndDialog(dlg, IDCANCEL);
  CancelChoices(host);
}

void OnDriverChosen(IDeckAPPHost& host, HWND dlg)
{
  IDeckAPPHost::AppState& s = host.GetState();
  const int index = SelectedIndex(dlg, IDC_COMBO_AUDIO_DRIVER);
  if (index < 0 || index == s.mAudioDriverType) return;
  s.mAudioDriverType = index;
  host.TryToChangeAudioDriverType();
  gOpening.streamClosed = true;
  host.ProbeAudioIO();
  if (!host.GetInputDevices().empty()) s.mAudioInDev = host.GetAudioDeviceName((int)host.GetInputDevices()[0]);
  if (!host.GetOutputDevices().empty()) s.mAudioOutDev = host.GetAudioDeviceName((int)host.GetOutputDevices()[0]);
  s.mAudioOutChanL = 1;
  s.mAudioOutChanR = 2;
  host.PopulateAudioDialogs(dlg);
  // MIDI runs on the backend that matches the audio driver: its ports change with it.
  if (host.AudioRunsOnJack() != (host.GetMidiApi() == IDeckAPPHost::kMidiApiJACK))
  {
    host.OpenMidiForAudio();
    host.PopulateMidiDialogs(dlg);
  }
}

void OnDeviceChosen(IDeckAPPHost& host, HWND dlg, int id)
{
  IDeckAPPHost::AppState& s = host.GetState();
  const ERoute direction = id == IDC_COMBO_AUDIO_IN_DEV ? kInput : kOutput;
  const std::string name = ChosenName(dlg, id);
  if (AwaitedSelected(dlg, id)) AwaitAgain(host, false, direction, name);
  if (id == IDC_COMBO_AUDIO_IN_DEV)
  {
    s.mAudioInDev.Set(name.c_str());
    s.mAudioInChanL = 1;
    s.mAudioInChanR = 2;
  }
  else
  {
    s.mAudioOutDev.Set(name.c_str());
    s.mAudioOutChanL = 1;
    s.mAudioOutChanR = 2;
  }
  host.PopulateDriverSpecificControls(dlg);
}

void OnMidiPortChosen(IDeckAPPHost& host, HWND dlg, ERoute direction, int id)
{
  KIT_String& setting = direction == kInput ? host.GetState().mMidiInDev : host.GetState().mMidiOutDev;
  setting.Set(ChosenName(dlg, id).c_str());
  const KIT_String name(setting);
  if (AwaitedSelected(dlg, id)) AwaitAgain(host, true, direction, name.Get());
  // An awaited port picked again stays awaited: it opens once it is back.
  if (!host.SelectMIDIDevice(direction, name.Get()) && host.GetAwaitedDevices().midi[direction] != name.Get() && gHWND)
    MessageBox(dlg, "The MIDI port could not be opened.", "Error", MB_OK);
}

// Starts the set-up tool of the system chosen in the driver list (the one in use for the
// automatic choice), or says which package to install.
void OnSetupTool(IDeckAPPHost& host, HWND dlg)
{
  const SoundSystem system = host.ChosenSoundSystem();
  if (IDeckAPPHost::StartDeviceSetupTool(system).empty())
    MessageBox(dlg, SetupToolMissingMessage(system).c_str(), "Config", MB_OK);
}

// A selection in one of the lists (the high word of wParam is CBN_SELCHANGE).
void OnSelection(IDeckAPPHost& host, HWND dlg, int id)
{
  IDeckAPPHost::AppState& s = host.GetState();
  const int index = SelectedIndex(dlg, id);
  switch (id)
  {
    case IDC_COMBO_AUDIO_DRIVER: OnDriverChosen(host, dlg); break;
    case IDC_COMBO_AUDIO_IN_DEV:
    case IDC_COMBO_AUDIO_OUT_DEV: OnDeviceChosen(host, dlg, id); break;
    case IDC_COMBO_AUDIO_BUF_SIZE:
      if (index >= 0 && index < kNumBufferSizeOptions) s.mBufferSize = atoi(kBufferSizeOptions[index]);
      break;
    case IDC_COMBO_AUDIO_SR:
      if (index >= 0) s.mAudioSR = (int)Combo(dlg, id, CB_GETITEMDATA, (WPARAM)index);
      break;
    case IDC_COMBO_AUDIO_IN_L:
      if (index >= 0) ChooseLeftChannel(dlg, IDC_COMBO_AUDIO_IN_R, index, s.mAudioInChanL, s.mAudioInChanR);
      break;
    case IDC_COMBO_AUDIO_OUT_L:
      if (index >= 0) ChooseLeftChannel(dlg, IDC_COMBO_AUDIO_OUT_R, index, s.mAudioOutChanL, s.mAudioOutChanR);
      break;
    case IDC_COMBO_AUDIO_IN_R: SelectIndex(dlg, id, s.mAudioInChanR - 1); break;
    case IDC_COMBO_AUDIO_OUT_R: SelectIndex(dlg, id, s.mAudioOutChanR - 1); break;
    case IDC_COMBO_MIDI_IN_DEV: OnMidiPortChosen(host, dlg, kInput, id); break;
    case IDC_COMBO_MIDI_OUT_DEV: OnMidiPortChosen(host, dlg, kOutput, id); break;
    case IDC_COMBO_MIDI_IN_CHAN:
      if (index >= 0) s.mMidiInChan = index;
      break;
    case IDC_COMBO_MIDI_OUT_CHAN:
      if (index >= 0) s.mMidiOutChan = index;
      break;
    default: break;
  }
}

void OnCommand(IDeckAPPHost& host, HWND dlg, int id, int code)
{
  switch (id)
  {
    case IDOK: OnOK(host, dlg); return;
    case IDCANCEL: OnCancel(host, dlg); return;
    case IDC_BUTTON_APPLY: OnApply(host); return;
    case IDC_BUTTON_AUDIO_SETUP:
      if (code == BN_CLICKED) OnSetupTool(host, dlg);
      return;
    default: break;
  }
  if (code == CBN_SELCHANGE) OnSelection(host, dlg, id);
  if (code == CBN_CLOSEUP && gRefillPending) Refill(host, dlg);
}

}  // namespace

INT_PTR IDeckAPPHost::PreferencesDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM)
{
  IDeckAPPHost* host = sInstance.get();
  if (msg == WM_DESTROY && gOpenDialog == hwnd)
  {
    gOpenDialog = nullptr;
    gRefillPending = false;
  }
  if (!host) return 0;
  switch (msg)
  {
    case WM_INITDIALOG:
      // An awaited device that is back is shown as there (on ALSA and PulseAudio nothing
      // else looks for it).
      host->RelistWhileAwaiting();
      gOpening.awaited = host->GetAwaitedDevices();
      host->PopulatePreferencesDialog(hwnd);
      host->mTempState = host->mState;
      NoteOpening(*host);
      gOpenDialog = hwnd;
      gRefillPending = false;
      return 1;
    case WM_COMMAND:
    {
      // A command may run a message box's loop, in which the host's timers go on.
      ++gCommandDepth;
      OnCommand(*host, hwnd, (int)(wParam & 0xFFFF), (int)((wParam >> 16) & 0xFFFF));
      --gCommandDepth;
      return 1;
    }
    default: return 0;
  }
}

bool RestartAudioAsApplied(IDeckAPPHost& host)
{
  if (host.IsAudioRunning()) return true;
  if (!gOpenDialog) return host.RestartAudio();
  if (gCommandDepth > 0 || gOpening.streamClosed) return false;
  // The edits stay in the dialog, unapplied; the host's fall-backs (default devices, the
  // server's rate) are no choice of the user's and stay out of them.
  IDeckAPPHost::AppState& cur = host.GetState();
  const IDeckAPPHost::AppState edited = cur;
  IDeckAPPHost::CopyAudioSettings(cur, gOpening.applied);
  const bool running = host.RestartAudio();
  IDeckAPPHost::CopyAudioSettings(cur, edited);
  if (running) Refill(host, gOpenDialog);
  return running;
}

IDeckAPPHost::Returned WatchChosenDevices(IDeckAPPHost& host)
{
  const IDeckAPPHost::Returned result = gOpenDialog ? IDeckAPPHost::Returned::kNothing : host.ConnectReturnedDevices();
  host.ConnectLateDevicePorts();
  return result;
}

void IDeckAPPHost::PreferencesAborted() { CancelChoices(*this); }

}  // namespace ideck
