// MIDI records that travel through processing and the queues, the sample-offset-sorted
// MIDI queue, and the host transport record.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace ideck {

// One short MIDI message, copied by value.
struct IMidiMsg
{
  // Status kinds: the high nibble of a channel-voice status byte; kNone for data bytes
  // (below 0x80) and system messages (0xF0 and up).
  enum EStatusMsg : int
  {
    kNone = 0,
    kNoteOff = 8,
    kNoteOn = 9,
    kPolyAftertouch = 10,
    kControlChange = 11,
    kProgramChange = 12,
    kChannelAftertouch = 13,
    kPitchWheel = 14
  };

  int32_t mOffset = 0;  // sample offset within the block
  uint8_t mStatus = 0;
  uint8_t mData1 = 0;
  uint8_t mData2 = 0;

  constexpr IMidiMsg() = default;
  constexpr IMidiMsg(int offset, uint8_t status, uint8_t data1, uint8_t data2)
      : mOffset(offset), mStatus(status), mData1(data1), mData2(data2)
  {}

  // The status kind (EStatusMsg).
  constexpr EStatusMsg StatusMsg() const
  {
    const int hi = mStatus >> 4;
    return (hi >= kNoteOff && hi <= kPitchWheel) ? (EStatusMsg)hi : kNone;
  }
  // The MIDI channel, 0 to 15 (the low nibble of the status byte).
  constexpr int Channel() const { return mStatus & 0x0F; }

  // Note number of a note on, note off or polyphonic aftertouch; -1 for other messages.
  constexpr int NoteNumber() const
  {
    const EStatusMsg s = StatusMsg();
    return (s == kNoteOn || s == kNoteOff || s == kPolyAftertouch) ? mData1 : -1;
  }
  // Velocity of a note on or note off; -1 for other messages.
  constexpr int Velocity() const
  {
    const EStatusMsg s = StatusMsg();
    return (s == kNoteOn || s == kNoteOff) ? mData2 : -1;
  }
  // Pressure of a polyphonic (data 2) or channel aftertouch (data 1); -1 for others.
  constexpr int Aftertouch() const
  {
    const EStatusMsg s = StatusMsg();
    return s == kPolyAftertouch ? mData2 : s == kChannelAftertouch ? mData1 : -1;
  }
  // Controller number and value (0 to 127) of a control change; -1 for other messages.
  constexpr int ControlChangeIdx() const { return StatusMsg() == kControlChange ? mData1 : -1; }
  constexpr int ControlChangeValue() const { return StatusMsg() == kControlChange ? mData2 : -1; }
  // Program number of a program change; -1 for other messages.
  constexpr int Program() const { return StatusMsg() == kProgramChange ? mData1 : -1; }
  // Pitch wheel position as a 14-bit value 0 to 16383 (8192 centre); -1 for others.
  constexpr int PitchWheel() const
  {
    return StatusMsg() == kPitchWheel ? (((mData2 & 0x7F) << 7) | (mData1 & 0x7F)) : -1;
  }

  // Builders; channel is taken modulo 16, data values are masked to 7 bits.
  static constexpr IMidiMsg NoteOn(int note, int velocity, int channel = 0, int offset = 0)
  {
    return IMidiMsg(offset, (uint8_t)(0x90 | (channel & 0x0F)), (uint8_t)(note & 0x7F), (uint8_t)(velocity & 0x7F));
  }
  static constexpr IMidiMsg NoteOff(int note, int velocity = 0, int channel = 0, int offset = 0)
  {
    return IMidiMsg(offset, (uint8_t)(0x80 | (channel & 0x0F)), (uint8_t)(note & 0x7F), (uint8_t)(velocity & 0x7F));
  }
  static constexpr IMidiMsg ControlChange(int idx, int value, int channel = 0, int offset = 0)
  {
    return IMidiMsg(offset, (uint8_t)(0xB0 | (channel & 0x0F)), (uint8_t)(idx & 0x7F), (uint8_t)(value & 0x7F));
  }
  static constexpr IMidiMsg ProgramChange(int program, int channel = 0, int offset = 0)
  {
    return IMidiMsg(offset, (uint8_t)(0xC0 | (channel & 0x0F)), (uint8_t)(program & 0x7F), 0);
  }

