// ideck::IDeckAPPHost: the standalone application's host. It owns the plug-in, the audio
// driver and the MIDI input and output objects. It keeps the device settings in its
// settings file, opens the audio stream and runs the plug-in in 64-frame sub-blocks in the
// stream's callback, lists the MIDI ports, opens a port or a virtual port by name, and
// feeds the MIDI input into the plug-in's queues. On JACK, audio and MIDI share one JACK
// client of the host's own (JackClient): MIDI input is read, and MIDI output written at
// its frame, in the cycle that plays the audio.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <semaphore.h>

#include "IDeck/APP/IDeckAPP_jackclient.h"
#include "IDeck/APP/IDeckAPP_jackmidiin.h"
#include "IDeck/APP/IDeckAPP_midiout.h"
#include "IDeck/APP/IDeckAPP_outputholds.h"
#include "IDeck/APP/IDeckAPP_soundhelp.h"
#include "IDeck/IDeckConfig.h"
#include "KIT/KIT_PtrList.h"
#include "KIT/KIT_String.h"
#include "KIT/sash/sash-types.h"

#include <RtAudio.h>

class RtMidi;
class RtMidiIn;
class RtMidiOut;

namespace ideck {

class IDeckAPP;
struct InstanceInfo;
struct IMidiMsg;
struct ISysEx;

// The buffer sizes (frames) the host offers.
inline constexpr const char* kBufferSizeOptions[] = {"32",  "64",   "96",   "128",  "192", "256",
                                                     "512", "1024", "2048", "4096", "8192"};
inline constexpr int kNumBufferSizeOptions = 11;

// Ramps one device buffer of non-interleaved channels (channel c starts frames * c samples
// in): fading in multiplies frame i by i / frames, fading out by (frames - 1 - i) / frames.
// Nothing happens when channels or frames are 0 or less.
void ApplyFades(double* buffer, int channels, int frames, bool fadeOut);

// A list of device names that owns its strings: Clear and the destructor delete them.
class NameList : public KIT_PtrList<KIT_String>
{
public:
  NameList() = default;
  NameList(const NameList&) = delete;
  NameList& operator=(const NameList&) = delete;
  ~NameList() { Clear(); }

  // Appends a copy of name; a name the list cannot hold is dropped.
  void AddCopy(const char* name)
  {
    KIT_String* s = new KIT_String(name);
    if (!Add(s)) delete s;
  }
  void Clear() { Empty(true); }
};

// The end of a stream's faded last buffer, told by its callback (a post takes no lock) to
// the main thread, which waits for it a bounded time.
class StreamEndSignal
{
public:
  StreamEndSignal() { mMade = sem_init(&mSem, 0, 0) == 0; }
  ~StreamEndSignal()
  {
    if (mMade) sem_destroy(&mSem);
  }
  StreamEndSignal(const StreamEndSignal&) = delete;
  StreamEndSignal& operator=(const StreamEndSignal&) = delete;

  void Post()
  {
    if (mMade) sem_post(&mSem);
  }
  // Forgets an earlier post.
  void Clear()
  {
    while (mMade && sem_trywait(&mSem) == 0)
    {}
  }
  // True when a post came within ms.
  bool Wait(int ms);

private:
  sem_t mSem;
  bool mMade = false;
};

class IDeckAPPHost : private JackClient::Handler
{
public:
  // The user's audio and MIDI choices, as kept in the settings file.
  struct AppState
  {
    KIT_String mAudioInDev{"Built-in Input"};
    KIT_String mAudioOutDev{"Built-in Output"};
    KIT_String mMidiInDev{"off"};
    KIT_String mMidiOutDev{"off"};
    int mAudioDriverType = 0;
    int mAudioSR = 44100;
    int mBufferSize = 512;
    int mMidiInChan = 0;  // 0 = all
    int mMidiOutChan = 0;  // 0 = all
    int mAudioInChanL = 1;
    int mAudioInChanR = 2;
    int mAudioOutChanL = 1;
    int mAudioOutChanR = 2;

    // Every field equal (names as strings).
    bool operator==(const AppState& other) const;
    bool operator!=(const AppState& other) const { return !(*this == other); }
  };

  // The settings' driver numbers. Automatic picks JACK when a server answers, else
  // PulseAudio when a server answers, else ALSA.
  enum EAudioDriver : int
  {
    kDriverAutomatic = 0,
    kDriverJACK = 1,
    kDriverPulseAudio = 2,
    kDriverALSA = 3,
    kNumAudioDrivers
  };

  // The frames the plug-in processes at a time, whatever the device's buffer size.
  static constexpr int kSubBlockSize = 64;

