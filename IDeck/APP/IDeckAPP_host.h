// ideck::IDeckAPPHost: the standalone application's host. It owns the plug-in and the
// MIDI input and output objects, lists the MIDI ports, opens a port or a virtual port by
// name, and feeds the MIDI input thread's messages into the plug-in's queues.
#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

#include "IDeck/IDeckConfig.h"
#include "KIT/KIT_PtrList.h"
#include "KIT/KIT_String.h"

class RtMidiIn;
class RtMidiOut;

namespace ideck {

class IDeckAPP;
struct InstanceInfo;
struct IMidiMsg;
struct ISysEx;

class IDeckAPPHost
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
    int mMidiInChan = 0;   // 0 = all
    int mMidiOutChan = 0;  // 0 = all
    int mAudioInChanL = 1;
    int mAudioInChanR = 2;
    int mAudioOutChanL = 1;
    int mAudioOutChanR = 2;
  };

  // The MIDI library's backend: JACK MIDI when audio runs on JACK, else the ALSA sequencer.
  enum EMidiApi : int
  {
    kMidiApiALSA = 0,
    kMidiApiJACK = 1
  };

  // Makes a plug-in for a host: the application's is ideck::MakePlug.
  using PlugFactory = IDeckAPP* (*)(const InstanceInfo& info);

  // Makes the plug-in (ideck::MakePlug) with an InstanceInfo that points at this host.
  // No device or port is touched.
  IDeckAPPHost();
  // The same with another factory, for hosts that run another plug-in.
  explicit IDeckAPPHost(PlugFactory factory);
  // Marks the host exiting, closes and deletes the MIDI objects, deletes the plug-in last.
  virtual ~IDeckAPPHost();

  IDeckAPPHost(const IDeckAPPHost&) = delete;
  IDeckAPPHost& operator=(const IDeckAPPHost&) = delete;

  IDeckAPP* GetPlug() const { return mIPlug; }

  // --- MIDI ports (main thread) ---

  // Chooses the MIDI backend for the next InitMidi, to match the audio driver.
  void SetMidiApiForAudio(bool audioRunsOnJack) { mMidiApi = audioRunsOnJack ? kMidiApiJACK : kMidiApiALSA; }
  EMidiApi GetMidiApi() const { return mMidiApi; }

  // Makes the MIDI input and output objects (replacing earlier ones), installs the input
  // callback and lets SysEx and active sensing through. False, with the failed object
  // absent, when the library cannot make one; the message is printed.
  bool InitMidi();
  // Fills the port name lists: "off", "virtual input"/"virtual output", then every port.
  // False when either MIDI object is missing (the lists then stay as they are).
  bool ProbeMidiIO();
  // 0 for "off", 1 for the virtual port of that direction, n + 2 for the library's port n
  // whose name is exactly name; -1 for anything else or without a MIDI object.
  int GetMIDIPortNumber(ERoute direction, const char* name) const;
  // Closes the direction's port and opens the one named (nothing for "off"). A name that
  // matches no port stores "off" in the settings. False when the direction has no MIDI
  // object, or when the library fails to open the port (the port then stays closed and the
  // stored setting is kept, so a port that is missing for now is tried again next time).
  bool SelectMIDIDevice(ERoute direction, const char* name);

  // The library's input callback (MIDI input thread); userData is the host. Short messages
  // (1 to 3 bytes) and SysEx (4 to 512 bytes) go into the plug-in's queues; longer ones and
  // everything after the host started exiting are dropped. Allocates nothing.
  static void MIDICallback(double deltaTime, std::vector<unsigned char>* message, void* userData);

  // --- MIDI output (the caller's thread, the audio thread for the instrument's notes) ---

  // Sends a short message as 1, 2 or 3 bytes, as many as its status byte calls for. False
  // when nothing was sent: no output port is open, the status byte is not a status, or
  // the library failed. A stand-in host may override these to capture the output.
  virtual bool SendMidiOutput(const IMidiMsg& msg);
  // Sends a SysEx message as it is; false for an empty message or when nothing was sent.
  virtual bool SendSysExOutput(const ISysEx& msg);

  // The number of bytes a short message with this status byte has: 3 for notes,
  // polyphonic pressure, controllers, pitch bend and song position; 2 for program change,
  // channel pressure, time code and song select; 1 for the other system messages; 0 for a
  // data byte (below 0x80) or the SysEx start 0xF0, which is no short message.
  static int ShortMessageSize(unsigned char status);

  // --- Settings ---
  AppState& GetState() { return mState; }
  // Writes the settings file from the current settings.
  void UpdateINI();

  const KIT_PtrList<KIT_String>& GetMidiInputDevNames() const { return mMidiInputDevNames; }
  const KIT_PtrList<KIT_String>& GetMidiOutputDevNames() const { return mMidiOutputDevNames; }
  RtMidiIn* GetMidiIn() const { return mMidiIn; }
  RtMidiOut* GetMidiOut() const { return mMidiOut; }

  // Set when the host is being destroyed: the MIDI callback then drops its input.
  bool IsExiting() const { return mExiting.load(std::memory_order_acquire); }

protected:
  // Deletes the MIDI objects (cancelling the input callback and closing both ports first).
  void CloseMidi();

  IDeckAPP* mIPlug = nullptr;  // owned
  RtMidiIn* mMidiIn = nullptr;    // owned, may be absent
  RtMidiOut* mMidiOut = nullptr;  // owned, may be absent
  EMidiApi mMidiApi = kMidiApiALSA;

  // Whether a port (or virtual port) of the output object is open: nothing is sent
  // otherwise. Written on the main thread, read by the sending thread.
  std::atomic<bool> mMidiOutPortOpen{false};

  AppState mState;  // current settings

  KIT_PtrList<KIT_String> mMidiInputDevNames;   // owned strings
  KIT_PtrList<KIT_String> mMidiOutputDevNames;  // owned strings

  std::atomic<bool> mExiting{false};
};

}  // namespace ideck
