// What a short MIDI message holds down or lets go of at the instrument it reaches: keys, and
// the pedals that hold notes. The one rule of what a release is, for the queues that must
// never drop one (MidiReleaseMarks) and for MIDI thru, which lets go downstream of what it
// passed on (MidiHeldNotes). A pedal let up in steps must end where the player ended it, so
// MidiHeldNotes counts a pedal as held until its value out is 0, not just below 64.
#pragma once

#include <cstdint>

#include "IDeck/IDeckMidi.h"

namespace ideck {

struct MidiHold
{
  enum EKind : int
  {
    kNothing,  // holds and releases nothing
    kKeyDown,  // a note-on
    kKeyUp,  // a note-off, or a note-on of velocity 0
    kPedalDown,  // sustain, sostenuto or hold 2 at 64 or above
    kPedalUp,  // the same pedal below 64
    kAllKeysUp,  // all sound off (120) or all notes off (123)
    kAllPedalsUp  // reset all controllers (121)
  };

  // The pedals that hold notes, in the order of their index: sustain, sostenuto, hold 2.
  static constexpr int kNumPedals = 3;
  static constexpr int kPedals[kNumPedals] = {64, 66, 69};
  static constexpr int kAllSoundOff = 120;
  static constexpr int kResetAllControllers = 121;
  static constexpr int kAllNotesOff = 123;

  EKind mKind = kNothing;
  int mChannel = 0;
  int mIndex = 0;  // the key of a key, the pedal's index of a pedal

  constexpr bool IsRelease() const { return mKind == kKeyUp || mKind == kPedalUp || IsChannelRelease(); }
  constexpr bool IsChannelRelease() const { return mKind == kAllKeysUp || mKind == kAllPedalsUp; }

  // The pedal's index for a controller number; -1 for any other controller.
  static constexpr int PedalIndex(int controller)
  {
    for (int i = 0; i < kNumPedals; ++i)
      if (kPedals[i] == controller) return i;
    return -1;
  }

  static constexpr MidiHold Of(const IMidiMsg& msg)
  {
    const int channel = msg.Channel();
    switch (msg.StatusMsg())
    {
      case IMidiMsg::kNoteOn: return {msg.mData2 > 0 ? kKeyDown : kKeyUp, channel, msg.mData1 & 0x7F};
      case IMidiMsg::kNoteOff: return {kKeyUp, channel, msg.mData1 & 0x7F};
      case IMidiMsg::kControlChange:
      {
        const int controller = msg.mData1;
        const int pedal = PedalIndex(controller);
        if (pedal >= 0) return {msg.mData2 >= 64 ? kPedalDown : kPedalUp, channel, pedal};
        if (controller == kAllSoundOff || controller == kAllNotesOff) return {kAllKeysUp, channel, 0};
        if (controller == kResetAllControllers) return {kAllPedalsUp, channel, 0};
        return {};
      }
      default: return {};
    }
  }
};

// The keys and pedals that a stream of messages left held, a bit per channel and key and per
// channel and pedal: what a sender passed on and has not seen released. A pedal is held while
// its last value out is above 0: one let up part way still damps downstream. Plain data: one
// thread at a time; allocates nothing.
class MidiHeldNotes
{
public:
  // Follows a message that went out.
  void Passed(const IMidiMsg& msg)
  {
    const MidiHold hold = MidiHold::Of(msg);
    switch (hold.mKind)
    {
      case MidiHold::kKeyDown: mKeys[KeyWord(hold)] |= KeyBit(hold); break;
      case MidiHold::kKeyUp: mKeys[KeyWord(hold)] &= ~KeyBit(hold); break;
      case MidiHold::kPedalDown:
      case MidiHold::kPedalUp:
        if (msg.mData2 > 0)
          mPedals |= PedalBit(hold.mChannel, hold.mIndex);
        else
          mPedals &= ~PedalBit(hold.mChannel, hold.mIndex);
        break;
      case MidiHold::kAllKeysUp: mKeys[hold.mChannel * 2] = mKeys[hold.mChannel * 2 + 1] = 0; break;
      case MidiHold::kAllPedalsUp: mPedals &= ~ChannelPedals(hold.mChannel); break;
      case MidiHold::kNothing: break;
    }
  }