  // The MIDI library's backend: JACK MIDI when audio runs on JACK, else the ALSA sequencer.
  enum EMidiApi : int
  {
    kMidiApiALSA = 0,
    kMidiApiJACK = 1
  };

  // Makes a plug-in for a host: the application's is ideck::MakePlug, handed in by main().
  using PlugFactory = IDeckAPP* (*)(const InstanceInfo& info);

  // Makes the plug-in with the factory and an InstanceInfo that points at this host. No
  // device or port is touched.
  explicit IDeckAPPHost(PlugFactory factory);
  // Marks the host exiting, closes the audio stream (faded), closes and deletes the MIDI
  // objects, deletes the audio driver, and the plug-in last. A derived host calls
  // CloseDevices() in its own destructor: the stream's thread calls its overrides until then.
  virtual ~IDeckAPPHost();
  // The destructor's first steps, without the plug-in: for an end that cannot delete it
  // (the display went away under its editor).
  void CloseDevices();

  IDeckAPPHost(const IDeckAPPHost&) = delete;
  IDeckAPPHost& operator=(const IDeckAPPHost&) = delete;

  IDeckAPP* GetPlug() const { return mPlug.get(); }

  // --- The one host of the application ---

  // Makes a new host for the factory's plug-in and keeps it as the one instance, deleting
  // any earlier one. With a client name (the application's start-up), the JACK client
  // starts connecting on its own thread while the plug-in is built.
  static IDeckAPPHost* Create(PlugFactory factory, const char* jackClientName = nullptr);
  // The one instance (owned); emptied, and the host deleted, when the application ends.
  static std::unique_ptr<IDeckAPPHost> sInstance;

  // --- Start-up and settings (main thread) ---

  // Tells the plug-in its host, reads and rewrites the settings file, makes the audio
  // driver and probes its devices, opens the MIDI ports, then resets and activates the
  // plug-in. On JACK the plug-in is reset and activated first and the stream starts
  // unconnected before the devices are probed; TryToChangeAudio, which follows Init,
  // connects it (or closes it when no device fits). False when the settings folder cannot
  // be made: that is reported, and start-up goes on with the default settings.
  bool Init();
  // Finds or makes the settings folder and reads the settings file into the current
  // settings (values a file cannot sensibly hold are replaced by their defaults), then
  // writes every key back. False when the folder cannot be made. A folder that cannot be
  // made and a settings file that is a folder are reported once, naming the path and the
  // reason; the defaults are used.
  bool InitState();
  // The settings file's path ("" before InitState).
  const char* GetSettingsPath() const { return mINIPath.Get(); }
  // Whether the audio settings (driver, devices, rate, buffer size, the four channel
  // numbers), or the MIDI settings (devices, channels), of two records are equal.
  static bool AudioSettingsInStateAreEqual(AppState& a, AppState& b);
  static bool MIDISettingsInStateAreEqual(AppState& a, AppState& b);
  // Copies the audio settings (those AudioSettingsInStateAreEqual compares) of from into to.
  static void CopyAudioSettings(AppState& to, const AppState& from);

  // --- Audio devices (main thread) ---

  // Closes the stream and makes a new audio driver for the current driver number (an
  // unknown number counts as automatic). True when a driver exists afterwards.
  bool TryToChangeAudioDriverType() { return ChangeAudioDriver(mState.mAudioDriverType); }
  // The same for a driver number.
  bool ChangeAudioDriver(int type);
  // The audio library's driver for a settings' driver number other than JACK (which the
  // host's own client serves); null when the library cannot make one. The device count of
  // a driver chosen by counting its devices (the automatic choice) is kept in count, else
  // -1, so that it is not asked twice. A test host may make a driver of another of the
  // library's systems, one that runs on the machine, to stand in for ALSA or PulseAudio.
  virtual std::unique_ptr<RtAudio> MakeLibraryDriver(int type, int& count);
  // Rebuilds the device lists and names and records the default devices; prints them.
  void ProbeAudioIO();
  // The name at position device of the device names, "" outside the list.
  KIT_String GetAudioDeviceName(int device) const;
  // The position of the first device whose name is exactly name, or -1.
  int GetAudioDeviceIdx(const char* name) const;
  // The sample rates a device offers, as probed (empty for an unknown device).
  const std::vector<unsigned int>& GetDeviceSampleRates(int device) const;
  // The devices with input, and with output channels (positions in the enumeration).
  const std::vector<uint32_t>& GetInputDevices() const { return mInputDevIndices; }
  const std::vector<uint32_t>& GetOutputDevices() const { return mOutputDevIndices; }
  // The device's information as the last probe found it; null for a device it did not list.
  const RtAudio::DeviceInfo* GetProbedDeviceInfo(int device) const;
  // The driver's API name shown to users ("JACK", "Pulse", "ALSA"); "" without a driver.
  const char* GetAudioApiName() const;
  // Whether the driver in use is JACK.
  bool AudioRunsOnJack() const { return mAudioOnJack; }
  // Whether an audio driver exists: the audio library's, or the host's JACK client.
  bool HasAudioDriver() const { return mDAC || mAudioOnJack; }
  // The audio library's driver; null on JACK, which the host's own client serves.
  RtAudio* GetAudioDriver() const { return mDAC.get(); }
  // The host's JACK client, null while neither audio nor MIDI runs on JACK.
  JackClient* GetJackClient() const { return mJack.get(); }

