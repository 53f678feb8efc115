// Program changes a plug-in receives while it plays (IPluginBase::SwitchPreset): the program
// left keeps the live state. On processing's thread the change takes effect at once; when it
// cannot (the main thread has the programs, the new program is not set, no room was made
// for the store yet) the main thread's next tick makes it, storing first all the same. A
// later change overtakes one still waiting. The editor hears of either on the main thread.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "IDeck/IDeckByteChunk.h"
#include "IDeck/IDeckTimer.h"
#include "common/other_thread.h"
#include "test_preset_plugin.h"

namespace qmtest {
namespace {

class SwitchPlug : public TestPlug
{
public:
  using TestPlug::HoldPrograms;

  std::vector<uint8_t> Live() const
  {
    IByteChunk c;
    SerializeState(c);
    return Bytes(c);
  }
  std::vector<uint8_t> Stored(int slot) { return Bytes(Slot(slot)->mChunk); }
  void Tick()
  {
    std::unique_ptr<Timer> t(Timer::Create([](Timer&) {}, 1000));
    OnTimer(*t);
  }
  void SwitchOnProcessing(int idx)
  {
    RunOnThread(kit::ThreadRole::kAudio, [&] { EXPECT_TRUE(SwitchPreset(idx)); });
  }
};

// A bank of set programs, program 0 current and live, then an edit of the live state that
// no program holds yet.
void EditedBank(SwitchPlug& p, bool madeCurrent = true)
{
  FillBank(p, madeCurrent);
  p.Scramble(99);
}

TEST(ProgramSwitch, TheProgramLeftKeepsTheLiveStateOnEveryThread)
{
  for (const bool processing : {false, true})
  {
    SCOPED_TRACE(processing ? "on processing's thread" : "on the main thread");
    SwitchPlug p;
    EditedBank(p);
    const std::vector<uint8_t> edited = p.Live(), three = p.Stored(3);
    const int shown = p.presetsModified, restored = p.restoreStates;

    if (processing)
      p.SwitchOnProcessing(3);
    else
      EXPECT_TRUE(p.SwitchPreset(3));
    EXPECT_EQ(p.GetCurrentPresetIdx(), 3);
    EXPECT_EQ(p.Live(), three);
    EXPECT_EQ(p.Stored(0), edited);
    EXPECT_EQ(p.Stored(3), three);
    // The editor hears of it on the main thread: from processing, at the next tick.
    EXPECT_EQ(p.presetsModified - shown, processing ? 0 : 1);
    p.Tick();
    EXPECT_EQ(p.presetsModified - shown, 1);
    EXPECT_EQ(p.restoreStates - restored, 1);
    EXPECT_EQ(p.GetCurrentPresetIdx(), 3);
  }
  SwitchPlug p;
  EXPECT_FALSE(p.SwitchPreset(64));
  EXPECT_FALSE(p.SwitchPreset(-1));
}

TEST(ProgramSwitch, WhatProcessingCannotMakeAtOnceTheMainThreadMakesWithTheStore)
{
  const struct
  {
    const char* name;
    bool madeCurrent;  // a program made current on the main thread before: the store's room made
    bool unset;  // program 3 not set
    bool held;  // the main thread has the programs meanwhile
  } cases[] = {
    {"the main thread has the programs", true, false, true},
    {"the new program is not set", true, true, false},
    {"no room made for the store yet", false, false, false},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    SwitchPlug p;
    EditedBank(p, c.madeCurrent);
    if (c.unset) p.Slot(3)->mInitialized = false;
    const std::vector<uint8_t> edited = p.Live(), zero = p.Stored(0), three = p.Stored(3);
    if (c.held)
    {
      const auto held = p.HoldPrograms();
      p.SwitchOnProcessing(3);
    }
    else
    {
      p.SwitchOnProcessing(3);
    }
    EXPECT_EQ(p.GetCurrentPresetIdx(), 0);
    EXPECT_EQ(p.Live(), edited);
    EXPECT_EQ(p.Stored(0), zero);

    p.Tick();
    EXPECT_EQ(p.GetCurrentPresetIdx(), 3);
    EXPECT_EQ(p.Stored(0), edited);
    // A program not set takes the live state, and sounds as before.
    EXPECT_EQ(p.Live(), c.unset ? edited : three);
    if (c.unset)
    {
      EXPECT_STREQ(p.GetPresetName(3), "user preset 1");
    }

    // The room is made by now: the next change takes effect at once.
    p.SwitchOnProcessing(5);
    EXPECT_EQ(p.GetCurrentPresetIdx(), 5);
  }
}

TEST(ProgramSwitch, ALaterChangeOvertakesOneLeftWaiting)
{
  SwitchPlug p;
  EditedBank(p);
  const std::vector<uint8_t> edited = p.Live(), three = p.Stored(3), five = p.Stored(5);
  {
    const auto held = p.HoldPrograms();
    p.SwitchOnProcessing(3);
  }
  p.SwitchOnProcessing(5);
  EXPECT_EQ(p.GetCurrentPresetIdx(), 5);
  EXPECT_EQ(p.Stored(0), edited);
  EXPECT_EQ(p.Live(), five);
  p.Tick();
  EXPECT_EQ(p.GetCurrentPresetIdx(), 5);
  EXPECT_EQ(p.Live(), five);
  EXPECT_EQ(p.Stored(3), three);
}

// A program change from processing that comes while the main thread reads the programs
// (the live state half read) is left to the main thread's next tick: the file or copy holds
// the program it names, whole; the change is made afterwards.
TEST(ProgramSwitch, AProgramChangeNeverLandsInsideASaveOrACopy)
{
  const struct
  {
    const char* name;
    // Makes the file or copy; the program's name and state as it holds them.
    std::function<void(SwitchPlug&, std::string&, std::vector<uint8_t>&)> make;
  } cases[] = {
    {"a program file",
     [](SwitchPlug& p, std::string& name, std::vector<uint8_t>& state) {
       IByteChunk fxp;
       ASSERT_TRUE(p.MakeFXP(fxp));
       const uint8_t* b = fxp.GetData();
       name.assign((const char*)b + 28, strnlen((const char*)b + 28, 28));
       const int start = IPluginBase::kFXPHeaderSize + IByteChunk::kVersionHeaderSize;
       state.assign(b + start, b + fxp.Size());
     }},
    {"a bank file of the live state",
     [](SwitchPlug& p, std::string& name, std::vector<uint8_t>& state) {
       IByteChunk fxb;
       ASSERT_TRUE(p.MakeFXBOfLiveState(fxb));
       // The bank's first program, the current one: its name, its flag, its state.
       const int start = IPluginBase::kFXBHeaderSize + IByteChunk::kVersionHeaderSize;
       int32_t length = 0;
       memcpy(&length, fxb.GetData() + start, 4);
       name.assign((const char*)fxb.GetData() + start + 4, (size_t)length);
       const uint8_t* s = fxb.GetData() + start + 4 + length + 1;
       state.assign(s, s + p.StateSize());
     }},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    SwitchPlug p;
    EditedBank(p);
    p.Tick();
    const std::vector<uint8_t> live = p.Live();
    p.whileSerializing = [&] { p.SwitchOnProcessing(3); };
    std::string name;
    std::vector<uint8_t> state;
    c.make(p, name, state);
    EXPECT_EQ(name, "Program 0");
    EXPECT_EQ(state, live);
    // The change is the main thread's to make now, and keeps the program left.
    p.Tick();
    EXPECT_EQ(p.GetCurrentPresetIdx(), 3);
    EXPECT_EQ(p.Stored(0), live);
  }
}

// A name typed for a program goes to that program: while it is current, with the live state
// stored as well; after a program change from processing meanwhile, as its name alone.
TEST(ProgramSwitch, ANameTypedForAProgramGoesToThatProgram)
{
  for (const bool changed : {false, true})
  {
    SCOPED_TRACE(changed ? "a program change came while it was typed" : "no program change");
    SwitchPlug p;
    EditedBank(p);
    p.Tick();
    const std::vector<uint8_t> edited = p.Live(), three = p.Stored(3);
    if (changed) p.SwitchOnProcessing(3);
    EXPECT_TRUE(p.NamePresetTypedFor(0, "BassLine"));
    EXPECT_STREQ(p.GetPresetName(0), "BassLine");
    EXPECT_STREQ(p.GetPresetName(3), "Program 3");
    EXPECT_EQ(p.Stored(0), edited);
    EXPECT_EQ(p.Stored(3), three);
    EXPECT_EQ(p.GetCurrentPresetIdx(), changed ? 3 : 0);
    EXPECT_EQ(p.Live(), changed ? three : edited);
  }
  SwitchPlug p;
  FillBank(p);
  p.Slot(5)->mInitialized = false;
  EXPECT_FALSE(p.NamePresetTypedFor(5, "Lost"));
  EXPECT_FALSE(p.NamePresetTypedFor(64, "Lost"));
  EXPECT_STREQ(p.GetPresetName(5), "Program 5");
}

}  // namespace
}  // namespace qmtest
