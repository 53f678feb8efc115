// MIDI input on its way into processing when more comes than processing takes: the marks
// that keep a message ending sound whatever else must be dropped (MidiReleaseMarks), and
// the plug-in's queue from the MIDI input thread built on them (MidiInputQueue). Processing
// takes a bounded number of messages a sub-block; the rest waits in the queue. Only once
// the queue is full is anything dropped, and then never a note-off: a note-on that is
// dropped never sounds, and every message that releases what did sound gets through.
#pragma once

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>

#include "IDeck/IDeckMidi.h"
#include "IDeck/IDeckMidiHold.h"
#include "IDeck/IDeckQueue.h"

namespace ideck {

// The messages that end sound (MidiHold's releases), marked in a set of fixed size when a
// queue is full: one mark for each channel and key (a note-off, or a note-on of velocity 0),
// and one for each channel and each of the pedals up (sustain, sostenuto, hold 2), all sound
// off, reset all controllers and all notes off. Marked twice, a message is taken once. One
// thread marks; both the marking thread and another one may take, each mark once. Lock-free;
// allocates nothing.
class MidiReleaseMarks
{
public:
  // Marks msg and returns true when it ends sound; false, marking nothing, otherwise.
  bool Mark(const IMidiMsg& msg);
  bool Any() const { return mMarked.load(std::memory_order_acquire) > 0; }

  // Hands msg to put(const IMidiMsg&) returning bool, behind every marked release, which put
  // takes first: nothing that comes after a release overtakes it. What put refuses is marked
  // when it ends sound. False when msg was dropped.
  template <class Put>
  bool PutBehindMarks(const IMidiMsg& msg, Put&& put)
  {
    if (!PutMarks(put)) return Mark(msg);
    return put(msg) || Mark(msg);
  }
  // Hands every marked release to put; false when put refused one.
  template <class Put>
  bool PutMarks(Put&& put)
  {
    return !Any() || TakeAll(put);
  }

  // Takes every mark, in the order note-offs (channel by channel, key by key), pedals up,
  // all sound off, reset all controllers, all notes off, each as a message of offset 0 passed to
  // take(const IMidiMsg&) returning bool. One that take refuses stays marked and ends the
  // call. True when none was refused.
  template <class Take>
  bool TakeAll(Take&& take)
  {
    bool refused = false;
    TakeUpTo(INT_MAX, take, refused);
    return !refused;
  }
  // Takes one mark into msg; false when there is none.
  bool TakeOne(IMidiMsg& msg)
  {
    bool refused = false;
    return TakeUpTo(
             1,
             [&msg](const IMidiMsg& m) {
               msg = m;
               return true;
             },
             refused) == 1;
  }

private:
  static constexpr int kChannels = 16;
  static constexpr int kNoteWords = kChannels * 128 / 64;
  // The controllers that release, in the order they are taken.
  static constexpr int kReleaseControllers[] = {MidiHold::kPedals[0],           MidiHold::kPedals[1],
                                                MidiHold::kPedals[2],           MidiHold::kAllSoundOff,
                                                MidiHold::kResetAllControllers, MidiHold::kAllNotesOff};
  static constexpr int kControllerKinds = sizeof(kReleaseControllers) / sizeof(kReleaseControllers[0]);
  // After the notes' words: 16 bits for each controller kind.
  static constexpr int kWords = kNoteWords + (kControllerKinds * kChannels + 63) / 64;

  // The word and bit of a message that ends sound; false for any other message.
  static bool Place(const IMidiMsg& msg, int& word, int& bit);
  // The message a mark stands for.
  static IMidiMsg MessageAt(int word, int bit);

  template <class Take>
  int TakeUpTo(int max, Take&& take, bool& refused)
  {
    int taken = 0;
    for (int w = 0; w < kWords && taken < max && Any(); ++w)
    {
      uint64_t bits = mBits[w].load(std::memory_order_acquire);
      while (bits && taken < max)
      {
        const int b = __builtin_ctzll(bits);
        const uint64_t bit = uint64_t(1) << b;
        bits &= bits - 1;
        // The other side may have taken it meanwhile.
        if (!(mBits[w].fetch_and(~bit, std::memory_order_acq_rel) & bit)) continue;
        mMarked.fetch_sub(1, std::memory_order_acq_rel);
        if (!take(MessageAt(w, b)))
        {
          SetBit(w, bit);
          refused = true;
          return taken;
        }
        ++taken;
      }
    }
    return taken;
  }

  void SetBit(int word, uint64_t bit)
  {
    if (!(mBits[word].fetch_or(bit, std::memory_order_acq_rel) & bit)) mMarked.fetch_add(1, std::memory_order_acq_rel);
  }

  std::atomic<uint64_t> mBits[kWords] = {};
  std::atomic<int> mMarked{0};
};

// The plug-in's queue of short messages from the MIDI input (the ALSA sequencer's thread, or
// the host's JACK cycle): a single-producer single-consumer ring of N messages with release
// marks behind it. A message that finds the ring full is marked when it ends sound and
// dropped otherwise; marked messages go into the ring before anything that comes after
// them, and processing takes them once the ring is empty. So nothing overtakes a release,
// and a release is never lost.
template <int N>
class MidiInputQueue
{
public:
  // Producer. False when msg was dropped.
  bool Push(const IMidiMsg& msg)
  {
    return mMarks.PutBehindMarks(msg, [this](const IMidiMsg& m) { return mRing.Push(m); });
  }
  // Consumer: the oldest message, or a marked one once the ring is empty.
  bool Pop(IMidiMsg& msg) { return mRing.Pop(msg) || mMarks.TakeOne(msg); }
  // The messages in the ring (a snapshot when the other thread is active).
  size_t Size() const { return mRing.ElementsAvailable(); }
  static constexpr int Capacity() { return N; }

private:
  IRingQueue<IMidiMsg, N> mRing;
  MidiReleaseMarks mMarks;
};

}  // namespace ideck
