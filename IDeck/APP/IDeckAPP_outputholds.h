// ideck::MidiOutputHolds: what the host's MIDI output was sent and has not released (keys,
// and the pedals that hold notes while above 0), so that an output that is left (another
// port chosen, the port gone, the application quitting) gets the release of each first; and
// what an output was left holding, whose own releases, coming later, go to no other output.
// The host's senders ask Pass for every short message that goes out, and tell Miss of one that
// finds no port open (any thread, one message at a time; lock-free, allocates nothing); the
// main thread takes the releases once the port reads closed.
#pragma once

#include <atomic>
#include <cstdint>

#include "IDeck/IDeckMidi.h"
#include "IDeck/IDeckMidiHold.h"

namespace ideck {

class MidiOutputHolds
{
public:
  // Whether msg goes out: false for the release of something an output that was left
  // held (its release went there). Follows what msg holds and releases.
  bool Pass(const IMidiMsg& msg)
  {
    const MidiHold hold = MidiHold::Of(msg);
    const int ch = hold.mChannel;
    switch (hold.mKind)
    {
      case MidiHold::kKeyDown: return Hold(mKeys, mLeftKeys, KeyIndex(ch, hold.mIndex));
      case MidiHold::kKeyUp: return Release(mKeys, mLeftKeys, KeyIndex(ch, hold.mIndex), true);
      case MidiHold::kPedalDown: return Hold(mPedals, mLeftPedals, PedalIndex(ch, hold.mIndex));
      case MidiHold::kPedalUp:
      {
        // A pedal part-way up still holds: only 0 lets go of it.
        const int at = PedalIndex(ch, hold.mIndex);
        if (msg.mData2 > 0 && !IsSet(mLeftPedals, at)) return Hold(mPedals, mLeftPedals, at);
        return Release(mPedals, mLeftPedals, at, msg.mData2 == 0);
      }
      // A channel-wide release lets go of what this output holds; the releases of what a
      // left output held still belong there.
      case MidiHold::kAllKeysUp:
        for (int key = 0; key < 128; ++key) Clear(mKeys, KeyIndex(ch, key));
        return true;
      case MidiHold::kAllPedalsUp:
        for (int p = 0; p < MidiHold::kNumPedals; ++p) Clear(mPedals, PedalIndex(ch, p));
        return true;
      case MidiHold::kNothing: return true;
    }
    return true;
  }

  // Follows msg, which did not go out (no port is open: the output changes, or is off): a
  // hold it makes counts as held by an output that was left, so that its release goes to no
  // output, and a release of such a hold forgets it. What the output being left still holds
  // is not touched: a release that went nowhere in the change must still reach it (Leave).
  void Miss(const IMidiMsg& msg)
  {
    const MidiHold hold = MidiHold::Of(msg);
    const int ch = hold.mChannel;
    switch (hold.mKind)
    {
      case MidiHold::kKeyDown: MissHold(mKeys, mLeftKeys, KeyIndex(ch, hold.mIndex), true); return;
      case MidiHold::kKeyUp: MissHold(mKeys, mLeftKeys, KeyIndex(ch, hold.mIndex), false); return;
      case MidiHold::kPedalDown: MissHold(mPedals, mLeftPedals, PedalIndex(ch, hold.mIndex), true); return;
      case MidiHold::kPedalUp: MissHold(mPedals, mLeftPedals, PedalIndex(ch, hold.mIndex), msg.mData2 > 0); return;
      case MidiHold::kAllKeysUp:
      case MidiHold::kAllPedalsUp:
      case MidiHold::kNothing: return;
    }
  }

  // Hands send(const IMidiMsg&) a release of everything held (a note-off, a pedal at 0) and
  // counts each as left: its later releases are not passed. Main thread, once the port reads
  // closed: senders meanwhile only Miss, which leaves what is held here alone.
  template <class Send>
  void Leave(Send&& send)
  {
    for (int w = 0; w < kKeyWords; ++w)
      for (uint64_t bits = mKeys[w].exchange(0); bits; bits &= bits - 1)
      {
        const int at = w * 64 + __builtin_ctzll(bits);
        send(IMidiMsg::NoteOff(at % 128, 0, at / 128, 0));
        Set(mLeftKeys, at);
      }
    for (uint64_t bits = mPedals[0].exchange(0); bits; bits &= bits - 1)
    {
      const int at = __builtin_ctzll(bits);
      send(IMidiMsg::ControlChange(MidiHold::kPedals[at % MidiHold::kNumPedals], 0, at / MidiHold::kNumPedals, 0));
      Set(mLeftPedals, at);
    }
  }

  // Whether anything sent is held now.
  bool AnyHeld() const
  {
    for (const auto& w : mKeys)
      if (w.load()) return true;
    return mPedals[0].load() != 0;
  }

private:
  static constexpr int kKeyWords = 16 * 128 / 64;
  using Words = std::atomic<uint64_t>;

  static constexpr int KeyIndex(int channel, int key) { return channel * 128 + key; }
  static constexpr int PedalIndex(int channel, int pedal) { return channel * MidiHold::kNumPedals + pedal; }
  static bool IsSet(const Words* words, int at) { return words[at / 64].load() & (uint64_t(1) << (at % 64)); }
  static void Set(Words* words, int at) { words[at / 64].fetch_or(uint64_t(1) << (at % 64)); }
  static void Clear(Words* words, int at) { words[at / 64].fetch_and(~(uint64_t(1) << (at % 64))); }

  // What went nowhere: a hold (held) or a release for good, of what the open output does not
  // hold.
  static void MissHold(const Words* held, Words* left, int at, bool holds)
  {
    if (IsSet(held, at)) return;
    if (holds)
      Set(left, at);
    else
      Clear(left, at);
  }
  // A new hold: held here, and no longer one an earlier output was left with.
  static bool Hold(Words* held, Words* left, int at)
  {
    Clear(left, at);
    Set(held, at);
    return true;
  }
  // A release: dropped when it belongs to an output that was left (and forgotten there once
  // it lets go for good), else passed and forgotten here when it lets go for good.
  static bool Release(Words* held, Words* left, int at, bool forGood)
  {
    if (IsSet(left, at))
    {
      if (forGood) Clear(left, at);
      return false;
    }
    if (forGood) Clear(held, at);
    return true;
  }

  Words mKeys[kKeyWords] = {};
  Words mLeftKeys[kKeyWords] = {};
  Words mPedals[1] = {};  // 16 channels of MidiHold::kNumPedals bits
  Words mLeftPedals[1] = {};
};

}  // namespace ideck