  // --- Audio stream ---

  // Applies the current settings' audio choices (the stream plays them from now on, the
  // host's own restarts too) and starts the stream with them (StartAudio). False when no
  // stream was started.
  bool TryToChangeAudio() { return ApplyAudioChoices() == AudioStart::kRunning; }
  // What TryToChangeAudio did: a stream runs; no device to play on (the cause was said,
  // unless the host is trying again by itself); or the stream did not open (nothing said:
  // the caller tells the user).
  enum class AudioStart : int
  {
    kRunning,
    kNoDevice,
    kStreamFailed
  };
  AudioStart ApplyAudioChoices();
  // The current settings' audio choices become the applied ones without a new stream: the
  // one running plays them already (StreamPlaysTheChoices).
  void TakeAudioChoices() { CopyAudioSettings(mApplied, mState); }
  // Finds the devices the applied audio choices name, falls back to the default devices
  // for those that are not listed (storing that only at start-up: later they are awaited),
  // and opens the stream with the applied rate and buffer size (InitAudio).
  AudioStart StartAudio();
  // The system the audio driver runs on (kNone without a driver), and the one the
  // settings choose: the driver's for the automatic choice.
  SoundSystem GetSoundSystem() const;
  SoundSystem ChosenSoundSystem() const;
  // What the host sees now of the sound system, for the message when no device answers.
  NoSoundFacts GetNoSoundFacts() const;
  // Closes any stream, prepares the plug-in and opens and starts a stream on the devices
  // (positions in the driver's enumeration). On JACK the wait for the server is bounded:
  // a stream the server has not answered yet counts as started and plays once it does. A rate the output device does not offer is
  // replaced by the device's own rate (and stored). False when no stream runs afterwards.
  bool InitAudio(unsigned int inputDevice, unsigned int outputDevice, unsigned int sampleRate,
                 unsigned int bufferFrames);
  // Ends a running stream with a faded last buffer (waiting for it at most a bounded
  // time, and not at all for a server that has stopped answering) and closes it. Does
  // nothing without a driver or an open stream.
  void CloseAudio();
  // The stream callback (the audio device's thread); userData is the host. Always 0.
  static int AudioCallback(void* outputBuffer, void* inputBuffer, unsigned int frames, double streamTime,
                           unsigned int status, void* userData);
  // Whether a stream is open and running.
  bool IsAudioRunning() const;
  // For a stream that failed to start (or stopped): makes the driver anew and, when it
  // lists devices, probes them, makes MIDI anew when it must move to the matching backend,
  // a chosen port is not open or the stream was lost (its clients went with the server),
  // and tries the stream again. True when a stream runs afterwards. Says nothing when it
  // fails: the cause was said once, when sound first did not start.
  bool RestartAudio();
  // Whether the stream that InitAudio started has stopped by itself since: its server or
  // device went away; the stream and the MIDI ports are closed then. True once per loss;
  // closing the stream on purpose is no loss. Main thread.
  bool CheckAudioLost();

  // Resets the stream state for a new stream of the given rate and granted buffer size,
  // sets the plug-in's block size to 64 and its rate, resets it, and sizes the channel
  // pointer lists and the staging buffers. Called by InitAudio with no stream running; a
  // test may call it to drive AudioCallback directly.
  void PrepareStream(double sampleRate, unsigned int bufferFrames, int inputChannels, int outputChannels);
  // Asks the callback for the faded last buffer (the callback then sets the done flag).
  void RequestEnding() { mEnding.store(true, std::memory_order_release); }
  bool IsEnding() const { return mEnding.load(std::memory_order_acquire); }
  bool IsDone() const { return mDone.load(std::memory_order_acquire); }
  double GetSampleRate() const { return mSampleRate; }
  unsigned int GetBufferSize() const { return mBufferSize; }
  uint32_t GetSamplesElapsed() const { return mSamplesElapsed; }
  // Whether device buffers go through the host's 64-frame staging buffers (a granted
  // buffer size that is not a whole number of sub-blocks).
  bool IsStaged() const { return mStaged; }
  // CLOCK_MONOTONIC time in nanoseconds of the stream's first callback, 0 until it came.
  int64_t GetFirstCallbackTime() const { return mFirstCallbackNs.load(std::memory_order_acquire); }

