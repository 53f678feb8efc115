// Incoming MIDI on the instrument: keys that play the voice, start, stop and transpose the
// sequence, pass-through (a host's panic, and the release of a note passed on once thru
// stops passing), learned transport controllers, program changes that keep what was
// played into the program left, and the editor kept off the audio thread.
//
// Sections: keys on the voice and on the transport · learned transport controllers ·
// processing on its own thread. Bursts and floods of input: test_midi_input_floods.cpp.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ICanvas/ICanvas.h"
#include "IDeck/APP/IDeckAPP_host.h"
#include "common/recording_canvas.h"
#include "sources/quavermill.h"
#include "test_midi_input_case.h"
#include "test_session_fixture.h"
#include "tools/render_lib.h"

using ideck::IMidiMsg;
using qmrender::MidiEvent;
using sessiontest::Bytes;

namespace {

using midiinput::HeldAfter;
using midiinput::PedalValuesAfter;
using midiinput::MidiInputTest;
using sessiontest::kBlock;
using sessiontest::kRate;

// ---------------------------------------------------------------------------------------
// Keys on the voice and on the transport

TEST_F(MidiInputTest, KeysPressedAndReleasedWithinOneBlockEndAsTheyShould)
{
  struct Case
  {
    const char* name;
    std::vector<Bytes> before;  // handled in an earlier block
    std::vector<Bytes> block;  // arriving together
    bool notePlay, noteStop;
    bool gate;  // the voice still sounds
    int note;  // the voice's last note, when it sounds
    double velocity;  // its velocity, when it sounds
    bool playing;
  };
  const Case cases[] = {
    {"tap", {}, {{0x90, 60, 100}, {0x80, 60, 0}}, false, false, false, 0, 0, false},
    {"tap ended by a note-on of velocity 0", {}, {{0x90, 60, 100}, {0x90, 60, 0}}, false, false, false, 0, 0, false},
    {"tap on another channel", {}, {{0x95, 60, 100}, {0x85, 60, 64}}, false, false, false, 0, 0, false},
    {"release then press",
     {{0x90, 60, 90}},
     {{0x80, 60, 0}, {0x90, 62, 70}},
     false,
     false,
     true,
     62,
     70 / 127.0,
     false},
    {"legato: the new key keeps its own velocity",
     {{0x90, 60, 90}},
     {{0x90, 62, 110}, {0x80, 60, 30}},
     false,
     false,
     true,
     62,
     110 / 127.0,
     false},
    {"two taps",
     {},
     {{0x90, 60, 100}, {0x80, 60, 0}, {0x90, 64, 100}, {0x80, 64, 0}},
     false,
     false,
     false,
     0,
     0,
     false},
    {"a tap with Note->Play and Note->Stop starts and stops",
     {},
     {{0x90, 60, 100}, {0x80, 60, 0}},
     true,
     true,
     false,
     0,
     0,
     false},
    {"a key held with Note->Play and Note->Stop runs", {}, {{0x90, 60, 100}}, true, true, true, 60, -1, true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    qmrender::Session s;
    s.Prepare(kRate, kBlock);
    Quavermill& p = s.Plug();
    const auto set = [&](int index, double v) {
      p.GetParam(index)->Set(v);
      p.OnParamChange(index);
    };
    set(Quavermill::kSynthAmpVelocity, 1);  // the voice's gain is the velocity
    set(Quavermill::kNotePlay, c.notePlay);
    set(Quavermill::kNoteStop, c.noteStop);
    double l[kBlock], r[kBlock];
    for (const Bytes& m : c.before) s.FeedMidi(m.data(), m.size());
    s.RenderBlock(l, r);
    for (const Bytes& m : c.block) s.FeedMidi(m.data(), m.size());
    s.RenderBlock(l, r);

    EXPECT_EQ(p.isPlaying(), c.playing);
    if (c.playing) continue;  // the sequencer plays the voice now
    EXPECT_EQ(p.getVoice().isGateOn(), c.gate);
    if (c.gate)
    {
      EXPECT_EQ(p.getVoice().lastNote(), c.note);
      EXPECT_DOUBLE_EQ(p.getVoice().velocityGain(), c.velocity);
    }
  }
}

TEST_F(MidiInputTest, NoteStopStopsWhenTheLastKeyHeldSinceTheStartIsReleased)
{
  // Every start empties the map of held keys, so the keys that started a run count no
  // more: Note->Stop waits only for keys pressed after the start.
  struct Block
  {
    std::vector<Bytes> midi;
    bool playing;  // after the block
  };
  struct Case
  {
    const char* name;
    bool notePlay, startFromEditor;
    std::vector<Block> blocks;
  };
  const Case cases[] = {
    {"two keys held while running: the second release stops",
     false,
     true,
     {{{{0x90, 60, 100}, {0x90, 64, 100}}, true}, {{{0x80, 60, 0}}, true}, {{{0x80, 64, 0}}, false}}},
    {"a key pressed and released while the starting key is down stops",
     true,
     false,
     {{{{0x90, 60, 100}}, true}, {{{0x90, 64, 100}}, true}, {{{0x80, 64, 0}}, false}}},
    {"two starting keys, then a third: its release stops",
     true,
     false,
     {{{{0x90, 60, 100}, {0x91, 64, 100}}, true},  // the channel is not looked at
      {{{0x90, 67, 100}}, true},
      {{{0x80, 67, 0}}, false}}},
    {"releasing a starting key stops nothing until a key is released that was held",
     true,
     false,
     {{{{0x90, 60, 100}}, true}, {{{0x90, 64, 100}}, true}, {{{0x80, 60, 0}}, true}, {{{0x80, 64, 0}}, false}}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    qmrender::Session s;
    s.Prepare(kRate, kBlock);
    Quavermill& p = s.Plug();
    p.GetParam(Quavermill::kNotePlay)->Set(c.notePlay);
    p.OnParamChange(Quavermill::kNotePlay);
    p.GetParam(Quavermill::kNoteStop)->Set(1);
    p.OnParamChange(Quavermill::kNoteStop);
    double l[kBlock], r[kBlock];
    if (c.startFromEditor) p.seqStart();
    for (size_t i = 0; i < c.blocks.size(); ++i)
    {
      for (const Bytes& m : c.blocks[i].midi) s.FeedMidi(m.data(), m.size());
      s.RenderBlock(l, r);
      EXPECT_EQ(p.isPlaying(), c.blocks[i].playing) << "after block " << i;
    }
  }
}

TEST_F(MidiInputTest, NotePlayDoesNotRestartARunningSequence)
{
  setParam(Quavermill::kNotePlay, 1);
  feed({0x90, 60, 100});
  renderBlocks(1);
  ASSERT_TRUE(plug().isPlaying());
  const int starts = countOut({0xB0, 123});  // every start sends All Notes Off
  ASSERT_EQ(starts, 1);

  // Playing already: a further key neither restarts the run nor sounds on the voice directly.
  const int noteCount = plug().getVoice().noteCount();
  feed({0x90, 67, 100});
  renderBlocks(1);
  EXPECT_EQ(countOut({0xB0, 123}), starts);
  EXPECT_NE(plug().getVoice().lastNote(), 67);
  EXPECT_EQ(plug().getVoice().noteCount(), noteCount);
}

TEST_F(MidiInputTest, KeysTransposeTheSequenceAroundThePivot)
{
  // Step 1 a fifth up, step 2 an octave down; the rest of bank 1 plays the key itself.
  plug().getStepParam(Quavermill::kRowPitch, 0)->Set(7);
  plug().getStepParam(Quavermill::kRowOctave, 1)->Set(-1);
  setParam(Quavermill::kDivision, 19);  // 1/64: a step every 1,500 samples

  // The last key counts once the option is switched on, even when it came before.
  feed({0x90, 65, 100});
  feed({0x80, 65, 0});
  renderBlocks(1);
  EXPECT_EQ(plug().getTransposeKey(), 65);
  setParam(Quavermill::kNoteTranspose, 1);
  plug().seqStart();
  renderBlocks(30);  // two steps
  feed({0x9A, 50, 100});
  renderBlocks(1);
  feed({0x8A, 50, 0});
  renderBlocks(47);  // to the end of the fourth step

  const std::vector<int> want = {72, 53, 50, 50};
  EXPECT_EQ(notesOut(), want);

  // Without the option the pivot key rules again.
  setParam(Quavermill::kNoteTranspose, 0);
  setParam(Quavermill::kPivotKey, 48);
  session.Host().Log().Clear();
  renderBlocks(24);
  EXPECT_EQ(notesOut(), std::vector<int>{48});
}

TEST_F(MidiInputTest, PassThroughOnlyWhileNotesPlayTheVoiceDirectly)
{
  plug().setMidiThru(true);
  struct Case
  {
    const char* name;
    int notePlay, noteStop;
    bool start, record;
    bool passes;
  };
  const Case cases[] = {
    {"idle", 0, 0, false, false, true},        {"Note->Play", 1, 0, false, false, false},
    {"Note->Stop", 0, 1, false, false, false}, {"playing", 0, 0, true, false, false},
    {"recording", 0, 0, false, true, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    setParam(Quavermill::kNotePlay, c.notePlay);
    setParam(Quavermill::kNoteStop, c.noteStop);
    if (c.start) plug().seqStart();
    if (c.record) plug().seqStartRecord();
    renderBlocks(1);
    session.Host().Log().Clear();
    feed({0xB2, 1, 99});  // a controller touches neither the transport nor the voice
    renderBlocks(1);
    EXPECT_EQ(countOut({0xB2, 1, 99}), c.passes ? 1 : 0);
    plug().seqStop();
    plug().seqStopRecord();
    renderBlocks(1);
  }
}

TEST_F(MidiInputTest, APanicThroughThruReleasesEveryChannelAndSendsTheSequencersBurstOnce)
{
  // A note held on each channel, then what a host sends at its stop: All Sound Off and All
  // Notes Off on all 16 channels before one block.
  plug().setMidiThru(true);
  for (int ch = 0; ch < 16; ++ch) feed({(uint8_t)(0x90 | ch), (uint8_t)(60 + ch), 100});
  renderBlocks(1);
  ASSERT_EQ(HeldAfter(session.Output()).size(), 16u);
  size_t before = session.Output().size();
  for (int cc : {120, 123})
    for (int ch = 0; ch < 16; ++ch) feed({(uint8_t)(0xB0 | ch), (uint8_t)cc, 0});
  renderBlocks(1);
  EXPECT_TRUE(HeldAfter(session.Output()).empty());
  EXPECT_EQ(session.Output().size() - before, 32u + 129u)
    << "the 32 messages passed on, and the sequencer's burst (All Notes Off and 128 note-offs) once";

  // A note that goes out between two all-notes-offs sounds again: the second burst goes out.
  before = session.Output().size();
  for (const Bytes& m : {Bytes{0xB0, 123, 0}, Bytes{0x90, 61, 100}, Bytes{0xB0, 123, 0}}) feed(m);
  renderBlocks(1);
  EXPECT_EQ(session.Output().size() - before, 3u + 2 * 129u);
  EXPECT_TRUE(HeldAfter(session.Output()).empty());
}

// The messages of a stream on one channel, from the index `from` on.
std::vector<Bytes> OnChannel(const std::vector<MidiEvent>& stream, int channel, size_t from = 0)
{
  std::vector<Bytes> messages;
  for (size_t i = from; i < stream.size(); ++i)
    if (!stream[i].bytes.empty() && (stream[i].bytes[0] & 0x0F) == channel) messages.push_back(stream[i].bytes);
  return messages;
}

// Messages as text ("0 b2 40 3c" a line), sorted: a list to compare in any order.
std::string SortedText(std::vector<Bytes> messages)
{
  std::sort(messages.begin(), messages.end());
  std::vector<MidiEvent> events;
  for (Bytes& m : messages) events.push_back({0, std::move(m)});
  return qmrender::FormatMidiText(events);
}

TEST_F(MidiInputTest, WhatThruPassedOnIsLetGoOfAtItsOutputWhenThruStopsPassing)
{
  // Keys and pedals held on MIDI channel 3 while thru passes, then thru stops passing, then
  // the player lets go, twice over. Whatever stopped thru, what goes out on the channel is
  // exactly the case's list, in any order; no key stays held downstream; and each pedal ends
  // downstream at the value the player left it at. A key's release goes out once. A pedal
  // follows the player down: each value below 64 goes out until the pedal is back at 0
  // downstream (the same value again changes nothing there), none of 64 or more (that would
  // press it anew), and nothing once it is at 0. A channel-wide release lets go of each held.
  struct Way
  {
    const char* name;
    std::function<void()> stopPassing;
  };
  const Way ways[] = {
    {"the sequence started", [&] { plug().seqStart(); }},
    {"recording", [&] { plug().seqStartRecord(); }},
    {"Note->Stop on", [&] { setParam(Quavermill::kNoteStop, 1); }},
    {"thru switched off", [&] { plug().setMidiThru(false); }},
  };
  struct Hold
  {
    const char* name;
    std::vector<Bytes> down, up;  // played while thru passes, and (twice) after it stops
    std::vector<Bytes> out;  // what goes out after it stops
  };
  const Hold holds[] = {
    {"a key", {{0x92, 64, 100}}, {{0x82, 64, 0}}, {{0x82, 64, 0}}},
    {"a key released by a note-on of velocity 0", {{0x92, 64, 100}}, {{0x92, 64, 0}}, {{0x92, 64, 0}}},
    {"keys, then All Notes Off", {{0x92, 64, 100}, {0x92, 67, 90}}, {{0xB2, 123, 0}}, {{0x82, 64, 0}, {0x82, 67, 0}}},
    {"a key, then All Sound Off", {{0x92, 64, 100}}, {{0xB2, 120, 0}}, {{0x82, 64, 0}}},
    {"a key under the sustain pedal",
     {{0xB2, 64, 127}, {0x92, 64, 100}},
     {{0x82, 64, 0}, {0xB2, 64, 0}},
     {{0x82, 64, 0}, {0xB2, 64, 0}}},
    // Still down at 63 downstream: the second 63 follows the player again.
    {"sostenuto, let go at 63", {{0xB2, 66, 64}}, {{0xB2, 66, 63}}, {{0xB2, 66, 63}, {0xB2, 66, 63}}},
    {"hold 2", {{0xB2, 69, 100}}, {{0xB2, 69, 0}}, {{0xB2, 69, 0}}},
    {"three pedals, then Reset All Controllers",
     {{0xB2, 64, 127}, {0xB2, 66, 127}, {0xB2, 69, 127}},
     {{0xB2, 121, 0}},
     {{0xB2, 64, 0}, {0xB2, 66, 0}, {0xB2, 69, 0}}},
    {"sustain half-pedalled, let up in steps",
     {{0xB2, 64, 127}, {0xB2, 64, 110}, {0xB2, 64, 90}},
     {{0xB2, 64, 60}, {0xB2, 64, 40}, {0xB2, 64, 20}, {0xB2, 64, 0}},
     {{0xB2, 64, 60}, {0xB2, 64, 40}, {0xB2, 64, 20}, {0xB2, 64, 0}}},
    {"sustain let up, pressed again and let go",
     {{0xB2, 64, 127}},
     {{0xB2, 64, 40}, {0xB2, 64, 100}, {0xB2, 64, 30}, {0xB2, 64, 0}},
     {{0xB2, 64, 40}, {0xB2, 64, 30}, {0xB2, 64, 0}}},
    {"sustain passed resting lightly at 30", {{0xB2, 64, 30}}, {{0xB2, 64, 0}}, {{0xB2, 64, 0}}},
  };
  for (const Way& way : ways)
    for (const Hold& hold : holds)
    {
      SCOPED_TRACE(std::string(way.name) + ", " + hold.name);
      plug().setMidiThru(true);
      for (const Bytes& m : hold.down) feed(m);
      renderBlocks(1);
      for (const Bytes& m : hold.down) ASSERT_EQ(countOut(m), 1);
      way.stopPassing();
      renderBlocks(2);
      ASSERT_FALSE(plug().canPlayNoteDirectly() && plug().getMidiThru()) << "thru still passes";
      const size_t stopped = session.Output().size();
      std::vector<Bytes> played = hold.down;
      const auto play = [&](const Bytes& m) {
        feed(m);
        played.push_back(m);
      };
      play({0xB2, 1, 99});  // thru passes nothing else
      for (int round = 0; round < 2; ++round)
        for (const Bytes& m : hold.up) play(m);
      play({0xB2, 64, 0});  // nor a pedal's release that thru did not pass down
      renderBlocks(1);

      const std::vector<MidiEvent>& out = session.Output();
      EXPECT_EQ(SortedText(OnChannel(out, 2, stopped)), SortedText(hold.out))
        << "what goes out after thru stopped passing";
      const std::set<int> keys = HeldAfter(out);
      EXPECT_EQ(std::count_if(keys.begin(), keys.end(), [](int k) { return k / 128 == 2; }), 0)
        << "a key stays held downstream";
      EXPECT_EQ(PedalValuesAfter(OnChannel(out, 2)), PedalValuesAfter(played))
        << "a pedal downstream is not where the player left it";

      plug().seqStop();
      plug().seqStopRecord();
      setParam(Quavermill::kNoteStop, 0);
      renderBlocks(1);
      session.Host().Log().Clear();
    }
}

// ---------------------------------------------------------------------------------------
// Learned transport controllers

TEST_F(MidiInputTest, LearnedControllersStartStopResetAndRecord)
{
  learn(20, 2180);  // play
  learn(21, 2181);  // reset
  learn(22, 2182);  // record
  learn(23, 2186);  // run mode 3, Reverse/Forward
  setParam(Quavermill::kDivision, 19);

  feed({0xB0, 20, 127});
  renderBlocks(1);
  EXPECT_TRUE(plug().isPlaying());
  renderBlocks(80);
  EXPECT_GT(plug().getCurrentStep(), 1);

  feed({0xB0, 21, 100});
  renderBlocks(1);
  EXPECT_EQ(plug().getCurrentStep(), 0) << "a reset goes back to the start";
  feed({0xB0, 21, 10});  // below half way: nothing
  renderBlocks(1);

  feed({0xB0, 20, 0});
  renderBlocks(1);
  EXPECT_FALSE(plug().isPlaying());

  feed({0xB0, 23, 0});  // below half way: the mode stays
  renderBlocks(1);
  EXPECT_EQ(plug().getRunMode(), 0);
  feed({0xB0, 23, 64});
  renderBlocks(1);
  EXPECT_EQ(plug().getRunMode(), 3);

  feed({0xB0, 22, 127});
  renderBlocks(1);
  EXPECT_TRUE(plug().isRecording());
  feed({0xB0, 22, 0});
  renderBlocks(1);
  EXPECT_FALSE(plug().isRecording());
}

TEST_F(MidiInputTest, AllSoundOffReleasesTheVoiceAndProgramsBeyondTheLastAreIgnored)
{
  feed({0x90, 60, 100});
  renderBlocks(1);
  ASSERT_TRUE(plug().getVoice().isGateOn());

  // All Sound Off (120) releases the voice as All Notes Off does; 121 and 124 do nothing.
  feed({0xB0, 121, 0});
  feed({0xB0, 124, 0});
  renderBlocks(1);
  EXPECT_TRUE(plug().getVoice().isGateOn());
  feed({0xB0, 120, 0});
  renderBlocks(1);
  EXPECT_FALSE(plug().getVoice().isGateOn());
  EXPECT_EQ(plug().getHeldKeys().Size(), 0);

  // Programs beyond the 64 are no programs.
  plug().ProcessMidiMsg(IMidiMsg::ProgramChange(100));
  EXPECT_EQ(plug().GetCurrentPresetIdx(), 0);
}

// ---------------------------------------------------------------------------------------
// Processing on its own thread, as the audio callback runs it

// Runs f on a thread of its own and waits for it.
template <class F>
void onAudioThread(F&& f)
{
  std::thread t(std::forward<F>(f));
  t.join();
}

TEST_F(MidiInputTest, AProgramChangeKeepsWhatWasPlayedIntoTheProgramItLeaves)
{
  // Program 3 holds tempo 90; program 0 plays. Program 0 is changed (a knob turned in the
  // editor, or notes recorded from MIDI) and not stored. A MIDI program change on the audio
  // thread sounds in the block it arrives in; the editor's program change back (its "<"
  // button) finds the change there, a quit asks about the bank, and a bank saved holds it.
  plug().SwitchPreset(3);
  setParam(Quavermill::kTempo, 90);
  plug().SwitchPreset(0);
  setParam(Quavermill::kTempo, 100);
  plug().ModifyCurrentPreset();
  const std::string bank = ::testing::TempDir() + "program-change-" + std::to_string(getpid()) + ".fxb";
  const auto pitch = [this](int step) { return plug().getStepParam(Quavermill::kRowPitch, step)->Value(); };

  const struct
  {
    const char* name;
    std::function<void()> change;
    std::function<bool()> kept;
  } cases[] = {
    {"a knob turned in the editor",
     [&] { plug().SendParameterValueFromUI(Quavermill::rowIndex(Quavermill::kRowPitch) + 2, 17 / 24.0); },
     [&] { return pitch(2) == 5; }},
    {"notes recorded from MIDI",
     [&] {
       plug().seqStartRecord();
       onAudioThread([&] {
         for (int key : {62, 64})
         {
           feed({0x90, (uint8_t)key, 100});
           feed({0x80, (uint8_t)key, 0});
           renderBlocks(2);
         }
       });
       plug().seqStopRecord();
     },
     [&] { return pitch(0) == 2 && pitch(1) == 4; }},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    plug().NoteBankUnchanged();
    c.change();
    ASSERT_TRUE(c.kept());
    onAudioThread([&] {
      feed({0xC0, 3});
      renderBlocks(1);
    });
    EXPECT_EQ(plug().GetCurrentPresetIdx(), 3);
    EXPECT_EQ(plug().GetParam(Quavermill::kTempo)->Value(), 90);
    EXPECT_FALSE(c.kept());
    plug().OnTimer(*plug().GetTimer());
    plug().changePreset(0);
    EXPECT_TRUE(c.kept());
    EXPECT_EQ(plug().GetParam(Quavermill::kTempo)->Value(), 100);
    EXPECT_TRUE(plug().HasUnsavedBankChanges());

    ASSERT_TRUE(plug().SaveBankAsFXB(bank.c_str()));
    plug().changePreset(3);
    ASSERT_TRUE(session.LoadBank(bank));
    plug().changePreset(0);
    EXPECT_TRUE(c.kept()) << "the saved bank holds the change";
  }
  std::remove(bank.c_str());

  // Ignored when the option says so.
  plug().setIgnoreProgramChange(true);
  onAudioThread([&] {
    feed({0xC0, 3});
    renderBlocks(1);
  });
  plug().OnTimer(*plug().GetTimer());
  EXPECT_EQ(plug().GetCurrentPresetIdx(), 0);
}

// A stand-in editor that notes every call made from a thread other than the one that
// opened it.
struct ThreadCheck
{
  std::thread::id owner = std::this_thread::get_id();
  std::atomic<int> foreignCalls{0};
  void check()
  {
    if (std::this_thread::get_id() != owner) foreignCalls++;
  }
};

class ThreadCheckedControl : public ideck::icanvas::IControl
{
public:
  ThreadCheckedControl(ThreadCheck& t, int param) : IControl(ideck::icanvas::IRECT(0, 0, 10, 10), param), mCheck(t) {}
  void Draw(ideck::icanvas::ICanvas&) override { mCheck.check(); }
  void SetValueFromDelegate(double v, int valIdx) override
  {
    mCheck.check();
    value = v;
    IControl::SetValueFromDelegate(v, valIdx);
  }
  void OnMsgFromDelegate(int, int, const void*) override { mCheck.check(); }
  void OnMidi(const IMidiMsg&) override { mCheck.check(); }
  double value = -1;

private:
  ThreadCheck& mCheck;
};

class ThreadCheckedCanvas : public qmtest::RecordingCanvas
{
public:
  ThreadCheckedCanvas(ideck::icanvas::ICEditorDelegate& d, ThreadCheck& t) : RecordingCanvas(d, 884, 670), mCheck(t) {}
  void* GetWindow() override
  {
    mCheck.check();
    return RecordingCanvas::GetWindow();
  }
  void GetMouseLocation(float& x, float& y) const override
  {
    mCheck.check();
    RecordingCanvas::GetMouseLocation(x, y);
  }
  void DrawResize() override { mCheck.check(); }
  void PlatformResize(bool b) override
  {
    mCheck.check();
    RecordingCanvas::PlatformResize(b);
  }

private:
  ThreadCheck& mCheck;
};

TEST_F(MidiInputTest, WhatMidiChangesReachesTheEditorOnlyThroughTheMainThread)
{
  ThreadCheck thread;
  ThreadCheckedCanvas* canvas = nullptr;
  std::map<int, ThreadCheckedControl*> tagged;
  std::vector<ThreadCheckedControl*> bound;
  // Closed however the test ends.
  struct Closer
  {
    Quavermill& plug;
    ~Closer() { plug.CloseWindow(); }
  } closer{plug()};
  plug().SetMakeGraphicsFunc([&] {
    canvas = new ThreadCheckedCanvas(plug(), thread);
    for (int tag : {2100, 2101, 2102, 2103, 2104, 2105, 2106, 2107, 2108, 2109, 2110,
                    2111, 2112, 2113, 2114, 2115, 2183, 2184, 2185, 2186, 2187})
      tagged[tag] =
        static_cast<ThreadCheckedControl*>(canvas->AttachControl(new ThreadCheckedControl(thread, -1), tag));
    bound.push_back(static_cast<ThreadCheckedControl*>(
      canvas->AttachControl(new ThreadCheckedControl(thread, Quavermill::kSynthCutoff))));
    // The pitch of step 3 of bank 4.
    bound.push_back(
      static_cast<ThreadCheckedControl*>(canvas->AttachControl(new ThreadCheckedControl(thread, 46 + 3 * 16 + 2))));
    return canvas;
  });
  ASSERT_NE(plug().OpenWindow(nullptr), nullptr);
  ASSERT_TRUE(plug().EditorWindowIsOpen());

  learn(7, Quavermill::kSynthCutoff);
  learn(8, 46 + 3 * 16 + 2);
  learn(9, -2103);  // bank 4
  learn(10, 2185);  // Forward/Reverse
  learn(11, 2182);  // record
  learn(12, Quavermill::kSynthOnOff);
  learn(13, Quavermill::kNoteTranspose);
  for (auto& [tag, c] : tagged) c->value = -1;
  for (ThreadCheckedControl* c : bound) c->value = -1;

  onAudioThread([&] {
    for (const Bytes& m : std::vector<Bytes>{{0xB0, 7, 32},
                                             {0xB0, 8, 127},
                                             {0xB0, 9, 127},
                                             {0xB0, 10, 127},
                                             {0xB0, 12, 127},
                                             {0xB0, 13, 127},
                                             {0xB0, 11, 127}})
      feed(m);
    renderBlocks(1);
    feed({0x90, 67, 100});  // recorded into the shown bank's first step
    renderBlocks(2);
  });
  EXPECT_EQ(thread.foreignCalls.load(), 0);
  // The engine changed at once.
  EXPECT_EQ(plug().getShownBank(), 3);
  EXPECT_EQ(plug().getRunMode(), 2);
  EXPECT_EQ(plug().getStepParam(Quavermill::kRowPitch, 48)->Value(), 7);
  EXPECT_EQ(plug().getParameter(46 + 3 * 16 + 2)->Value(), 12);

  // The editor shows it after the main thread's next tick.
  const auto control = [&](int tag) -> ThreadCheckedControl& { return *tagged.at(tag); };
  EXPECT_EQ(control(2103).value, -1);
  plug().OnTimer(*plug().GetTimer());
  EXPECT_EQ(thread.foreignCalls.load(), 0);
  EXPECT_EQ(control(2103).value, 1);
  EXPECT_EQ(control(2100).value, 0);
  EXPECT_EQ(control(2185).value, 1);
  EXPECT_EQ(control(2183).value, 0);
  const ideck::IParam* cutoff = plug().GetParam(Quavermill::kSynthCutoff);
  EXPECT_DOUBLE_EQ(bound[0]->value, cutoff->GetNormalized());
  EXPECT_DOUBLE_EQ(bound[1]->value, 1.0);
}

}  // namespace
