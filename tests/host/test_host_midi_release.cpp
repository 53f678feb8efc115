// What a MIDI port was sent or held is let go of where it was, when the port is left: the
// output's record of what it holds (MidiOutputHolds) against a model of the instruments
// downstream; and the instrument in the host on a JACK server of the test's own, with two
// synths and a keyboard of the test's (a client "rig"), by the ways the ports change (a
// pick in Preferences with OK, Apply or Cancel, quitting, another MIDI input) and what is held
// (keys and pedals through MIDI Thru, the sequencer's note, a pedal let up in steps).
//
// Sections: a model of the instruments downstream · the output's record · the instrument
// in the host.
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>

#include "IDeck/APP/IDeckAPP_diag.h"
#include "IDeck/APP/IDeckAPP_host.h"
#include "IDeck/APP/IDeckAPP_outputholds.h"
#include "IDeck/APP/IDeckAPP_resources.h"
#include "common/jack_open.h"
#include "common/jack_server.h"
#include "common/run_loop_wait.h"
#include "common/temp_folders.h"
#include "prefs_dialog.h"
#include "sources/quavermill.h"

namespace midirelease {

using Bytes = std::vector<uint8_t>;
using ideck::IDeckAPPHost;
using ideck::IMidiMsg;

// ---------------------------------------------------------------------------------------
// A model of the instruments downstream

// What an instrument holds after the messages it got: keys, and each pedal's value; and the
// releases it got of what it never held, which an output it was not sent to must never pass
// on: a note-off of a key it does not hold (but after All Notes Off, whose burst of note-offs
// is the sender's own), a pedal let up that was not pressed there (at 64 or more).
struct Downstream
{
  std::set<std::pair<int, int>> keys;  // (channel, key)
  std::map<std::pair<int, int>, int> pedals;  // (channel, controller) -> value
  std::set<std::pair<int, int>> pressed;  // pedals pressed here since they were last at 0
  std::set<int> allNotesOff;  // channels whose last note message was All Notes Off
  std::vector<std::string> strays;

  void Take(const Bytes& m)
  {
    if (m.size() != 3) return;
    const int kind = m[0] & 0xF0, ch = m[0] & 0x0F;
    const auto stray = [&](const char* what) {
      strays.push_back(std::string(what) + " " + std::to_string(ch) + "/" + std::to_string(m[1]));
    };
    if (kind == 0x90 && m[2] > 0)
    {
      keys.insert({ch, m[1]});
      allNotesOff.erase(ch);
    }
    else if ((kind == 0x80 || kind == 0x90) && !keys.erase({ch, m[1]}) && !allNotesOff.count(ch))
    {
      stray("note-off");
    }
    else if (kind == 0xB0 && (m[1] == 64 || m[1] == 66 || m[1] == 69))
    {
      if (m[2] < 64 && !pressed.count({ch, m[1]})) stray("pedal up");
      if (m[2] >= 64) pressed.insert({ch, m[1]});
      if (m[2] == 0) pressed.erase({ch, m[1]});
      pedals[{ch, m[1]}] = m[2];
    }
    else if (kind == 0xB0 && (m[1] == 120 || m[1] == 123))
    {
      std::erase_if(keys, [&](const auto& k) { return k.first == ch; });
      allNotesOff.insert(ch);
    }
    else if (kind == 0xB0 && m[1] == 121)
    {
      for (auto& [pedal, value] : pedals)
        if (pedal.first == ch) value = 0;
      std::erase_if(pressed, [&](const auto& p) { return p.first == ch; });
    }
  }
  void Take(const IMidiMsg& m) { Take(Bytes{m.mStatus, m.mData1, m.mData2}); }