  AppState& GetActiveState() { return mActiveState; }
  AppState& GetTempState() { return mTempState; }
  // Shows, on the main window, the error message said on the terminal before the window
  // existed (a device missing at start-up), once; one that no sound could start closes
  // by itself once the sound runs.
  void ShowPendingErrorMessage();
  // The Preferences dialog ended without OK or Cancel (a quit ended it): what its Cancel
  // puts back is put back (settings, driver, stream, MIDI ports, settings file), so that a
  // quit that is then cancelled leaves them as they were.
  void PreferencesAborted();

  // --- MIDI ports (main thread) ---

  // Chooses the MIDI backend for the next InitMidi, to match the audio driver.
  void SetMidiApiForAudio(bool audioRunsOnJack) { mMidiApi = audioRunsOnJack ? kMidiApiJACK : kMidiApiALSA; }
  EMidiApi GetMidiApi() const { return mMidiApi; }

  // Makes the MIDI input and output objects (replacing earlier ones), installs the input
  // callback and lets SysEx and active sensing through. False, with the failed object
  // absent, when the library cannot make one; the message is printed. On JACK both are
  // ports of the host's own client (JackMidiPort), whose input is read in its cycle.
  bool InitMidi();
  // Fills the port name lists: "off", "virtual input"/"virtual output", then every port.
  // False when either MIDI object is missing (the lists then stay as they are).
  bool ProbeMidiIO();
  // Makes MIDI anew on the backend that matches the audio driver, lists its ports afresh
  // and opens the ports named in the settings.
  void OpenMidiForAudio();
  // 0 for "off", 1 for the virtual port of that direction, n + 2 for the library's port n
  // whose name is exactly name; -1 for anything else or without a MIDI object.
  int GetMIDIPortNumber(ERoute direction, const char* name) const;
  // Sets the direction to the port named: closes the port open (an output first gets the
  // release of what it was sent and holds; what an input's keys and pedals held is let go
  // of) and opens the one named ("off": none). The port set already is left open (on JACK
  // its connection is asked for again). A name that matches no port stores "off" in the
  // settings at start-up (before the first stream); later the choice is kept and the port
  // awaited (MidiChoiceMissing; on JACK the host's port then waits for its peer), as while
  // the ports cannot be known (MidiPortsKnown). False when the direction has no MIDI object,
  // when the port is awaited, or when the library fails to open the port (the port then
  // stays closed and the stored setting is kept, so that it is tried again next time).
  bool SelectMIDIDevice(ERoute direction, const char* name);
  // Whether the direction's ports can be listed now: false only for MIDI on JACK while the
  // server does not answer. Then a stored port name is kept rather than turned "off".
  bool MidiPortsKnown(ERoute direction) const;

  // --- The chosen devices and what is connected (main thread; IDeckAPP_devices.cpp) ---
  //
  // The chosen devices are the settings' names: the MIDI ports of the current settings, and
  // for the stream the audio choices last applied (start-up, OK, Apply, Cancel; the host's
  // own restarts start those, not the ones Preferences is still editing). They change only
  // by the user's picks and, at start-up, by the fall-back for a device that is not there
  // (stored). What is connected follows from them: the stream plays on the chosen audio
  // devices when they are listed, else on the default ones; a chosen MIDI port is open once
  // it is listed. A chosen device that is not there is awaited, shown as not connected,
  // and never replaced: ReconcileDevices connects it once it is back, and touches nothing
  // else. It runs on every change of the server's graph (the stream's watch) and after the
  // choices change.

