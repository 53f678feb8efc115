// ideck::JackMidiIn: the host's MIDI input on JACK, in place of the MIDI library's own.
//
// The library's JACK input appends every event that follows a SysEx start without an end
// byte to that SysEx, until some event ends in 0xF7, whether or not SysEx is ignored. One
// unterminated SysEx leaves the input deaf (a sounding note drones, all-notes-off never
// comes) while the held bytes grow without bound, and the library offers no call that
// ends it. Here each JACK event is the message it is; only a SysEx split over several
// events is joined (MidiEventJoiner), up to 512 bytes.
//
// JackMidiIn offers the port side of the library's MIDI objects (list, open, open a
// virtual port, close), reports errors as RtMidiError, and calls an input callback of the
// library's type, so the host treats it like the library's input object. The callback
// runs on the JACK process thread, once per message; nothing there allocates, locks or
// blocks.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <RtMidi.h>

#include "IDeck/IDeckMidi.h"

namespace ideck {

// Turns JACK MIDI events into whole messages. An event is normally one whole message and
// is passed on as it is. A SysEx start without its end byte is held, and following events
// of data bytes are joined to it until one brings the end byte: up to SysExData::kMaxSize
// bytes. A held SysEx that grows past that, or that another message cuts off (an event
// that begins with a status byte), is dropped, and input flows on at once. Real-time
// bytes between the parts of a held SysEx are passed on by themselves, at once.
class MidiEventJoiner
{
public:
  // Calls deliver(const uint8_t* bytes, size_t size) for each whole message of the event.
  template <class Deliver>
  void Feed(const uint8_t* bytes, size_t size, Deliver&& deliver)
  {
    while (bytes && size > 0)
    {
      const size_t used = mState == kIdle ? Start(bytes, size, deliver) : Continue(bytes, size, deliver);
      bytes += used;
      size -= used;
    }
  }

  // Whether a SysEx is waiting for its end (held, or being skipped for its size).
  bool IsInsideSysEx() const { return mState != kIdle; }

private:
  enum State
  {
    kIdle,
    kHolding,  // joining a SysEx
    kSkipping,  // a SysEx too long to keep, until its end or the next message
  };

  // An event outside a SysEx: passed on whole, unless it is a SysEx start without an end
  // that continues in later events. Returns the bytes used (all).
  template <class Deliver>
  size_t Start(const uint8_t* bytes, size_t size, Deliver& deliver)
  {
    if (bytes[0] != 0xF0 || !IsOpenSysEx(bytes, size))
    {
      deliver(bytes, size);
      return size;
    }
    mHeld = 0;
    mState = kHolding;
    return Continue(bytes, size, deliver);
  }

  // Bytes inside a SysEx: joined (or skipped) up to its end byte or the next status byte.
  // Returns the bytes used; what follows starts afresh.
  template <class Deliver>
  size_t Continue(const uint8_t* bytes, size_t size, Deliver& deliver)
  {
    for (size_t i = 0; i < size; ++i)
    {
      const uint8_t b = bytes[i];
      if (b >= 0xF8)
      {
        deliver(&bytes[i], 1);
        continue;
      }
      const bool first = mState == kHolding && mHeld == 0;
      if (b >= 0x80 && b != 0xF7 && !(first && b == 0xF0))
      {
        // Another message cuts the SysEx off: it is dropped.
        mState = kIdle;
        return i;
      }
      Keep(b);
      if (b == 0xF7)
      {
        if (mState == kHolding) deliver(mBytes, (size_t)mHeld);
        mState = kIdle;
        return i + 1;
      }
    }
    return size;
  }

  void Keep(uint8_t b)
  {
    if (mState != kHolding) return;
    if (mHeld == SysExData::kMaxSize)
    {
      mState = kSkipping;
      return;
    }
    mBytes[mHeld++] = b;
  }

  // A SysEx start whose end byte is not in this event and that no other status byte cuts
  // off in it.
  static bool IsOpenSysEx(const uint8_t* bytes, size_t size)
  {
    for (size_t i = 1; i < size; ++i)
      if (bytes[i] >= 0x80 && bytes[i] < 0xF8) return false;
    return true;
  }

  State mState = kIdle;
  int mHeld = 0;
  uint8_t mBytes[SysExData::kMaxSize] = {};
};

class JackMidiIn : public RtMidi
{
public:
  // Connects to the JACK server the environment names (never starting one) as a client
  // of that name. Without a server the object exists unconnected: it lists no ports and
  // cannot open one.
  explicit JackMidiIn(const std::string& clientName);
  // Closes the port and disconnects.
  ~JackMidiIn() override;

  JackMidiIn(const JackMidiIn&) = delete;
  JackMidiIn& operator=(const JackMidiIn&) = delete;

  // Registers an input port of that name and connects the JACK port listed at
  // portNumber to it. RtMidiError when there is no server, no such port, or JACK fails.
  void openPort(unsigned int portNumber, const std::string& portName) override;
  // Registers an input port of that name that other clients connect to.
  void openVirtualPort(const std::string& portName) override;
  // The JACK MIDI output ports (sources), by full name; none without a server.
  unsigned int getPortCount() override;
  std::string getPortName(unsigned int portNumber) override;
  // Unregisters the port; nothing more is received.
  void closePort() override;
  // Whether a port (connected or virtual) is open.
  bool isPortOpen() const override { return mPortOpen; }
  void setErrorCallback(RtMidiErrorCallback, void*) override {}

  // The callback that gets each message, with userData. Main thread.
  void setCallback(RtMidiIn::RtMidiCallback callback, void* userData);
  void cancelCallback();
  // Leaves out SysEx, timing (time code and clock) or active sensing messages, as the
  // library's input does. All three are left out until this is called.
  void ignoreTypes(bool midiSysex, bool midiTime, bool midiSense);

  // Whether the server ended this client (it stopped or went away).
  bool ServerWentAway() const { return mServerGone.load(std::memory_order_acquire); }
  // Waits until the server has run count more cycles of this client, at most timeoutMs.
  // False when it has not (no server, or a server that stalls). Main thread.
  bool WaitForCycles(int count, int timeoutMs) const;

private:
  static int Process(uint32_t frames, void* self);
  static void OnShutdown(void* self);
  // One message to the callback (process thread).
  void Deliver(const uint8_t* bytes, size_t size);
  // The input port, registered once; RtMidiError when it cannot be.
  void RegisterPort(const std::string& portName);

  void* mClient = nullptr;  // jack_client_t
  void* mPortHandle = nullptr;  // jack_port_t, main thread's copy
  bool mPortOpen = false;
  // What the process thread reads.
  std::atomic<void*> mPort{nullptr};
  std::atomic<RtMidiIn::RtMidiCallback> mCallback{nullptr};
  std::atomic<void*> mUserData{nullptr};
  std::atomic<uint8_t> mIgnore{7};  // 1 SysEx, 2 timing, 4 active sensing
  std::atomic<bool> mServerGone{false};
  std::atomic<uint64_t> mCycles{0};  // cycles run, counted at their end
  // Process thread only.
  MidiEventJoiner mJoiner;
  std::vector<unsigned char> mMessage;  // capacity reserved up front
};

}  // namespace ideck
