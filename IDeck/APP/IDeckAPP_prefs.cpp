// The Preferences dialog: its procedure, which edits the host's current settings as the
// user picks audio driver, devices, buffer size, sample rate, channels and MIDI ports, and
// the functions that fill its lists from the settings and the probed devices. OK restarts
// the stream when the settings differ from the running stream's, Apply always, Cancel (and
// a quit that ends the dialog) restores what was chosen when the dialog opened; while it is
// open the host's own retries start the applied settings, its watch connects chosen
// devices that come back, and both fill the lists again (after a list that is open has
// closed). A chosen device that is not there is shown as the choice, marked as not
// connected, read from the devices as they are listed now; nothing here but the user's picks
// changes a device name in the settings. Called by the main window's Preferences command
// (IDeckAPP_mainwnd.cpp) and the stream's timers (IDeckAPP_main.cpp). Main thread only.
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
// Cancel puts back, and whether a driver picked since then closed the stream. The choices at
// the opening are the host's temporary settings.
struct Opening
{
  std::string ini;
  bool streamClosed = false;
};
Opening gOpening;

// The entry of a chosen device that is not there: its name and this, with the item data below.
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

// Adds the entry of a chosen device or port that is not listed: its name, marked as not
// connected (once). Its position, -1 when it is listed.
int AddAwaitedEntry(HWND dlg, int id, const std::string& name)
{
  if (name.empty() || Combo(dlg, id, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)name.c_str()) >= 0) return -1;
  const std::string entry = name + kAwaitedSuffix;
  const int shown = (int)Combo(dlg, id, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)entry.c_str());
  if (shown >= 0) return shown;
  const int at = AddString(dlg, id, entry.c_str());
  Combo(dlg, id, CB_SETITEMDATA, (WPARAM)at, kAwaitedEntry);
  return at;
}

// Adds the entries of the choice and of the choice at the opening (so that the user can pick
// it again) that are not listed, and selects the choice's entry: listed (at listed, the
// first entry of its name when -1) or not.
void ShowChoice(HWND dlg, int id, const std::string& chosen, const std::string& atOpening, int listed = -1)
{
  if (listed < 0) listed = (int)Combo(dlg, id, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)chosen.c_str());
  const int awaitedAt = AddAwaitedEntry(dlg, id, chosen);
  if (atOpening != chosen) AddAwaitedEntry(dlg, id, atOpening);
  SelectIndex(dlg, id, listed >= 0 ? listed : std::max(awaitedAt, 0));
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

// Fills a device list with the names of the devices and shows the choice (ShowChoice), the
// last device of its name when two have it; the choice at the opening only while the same
// driver is chosen.
void FillDeviceList(HWND dlg, int id, const std::vector<uint32_t>& devices, IDeckAPPHost& host, ERoute direction)
{
  const IDeckAPPHost::AppState& now = host.GetState();
  const IDeckAPPHost::AppState& opening = host.GetTempState();
  const auto name = [direction](const IDeckAPPHost::AppState& s) {
    return std::string((direction == kInput ? s.mAudioInDev : s.mAudioOutDev).Get());
  };
  int listed = -1;
  for (size_t i = 0; i < devices.size(); ++i)
  {
    const KIT_String device = host.GetAudioDeviceName((int)devices[i]);
    AddString(dlg, id, device.Get());
    if (name(now) == device.Get()) listed = (int)i;
  }
  ShowChoice(dlg, id, name(now), now.mAudioDriverType == opening.mAudioDriverType ? name(opening) : name(now), listed);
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
  FillDeviceList(dlg, IDC_COMBO_AUDIO_IN_DEV, mInputDevIndices, *this, kInput);
  FillDeviceList(dlg, IDC_COMBO_AUDIO_OUT_DEV, mOutputDevIndices, *this, kOutput);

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
  // On JACK the server's rate runs, whatever rate the settings ask for: that is shown (also
  // while a chosen device is not there to list it).
  if (const unsigned rate = JackRate())
  {
    const std::string shown = std::to_string(rate);
    if (Combo(dlg, IDC_COMBO_AUDIO_SR, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)shown.c_str()) < 0)
    {
      const int at = AddString(dlg, IDC_COMBO_AUDIO_SR, shown.c_str());
      Combo(dlg, IDC_COMBO_AUDIO_SR, CB_SETITEMDATA, (WPARAM)at, (LPARAM)rate);
    }
    SelectText(dlg, IDC_COMBO_AUDIO_SR, shown.c_str());
  }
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

  // A chosen port that is not listed (gone, or its server not answering) stays the choice,
  // shown as not connected.
  const auto fillPorts = [&](int id, const KIT_PtrList<KIT_String>& names, const KIT_String& chosen,
                             const KIT_String& atOpening) {
    for (int i = 0; i < names.GetSize(); ++i) AddString(dlg, id, names.Get(i)->Get());
    ShowChoice(dlg, id, chosen.Get(), atOpening.Get());
  };
  fillPorts(IDC_COMBO_MIDI_IN_DEV, mMidiInputDevNames, mState.mMidiInDev, mTempState.mMidiInDev);
  fillPorts(IDC_COMBO_MIDI_OUT_DEV, mMidiOutputDevNames, mState.mMidiOutDev, mTempState.mMidiOutDev);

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
  gOpening.streamClosed = false;
}

