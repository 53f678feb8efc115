// ideck::MidiOutputQueue: MIDI output on its way to a port that takes a bounded amount at a
// time (JACK's MIDI buffer of one cycle, the ALSA sequencer's sending thread). Messages wait
// in order in a single-producer single-consumer ring, and one the port refuses stays first
// for the next try. Only past the ring's N messages is anything dropped, and never a release:
// those are marked (MidiReleaseMarks) and follow once the ring is empty, and nothing queued
// after a release overtakes it. A message that is no short message (a SysEx) waits in a
// small ring of its own, in its place among the others. Used by the host's MIDI output
// (IDeckAPP_midiout.h, IDeckAPP_jackclient.cpp). Lock-free; allocates nothing after
// construction.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

#include "IDeck/APP/IDeckAPP_midiin.h"
#include "IDeck/APP/IDeckAPP_midiinqueue.h"
#include "IDeck/IDeckMidi.h"
#include "IDeck/IDeckQueue.h"

namespace ideck {

// N short messages at most, R of them SysEx records.
template <int N, int R>
class MidiOutputQueue
{
public:
  static constexpr int kCapacity = N;
  static constexpr int kRecordCapacity = R;

  // --- Producer ---

  // Queues size bytes (1 to SysExData::kMaxSize). False when the message was dropped: out
  // of range, or no room (a release is never dropped: it is marked instead).
  bool Push(const uint8_t* bytes, size_t size)
  {
    if (!bytes || size == 0 || size > (size_t)SysExData::kMaxSize) return false;
    const auto put = [this](const IMidiMsg& m) { return mRing.Push(m); };
    if (bytes[0] != kRecordPlace && (int)size == 1 + MidiDataBytes(bytes[0]))
      return mMarks.PutBehindMarks(IMidiMsg(0, bytes[0], size > 1 ? bytes[1] : 0, size > 2 ? bytes[2] : 0), put);
    // A record's place in the ring is kept for it before the record is queued: only this
    // side fills the ring, so the place then takes it.
    if (!mMarks.PutMarks(put) || mRing.ElementsAvailable() >= (size_t)N) return false;
    SysExData record;
    if (!record.Set(0, bytes, (int)size) || !mRecords.Push(record)) return false;
    return mRing.Push(IMidiMsg(0, kRecordPlace, 0, 0));
  }

  // --- Consumer ---

  // Hands the queued messages in order to send(const uint8_t* bytes, size_t size) returning
  // bool, at most limit of them; the one send refuses stays first for the next call.
  // Returns how many send took.
  template <class Send>
  int Drain(int limit, Send&& send)
  {
    int sent = 0;
    while (sent < limit && TakeFront())
    {
      if (mFront.mStatus == kRecordPlace)
      {
        if (!send(mFrontRecord.mData, (size_t)mFrontRecord.mSize)) break;
      }
      else
      {
        const uint8_t bytes[3] = {mFront.mStatus, mFront.mData1, mFront.mData2};
        if (!send(bytes, (size_t)(1 + MidiDataBytes(mFront.mStatus)))) break;
      }
      mHasFront = false;
      ++sent;
    }
    return sent;
  }
  // Whether nothing waits (the consumer's view).
  bool Empty() const { return !mHasFront && mRing.ElementsAvailable() == 0 && !mMarks.Any(); }
  // Lets go of everything queued.
  void Clear()
  {
    while (Drain(INT_MAX, [](const uint8_t*, size_t) { return true; }) > 0)
    {}
  }
  // The messages waiting in the ring, the one being sent not counted (a snapshot when the
  // other side is active).
  size_t Size() const { return mRing.ElementsAvailable(); }

private:
  // The status that stands for a record in the ring: a SysEx start is never a short message.
  static constexpr uint8_t kRecordPlace = 0xF0;

  // The message that goes next into mFront (and its record into mFrontRecord); false when
  // nothing waits.
  bool TakeFront()
  {
    if (mHasFront) return true;
    if (!mRing.Pop(mFront) && !mMarks.TakeOne(mFront)) return false;
    if (mFront.mStatus == kRecordPlace && !mRecords.Pop(mFrontRecord)) return false;
    mHasFront = true;
    return true;
  }

  IRingQueue<IMidiMsg, N> mRing;
  IRingQueue<SysExData, R> mRecords;
  MidiReleaseMarks mMarks;
  // The consumer's message taken out and not yet sent.
  IMidiMsg mFront;
  SysExData mFrontRecord;
  bool mHasFront = false;
};

}  // namespace ideck