  enum class Reconciled : int
  {
    kNothing,  // nothing came or went since the last look
    kLooked,  // the devices were listed afresh and connected as chosen
    kStreamRestarted,  // the stream plays on the chosen audio devices, back now
    kStreamFailed  // the stream was closed and did not start again: it counts as lost
  };
  // The audio choices the stream is to play (those of the settings, as last applied).
  const AppState& GetAppliedState() const { return mApplied; }
  // Whether the applied audio choice of a direction names no device listed with channels of
  // that direction (the input only when the plug-in takes input).
  bool AudioChoiceMissing(ERoute direction) const;
  // Whether the chosen MIDI port of a direction is a port that is not listed now (never for
  // "off" and the virtual ports, nor while its server does not answer).
  bool MidiChoiceMissing(ERoute direction) const;
  // Whether a chosen device is awaited: one of the above.
  bool AwaitsChosenDevices() const;
  // Lists the audio devices and the MIDI ports afresh, so that the lists show what is there.
  void RelistDevices();
  // Whether the stream runs and plays the choices: the active settings equal the current
  // ones, where a chosen device that is not listed counts as the one that plays in its place
  // (starting again would change nothing).
  bool StreamPlaysTheChoices() const;
  // On JACK, once ports or clients came or went since the last look (or always when forced):
  // lists the devices afresh, opens the chosen MIDI ports that are there and not connected,
  // marks those that went, starts the stream anew on its chosen devices when they are back,
  // and connects the ports of the devices it plays on that came (ReconcileStreamPorts).
  Reconciled ReconcileDevices(bool force = false);
  // The MIDI ports as chosen: a listed one open and connected, one that went let go of
  // (what it held released) and awaited. Either backend.
  void ReconcileMidi();
  // On JACK, while a stream plays: connects the ports of the devices it plays on that came
  // since it started or since the last look (a client that registers ports once it runs, or
  // that came back), up to the stream's channels; each channel keeps its device port, one
  // that went leaves its channel unconnected until it is back. Nothing else is touched, and
  // the stream plays on meanwhile; while the client is busy, the next look does it. True
  // when it asked for other connections.
  bool ReconcileStreamPorts();
  // The name of the output device the stream plays on ("" before a stream).
  const char* GetStreamOutputName() const { return mStreamOutDev.Get(); }

  // The library's input callback (MIDI input thread); userData is the host. Short messages
  // (1 to 3 bytes) and SysEx (4 to 512 bytes) go into the plug-in's queues; longer ones and
  // everything after the host started exiting are dropped. Allocates nothing.
  static void MIDICallback(double deltaTime, std::vector<unsigned char>* message, void* userData);

  // --- MIDI output (the caller's thread, the audio thread for the instrument's notes) ---
  //
  // On the ALSA sequencer each message is a system call, so there the messages are queued
  // (without allocating, locking or blocking) and a thread of the host's own, running while
  // the output port is open, sends them in the same order. On JACK a message sent in the
  // host's process cycle is written into the output port at its frame (the sub-block's
  // first frame plus the message's offset); one from another thread goes out at the start
  // of the next cycle (JackClient::QueueMidi). A device change on the main thread waits
  // until no sender is inside the output object before it closes or replaces it
  // (StopMidiOutput).

  // Sends a short message as 1, 2 or 3 bytes, as many as its status byte calls for. False
  // when nothing was sent or queued: no output port is open, the status byte is not a
  // status, the queue is full, or the library failed. A stand-in host may override these
  // to capture the output.
  virtual bool SendMidiOutput(const IMidiMsg& msg);
  // Sends a SysEx message as it is (up to SysExData::kMaxSize bytes when queued); false
  // for an empty message or when nothing was sent or queued.
  virtual bool SendSysExOutput(const ISysEx& msg);
  // Whether an output port (or the virtual output port) is open.
  bool IsMidiOutputOpen() const { return mMidiOutPortOpen.load(std::memory_order_acquire); }
  // Whether the open output port's messages go through the sending thread.
  bool IsMidiOutputQueued() const { return mMidiOutQueued.load(std::memory_order_acquire); }
  // The messages dropped because the sending thread's queue was full.
  uint64_t GetMidiOutputDropCount() const { return mMidiOutSender.GetDropCount(); }

  // The number of bytes a short message with this status byte has: 3 for notes,
  // polyphonic pressure, controllers, pitch bend and song position; 2 for program change,
  // channel pressure, time code and song select; 1 for the other system messages; 0 for a
  // data byte (below 0x80) or the SysEx start 0xF0, which is no short message.
  static int ShortMessageSize(unsigned char status);

  // --- The main window and the Preferences dialog (main thread; IDeckAPP_mainwnd.cpp,
  // IDeckAPP_prefs.cpp). The dialog procedures are static and reach the host through
  // sInstance. ---

  static INT_PTR MainDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static INT_PTR PreferencesDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  // Fill the Preferences controls from the current settings and the device lists.
  void PopulateAudioDialogs(HWND dlg);
  void PopulateDriverSpecificControls(HWND dlg);
  void PopulateAudioInputList(HWND dlg, const RtAudio::DeviceInfo* info);
  void PopulateAudioOutputList(HWND dlg, const RtAudio::DeviceInfo* info);
  void PopulateSampleRateList(HWND dlg, const RtAudio::DeviceInfo* input, const RtAudio::DeviceInfo* output);
  bool PopulateMidiDialogs(HWND dlg);
  void PopulatePreferencesDialog(HWND dlg);
  // Opens the plug-in's editor in the window: true when there is one to show.
  bool OpenWindow(HWND hwnd);
  void CloseWindow();
  // Starts the first set-up tool for the system found on PATH (SetupToolsFor), without a
  // shell. The path started, or "" when none was found or it could not start.
  static std::string StartDeviceSetupTool(SoundSystem system);
  // The server's period and rate while the driver is JACK and its server answers, else 0:
  // Preferences shows what runs.
  unsigned JackPeriod() const;
  unsigned JackRate() const;