  // All fields back to 0.
  void Clear() { *this = IMidiMsg(); }
};

static_assert(std::is_trivially_copyable_v<IMidiMsg>, "IMidiMsg is copied with memmove");

// A view of one SysEx message; the bytes are not owned.
struct ISysEx
{
  int32_t mOffset = 0;
  int32_t mSize = 0;
  const uint8_t* mData = nullptr;

  constexpr ISysEx() = default;
  constexpr ISysEx(int offset, const uint8_t* data, int size) : mOffset(offset), mSize(size), mData(data) {}
};

// A SysEx message copied into a fixed record for the queues.
struct SysExData
{
  static constexpr int kMaxSize = 512;

  int32_t mOffset = 0;
  int32_t mSize = 0;
  uint8_t mData[kMaxSize] = {};

  SysExData() = default;

  // Copies size bytes of data and zeroes the rest of the record. Returns false, leaving
  // the record unchanged, when the message does not fit (size above kMaxSize), the size
  // is negative, or there are bytes to copy but no data.
  bool Set(int offset, const void* data, int size)
  {
    if (size < 0 || size > kMaxSize || (size > 0 && !data)) return false;
    mOffset = offset;
    mSize = size;
    if (size > 0) memcpy(mData, data, (size_t)size);
    memset(mData + size, 0, (size_t)(kMaxSize - size));
    return true;
  }
  bool Set(const ISysEx& msg) { return Set(msg.mOffset, msg.mData, msg.mSize); }

  // A view of this record's bytes.
  ISysEx View() const { return ISysEx(mOffset, mData, mSize); }
};

static_assert(std::is_trivially_copyable_v<SysExData>, "SysExData is copied by value");

// A growable queue of messages sorted by sample offset. T needs an int mOffset member
// and must be trivially copyable. The storage comes from the system allocator and only
// changes in the constructor, Resize, and Add when the queue is full, cannot compact and
// has a grow step; nothing else allocates, and nothing takes a lock.
//
// The consumer reads from the front (ToDo / Peek / Remove) and, at the end of each block,
// calls Flush(nFrames) to drop what it consumed and shift the rest into the next block.
template <class T>
class IMidiQueueBase
{
public:
  // Granularity of Resize, in messages.
  static constexpr int kResizeGranularity = 512;

  // Room for size messages; the buffer grows by grow messages when full (0: never grows,
  // further messages are dropped). A failed allocation leaves a queue of capacity 0.
  explicit IMidiQueueBase(int size = 512, int grow = 512)
      : mBuf(nullptr), mSize(0), mGrow(grow > 0 ? grow : 0), mFront(0), mBack(0)
  {
    if (size > 0 && (size_t)size <= kMaxCount)
    {
      mBuf = (T*)malloc((size_t)size * sizeof(T));
      if (mBuf) mSize = size;
    }
  }
  ~IMidiQueueBase() { free(mBuf); }

  IMidiQueueBase(const IMidiQueueBase&) = delete;
  IMidiQueueBase& operator=(const IMidiQueueBase&) = delete;

  // Inserts msg behind every queued message whose offset is smaller than or equal to its
  // own, so equal offsets keep their order of arrival. Returns false when the queue is
  // full and can neither compact nor grow: the message is dropped.
  bool Add(const T& msg)
  {
    if (mBack >= mSize)
    {
      if (mFront > 0)
        Compact();
      else if (mGrow <= 0 || !Realloc((long long)mGrow * (mSize / mGrow + 1)))
        return false;
    }
    if (mBack > mFront && msg.mOffset < mBuf[mBack - 1].mOffset)
    {
      int i = mBack - 1;
      while (i > mFront && mBuf[i - 1].mOffset > msg.mOffset) --i;
      memmove((void*)(mBuf + i + 1), (const void*)(mBuf + i), (size_t)(mBack - i) * sizeof(T));
      memcpy((void*)(mBuf + i), (const void*)&msg, sizeof(T));
    }
    else
    {
      memcpy((void*)(mBuf + mBack), (const void*)&msg, sizeof(T));
    }
    ++mBack;
    return true;
  }

