// The host's MIDI on JACK: the joining of JACK MIDI events into whole messages, the input
// held until the sub-block of its frame takes it (JackMidiInput), and the MIDI library's
// port object over the host's own JACK client (JackMidiPort).
//
// The library's JACK input appends every event that follows a SysEx start without an end
// byte to that SysEx, until some event ends in 0xF7, whether or not SysEx is ignored. One
// unterminated SysEx leaves the input deaf (a sounding note drones, all-notes-off never
// comes) while the held bytes grow without bound. Here each JACK event is the message it
// is; only a SysEx split over several events is joined (MidiEventJoiner), up to 512 bytes.
// The joiner runs in the JACK process callback: it allocates, locks and blocks nothing.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <RtMidi.h>

#include "IDeck/APP/IDeckAPP_jackclient.h"
#include "IDeck/APP/IDeckAPP_midiinqueue.h"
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

// The MIDI input of the host's JACK cycles, held until processing takes it. A message goes to
// processing in the sub-block that holds its frame, with its offset in it, while processing
// has room for it (a share a sub-block); what finds no room waits for the next sub-block, and
// what a cycle leaves is due at the start of the next one: late, never out of order. At most
// kCapacity messages wait; past that, releases are marked (MidiReleaseMarks) and handed over
// once everything before them has gone, and other messages are dropped, SysEx also when
// kSysExCapacity records wait. The process thread's alone; nothing here allocates after
// construction.
class JackMidiInput
{
public:
  static constexpr int kCapacity = 8192;
  static constexpr int kSysExCapacity = 16;
  // The most handed over in one cycle: MIDI Thru passes each message on into JACK's MIDI
  // output of the cycle, which holds some 2,700 short messages.
  static constexpr int kPerCycle = 1024;

  JackMidiInput() : mEntries(new Entry[kCapacity]) {}

  // A new cycle: what is still held is due at once.
  void BeginCycle()
  {
    mCarried = mCount;
    mDeliveredThisCycle = 0;
  }
  // Lets go of everything held (the host is exiting).
  void Clear();
  // A whole message at a frame of the cycle; false when it was dropped.
  bool Add(uint32_t frame, const IMidiMsg& msg);
  bool Add(uint32_t frame, const SysExData& data);

  // Hands over, in order, the held messages due before frame end (every one for
  // UINT32_MAX, then at offset 0), with offsets counted from start: short messages while
  // shorts holds fewer than room (Size, Push), SysEx while sysex takes them (Push). Stops at
  // the first that does not fit; once nothing else is held, the marked releases follow.
  template <class Shorts, class SysExQueue>
  void Deliver(uint32_t start, uint32_t end, size_t room, Shorts& shorts, SysExQueue& sysex)
  {
    const bool timed = end != UINT32_MAX;
    while (mCount > 0 && mDeliveredThisCycle < kPerCycle)
    {
      Entry& e = mEntries[(size_t)mHead];
      const bool carried = mCarried > 0;
      if (!carried && timed && e.frame >= end) return;
      const int offset = !carried && timed && e.frame > start ? (int)(e.frame - start) : 0;
      if (e.sysex)
      {
        SysExData& data = mSysEx[mSysExHead];
        data.mOffset = offset;
        if (!sysex.Push(data)) return;
        mSysExHead = (mSysExHead + 1) % kSysExCapacity;
        --mSysExCount;
      }
      else
      {
        if (shorts.Size() >= room) return;
        IMidiMsg msg = e.msg;
        msg.mOffset = offset;
        shorts.Push(msg);
      }
      Drop();
    }
    if (mCount == 0)
      mMarks.TakeAll([&](const IMidiMsg& msg) {
        if (mDeliveredThisCycle >= kPerCycle || shorts.Size() >= room) return false;
        ++mDeliveredThisCycle;
        return shorts.Push(msg);
      });
  }

  // The messages held (marked releases not counted).
  int Held() const { return mCount; }

private:
  struct Entry
  {
    uint32_t frame;
    IMidiMsg msg;  // unused for SysEx, whose record waits in mSysEx
    bool sysex;
  };

  bool Hold(const Entry& e);
  // The oldest entry handed over.
  void Drop()
  {
    mHead = (mHead + 1) % kCapacity;
    --mCount;
    if (mCarried > 0) --mCarried;
    ++mDeliveredThisCycle;
  }

  std::unique_ptr<Entry[]> mEntries;  // a ring of kCapacity
  int mHead = 0;
  int mCount = 0;
  int mCarried = 0;  // entries at the head left by earlier cycles
  int mDeliveredThisCycle = 0;
  SysExData mSysEx[kSysExCapacity];  // a ring, in the order of their entries
  int mSysExHead = 0;
  int mSysExCount = 0;
  MidiReleaseMarks mMarks;
};

// One direction of the host's JACK client's MIDI, offered as the MIDI library's port object
// so that the host lists, opens and closes it as it does the library's: the port list is
// the other clients' MIDI ports, "virtual" is the client's own port alone, and opening a
// listed port makes the client's own port and connects it. Errors come as RtMidiError.
// Main thread; the client outlives it.
class JackMidiPort : public RtMidi
{
public:
  JackMidiPort(JackClient& client, JackClient::Port port) : mClient(client), mPort(port) {}
  ~JackMidiPort() override;

  JackMidiPort(const JackMidiPort&) = delete;
  JackMidiPort& operator=(const JackMidiPort&) = delete;

  // The client's port, connected to the port listed at portNumber; the name is the
  // client's own ("To <product>" or "From <product>").
  void openPort(unsigned int portNumber, const std::string& portName) override;
  // The client's port, connected to the port of that full name once it is there (now, or
  // at a later Reconnect of the client's).
  void OpenToPeer(const std::string& peer) { Open(peer); }
  void openVirtualPort(const std::string& portName) override;
  unsigned int getPortCount() override;
  std::string getPortName(unsigned int portNumber) override;
  void closePort() override;
  bool isPortOpen() const override { return mOpen; }
  // The port is left to go with the client's close: closing this object then removes
  // nothing by itself.
  void LeaveToClientClose() { mOpen = false; }
  void setErrorCallback(RtMidiErrorCallback, void*) override {}

private:
  void Open(const std::string& peer);

  JackClient& mClient;
  const JackClient::Port mPort;
  bool mOpen = false;
};

}  // namespace ideck
