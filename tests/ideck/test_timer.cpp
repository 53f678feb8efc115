// The editor timer on the main run loop, and the API base's timer handler.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "IDeck/IDeckTimer.h"
#include "platform/RunLoop.h"
#include "test_preset_plugin.h"

namespace {

using platform::RunLoop;
using namespace qmtest;

// Ends a loop that a broken timer would never end, and fails the test instead of hanging.
class LoopWatchdog
{
public:
  LoopWatchdog()
  {
    mId = RunLoop::AddTimer(60000, [] {
      ADD_FAILURE() << "timer never fired";
      while (RunLoop::StopNested())
      {}
      RunLoop::Quit();
    });
  }
  ~LoopWatchdog() { RunLoop::RemoveTimer(mId); }

private:
  RunLoop::TimerId mId;
};

TEST(Timer, FiresOnTheMainLoopThread)
{
  LoopWatchdog dog;
  int count = 0;
  bool sameThread = true;
  const std::thread::id me = std::this_thread::get_id();
  std::unique_ptr<ideck::Timer> t(ideck::Timer::Create(
    [&](ideck::Timer& timer) {
      sameThread = sameThread && std::this_thread::get_id() == me && timer.IsRunning();
      if (++count == 3) RunLoop::Quit();
    },
    20));
  ASSERT_TRUE(t);
  RunLoop::Run();
  EXPECT_EQ(count, 3);
  EXPECT_TRUE(sameThread);
}

TEST(Timer, FiresInsideANestedLoop)
{
  LoopWatchdog dog;
  int inside = 0;
  std::unique_ptr<ideck::Timer> t(ideck::Timer::Create(
    [&](ideck::Timer&) {
      if (RunLoop::NestedDepth() > 0 && ++inside == 3) RunLoop::StopNested(7);
    },
    20));
  int code = -1;
  // A modal loop started from the main loop, as a dialog would.
  RunLoop::Post([&] {
    code = RunLoop::RunNested();
    RunLoop::Quit();
  });
  RunLoop::Run();
  EXPECT_EQ(inside, 3);
  EXPECT_EQ(code, 7);
}

TEST(Timer, StopEndsTheFiring)
{
  int count = 0;
  std::unique_ptr<ideck::Timer> t(ideck::Timer::Create(
    [&](ideck::Timer& timer) {
      if (++count == 2) timer.Stop();
    },
    1));
  LoopWatchdog dog;
  while (count < 2) RunLoop::RunFor(5);
  RunLoop::RunFor(30);
  EXPECT_EQ(count, 2);
  EXPECT_FALSE(t->IsRunning());
  t->Stop();  // again: nothing
}

TEST(Timer, MayBeDeletedFromItsOwnCallback)
{
  int count = 0;
  ideck::Timer* t = nullptr;
  t = ideck::Timer::Create(
    [&](ideck::Timer& timer) {
      ++count;
      EXPECT_EQ(&timer, t);
      delete t;
      t = nullptr;
    },
    1);
  LoopWatchdog dog;
  while (t) RunLoop::RunFor(5);
  RunLoop::RunFor(20);
  EXPECT_EQ(count, 1);
}

TEST(Timer, EmptyFunctionMakesNoTimer) { EXPECT_EQ(ideck::Timer::Create(nullptr, 20), nullptr); }

// The API base's 20 ms timer, driven by the real loop: it delivers what processing queued
// for the editor and then calls OnIdle.
class TickingPlug : public TestPlug
{
public:
  void OnIdle() override
  {
    TestPlug::OnIdle();
    if (idles == stopAfter) RunLoop::Quit();
  }
  int stopAfter = 2;
};

TEST(APIBaseTimer, DrainsTheQueuesThenCallsOnIdle)
{
  TickingPlug p;
  p.CreateTimer();
  auto* impl = dynamic_cast<ideck::Timer_impl*>(p.GetTimer());
  ASSERT_NE(impl, nullptr);
  EXPECT_EQ(impl->GetInterval(), 20u);

  p.MidiFromProcessor().Push(IMidiMsg::NoteOn(60, 100));
  p.MidiFromProcessor().Push(IMidiMsg::NoteOff(60));
  const uint8_t bytes[4] = {0xF0, 1, 2, 0xF7};
  SysExData d;
  d.Set(0, bytes, 4);
  p.SysExFromProcessor().Push(d);
  p.GetParam(2)->Set(4);
  p.SendParameterValueFromAPI(2, 1.0, true);
  EXPECT_DOUBLE_EQ(p.GetParam(2)->Value(), 4);  // only queued

  LoopWatchdog dog;
  RunLoop::Run();
  EXPECT_EQ(p.idles, 2);
  ASSERT_EQ(p.midiToEditor.size(), 2u);
  EXPECT_EQ(p.midiToEditor[0].mStatus, 0x90);
  EXPECT_EQ(p.midiToEditor[1].mStatus, 0x80);
  ASSERT_EQ(p.sysexToEditor.size(), 1u);
  EXPECT_EQ(p.sysexToEditor[0], std::vector<uint8_t>(bytes, bytes + 4));
  // The queued value reached the editor side as a delegate change.
  bool delegated = false;
  for (auto& c : p.uiChanges) delegated = delegated || (c.first == 2 && c.second == kDelegate);
  EXPECT_TRUE(delegated);
  EXPECT_EQ(p.ParamQueue().ElementsAvailable(), 0u);
}

TEST(APIBaseTimer, WithoutAnEditorOnlyOnIdleRuns)
{
  TestPlug p;
  p.SetHasUI(false);
  p.MidiFromProcessor().Push(IMidiMsg::NoteOn(60, 100));
  std::unique_ptr<ideck::Timer> t(ideck::Timer::Create([](ideck::Timer&) {}, 1000));
  p.OnTimer(*t);
  p.OnTimer(*t);
  EXPECT_EQ(p.idles, 2);
  EXPECT_TRUE(p.midiToEditor.empty());
  EXPECT_EQ(p.MidiFromProcessor().ElementsAvailable(), 1u);
}

// Ticks on demand: none while nothing is handed over, and one soon after a program change
// that another thread (processing, say) noted, however often it was noted.
class DemandPlug : public TestPlug
{
public:
  void OnIdle() override
  {
    TestPlug::OnIdle();
    if (GetCurrentPresetIdx() == quitAtPreset) RunLoop::Quit();
  }
  int quitAtPreset = -1;
};

TEST(APIBaseTimer, OnDemandTicksOnlyWhenWorkIsHandedOver)
{
  DemandPlug p;
  p.CreateTimer();
  p.SetTickOnDemand();
  EXPECT_TRUE(p.TicksOnDemand());
  EXPECT_FALSE(p.GetTimer()->IsRunning());
  // The switch's own tick, for what came before it.
  LoopWatchdog dog;
  while (p.idles == 0) RunLoop::RunFor(5);
  const int settled = p.idles;
  RunLoop::RunFor(120);  // six periods of the timer
  EXPECT_EQ(p.idles, settled);

  for (int preset : {3, 5})
  {
    const int before = p.idles;
    p.quitAtPreset = preset;
    std::thread processing([&] {
      for (int i = 0; i < 100; ++i) p.RestorePreset(preset);
    });
    processing.join();
    EXPECT_NE(p.GetCurrentPresetIdx(), preset);  // only noted
    RunLoop::Run();
    EXPECT_EQ(p.GetCurrentPresetIdx(), preset);
    RunLoop::RunPending();
    // A burst of signals is at most a tick or two (one may already be on its way).
    EXPECT_LE(p.idles - before, 2);
  }
}

// Counts its ticks in a counter that outlives it, and ends the loop at the quitAt-th.
class CountingPlug : public TestPlug
{
public:
  explicit CountingPlug(int& ticks) : mTicks(ticks) {}
  void OnIdle() override
  {
    TestPlug::OnIdle();
    if (++mTicks == quitAt) RunLoop::Quit();
  }
  int quitAt = -1;

private:
  int& mTicks;
};

// A tick in flight (a program change noted on another thread after the switch to ticks on
// demand): kept, the plug-in gets it; deleted first, the tick is dropped.
TEST(APIBaseTimer, DestroyingAnOnDemandPluginDropsItsTickInFlight)
{
  for (bool destroy : {false, true})
  {
    int ticks = 0;
    auto p = std::make_unique<CountingPlug>(ticks);
    p->CreateTimer();
    p->SetTickOnDemand();
    std::thread processing([&] { p->RestorePreset(4); });
    processing.join();
    if (destroy)
    {
      p.reset();
      RunLoop::RunFor(20);  // a queued tick would call into the deleted plug-in here
      EXPECT_EQ(ticks, 0) << "a tick reached a deleted plug-in";
      continue;
    }
    for (int i = 0; i < 2000 && p->GetCurrentPresetIdx() != 4; ++i) RunLoop::RunFor(5);
    EXPECT_EQ(p->GetCurrentPresetIdx(), 4) << "the tick in flight never came";
    EXPECT_GE(ticks, 1);
  }
}

// The replaced timer and the plug-in's own: kept, the plug-in ticks on; deleted, it never
// ticks again.
TEST(APIBaseTimer, DestroyingThePluginStopsItsTimer)
{
  for (bool destroy : {false, true})
  {
    int ticks = 0;
    auto p = std::make_unique<CountingPlug>(ticks);
    p->quitAt = 1;
    p->CreateTimer();
    p->CreateTimer();  // replaces the first one
    LoopWatchdog dog;
    RunLoop::Run();
    ASSERT_EQ(ticks, 1);
    if (destroy)
    {
      p.reset();
      RunLoop::RunFor(60);  // a timer left behind would call into the deleted plug-in here
      EXPECT_EQ(ticks, 1) << "a timer ticked after its plug-in was deleted";
      continue;
    }
    p->quitAt = 2;
    RunLoop::Run();
    EXPECT_EQ(ticks, 2);
  }
}

}  // namespace
