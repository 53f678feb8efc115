// Which messages end sound, and where each is marked (MidiReleaseMarks).
#include "IDeck/APP/IDeckAPP_midiinqueue.h"

namespace ideck {

namespace {

constexpr int kReleaseSustain = 64;
// The controllers' marks in the last word, 16 channels each, in the order they are taken:
// sustain, all sound off, all notes off.
constexpr int kReleaseControllers[] = {kReleaseSustain, 120, 123};

}  // namespace

bool MidiReleaseMarks::Place(const IMidiMsg& msg, int& word, int& bit)
{
  const int channel = msg.Channel();
  switch (msg.StatusMsg())
  {
    case IMidiMsg::kNoteOn:
      if (msg.mData2 != 0) return false;
      [[fallthrough]];
    case IMidiMsg::kNoteOff:
    {
      const int index = channel * 128 + (msg.mData1 & 0x7F);
      word = index / 64;
      bit = index % 64;
      return true;
    }
    case IMidiMsg::kControlChange:
      if (msg.mData1 == kReleaseSustain && msg.mData2 >= 64) return false;
      for (int k = 0; k < 3; ++k)
      {
        if (msg.mData1 != kReleaseControllers[k]) continue;
        word = kNoteWords;
        bit = k * kChannels + channel;
        return true;
      }
      return false;
    default: return false;
  }
}

IMidiMsg MidiReleaseMarks::MessageAt(int word, int bit)
{
  if (word < kNoteWords)
  {
    const int index = word * 64 + bit;
    return IMidiMsg::NoteOff(index % 128, 0, index / 128);
  }
  return IMidiMsg::ControlChange(kReleaseControllers[bit / kChannels], 0, bit % kChannels);
}

bool MidiReleaseMarks::Mark(const IMidiMsg& msg)
{
  int word, bit;
  if (!Place(msg, word, bit)) return false;
  SetBit(word, uint64_t(1) << bit);
  return true;
}

}  // namespace ideck