// A stream started or a device reset while the dialog was open may have rewritten the
// file: it is written again from the restored settings.
void RestoreSettingsFile(IDeckAPPHost& host)
{
  if (ReadFile(host.GetSettingsPath()) != gOpening.ini) host.UpdateINI();
}

// Applies the settings' audio choices as they are now and starts the stream with them.
// Without a stream it is tried again as at start-up, so that "the sound then starts by
// itself" holds when a server does not answer.
IDeckAPPHost::AudioStart StartOrRetry(IDeckAPPHost& host)
{
  const IDeckAPPHost::AudioStart result = host.ApplyAudioChoices();
  if (result != IDeckAPPHost::AudioStart::kRunning) RetryAudioSoon();
  return result;
}

// OK and Apply: the stream starts with the chosen settings, which the host's retries use
// from now on, and chosen MIDI ports that are back open.
void ApplyChoices(IDeckAPPHost& host)
{
  const IDeckAPPHost::AudioStart result = StartOrRetry(host);
  gOpening.streamClosed = false;
  host.ReconcileMidi();
  ReportStreamFailure(result);
}

// On ALSA and PulseAudio nothing else looks for a chosen device that is not there: it is
// listed afresh when the dialog opens and before OK and Apply start it.
void RelistIfAwaiting(IDeckAPPHost& host)
{
  if (host.AwaitsChosenDevices()) host.RelistDevices();
}

// Puts back what was chosen when the dialog opened: the settings, the driver, the stream,
// the MIDI ports and the settings file. Cancel comes here, and so does a quit that ends the
// dialog.
void CancelChoices(IDeckAPPHost& host)
{
  IDeckAPPHost::AppState& cur = host.GetState();
  IDeckAPPHost::AppState saved = host.GetTempState();
  IDeckAPPHost::AppState applied = host.GetAppliedState();
  // The stream runs (or is tried again) as at the opening unless the settings were changed,
  // an Apply started other ones, or a driver pick closed it.
  const bool sameAudio = IDeckAPPHost::AudioSettingsInStateAreEqual(cur, saved) &&
                         IDeckAPPHost::AudioSettingsInStateAreEqual(applied, saved) && !gOpening.streamClosed;
  const bool sameMidi = IDeckAPPHost::MIDISettingsInStateAreEqual(cur, saved);
  const bool driverChanged = cur.mAudioDriverType != saved.mAudioDriverType;
  // The choices at the opening, awaited ones among them, are the choices again.
  cur = saved;
  gOpening.streamClosed = false;
  if (!sameAudio)
  {
    if (driverChanged)
    {
      host.TryToChangeAudioDriverType();
      host.ProbeAudioIO();
      if (host.AudioRunsOnJack() != (host.GetMidiApi() == IDeckAPPHost::kMidiApiJACK)) host.OpenMidiForAudio();
    }
    RelistIfAwaiting(host);
    StartOrRetry(host);
  }
  // The ports picked while the dialog was open are put back as the settings name them.
  if (!sameMidi) host.ReconcileMidi();
  RestoreSettingsFile(host);
}

// The procedure's commands, one function each; host is the one instance.
void OnOK(IDeckAPPHost& host, HWND dlg)
{
  RelistIfAwaiting(host);
  if (host.StreamPlaysTheChoices())
  {
    // A device picked that plays already (the default one, in place of an awaited one)
    // is the choice from now on.
    host.TakeAudioChoices();
    host.ReconcileMidi();
  }
  else
  {
    ApplyChoices(host);
  }
  EndDialog(dlg, IDOK);
}

void OnApply(IDeckAPPHost& host)
{
  RelistIfAwaiting(host);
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
  if (direction == kInput)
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
  // A port that is not there is awaited: it opens once it is back.
  if (!host.SelectMIDIDevice(direction, name.Get()) && host.MidiPortsKnown(direction) &&
      !host.MidiChoiceMissing(direction) && gHWND)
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
      host->mTempState = host->mState;
      // The lists show what is there now: on JACK always (a client may have gone or come
      // since), else while a chosen device is awaited.
      if (host->AudioRunsOnJack())
        host->RelistDevices();
      else
        RelistIfAwaiting(*host);
      host->PopulatePreferencesDialog(hwnd);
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
  // The restart starts the applied settings; the edits stay in the dialog, unapplied.
  const bool running = host.RestartAudio();
  if (running) Refill(host, gOpenDialog);
  return running;
}

IDeckAPPHost::Reconciled WatchChosenDevices(IDeckAPPHost& host)
{
  // Not inside a command of the dialog's (a message box of its may be open meanwhile).
  if (gCommandDepth > 0) return IDeckAPPHost::Reconciled::kNothing;
  const IDeckAPPHost::Reconciled result = host.ReconcileDevices();
  if (gOpenDialog && result != IDeckAPPHost::Reconciled::kNothing) Refill(host, gOpenDialog);
  return result;
}

void IDeckAPPHost::PreferencesAborted() { CancelChoices(*this); }

}  // namespace ideck