  // Nothing held: no key, every pedal at 0.
  bool Quiet() const
  {
    for (const auto& [pedal, value] : pedals)
      if (value != 0) return false;
    return keys.empty();
  }
  std::string Held() const
  {
    std::string s;
    for (const auto& [ch, key] : keys) s += " key " + std::to_string(ch) + "/" + std::to_string(key);
    for (const auto& [pedal, value] : pedals)
      if (value) s += " pedal " + std::to_string(pedal.second) + "=" + std::to_string(value);
    return s.empty() ? " nothing" : s;
  }
};

Bytes On(int ch, int key, int velocity = 100) { return {(uint8_t)(0x90 | ch), (uint8_t)key, (uint8_t)velocity}; }
Bytes Off(int ch, int key) { return {(uint8_t)(0x80 | ch), (uint8_t)key, 0}; }
Bytes CC(int ch, int controller, int value) { return {(uint8_t)(0xB0 | ch), (uint8_t)controller, (uint8_t)value}; }

// ---------------------------------------------------------------------------------------
// The output's record

// Scripts of messages sent to one output after another ({} leaves the output for the next;
// between kShut and kOpen no port is open, as while the output changes, and what is sent
// goes nowhere): every output left must end with nothing held, none may get a release of
// what it never got, and the last holds what was pressed there.
TEST(MidiOutputHoldsTest, WhatAnOutputHoldsIsReleasedThereAndNowhereElse)
{
  const Bytes kLeave, kShut{0xF4}, kOpen{0xF5};
  struct Case
  {
    const char* name;
    std::vector<Bytes> script;
    std::set<std::pair<int, int>> lastHolds;  // the keys the last output holds at the end
  };
  const Case cases[] = {
    {"a key, let go of after the leave", {On(2, 64), kLeave, Off(2, 64)}, {}},
    {"a key released by a note-on of velocity 0", {On(2, 64), kLeave, On(2, 64, 0)}, {}},
    {"the sustain pedal", {CC(2, 64, 127), kLeave, CC(2, 64, 0)}, {}},
    {"a pedal let up in steps across the leave",
     {CC(2, 64, 127), CC(2, 64, 110), CC(2, 64, 90), kLeave, CC(2, 64, 60), CC(2, 64, 40), CC(2, 64, 0)},
     {}},
    {"a pedal part-way up when left", {CC(2, 64, 127), CC(2, 64, 60), kLeave, CC(2, 64, 40), CC(2, 64, 0)}, {}},
    {"sostenuto resting lightly at 30 when left", {CC(2, 66, 127), CC(2, 66, 30), kLeave, CC(2, 66, 0)}, {}},
    {"a key pressed again after its release", {On(2, 64), kLeave, Off(2, 64), On(2, 64), Off(2, 64)}, {}},
    {"a key pressed again before its release", {On(2, 64), kLeave, On(2, 64), Off(2, 64)}, {}},
    {"the same key on another channel", {On(2, 64), kLeave, On(3, 64), Off(2, 64)}, {{3, 64}}},
    {"left twice", {On(2, 60), kLeave, On(2, 62), kLeave, Off(2, 60), Off(2, 62), On(2, 65)}, {{2, 65}}},
    {"All Notes Off at the new output", {On(2, 60), On(2, 61), kLeave, On(2, 62), CC(2, 123, 0), Off(2, 60)}, {}},
    {"Reset All Controllers at the new output",
     {CC(2, 64, 127), CC(2, 66, 127), kLeave, CC(2, 69, 100), CC(2, 121, 0), CC(2, 64, 0)},
     {}},
    {"the sequencer's notes", {On(0, 60), kLeave, Off(0, 60), On(0, 62), Off(0, 62), On(0, 64)}, {{0, 64}}},
    {"a note started and one ended while the output changes",
     {On(0, 60), kShut, kLeave, On(0, 62), Off(0, 60), kOpen, Off(0, 62), On(0, 64)},
     {{0, 64}}},
    {"a pedal pressed and let up part way while the output changes",
     {kShut, CC(2, 64, 127), CC(2, 64, 60), kLeave, kOpen, CC(2, 64, 30), CC(2, 64, 0)},
     {}},
    {"the output off: what was sent then is let go of nowhere", {kShut, On(0, 60), kOpen, Off(0, 60)}, {}},
    // What the output being left holds stays its own until it is left, whatever goes nowhere
    // meanwhile: a release that falls between the port's close and the leave reaches it.
    {"a note ended between the close and the leave",
     {On(0, 60), kShut, Off(0, 60), kLeave, kOpen, On(0, 62)},
     {{0, 62}}},
    {"a key pressed again between the close and the leave",
     {On(2, 64), kShut, On(2, 64), kLeave, kOpen, Off(2, 64)},
     {}},
    {"a pedal let up part way between the close and the leave",
     {CC(2, 64, 127), kShut, CC(2, 64, 60), kLeave, kOpen, CC(2, 64, 30), CC(2, 64, 0)},
     {}},
    {"All Notes Off between the close and the leave",
     {On(2, 60), CC(2, 66, 127), kShut, CC(2, 123, 0), CC(2, 121, 0), kLeave, kOpen},
     {}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    ideck::MidiOutputHolds holds;
    std::vector<Downstream> outputs(1);
    bool shut = false;
    for (const Bytes& m : c.script)
    {
      if (m == kShut || m == kOpen)
      {
        shut = m == kShut;
      }
      else if (m.empty())
      {
        holds.Leave([&](const IMidiMsg& release) { outputs.back().Take(release); });
        outputs.emplace_back();
      }
      else if (shut)
      {
        holds.Miss(IMidiMsg(0, m[0], m[1], m[2]));
      }
      else if (holds.Pass(IMidiMsg(0, m[0], m[1], m[2])))
      {
        outputs.back().Take(m);
      }
    }
    for (size_t o = 0; o < outputs.size(); ++o)
    {
      EXPECT_TRUE(outputs[o].strays.empty()) << "output " << o << " got " << outputs[o].strays.front();
      if (o + 1 < outputs.size())
      {
        EXPECT_TRUE(outputs[o].Quiet()) << "output " << o << " left holding" << outputs[o].Held();
      }
    }
    EXPECT_EQ(outputs.back().keys, c.lastHolds);
  }
}

// ---------------------------------------------------------------------------------------
// The instrument in the host

// A JACK client of the test's own: a keyboard ("keys", the application's MIDI input) and two
// synths ("a" and "b", its MIDI output's choices) that record what they get.
class Rig
{
public:
  bool Open()
  {
    mClient = qmtest::OpenJackClient("rig");
    if (!mClient) return false;
    mKeys = jack_port_register(mClient, "keys", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    mSynths[0] = jack_port_register(mClient, "a", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    mSynths[1] = jack_port_register(mClient, "b", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(mClient, &Process, this);
    return mKeys && mSynths[0] && mSynths[1] && jack_activate(mClient) == 0;
  }
  ~Rig()
  {
    if (mClient) jack_client_close(mClient);
  }

  std::string Port(const char* port) const { return std::string(jack_get_client_name(mClient)) + ":" + port; }
  // Played on the keyboard in the next cycle.
  void Play(const Bytes& m)
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mToPlay.push_back(m);
  }
  // What synth 0 (a) or 1 (b) got so far.
  std::vector<Bytes> Got(int synth) const
  {
    std::lock_guard<std::mutex> lock(mMutex);
    return mGot[synth];
  }
  // Waits until count more cycles have run.
  bool Cycles(int count) const
  {
    const uint64_t until = mCycles.load() + (uint64_t)count;
    return qmtest::WaitOnRunLoop([&] { return mCycles.load() >= until; }, 60000);
  }

private:
  static int Process(jack_nframes_t frames, void* self)
  {
    Rig& rig = *(Rig*)self;
    std::lock_guard<std::mutex> lock(rig.mMutex);
    void* out = jack_port_get_buffer(rig.mKeys, frames);
    jack_midi_clear_buffer(out);
    for (const Bytes& m : rig.mToPlay) jack_midi_event_write(out, 0, m.data(), m.size());
    rig.mToPlay.clear();
    for (int s = 0; s < 2; ++s)
    {
      void* in = jack_port_get_buffer(rig.mSynths[s], frames);
      jack_midi_event_t e;
      for (uint32_t i = 0; jack_midi_event_get(&e, in, i) == 0; ++i)
        rig.mGot[s].emplace_back(e.buffer, e.buffer + e.size);
    }
    rig.mCycles.fetch_add(1);
    return 0;
  }

  jack_client_t* mClient = nullptr;
  jack_port_t* mKeys = nullptr;
  jack_port_t* mSynths[2] = {};
  mutable std::mutex mMutex;
  std::vector<Bytes> mToPlay;
  std::vector<Bytes> mGot[2];
  std::atomic<uint64_t> mCycles{0};
};

bool WaitFor(const std::function<bool()>& done) { return qmtest::WaitOnRunLoop(done, 60000); }

class MidiReleaseTest : public qmtest::JackServerSuite
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(ServerStarted()) << "the JACK server did not start";
    mEnv.Save({"XDG_CONFIG_HOME"}, false);
    mConfig = qmtest::MakeTempFolder("qm-release-");
    ASSERT_FALSE(mConfig.empty());
    setenv("XDG_CONFIG_HOME", mConfig.c_str(), 1);
    mkdir((mConfig + "/Quavermill").c_str(), 0755);
    ideck::InitAudioDiagnostics();
    ASSERT_TRUE(mRig.Open()) << "the test's client did not open";
  }
  void TearDown() override
  {
    IDeckAPPHost::sInstance.reset();
    mEnv.Restore();
    qmtest::RemoveFolders({mConfig});
    JackServerSuite::TearDown();
  }

  // The instrument in the host, playing, its MIDI input the rig's keyboard and its output
  // synth a, with MIDI Thru on and every step's gate at the top (each note tied to the next,
  // so that a note sounds all along while the sequence plays).
  Quavermill& StartHost()
  {
    qmtest::WriteAll(mConfig + "/Quavermill/settings.ini", "[audio]\ndriver=1\noutdev=system\n[midi]\nindev=" +
                                                             mRig.Port("keys") + "\noutdev=" + mRig.Port("a") + "\n");
    IDeckAPPHost::sInstance = std::make_unique<IDeckAPPHost>(&ideck::MakePlug);
    IDeckAPPHost& host = *IDeckAPPHost::sInstance;
    host.Init();
    EXPECT_TRUE(WaitFor([&] { return host.TryToChangeAudio() || host.RestartAudio(); })) << "no stream";
    EXPECT_TRUE(WaitFor([&] { return host.GetFirstCallbackTime() != 0; }));
    Quavermill& q = *static_cast<Quavermill*>(host.GetPlug());
    q.setMidiThru(true);
    for (int s = 0; s < Quavermill::kStepsPerBank; ++s)
      q.SendParameterValueFromUI(Quavermill::rowIndex(Quavermill::kRowGate) + s, 1.0);
    return q;
  }

  qmtest::SavedEnvironment mEnv;
  std::string mConfig;
  Rig mRig;
};

// Each way a port changes, by each thing held there: the synth left ends with nothing held,
// and the synth that takes over gets no release of what it never got.
TEST_F(MidiReleaseTest, WhatAPortHeldIsLetGoOfWhereItWasWhenItIsLeft)
{
  struct Hold
  {
    const char* name;
    std::function<void(Rig&, Quavermill&)> hold;  // until synth a holds it
    std::vector<Bytes> letGo;  // the player's releases afterwards
  };
  const Hold holds[] = {
    {"a key through thru", [](Rig& r, Quavermill&) { r.Play(On(2, 64)); }, {Off(2, 64)}},
    {"the sustain pedal through thru", [](Rig& r, Quavermill&) { r.Play(CC(2, 64, 127)); }, {CC(2, 64, 0)}},
    {"the sequencer's note", [](Rig&, Quavermill& q) { q.seqStart(); }, {}},
    {"a pedal let up in steps while thru rests",
     [](Rig& r, Quavermill& q) {
       for (int v : {127, 110, 90}) r.Play(CC(2, 64, v));
       ASSERT_TRUE(r.Cycles(8));
       q.seqStart();
       ASSERT_TRUE(r.Cycles(8));
       r.Play(CC(2, 64, 60));
     },
     {CC(2, 64, 40), CC(2, 64, 20), CC(2, 64, 0)}},
  };
  using namespace ideck;  // the dialog's control ids
  using namespace prefstest;
  struct Way
  {
    const char* name;
    std::function<void(Rig&)> change;
    bool inputOnly;  // the output stays: only what came through the input is let go of
  };
  const Way ways[] = {
    {"the output picked in Preferences, then OK",
     [](Rig& r) {
       RunDialog([&](HWND d) {
         Pick(d, IDC_COMBO_MIDI_OUT_DEV, r.Port("b"));
         Click(d, IDOK);
       });
     },
     false},
    {"the output picked, a key pressed there, then Cancel",
     [](Rig& r) {
       RunDialog([&](HWND d) {
         Pick(d, IDC_COMBO_MIDI_OUT_DEV, r.Port("b"));
         r.Play(On(2, 70));
         ASSERT_TRUE(r.Cycles(8));
         Click(d, IDCANCEL);
       });
       r.Play(Off(2, 70));
     },
     false},
    {"the output picked, then Apply and OK",
     [](Rig& r) {
       RunDialog([&](HWND d) {
         Pick(d, IDC_COMBO_MIDI_OUT_DEV, r.Port("b"));
         Click(d, IDC_BUTTON_APPLY);
         Click(d, IDOK);
       });
     },
     false},
    {"quitting", [](Rig&) { IDeckAPPHost::sInstance.reset(); }, false},
    {"the input picked in Preferences, then OK",
     [](Rig&) {
       RunDialog([&](HWND d) {
         Pick(d, IDC_COMBO_MIDI_IN_DEV, "virtual input");
         Click(d, IDOK);
       });
     },
     true},
  };
  for (const Way& way : ways)
    for (const Hold& hold : holds)
    {
      // The input holds no sequencer note.
      if (way.inputOnly && !strcmp(hold.name, "the sequencer's note")) continue;
      SCOPED_TRACE(std::string(way.name) + ", " + hold.name);
      Quavermill& q = StartHost();
      const size_t fromA = mRig.Got(0).size(), fromB = mRig.Got(1).size();
      hold.hold(mRig, q);
      ASSERT_TRUE(WaitFor([&] {
        Downstream a;
        for (size_t i = fromA; i < mRig.Got(0).size(); ++i) a.Take(mRig.Got(0)[i]);
        return !a.Quiet();
      }))
        << "synth a holds nothing";
      way.change(mRig);
      for (const Bytes& m : hold.letGo) mRig.Play(m);
      ASSERT_TRUE(mRig.Cycles(16));
      // The sequence stops where it still plays: its own notes end at its output.
      if (IDeckAPPHost::sInstance)
      {
        q.seqStop();
        ASSERT_TRUE(mRig.Cycles(16));
      }

      Downstream a, b;
      const std::vector<Bytes> gotA = mRig.Got(0), gotB = mRig.Got(1);
      for (size_t i = fromA; i < gotA.size(); ++i) a.Take(gotA[i]);
      for (size_t i = fromB; i < gotB.size(); ++i) b.Take(gotB[i]);
      EXPECT_TRUE(a.Quiet()) << "synth a holds" << a.Held();
      EXPECT_TRUE(b.Quiet()) << "synth b holds" << b.Held();
      EXPECT_TRUE(a.strays.empty()) << "synth a got " << a.strays.front();
      EXPECT_TRUE(b.strays.empty()) << "synth b got " << b.strays.front();
      IDeckAPPHost::sInstance.reset();
    }
}

}  // namespace midirelease