  // The number of live (not yet consumed) messages.
  int ToDo() const { return mBack - mFront; }
  // The first live message; only valid while ToDo() > 0.
  T& Peek() const { return mBuf[mFront]; }
  // Consumes the first live message (nothing when there is none).
  void Remove()
  {
    if (mFront < mBack) ++mFront;
  }
  // The live message i (0 = the front), or null when out of range.
  T* Get(int i) const { return (i >= 0 && i < mBack - mFront) ? mBuf + mFront + i : nullptr; }

  // End of a block: drops the consumed messages (the live ones move to the start) and
  // subtracts nFrames from the offset of every remaining message.
  void Flush(int nFrames)
  {
    Compact();
    for (int i = 0; i < mBack; ++i) mBuf[i].mOffset -= nFrames;
  }

  // Drops every message, keeping the storage.
  void Clear() { mFront = mBack = 0; }

  // Sizes the queue for a block of blockSize frames (done when the stream is stopped):
  // drops the consumed messages, sets the grow step to blockSize rounded up to a multiple
  // of kResizeGranularity (at least one granule), and the capacity to that or to the
  // live count rounded up the same way, whichever is larger. Returns false, leaving the
  // queue as it was (apart from the compaction), when the allocation fails.
  bool Resize(int blockSize)
  {
    Compact();
    const int grow = RoundUp(blockSize);
    int size = RoundUp(mBack);
    if (size < grow) size = grow;
    if (size != mSize && !Realloc(size)) return false;
    mGrow = grow;
    return true;
  }

  int GetCapacity() const { return mSize; }
  int GetGrowStep() const { return mGrow; }

private:
  static constexpr size_t kMaxCount = (size_t)0x7FFFFFFF / sizeof(T);

  static int RoundUp(int n)
  {
    if (n < 1) n = 1;
    const long long r = ((long long)n + kResizeGranularity - 1) / kResizeGranularity * kResizeGranularity;
    return r > (long long)kMaxCount ? (int)(kMaxCount / kResizeGranularity * kResizeGranularity) : (int)r;
  }

  // Moves the live messages to the start of the buffer.
  void Compact()
  {
    if (mFront == 0) return;
    if (mBack > mFront) memmove((void*)mBuf, (const void*)(mBuf + mFront), (size_t)(mBack - mFront) * sizeof(T));
    mBack -= mFront;
    mFront = 0;
  }

  // Reallocates to size messages (size >= mBack); false, with nothing changed, on failure.
  bool Realloc(long long size)
  {
    if (size <= 0 || (unsigned long long)size > kMaxCount) return false;
    T* buf = (T*)realloc((void*)mBuf, (size_t)size * sizeof(T));
    if (!buf) return false;
    mBuf = buf;
    mSize = (int)size;
    return true;
  }

  T* mBuf;  // storage, mSize messages
  int mSize;  // capacity in messages
  int mGrow;  // grow step in messages; 0: never grow
  int mFront;  // first live message
  int mBack;  // one past the last live message
};

// The host's transport. The standalone host keeps the start values for the whole run.
struct ITransportInfo
{
  double mTempo = 120.0;  // beats per minute
  double mSamplePos = -1.0;  // sample position; negative when unknown
  double mBeatPos = -1.0;  // position in beats; negative when unknown
  double mLastBarStart = -1.0;  // in beats
  double mCycleStart = -1.0;  // in beats
  double mCycleEnd = -1.0;  // in beats
  int mNumerator = 4;  // time signature
  int mDenominator = 4;
  bool mTransportIsRunning = false;
  bool mLoopEnabled = false;
};

}  // namespace ideck
