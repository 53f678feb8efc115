// Program slots and the bank chunk of all slots.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "IDeck/IDeckBase64.h"
#include "common/other_thread.h"
#include "test_preset_plugin.h"

namespace {

using namespace qmtest;

// Drives the program slots of a plug-in through restore, capture, naming, building and pruning,
// and carries all slots between two plug-ins as one bank chunk. Scramble gives the live state
// values that depend on a seed, ModifyCurrentPreset copies that state into the current slot, and
// RestorePreset brings a slot back to life. Capturing does not set mInitialized, so tests that
// want a captured state written to a bank set the flag through Slot(). Refused input is checked by
// comparing byte images from before and after, which also shows up half-applied changes.
TEST(Presets, ConstructionMakesEmptyUninitialisedSlots)
{
  TestPlug p;
  ASSERT_EQ(p.NPresets(), 64);
  EXPECT_EQ(p.GetCurrentPresetIdx(), 0);
  for (int i = 0; i < 64; ++i)
  {
    EXPECT_STREQ(p.GetPresetName(i), "empty");
    EXPECT_FALSE(p.GetPreset(i)->mInitialized);
    EXPECT_EQ(p.GetPreset(i)->mChunk.Size(), 0);
  }
  // Outside 0 to 63 the name is an empty string but the slot pointer is null, so only the pointer
  // needs a check before use.
  EXPECT_STREQ(p.GetPresetName(-1), "");
  EXPECT_STREQ(p.GetPresetName(64), "");
  EXPECT_EQ(p.GetPreset(64), nullptr);
}

TEST(Presets, RestoreOfUninitialisedSlotNamesItAfterTheUserPresets)
{
  TestPlug p;
  // Both names contain "user preset", one of them not at the start. Two matches make the next
  // number 3, which is the name slot 12 gets below.
  p.Slot(5)->SetName("my user preset");
  p.Slot(9)->SetName("user preset 1");
  p.Scramble(3);
  ASSERT_TRUE(p.RestorePreset(12));
  EXPECT_STREQ(p.GetPresetName(12), "user preset 3");
  EXPECT_TRUE(p.GetPreset(12)->mInitialized);
  EXPECT_EQ(p.GetCurrentPresetIdx(), 12);
  EXPECT_EQ(p.presetsModified, 1);
  EXPECT_EQ(p.restoreStates, 1);
  // The slot holds the current state, once.
  IByteChunk now;
  p.SerializeState(now);
  EXPECT_EQ(Bytes(p.GetPreset(12)->mChunk), Bytes(now));
}

TEST(Presets, RestoreOutsideTheSlotsFails)
{
  TestPlug p;
  const std::string before = p.Snapshot();
  EXPECT_FALSE(p.RestorePreset(-1));
  EXPECT_FALSE(p.RestorePreset(64));
  EXPECT_FALSE(p.RestorePreset((const char*)nullptr));
  EXPECT_FALSE(p.RestorePreset(""));
  EXPECT_FALSE(p.RestorePreset("no such program"));
  // The snapshot covers the live state, the bank, the current index and the slots' chunks, so
  // equality means that none of the five failed calls left a trace.
  EXPECT_EQ(p.Snapshot(), before);
}

TEST(Presets, RestoreAppliesAnInitialisedSlot)
{
  TestPlug p;
  FillBank(p);
  // Moves the live state away from the bank, so that the values checked below can only come from
  // the slot. FillBank used seed i + 1, so slot 7 holds seed 8: steps[3] is 8 * 100 + 3 = 803, and
  // follow is false because 8 is even.
  p.Scramble(99);
  ASSERT_TRUE(p.RestorePreset("Program 7"));
  EXPECT_EQ(p.GetCurrentPresetIdx(), 7);
  TestPlug ref;
  ref.Scramble(8);
  for (int i = 0; i < p.NParams(); ++i) EXPECT_DOUBLE_EQ(p.GetParam(i)->Value(), ref.GetParam(i)->Value());
  EXPECT_DOUBLE_EQ(p.steps[3], 803);
  EXPECT_FALSE(p.follow);
}

// A slot captured by ModifyCurrentPreset while it was never initialised already holds a
// state; making it current must replace that state, not add a second one behind it, or
// every slot after it in the bank is read from the wrong place.
TEST(Presets, RestoreOfUninitialisedSlotKeepsOneStateInItsChunk)
{
  TestPlug p;
  p.Scramble(1);
  p.ModifyCurrentPreset("first");
  ASSERT_FALSE(p.GetPreset(0)->mInitialized);
  p.Scramble(2);
  ASSERT_TRUE(p.RestorePreset(0));
  // One state is 4 + 8 * 4 + 8 * 8 + 1 = 101 bytes; a state appended to the captured one would
  // give 202.
  EXPECT_EQ(p.GetPreset(0)->mChunk.Size(), p.StateSize());

  p.Scramble(3);
  p.ModifyCurrentPreset("third");  // slot 0 again
  p.SetCurrentPresetIdx(1);
  p.Scramble(4);
  p.ModifyCurrentPreset("fourth");
  // Without the flag the bank would hold only the name of slot 1. Slot 0 needs no such line
  // because RestorePreset has already marked it.
  p.Slot(1)->mInitialized = true;

  IByteChunk bank;
  ASSERT_TRUE(p.SerializePresets(bank));
  TestPlug q;
  ASSERT_EQ(q.UnserializePresets(bank, 0), bank.Size());
  EXPECT_STREQ(q.GetPresetName(0), "third");
  EXPECT_STREQ(q.GetPresetName(1), "fourth");
  EXPECT_EQ(Bytes(q.GetPreset(0)->mChunk), Bytes(p.GetPreset(0)->mChunk));
  EXPECT_EQ(Bytes(q.GetPreset(1)->mChunk), Bytes(p.GetPreset(1)->mChunk));
}

TEST(Presets, ModifyCurrentPresetCapturesAndNames)
{
  TestPlug p;
  p.Scramble(5);
  // A null name captures the state but leaves the slot's name alone.
  p.ModifyCurrentPreset(nullptr);
  EXPECT_STREQ(p.GetPresetName(0), "empty");
  EXPECT_FALSE(p.GetPreset(0)->mInitialized);
  EXPECT_EQ(p.GetPreset(0)->mChunk.Size(), p.StateSize());

  const std::string longName(300, 'n');
  p.ModifyCurrentPreset(longName.c_str());
  // The 300 characters are cut to 255, and the capture replaces the earlier chunk instead of
  // growing it.
  EXPECT_EQ(strlen(p.GetPresetName(0)), 255u);
  EXPECT_EQ(p.GetPreset(0)->mChunk.Size(), p.StateSize());

  // A failed capture keeps the slot's state.
  const std::vector<uint8_t> before = Bytes(p.GetPreset(0)->mChunk);
  // SerializeState now returns false before it writes a byte, so a slot cleared ahead of the
  // capture would end up empty.
  p.failSerialize = true;
  p.ModifyCurrentPreset("kept");
  EXPECT_EQ(Bytes(p.GetPreset(0)->mChunk), before);

  p.SetCurrentPresetIdx(64);
  p.ModifyCurrentPreset("outside");  // nothing happens
}

TEST(Presets, BankChunkLayout)
{
  TestPlug p(true, 4, 4);
  p.Scramble(1);
  p.ModifyCurrentPreset("A");
  p.Slot(0)->mInitialized = true;
  p.SetCurrentPresetIdx(1);
  p.ModifyCurrentPreset("Bee");
  p.Slot(1)->mInitialized = true;
  p.Slot(2)->SetName("C");  // not initialised
  p.Slot(3)->SetName("Dd");
  p.Slot(3)->mInitialized = true;
  p.SetCurrentPresetIdx(3);
  // Called without a name, this keeps "Dd" and supplies the state that the flag set above
  // promises.
  p.ModifyCurrentPreset();

  IByteChunk bank;
  ASSERT_TRUE(p.SerializePresets(bank));
  const int s = p.StateSize();
  const std::vector<uint8_t> b = Bytes(bank);
  // A slot is written as a 4-byte name length, the name without its terminator, one flag byte and,
  // only if the flag is 1, the state. With s = 101 the four slots take 107 + 109 + 6 + 108 = 330
  // bytes.
  ASSERT_EQ((int)b.size(), (4 + 1 + 1 + s) + (4 + 3 + 1 + s) + (4 + 1 + 1) + (4 + 2 + 1 + s));
  // Copies the bytes out because the lengths lie at odd offsets such as 107, where reading through
  // an int32_t pointer would be misaligned.
  auto le32 = [&](size_t pos) {
    int32_t v;
    memcpy(&v, &b[pos], 4);
    return v;
  };
  EXPECT_EQ(le32(0), 1);
  EXPECT_EQ(b[4], 'A');
  EXPECT_EQ(b[5], 1);
  size_t pos = 6 + s;
  EXPECT_EQ(le32(pos), 3);
  EXPECT_EQ(memcmp(&b[pos + 4], "Bee", 3), 0);
  EXPECT_EQ(b[pos + 7], 1);
  // Slot 1 takes 4 + 3 + 1 + 101 = 109 bytes, so slot 2 starts at 107 + 109 = 216.
  pos += 8 + s;
  EXPECT_EQ(le32(pos), 1);
  EXPECT_EQ(b[pos + 4], 'C');
  EXPECT_EQ(b[pos + 5], 0);
  // The fourth slot's name follows the third slot's flag directly.
  pos += 6;
  EXPECT_EQ(le32(pos), 2);
  EXPECT_EQ(memcmp(&b[pos + 4], "Dd", 2), 0);
  EXPECT_EQ(b[pos + 6], 1);
}

TEST(Presets, SlotMarkedInitialisedWithoutStateIsWrittenAsUninitialised)
{
  TestPlug p(true, 4, 2);
  p.Slot(0)->mInitialized = true;  // no chunk
  IByteChunk bank;
  ASSERT_TRUE(p.SerializePresets(bank));
  // Both slots are still called "empty", five characters, and are written with flag 0 and no
  // state: 2 * 10 = 20 bytes. A flag of 1 with no state behind it would make a reader take slot
  // 1's record for slot 0's state.
  EXPECT_EQ(bank.Size(), 2 * (4 + 5 + 1));
  TestPlug q(true, 4, 2);
  EXPECT_EQ(q.UnserializePresets(bank, 0), bank.Size());
  // Slot 1 stays uninitialised (slot 0, the current one, is taken up by the final restore).
  EXPECT_FALSE(q.GetPreset(1)->mInitialized);
}

TEST(Presets, BankRoundTripKeepsCurrentIndexAndEverySlot)
{
  TestPlug p;
  FillBank(p);
  // Leaves a slot without state in the middle of the bank. Slots 11 to 63 only compare equal if
  // the reader goes straight from this slot's flag to the next name.
  p.Slot(10)->mInitialized = false;
  p.Slot(10)->mChunk.Clear();
  p.Slot(10)->SetName("hole");
  IByteChunk bank;
  ASSERT_TRUE(p.SerializePresets(bank));

  TestPlug q;
  // The writer's current index is 0, so finding 4 afterwards shows that the reader keeps its own
  // index. Slot 4 was filled with seed 5, hence steps[0] is 500 at the end.
  q.SetCurrentPresetIdx(4);
  ASSERT_EQ(q.UnserializePresets(bank, 0), bank.Size());
  EXPECT_EQ(q.GetCurrentPresetIdx(), 4);
  for (int i = 0; i < 64; ++i)
  {
    SCOPED_TRACE(i);
    EXPECT_STREQ(q.GetPresetName(i), p.GetPresetName(i));
    EXPECT_EQ(q.GetPreset(i)->mInitialized, p.GetPreset(i)->mInitialized);
    EXPECT_EQ(Bytes(q.GetPreset(i)->mChunk), Bytes(p.GetPreset(i)->mChunk));
  }
  // The slot that was current is live.
  EXPECT_DOUBLE_EQ(q.steps[0], 500);
}

TEST(Presets, UnserializePresetsFromAnOffset)
{
  TestPlug p;
  FillBank(p);
  IByteChunk c;
  const uint8_t lead[3] = {9, 9, 9};
  c.PutBytes(lead, 3);
  ASSERT_TRUE(p.SerializePresets(c));
  TestPlug q;
  // The result is a position in the whole chunk, counting the three leading bytes, and not the
  // number of bytes read.
  EXPECT_EQ(q.UnserializePresets(c, 3), c.Size());
  EXPECT_EQ(q.UnserializePresets(c, -1), -1);
}

// Every way a bank chunk can be damaged is refused, with nothing changed.
class DamagedBank : public ::testing::Test
{
protected:
  // Gives dst a state, a slot name and a current index that differ from src's, so that even a
  // partly loaded bank changes its snapshot.
  void SetUp() override
  {
    FillBank(src);
    ASSERT_TRUE(src.SerializePresets(bank));
    dst.Scramble(42);
    dst.Slot(3)->SetName("untouched");
    dst.SetCurrentPresetIdx(2);
    before = dst.Snapshot();
  }