  // For a message that does not go out: hands send(const IMidiMsg&) what lets go of what it
  // releases among the held, and forgets what is let go of. A held key's release goes out
  // once. A held pedal's value below 64 goes out as it is, so that the pedal follows the
  // player down, and is forgotten at 0; 64 and above would press it anew and does not go out.
  // A channel-wide release sends a note-off or a pedal at 0 for each held on its channel, in
  // the order of keys or of pedals.
  template <class Send>
  void Release(const IMidiMsg& msg, Send&& send)
  {
    const MidiHold hold = MidiHold::Of(msg);
    const int channel = hold.mChannel;
    switch (hold.mKind)
    {
      case MidiHold::kKeyUp:
      case MidiHold::kPedalUp:
        if (!IsHeld(hold)) return;
        send(msg);
        Passed(msg);
        return;
      case MidiHold::kAllKeysUp:
        for (int w = channel * 2; w < channel * 2 + 2; ++w)
          for (; mKeys[w]; mKeys[w] &= mKeys[w] - 1)
            send(IMidiMsg::NoteOff((w % 2) * 64 + __builtin_ctzll(mKeys[w]), 0, channel, msg.mOffset));
        return;
      case MidiHold::kAllPedalsUp:
        for (int p = 0; p < MidiHold::kNumPedals; ++p)
          if (mPedals & PedalBit(channel, p))
            send(IMidiMsg::ControlChange(MidiHold::kPedals[p], 0, channel, msg.mOffset));
        mPedals &= ~ChannelPedals(channel);
        return;
      default: return;
    }
  }

  // Hands send(const IMidiMsg&) a release of everything held (a note-off for each key, each
  // pedal at 0) and forgets it all.
  template <class Send>
  void ReleaseAll(Send&& send)
  {
    for (int w = 0; w < kKeyWords; ++w)
      for (; mKeys[w]; mKeys[w] &= mKeys[w] - 1)
      {
        const int at = w * 64 + __builtin_ctzll(mKeys[w]);
        send(IMidiMsg::NoteOff(at % 128, 0, at / 128, 0));
      }
    for (; mPedals; mPedals &= mPedals - 1)
    {
      const int at = __builtin_ctzll(mPedals);
      send(IMidiMsg::ControlChange(MidiHold::kPedals[at % MidiHold::kNumPedals], 0, at / MidiHold::kNumPedals, 0));
    }
  }

  bool IsHeld(const MidiHold& hold) const
  {
    switch (hold.mKind)
    {
      case MidiHold::kKeyDown:
      case MidiHold::kKeyUp: return mKeys[KeyWord(hold)] & KeyBit(hold);
      case MidiHold::kPedalDown:
      case MidiHold::kPedalUp: return mPedals & PedalBit(hold.mChannel, hold.mIndex);
      default: return false;
    }
  }

private:
  static constexpr int KeyWord(const MidiHold& hold) { return (hold.mChannel * 128 + hold.mIndex) / 64; }
  static constexpr uint64_t KeyBit(const MidiHold& hold)
  {
    return uint64_t(1) << ((hold.mChannel * 128 + hold.mIndex) % 64);
  }
  static constexpr uint64_t PedalBit(int channel, int pedal)
  {
    return uint64_t(1) << (channel * MidiHold::kNumPedals + pedal);
  }
  static constexpr uint64_t ChannelPedals(int channel)
  {
    return ((uint64_t(1) << MidiHold::kNumPedals) - 1) << (channel * MidiHold::kNumPedals);
  }

  static constexpr int kKeyWords = 16 * 128 / 64;
  uint64_t mKeys[kKeyWords] = {};
  uint64_t mPedals = 0;  // 16 channels of kNumPedals bits
};

}  // namespace ideck