  // --- Settings ---
  AppState& GetState() { return mState; }
  // Writes the settings file from the current settings. False when it could not be
  // written: that is reported once (naming the file and the reason), and again only after
  // a write has succeeded in between; a write the user asked for (OK in Preferences) is
  // reported whenever it fails.
  bool UpdateINI(bool userAsked = false);
  // Writes one number of the current settings alone, as UpdateINI reports: a value the host
  // sets by itself, with Preferences perhaps holding the user's edits of the others.
  bool UpdateINISetting(int AppState::*number);

  const KIT_PtrList<KIT_String>& GetMidiInputDevNames() const { return mMidiInputDevNames; }
  const KIT_PtrList<KIT_String>& GetMidiOutputDevNames() const { return mMidiOutputDevNames; }
  // The MIDI input and output objects: the library's on the ALSA sequencer, the host's own
  // client's on JACK (JackMidiPort); null when absent.
  RtMidi* GetMidiIn() const;
  RtMidi* GetMidiOut() const;

  // Set when the host is being destroyed: the MIDI callback then drops its input.
  bool IsExiting() const { return mExiting.load(std::memory_order_acquire); }

protected:
  // For a stand-in host that runs the plug-in without a stream: MIDI input is taken (true)
  // as while a stream runs. The host's own streams set it as they are prepared and closed.
  void SetMidiInputLive(bool live) { mMidiInputLive.store(live, std::memory_order_release); }
  // Deletes the MIDI objects (cancelling the input callback and closing both ports first).
  void CloseMidi();
  // Deletes the MIDI output object (its port closed first), then the input object (its
  // callback cancelled and its port closed first).
  void DeleteMidiOut();
  void DeleteMidiIn();

  // Whether an output port opened now sends through the sending thread: on the ALSA
  // sequencer. A test host may choose the thread on JACK as well.
  virtual bool WantsMidiOutputThread() const { return mMidiApi == kMidiApiALSA; }
  // Marks the output port closed for senders and ends the sending thread (what it holds is
  // sent first): called before the output port closes or the output object goes.
  void StopMidiOutput();
  // Marks the open output port open for senders, with its sending thread where one is
  // wanted (started before senders see the port open).
  void StartMidiOutput();
  // Senders stopped (StopMidiOutput), sends the output port what it was sent and holds, a
  // release for each, and waits a bounded time until they are out; they count as left
  // (MidiOutputHolds). Only counted as left when the port cannot take them.
  void ReleaseMidiOutput();
  // The input port was closed or its peer went: once processing has taken what came from
  // it (a bounded wait while a stream runs), it lets go of what its keys and pedals held.
  void LetGoOfMidiInput();
  // The port set in a direction went (its peer is no longer listed): what was sent to it or
  // held through it is let go of, and it is awaited.
  void MidiPortWentAway(ERoute direction);
  // Closes the direction's port: the output's releases sent first, the input's holds let go.
  void ClosePort(ERoute direction, RtMidi& midi);
  // Any thread: one message to the open output port, or to the sending thread's queue.
  // On JACK, inside the cycle, it is written at the running sub-block's frame + offset.
  bool SendToOutput(const unsigned char* bytes, size_t size, int offset);
  // The sending thread's sink: one message to the output object, errors printed.
  static void WriteMidiOutput(void* host, const unsigned char* bytes, size_t size);

  // One device buffer (audio thread).
  void ProcessAudio(double* output, double* input, unsigned int frames);
  // Asks the callback for the faded last buffer and waits for it a bounded time. False
  // when a JACK server ran no cycle for a while (it stalled).
  bool AwaitFadeOut();

  // A stream was opened and started on the devices (positions in the enumeration): the
  // active settings are taken, naming the devices that play, and errors are news again.
  void StreamOpened(unsigned inputDevice, unsigned outputDevice);
  // RestartAudio's work, while it is marked retrying.
  bool RetryAudio();

  // Announces every parameter to the plug-in (reset), then activates it.
  void ResetAndActivatePlug();

  // --- JACK (IDeckAPP_jack.cpp) ---

