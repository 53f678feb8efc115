// Which messages end sound, and where each is marked (MidiReleaseMarks).
#include "IDeck/APP/IDeckAPP_midiinqueue.h"

namespace ideck {

bool MidiReleaseMarks::Place(const IMidiMsg& msg, int& word, int& bit)
{
  const MidiHold hold = MidiHold::Of(msg);
  if (!hold.IsRelease()) return false;
  if (hold.mKind == MidiHold::kKeyUp)
  {
    // Channel 2, key 60 gives 2 * 128 + 60 = 316, so word 4, bit 60.
    const int index = hold.mChannel * 128 + hold.mIndex;
    word = index / 64;
    bit = index % 64;
    return true;
  }
  for (int k = 0; k < kControllerKinds; ++k)
  {
    if (msg.mData1 != kReleaseControllers[k]) continue;
    // All sound off (k = 3) on channel 5 gives 53: word 32, bit 53.
    const int index = k * kChannels + hold.mChannel;
    word = kNoteWords + index / 64;
    bit = index % 64;
    return true;
  }
  return false;
}

// Inverts Place, so the two index layouts must change together; a release velocity is not kept and
// comes back as 0.
IMidiMsg MidiReleaseMarks::MessageAt(int word, int bit)
{
  if (word < kNoteWords)
  {
    const int index = word * 64 + bit;
    return IMidiMsg::NoteOff(index % 128, 0, index / 128);
  }
  const int index = (word - kNoteWords) * 64 + bit;
  return IMidiMsg::ControlChange(kReleaseControllers[index / kChannels], 0, index % kChannels);
}

bool MidiReleaseMarks::Mark(const IMidiMsg& msg)
{
  int word, bit;
  if (!Place(msg, word, bit)) return false;
  // A release already marked leaves the count of marks unchanged and still returns true.
  SetBit(word, uint64_t(1) << bit);
  return true;
}

}  // namespace ideck