  void ExpectRefused(const IByteChunk& c, const char* what)
  {
    SCOPED_TRACE(what);
    EXPECT_LT(dst.UnserializePresets(c, 0), 0);
    EXPECT_EQ(dst.Snapshot(), before);
  }

  // Overwrites four bytes in a copy of the bank and leaves its size alone. The caller must keep
  // pos + 4 within the bank, as nothing here checks it.
  IByteChunk Patched(int pos, int32_t v)
  {
    std::vector<uint8_t> b = Bytes(bank);
    memcpy(&b[(size_t)pos], &v, 4);
    IByteChunk c;
    c.PutBytes(b.data(), (int)b.size());
    return c;
  }

  TestPlug src, dst;
  IByteChunk bank;
  std::string before;
};

TEST_F(DamagedBank, EveryTruncationIsRefused)
{
  // Stops one byte short of the full size, since the complete bank is valid. Every shorter prefix
  // is tried, including the empty one and those that end exactly between two slots.
  for (int n = 0; n < bank.Size(); ++n)
  {
    IByteChunk c;
    c.PutBytes(bank.GetData(), n);
    SCOPED_TRACE(n);
    EXPECT_LT(dst.UnserializePresets(c, 0), 0);
    // Fatal, unlike the check above, because once dst has changed the remaining prefixes would all
    // fail too.
    ASSERT_EQ(dst.Snapshot(), before);
  }
}

TEST_F(DamagedBank, BadLengthsAndFlagsAreRefused)
{
  const int slot1 = 4 + 9 + 1 + src.StateSize();  // where slot 1's name length is
  struct Case
  {
    int pos;
    int32_t value;
    const char* what;
  };
  // Slot 1's length lies at 4 + 9 + 1 + 101 = 115 and its name at 119. A length of -14 would lead
  // back to 105, inside slot 0's state, and 119 + 0x7FFFFFF0 no longer fits an int, so a plain
  // comparison of the end position would go wrong.
  const Case cases[] = {
    {0, -1, "negative name length"},
    {0, -2000000000, "very negative name length"},
    {0, 0x7FFFFFFF, "huge name length"},
    {0, bank.Size(), "name length past the end"},
    {slot1, -14, "negative length that would step back"},
    {slot1, 0x7FFFFFF0, "length whose end overflows"},
  };
  for (const Case& c : cases) ExpectRefused(Patched(c.pos, c.value), c.what);

  std::vector<uint8_t> b = Bytes(bank);
  b[4 + 9] = 2;  // slot 0's initialised flag
  IByteChunk c;
  c.PutBytes(b.data(), (int)b.size());
  ExpectRefused(c, "flag byte that is neither 0 nor 1");
}

TEST_F(DamagedBank, StateReaderThatMovesBackIsRefused)
{
  // The reader consumes a whole state but then returns 1, while slot 0's state starts at 14. A
  // non-negative result is therefore not enough: the position must also have moved forward.
  dst.readerMovesBack = true;
  ExpectRefused(bank, "reader moving backwards");
}

TEST_F(DamagedBank, CaptureThatFailsIsRefused)
{
  // The reader works but the slots cannot be captured: the first capture fails, and so
  // does the backup, so nothing may be touched.
  dst.failSerialize = true;
  // ExpectRefused does not fit here, because Snapshot calls SerializeState itself and would lack
  // the live state while failSerialize is set. The count of reader calls shows instead that
  // loading never began.
  EXPECT_LT(dst.UnserializePresets(bank, 0), 0);
  dst.failSerialize = false;
  EXPECT_EQ(dst.unserializeCalls, 0);
}

TEST(Presets, RestoreOfDamagedSlotFailsAndKeepsTheLiveState)
{
  TestPlug p;
  FillBank(p);
  p.Scramble(77);
  p.SetCurrentPresetIdx(1);
  IByteChunk cut;
  // Twenty bytes hold the version and two of the four parameter values. The reader sets the steps
  // to 0 once the data runs out, so a failed restore has to put the live state back.
  cut.PutBytes(p.GetPreset(5)->mChunk.GetData(), 20);
  p.Slot(5)->mChunk = std::move(cut);
  IByteChunk live;
  p.SerializeState(live);

  EXPECT_FALSE(p.RestorePreset(5));
  IByteChunk after;
  p.SerializeState(after);
  EXPECT_EQ(Bytes(after), Bytes(live));
  EXPECT_EQ(p.GetCurrentPresetIdx(), 1);
}

TEST(Presets, ProgramChangeFromAnotherThreadIsAppliedByTheTimerTick)
{
  TestPlug p;
  FillBank(p);
  bool result = false;
  // On the audio thread the call only notes the request: it reports success, but the index and the
  // live state stay as they are until OnTimer runs.
  qmtest::RunOnThread(kit::ThreadRole::kAudio, [&] { result = p.RestorePreset(6); });
  EXPECT_TRUE(result);
  EXPECT_EQ(p.GetCurrentPresetIdx(), 0);
  EXPECT_EQ(p.restoreStates, 0);

  // A bad index is refused at once and does not displace the waiting request for slot 6, which the
  // tick below still applies.
  qmtest::RunOnThread(kit::ThreadRole::kAudio, [&] { result = p.RestorePreset(64); });
  EXPECT_FALSE(result);

  // The timer's own callback is empty; it exists only to be passed to OnTimer.
  std::unique_ptr<Timer> tick(Timer::Create([](Timer&) {}, 1000));
  p.OnTimer(*tick);
  EXPECT_EQ(p.GetCurrentPresetIdx(), 6);
  EXPECT_DOUBLE_EQ(p.steps[1], 701);
  EXPECT_EQ(p.restoreStates, 1);
  p.OnTimer(*tick);  // applied once only
  EXPECT_EQ(p.restoreStates, 1);
}

TEST(Presets, DefaultAndPruneHelpers)
{
  TestPlug p(true, 4, 6);
  p.Scramble(2);
  // Fills the first two uninitialised slots. The Make calls below go on to slots 2 and 3 in the
  // same way.
  p.MakeDefaultPreset("Init", 2);
  EXPECT_STREQ(p.GetPresetName(0), "Init");
  EXPECT_STREQ(p.GetPresetName(1), "Init");
  EXPECT_FALSE(p.GetPreset(2)->mInitialized);

  // After the count of 2 come pairs of parameter index and value: 0 gets 0.25 and 2 gets 3.0.
  // MakePreset below takes one value per parameter in order instead.
  p.MakePresetFromNamedParams("Named", 2, 0, 0.25, 2, 3.0);
  EXPECT_STREQ(p.GetPresetName(2), "Named");
  EXPECT_DOUBLE_EQ(p.GetParam(0)->Value(), 0.25);
  EXPECT_DOUBLE_EQ(p.GetParam(2)->Value(), 3.0);

  p.MakePreset("Plain", 0.75, 2.0, 5.0, 0.5);
  EXPECT_STREQ(p.GetPresetName(3), "Plain");
  EXPECT_DOUBLE_EQ(p.GetParam(1)->Value(), 2.0);

  // Slots 4 and 5 are unfilled, so pruning removes the current slot and the index falls back to 0.
  p.SetCurrentPresetIdx(5);
  p.PruneUninitializedPresets();
  EXPECT_EQ(p.NPresets(), 4);
  EXPECT_EQ(p.GetCurrentPresetIdx(), 0);

  TestPlug q(true, 4, 3);
  // Slot 1 counts as taken and keeps its original name "empty", while the other two get the
  // default name "Empty" with a capital.
  q.Slot(1)->mInitialized = true;
  q.SetCurrentPresetIdx(1);
  q.EnsureDefaultPreset();
  EXPECT_STREQ(q.GetPresetName(0), "Empty");
  EXPECT_STREQ(q.GetPresetName(1), "empty");
  EXPECT_STREQ(q.GetPresetName(2), "Empty");
  q.Slot(0)->mInitialized = false;
  q.PruneUninitializedPresets();
  EXPECT_EQ(q.NPresets(), 2);
  EXPECT_EQ(q.GetCurrentPresetIdx(), 0);  // followed its slot
}

TEST(Presets, MakePresetFromChunkTakesExactlyOneState)
{
  TestPlug p(true, 4, 3);
  p.Scramble(4);
  IByteChunk state;
  p.SerializeState(state);
  // Makes the live state differ from the chunk, so that the test can tell whether building the
  // slot leaves it in place.
  p.Scramble(5);
  IByteChunk live;
  p.SerializeState(live);

  EXPECT_TRUE(p.MakePresetFromChunk("From chunk", state));
  EXPECT_EQ(Bytes(p.GetPreset(0)->mChunk), Bytes(state));
  IByteChunk after;
  p.SerializeState(after);
  EXPECT_EQ(Bytes(after), Bytes(live));  // the live state is put back

  IByteChunk twice;
  twice.PutChunk(state);
  twice.PutChunk(state);
  // Reading stops after 101 of the 202 bytes, and the bytes left over make the chunk invalid. The
  // 10-byte cut below ends inside the first parameter value.
  EXPECT_FALSE(p.MakePresetFromChunk("Two states", twice));
  IByteChunk cut;
  cut.PutBytes(state.GetData(), 10);
  EXPECT_FALSE(p.MakePresetFromChunk("Short", cut));
  EXPECT_FALSE(p.GetPreset(1)->mInitialized);

  // The same state as Base64 text.
  KIT_String encoded;
  ideck::EncodeBase64(state.GetData(), state.Size(), encoded);
  const std::string text = encoded.Get();
  EXPECT_FALSE(p.MakePresetFromBlob("Wrong size", text.c_str(), state.Size() + 1));
  EXPECT_FALSE(p.MakePresetFromBlob("Bad text", "!!!!", 3));
  // Lands in slot 1, which shows that the refused chunks and texts before it used up no slot.
  EXPECT_TRUE(p.MakePresetFromBlob("Blob", text.c_str(), state.Size()));
  EXPECT_EQ(Bytes(p.GetPreset(1)->mChunk), Bytes(state));
}

TEST(Presets, DescriptionTexts)
{
  TestPlug p;
  EXPECT_EQ(p.GetPluginVersion(false), 0x00010201);
  // The packed version holds 1, 2 and 1 in separate bytes; the decimal form is 1 * 10000 + 2 * 100
  // + 1 = 10201.
  EXPECT_EQ(p.GetPluginVersion(true), 10201);
  KIT_String s;
  p.GetPluginVersionStr(s);
  EXPECT_STREQ(s.Get(), "v1.2.1");
  EXPECT_STREQ(p.GetAPIStr(), "APP");
  EXPECT_STREQ(p.GetArchStr(), "x86-64");
  p.GetBuildInfoStr(s, "Jan  1 2030", "12:34:56");
  EXPECT_STREQ(s.Get(), "v1.2.1 APP (x86-64), built on Jan  1 2030 at 12:34 ");
  EXPECT_STREQ(p.GetPluginName(), "Testplug");
  EXPECT_EQ(p.GetUniqueID(), FourCC("thQm"));
  EXPECT_TRUE(p.DoesStateChunks());
  EXPECT_EQ(p.GetHost(), -1);
}

TEST(Presets, ParameterRangeHelpers)
{
  TestPlug p(true, 8, 1);
  // The range includes both ends and the names count from 1, so parameter 4 becomes "Step 1" and
  // parameter 7 "Step 4".
  p.InitParamRange(4, 7, 1, "Step %d", 0.0, 0.0, 10.0, 1.0, "", IParam::kFlagStepped, "steps");
  EXPECT_STREQ(p.GetParam(4)->GetName(), "Step 1");
  EXPECT_STREQ(p.GetParam(7)->GetName(), "Step 4");
  p.GetParam(4)->Set(3);
  p.GetParam(5)->Set(4);
  p.CopyParamValues(4, 6, 2);
  EXPECT_DOUBLE_EQ(p.GetParam(6)->Value(), 3);
  EXPECT_DOUBLE_EQ(p.GetParam(7)->Value(), 4);
  int n = 0;
  p.ForParamInGroup("steps", [&](int, IParam&) { ++n; });
  EXPECT_EQ(n, 4);
  p.DefaultParamValues("steps");
  EXPECT_DOUBLE_EQ(p.GetParam(6)->Value(), 0);
  // Parameters 4 and 5 are cloned to 6 and 7 with "Step" replaced in the name, which overwrites
  // the old "Step 3" and "Step 4".
  p.CloneParamRange(4, 5, 6, "Step", "Copy", "copies");
  EXPECT_STREQ(p.GetParam(6)->GetName(), "Copy 1");
  EXPECT_STREQ(p.GetParam(7)->GetGroup(), "copies");
}

}  // namespace

TEST(Presets, SetNameKeepsANameTakenFromItsOwnBuffer)
{
  ideck::IPreset preset;
  preset.SetName("Bass line");
  // Source and destination are the same memory, so SetName must not clear or overwrite the buffer
  // before it has read the name. The tail below overlaps it from offset 5.
  preset.SetName(preset.mName);
  EXPECT_STREQ(preset.mName, "Bass line");
  preset.SetName(preset.mName + 5);  // a tail of itself
  EXPECT_STREQ(preset.mName, "line");
}