  // The JACK client, made (or made anew when its server is gone) and waited for at most
  // waitMs; null only when none can be made.
  JackClient* EnsureJack(int waitMs);
  // Takes the stream's audio ports away (they outlive a stream, for the next one on JACK).
  void DropJackAudioPorts();
  // Lets the client go when neither audio nor MIDI uses it.
  void ReleaseJackIfUnused();
  // Takes the devices (positions in the enumeration; the input only when the plug-in has
  // inputs) as the stream's, and gives their ports to its channels (AssignStreamPorts).
  void ChooseJackDevices(unsigned inputDevice, unsigned outputDevice, int nIn, int nOut,
                         std::vector<std::string>& capture, std::vector<std::string>& playback);
  // Gives each channel of the stream (nIn and nOut, at most the client's) that has no port of
  // its device yet the device's first port that no channel has, in the server's order; a
  // channel keeps its port once it has one. True when a channel got a port.
  bool AssignStreamPorts(int nIn, int nOut);
  // The stream's buffers and state made for the channels (at most the client's), then its
  // ports set and connected to capture and playback; false (ports dropped) when the server
  // refused them. The stream is not switched on.
  bool OpenJackPorts(unsigned sampleRate, int nIn, int nOut, const std::vector<std::string>& capture,
                     const std::vector<std::string>& playback);
  // Opens the stream on the JACK client: false when the server refused it.
  bool InitJackStream(unsigned inputDevice, unsigned outputDevice, unsigned sampleRate, int nIn, int nOut);
  // At start-up on JACK: the stream's ports made and the stream started at the server's
  // rate before the devices are listed, unconnected (listing walks the server's whole
  // port table). False when it did not start.
  bool StartJackStreamEarly();
  // Connects the stream StartJackStreamEarly started to the devices, when it fits them
  // (rate and channels); else closes it. False when it was closed.
  bool ConnectEarlyJackStream(unsigned inputDevice, unsigned outputDevice, unsigned sampleRate, int nIn, int nOut);
  // One JACK cycle (process thread): MIDI input gathered, audio played in sub-blocks with
  // the input handed over per sub-block, MIDI output written at its frames.
  void JackCycle(JackClient& client, uint32_t frames) override;
  // The MIDI input of the cycle, joined into whole messages and held (process thread).
  void GatherJackInput(JackClient& client);
  // Hands the held input up to frame end to the plug-in, offsets counted from start, as far
  // as its room for one sub-block goes.
  void DeliverJackInput(uint32_t start, uint32_t end);
  // Shows an error to the user: a message box on the main window, else standard error,
  // where a text shown just before is not repeated (a stream tried again and again).
  void ShowErrorMessage(const char* text);
  // Shows a problem with the settings file unless one was shown since the last write that
  // succeeded.
  void ReportSettingsProblem(const std::string& text);
  // Writes every setting, or the number only alone (UpdateINI, UpdateINISetting).
  bool WriteSettings(bool userAsked, int AppState::*only);

  // Owned objects are held in unique_ptr; the destructor ends them in order (streams,
  // MIDI, driver, plug-in last). An allocation that fails throws and ends the process:
  // the host does not run on without its objects. Only the KIT lists, whose growth
  // reports failure by value, drop the item they could not hold.
  std::unique_ptr<IDeckAPP> mPlug;
  // The JACK client: made before, and deleted after, the MIDI objects that use it.
  std::unique_ptr<JackClient> mJack;
  // The MIDI objects, at most one of each pair; any may be absent.
  std::unique_ptr<RtMidiIn> mAlsaMidiIn;
  std::unique_ptr<JackMidiPort> mJackMidiIn;
  std::unique_ptr<RtMidiOut> mMidiOut;  // the ALSA sequencer's output
  std::unique_ptr<JackMidiPort> mJackMidiOut;
  EMidiApi mMidiApi = kMidiApiALSA;

  // Whether a port (or virtual port) of the output object is open: nothing is sent
  // otherwise. Written on the main thread, read by the sending thread.
  std::atomic<bool> mMidiOutPortOpen{false};
  // Whether the open port's messages are queued for the sending thread (set before the
  // port is marked open).
  std::atomic<bool> mMidiOutQueued{false};
  // Senders inside SendToOutput: the main thread waits for none before it closes or
  // replaces the output object.
  std::atomic<int> mMidiOutUsers{0};
  MidiOutputSender mMidiOutSender;
  // What the output was sent and holds, and what outputs left held (SendToOutput follows
  // every short message; ReleaseMidiOutput lets go of it at the port being left).
  MidiOutputHolds mOutputHolds;
  // The port each direction is set to ("off", the virtual port's name or a port's), and
  // whether that port is awaited: not there, so not connected (main thread).
  std::string mMidiPortName[2] = {"off", "off"};
  bool mMidiPortAway[2] = {false, false};

  AppState mState;  // current settings
  AppState mTempState;  // copy taken when the Preferences dialog opens
  AppState mActiveState;  // copy taken when a stream was opened

  std::unique_ptr<RtAudio> mDAC;  // the audio library's driver, may be absent
  bool mAudioOnJack = false;  // the driver is the host's JACK client
  // The driver's device count when it was just taken (choosing the automatic driver),
  // for the probe that follows; -1 when the probe must count.
  int mKnownDeviceCount = -1;
  int mDefaultInputDevice = -1;
  int mDefaultOutputDevice = -1;
  KIT_String mINIPath;
  bool mSettingsProblemReported = false;
  std::string mLastErrorPrinted;
  // Set while the host tries the stream again by itself: a failure then says nothing.
  bool mRetrying = false;
  // From construction to the end of the first stream start: a chosen device that is not
  // there falls back, and the fall-back is stored. Afterwards it is awaited.
  bool mStartingUp = true;
  // The audio choices the stream is to play, as last applied (see GetAppliedState).
  AppState mApplied;
  // The server's registration count at the last look at the devices; UINT64_MAX makes the
  // next look come at once (a new client counts from 0).
  uint64_t mGraphSeen = UINT64_MAX;
  KIT_String mStreamOutDev;
  // An error said before the main window existed, shown on it once it does; the message
  // that no sound could start closes by itself once the sound runs (IDeckAPP_soundnotice.h).
  std::string mPendingError;
  bool mPendingErrorIsSound = false;
  std::vector<uint32_t> mInputDevIndices;  // devices with input channels
  std::vector<uint32_t> mOutputDevIndices;  // devices with output channels
  NameList mAudioIDDevNames;  // one per device
  // Per device, as probed: the sample rates it offers and its preferred one.
  std::vector<std::vector<unsigned int>> mDeviceSampleRates;
  std::vector<unsigned int> mDevicePreferredRates;
  std::vector<RtAudio::DeviceInfo> mDeviceInfos;

  // Stream state: written by InitAudio while no stream runs, then by the callback only
  // (the ending flag by the main thread).
  double mSampleRate = 44100.0;
  uint32_t mSamplesElapsed = 0;
  uint32_t mWaitCount = 0;
  unsigned int mBufferSize = 512;
  uint32_t mSubBlockPos = 0;
  std::atomic<bool> mEnding{false};
  std::atomic<bool> mDone{false};
  // Posted by the callback once, when mDone turns true: the close waits on it.
  StreamEndSignal mDoneSignal;
  std::atomic<int64_t> mFirstCallbackNs{0};
  // The stream on the JACK client plays (main thread writes, the cycle reads).
  std::atomic<bool> mJackStreamOn{false};
  // The stream runs, started at start-up before the devices were listed, and waits for
  // its connections (main thread).
  bool mJackEarlyStream = false;
  // The stream's devices on JACK (names, capture and playback; "" for none) and the port of
  // theirs each channel is connected to ("" for none yet): ports that come later are given
  // to the channels without one (ReconcileStreamPorts). Main thread.
  std::string mJackDevices[2];
  std::vector<std::string> mJackDevicePorts[2];
  // Cycle state (process thread): the running sub-block's first frame, the input held
  // until its sub-block.
  JackClient* mJackCycle = nullptr;
  uint32_t mSubBlockFrame = 0;
  JackMidiInput mJackInput;
  MidiEventJoiner mJackJoiner;
  // The input's left-out types: 1 SysEx, 2 timing, 4 active sensing (as the library's).
  std::atomic<uint8_t> mJackIgnore{7};
  std::vector<double> mJackOut;  // kJackMaxFrames per channel
  std::vector<double> mJackIn;
  // Main thread: a stream was started and not closed on purpose since; MIDI must be made
  // anew at the next restart.
  bool mStreamStarted = false;
  bool mMidiLost = false;
  int mStreamInChannels = 0;
  int mStreamOutChannels = 0;
  bool mStaged = false;
  std::vector<double> mStageIn;  // kSubBlockSize frames per input channel
  std::vector<double> mStageOut;  // kSubBlockSize frames per output channel
  KIT_PtrList<double> mInputPtrs;
  KIT_PtrList<double> mOutputPtrs;

  NameList mMidiInputDevNames;
  NameList mMidiOutputDevNames;

  std::atomic<bool> mExiting{false};
  // A stream is prepared or runs, so MIDI input is taken (main thread writes, the MIDI
  // input thread reads); without one it is dropped.
  std::atomic<bool> mMidiInputLive{false};
};

}  // namespace ideck
