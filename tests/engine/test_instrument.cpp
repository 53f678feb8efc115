// The instrument object: its parameters and their displays, how changes reach the engine,
// reset, the state chunk, MIDI input, MIDI learn and the voice playing incoming notes.
//
// Sections: parameter definitions · parameter changes · state chunk · incoming notes play
// the voice · MIDI input · MIDI learn.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "IDeck/IDeckByteChunk.h"
#include "IDeck/IDeckParameter.h"
#include "sources/quavermill.h"
#include "test_session_fixture.h"
#include "tools/render_lib.h"

using ideck::IMidiMsg;
using ideck::IParam;
using qmrender::MidiEvent;

namespace {

using sessiontest::kBlock;
using sessiontest::kRate;

// The shared session, with the rendered audio kept for the tests that look at it.
class InstrumentTest : public sessiontest::SessionTest
{
protected:
  // Renders n blocks, returning left and right.
  void render(int blocks, std::vector<double>& left, std::vector<double>& right)
  {
    // Sized for the whole stretch first, so that each block can be rendered straight into its own
    // slice: block b starts at sample b * kBlock.
    left.assign((size_t)blocks * kBlock, 0.0);
    right.assign((size_t)blocks * kBlock, 0.0);
    for (int b = 0; b < blocks; ++b) session.RenderBlock(&left[(size_t)b * kBlock], &right[(size_t)b * kBlock]);
  }

  // The largest absolute sample. It is exactly 0 only for silence (or an empty vector), which lets
  // the tests compare it with 0.0.
  static double peak(const std::vector<double>& v)
  {
    double p = 0;
    for (double x : v) p = std::max(p, std::fabs(x));
    return p;
  }

  std::vector<MidiEvent> output() { return session.Output(); }
};

// The value is in the parameter's own units, not normalised to 0 to 1: 128 for "S: Master Tune" is
// shown as "100".
std::string display(const IParam& p, double value)
{
  KIT_String s;
  p.GetDisplay(value, false, s);
  return s.Get();
}

// ---------------------------------------------------------------------------------------
// Parameter definitions

struct ParamRow
{
  int index;
  const char* name;
  IParam::EValueKind kind;
  double min, max, def;
  bool stepped;
};

// The expected definitions by parameter index. Of the sixteen bank switches at 16 to 31 just the
// first and the last are listed. In every row the enum and integer kinds are stepped and the
// doubles are not.
const ParamRow kParams[] = {
  {0, "S: On/Off", IParam::kTypeEnum, 0, 1, 0, true},
  {1, "S: Volume", IParam::kTypeDouble, 0, 2, 1, false},
  {2, "S: Master Tune", IParam::kTypeInt, -127, 128, 0, true},
  {3, "S: Portamento", IParam::kTypeDouble, 0, 5, 0, false},
  {4, "S: Porta. Legato", IParam::kTypeEnum, 0, 1, 0, true},
  {5, "S: Octave", IParam::kTypeEnum, 0, 2, 1, true},
  {6, "S: Waveform", IParam::kTypeEnum, 0, 2, 0, true},
  {7, "S: Cutoff", IParam::kTypeDouble, 0, 1, 1, false},
  {8, "S: Resonance", IParam::kTypeDouble, 0, 1, 0, false},
  {9, "S: Filter Env.", IParam::kTypeDouble, -1, 1, 0, false},
  {10, "S: Filter Track", IParam::kTypeDouble, -1, 1, 0, false},
  {11, "S: Filter Velo.", IParam::kTypeDouble, -1, 1, 0, false},
  {12, "S: Env. Trigger", IParam::kTypeEnum, 0, 1, 0, true},
  {13, "S: Env. Decay", IParam::kTypeDouble, 0, 1, 0.5, false},
  {14, "S: Amp Mode", IParam::kTypeEnum, 0, 1, 1, true},
  {15, "S: Amp Velocity", IParam::kTypeDouble, -1, 1, 0, false},
  {16, "Bank 1", IParam::kTypeEnum, 0, 1, 0, true},
  {31, "Bank 16", IParam::kTypeEnum, 0, 1, 0, true},
  {32, "Tempo", IParam::kTypeInt, 1, 960, 120, true},
  {33, "Sync", IParam::kTypeEnum, 0, 1, 0, true},
  {34, "Division", IParam::kTypeEnum, 0, 19, 15, true},
  {35, "Swing", IParam::kTypeDouble, 25, 75, 50, false},
  {36, "Reset on Play", IParam::kTypeEnum, 0, 1, 1, true},
  {37, "Loop", IParam::kTypeEnum, 0, 1, 1, true},
  {38, "Mode", IParam::kTypeEnum, 0, 4, 0, true},
  {39, "Note->Play", IParam::kTypeEnum, 0, 1, 0, true},
  {40, "Note->Stop", IParam::kTypeEnum, 0, 1, 0, true},
  {41, "Note->Transpose", IParam::kTypeEnum, 0, 1, 0, true},
  {42, "Pivot Key", IParam::kTypeInt, 0, 127, 60, true},
  {43, "MIDI Channel", IParam::kTypeInt, 1, 16, 1, true},
  {44, "Control A", IParam::kTypeEnum, 0, 136, 26, true},
  {45, "Control B", IParam::kTypeEnum, 0, 136, 17, true},
};

TEST_F(InstrumentTest, BuildsTheFrameworkParametersProgramsAndStepParameters)
{
  // 16 synth parameters, 16 bank switches and the 14 from "Tempo" to "Control B" make 46. The step
  // parameters are not counted here, because the framework does not list them.
  EXPECT_EQ(plug().NParams(), 46);
  EXPECT_EQ(plug().NPresets(), 64);
  EXPECT_EQ(plug().NChannels(ideck::kInput), 0);
  EXPECT_EQ(plug().NChannels(ideck::kOutput), 2);
  EXPECT_STREQ(plug().GetProductName(), "Quavermill");
  EXPECT_EQ(plug().GetUniqueID(), ideck::FourCC("thQm"));
  EXPECT_EQ(plug().GetPluginVersion(true), 10201);

  for (const ParamRow& row : kParams)
  {
    SCOPED_TRACE(row.name);
    const IParam* p = plug().GetParam(row.index);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->GetName(), row.name);
    EXPECT_EQ(p->Type(), row.kind);
    EXPECT_EQ(p->GetMin(), row.min);
    EXPECT_EQ(p->GetMax(), row.max);
    EXPECT_EQ(p->GetDefault(), row.def);
    EXPECT_EQ(p->GetStepped(), row.stepped);
  }
  EXPECT_EQ(plug().GetParam(3)->GetShape()->GetDisplayType(), 6);  // power curve, exponent 4
  EXPECT_EQ(plug().GetParam(7)->GetShape()->GetDisplayType(), 3);  // power curve, exponent 0.5
  EXPECT_STREQ(plug().GetParam(35)->GetLabel(), "%");
}

TEST_F(InstrumentTest, StepParametersAreNamedOverAllBanksAndMappedByIndex)
{
  struct StepRow
  {
    int row;
    const char* first;
    const char* last;
    double min, max, def;
    bool stepped;
  };
  const StepRow rows[] = {
    {Quavermill::kRowPitch, "Pitch 1", "Pitch 256", -12, 12, 0, true},
    {Quavermill::kRowOctave, "Octave 1", "Octave 256", -4, 4, 0, true},
    {Quavermill::kRowVelocity, "Velocity 1", "Velocity 256", 0, 127, 100, true},
    {Quavermill::kRowGate, "Gate 1", "Gate 256", 0, 1, 0.5, false},
    {Quavermill::kRowControlA, "Control A 1", "Control A 256", 0, 127, 64, true},
    {Quavermill::kRowControlB, "Control B 1", "Control B 256", 0, 127, 0, true},
    {Quavermill::kRowSkip, "Skip 1", "Skip 256", 0, 1, 0, true},
    {Quavermill::kRowMute, "Mute 1", "Mute 256", 0, 1, 0, true},
  };
  // The rows lie one after another, 256 steps each, behind the 46 framework parameters: row r
  // starts at 46 + 256 * r, so the mute row starts at 1838 and ends at 2093. Saved states and
  // controller bindings use these indices, so a shift would change what they mean.
  const int firstIndex[8] = {46, 302, 558, 814, 1070, 1326, 1582, 1838};
  for (const StepRow& r : rows)
  {
    SCOPED_TRACE(r.first);
    EXPECT_EQ(Quavermill::rowIndex(r.row), firstIndex[r.row]);
    const IParam* first = plug().getParameter(firstIndex[r.row]);
    const IParam* last = plug().getParameter(firstIndex[r.row] + 255);
    ASSERT_EQ(first, plug().getStepParam(r.row, 0));
    ASSERT_EQ(last, plug().getStepParam(r.row, 255));
    EXPECT_STREQ(first->GetName(), r.first);
    EXPECT_STREQ(last->GetName(), r.last);
    EXPECT_EQ(first->GetMin(), r.min);
    EXPECT_EQ(first->GetMax(), r.max);
    EXPECT_EQ(first->GetDefault(), r.def);
    EXPECT_EQ(first->Value(), r.def);
    EXPECT_EQ(first->GetStepped(), r.stepped);
  }
  // Step 1 of bank 2 is step 17 overall.
  EXPECT_STREQ(plug().getParameter(46 + 16)->GetName(), "Pitch 17");
  // The two ranges meet without a gap: 45 is the last framework parameter, and 2093 is the last
  // step parameter. 2094, which is 46 + 8 * 256, is the first index past the end and gives null,
  // as a negative one does.
  EXPECT_EQ(plug().getParameter(45), plug().GetParam(45));
  EXPECT_EQ(plug().getParameter(2093), plug().getStepParam(Quavermill::kRowMute, 255));
  EXPECT_EQ(plug().getParameter(2094), nullptr);
  EXPECT_EQ(plug().getParameter(-1), nullptr);
  // Row and step are checked separately. If step 256 of row 0 were accepted, it would silently
  // land on the first step of row 1.
  EXPECT_EQ(plug().getStepParam(8, 0), nullptr);
  EXPECT_EQ(plug().getStepParam(0, 256), nullptr);
}

TEST_F(InstrumentTest, DisplayTexts)
{
  struct Case
  {
    int index;
    double value;
    const char* text;
  };
  // Volume is shown in decibels: 2.0 is 20 * log10(2) = 6.02, shown as "6.0", and zero has a text
  // of its own. Control targets (44 and 45) count the synth parameters as 0 to 15, then controller
  // n as 16 + n, then "off" as 136; so 26 is controller 10, Pan. A gate of exactly 1.0 shows
  // dashes, while 0.99 is still a number.
  const Case cases[] = {
    {1, 0.0, "-oo"},
    {1, 1.0, "0.0"},
    {1, 2.0, "6.0"},
    {2, 128, "100"},
    {2, -127, "-99"},
    {7, 1.0, "19912"},
    {7, 0.0, "8"},
    {814, 1.0, "---"},
    {814, 0.5, "0.50"},
    {814, 0.99, "0.99"},
    {44, 136, "off"},
    {44, 26, "010    Pan"},
    {44, 0, "S: On/Off"},
    {45, 15, "S: Amp Velocity"},
    {45, 17, "001    Modulation Wheel"},
    {44, 16 + 91, "091    Effects 1 Depth "},
    {44, 16 + 20, "020    Undefined (20)"},
    {44, 16 + 32, "032    LSB for Ctrl. 0"},
    {44, 16 + 63, "063    LSB for Ctrl. 31"},
    {44, 16 + 70, "070    Sound Ctrl. 1"},
    {44, 16 + 83, "083    GP Controller 8"},
    {44, 16 + 19, "019    GP Controller 4"},
    {44, 16 + 119, "119    Undefined (119)"},
    {34, 15, "1/16"},
    {34, 0, "4/1"},
    {34, 19, "1/64"},
    {38, 4, "Random"},
    {5, 0, "16'"},
    {1582, 1, "on"},
    {1838, 0, "off"},
    {46, -12, "-12"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(display(*plug().getParameter(c.index), c.value), c.text);
  }
  // 16 synth parameters, controllers 0 to 119 and "off" make 137 texts, one for each value from 0
  // to 136.
  EXPECT_EQ(plug().GetParam(44)->NDisplayTexts(), 137);
}

// ---------------------------------------------------------------------------------------
// Parameter changes

TEST_F(InstrumentTest, ClockParametersSetTheStepPeriods)
{
  // 120 beats per minute at 48 kHz, "1/16" with swing 75: 6,000-sample steps, periods 9,000 and 3,000.
  setParam(Quavermill::kSwing, 75);
  // The step length leaves swing out. Swing divides a pair of steps, here 12,000 samples, into 75
  // and 25 percent, so the two periods still add up to two step lengths and the tempo does not
  // drift.
  EXPECT_DOUBLE_EQ(plug().getStepLength(), 6000.0);
  EXPECT_DOUBLE_EQ(plug().getStepPeriod(0), 9000.0);
  EXPECT_DOUBLE_EQ(plug().getStepPeriod(1), 3000.0);

  // Swing goes back to 50 first, or the two periods below would differ. At 60 beats per minute a
  // beat lasts one second, which is 48,000 samples, and "1/4" makes a step one beat long.
  setParam(Quavermill::kSwing, 50);
  setParam(Quavermill::kTempo, 60);
  setParam(Quavermill::kDivision, 9);  // "1/4"
  EXPECT_DOUBLE_EQ(plug().getTempo(), 60.0);
  EXPECT_DOUBLE_EQ(plug().getSamplesPerBeat(), 48000.0);
  EXPECT_DOUBLE_EQ(plug().getStepPeriod(0), 48000.0);
  EXPECT_DOUBLE_EQ(plug().getStepPeriod(1), 48000.0);
}

TEST_F(InstrumentTest, TempoChangeWhileSyncedKeepsTheHostTempoButRecomputesThePeriods)
{
  // 90 differs from the host's 120, so the check after switching sync on shows which of the two
  // the engine uses.
  setParam(Quavermill::kTempo, 90);
  setParam(Quavermill::kSync, 1);
  EXPECT_DOUBLE_EQ(plug().getTempo(), 120.0);  // the standalone host's transport tempo

  // With the new rate a beat at 120 is 48,000 samples and a sixteenth 12,000. Periods left over
  // from 48 kHz would give 6,000, and periods taken from the parameter's 200 would give 7,200, so
  // the step length tells the three outcomes apart.
  plug().SetSampleRate(96000.0);
  setParam(Quavermill::kTempo, 200);
  EXPECT_DOUBLE_EQ(plug().getTempo(), 120.0);
  EXPECT_DOUBLE_EQ(plug().getStepLength(), 12000.0);  // 120 bpm, 1/16, at the new rate

  // The 200 set during sync was stored in the parameter though the engine did not use it; leaving
  // sync brings it into force.
  setParam(Quavermill::kSync, 0);
  EXPECT_DOUBLE_EQ(plug().getTempo(), 200.0);
}

TEST_F(InstrumentTest, EngineValuesFollowTheirParameters)
{
  setParam(Quavermill::kMidiChannel, 16);
  // The parameter counts channels from 1 to 16, the engine from 0 to 15, as in the low four bits
  // of a status byte.
  EXPECT_EQ(plug().getMidiChannel(), 15);
  setParam(Quavermill::kPivotKey, 48);
  EXPECT_EQ(plug().getPivotKey(), 48);
  setParam(Quavermill::kMode, 3);
  EXPECT_EQ(plug().getRunMode(), 3);
  setParam(Quavermill::kControlA, 136);
  EXPECT_EQ(plug().getControlATarget(), 136);
  setParam(Quavermill::kControlB, 3);
  EXPECT_EQ(plug().getControlBTarget(), 3);
  setParam(Quavermill::kLoop, 0);
  EXPECT_FALSE(plug().getLoop());
  setParam(Quavermill::kResetOnPlay, 0);
  EXPECT_FALSE(plug().getResetOnPlay());
  setParam(Quavermill::kNotePlay, 1);
  setParam(Quavermill::kNoteStop, 1);
  setParam(Quavermill::kNoteTranspose, 1);
  EXPECT_TRUE(plug().getNotePlay() && plug().getNoteStop() && plug().getNoteTranspose());
  // Checked with the three note switches on together, so this does not tell which of them alone
  // would keep notes from being played directly.
  EXPECT_FALSE(plug().canPlayNoteDirectly());

  setParam(Quavermill::kSynthCutoff, 0.5);
  EXPECT_EQ(plug().getVoice().getCutoff(), 8640);
  setParam(Quavermill::kSynthMasterTune, 64);
  EXPECT_EQ(plug().getVoice().getMasterTune(), 64);
}

TEST_F(InstrumentTest, EditorValuesForStepParametersAreSetWithoutHostOrEditor)
{
  // Values from the editor are normalised: 1.0 is the top of the pitch range from -12 to 12, so
  // the parameter becomes 12.
  plug().SendParameterValueFromUI(46 + 5, 1.0);
  EXPECT_EQ(plug().getParameter(46 + 5)->Value(), 12);
  plug().SendParameterValueFromUI(46 + 5, 0.52);  // -12 + 0.52 * 24 = 0.48, rounded
  EXPECT_EQ(plug().getParameter(46 + 5)->Value(), 0);
  plug().SendParameterValueFromUI(814, 0.333);  // gates are not stepped
  EXPECT_DOUBLE_EQ(plug().getParameter(814)->Value(), 0.333);
  // Nothing is checked after these two calls: it is enough that indices just outside both ends of
  // the range are survived.
  plug().SendParameterValueFromUI(2094, 1.0);  // no such parameter
  plug().SendParameterValueFromUI(-1, 1.0);

  // A framework parameter takes the same call, and here the change also reaches the engine: 1.0 is
  // the last of the divisions 0 to 19.
  plug().SendParameterValueFromUI(Quavermill::kDivision, 1.0);
  EXPECT_EQ(plug().getDivision(), 19);
}

TEST_F(InstrumentTest, ResetKeepsTheTempoParameterAndSetsTheTicks)
{
  // 90 is not the default, so a reset that fell back to 120 would be noticed.
  setParam(Quavermill::kTempo, 90);
  EXPECT_DOUBLE_EQ(plug().getTempo(), 90.0);
  plug().SetSampleRate(44100.0);
  plug().OnReset();
  EXPECT_DOUBLE_EQ(plug().getTempo(), 90.0);
  // A tick is a millisecond in whole samples, 44.1 cut to 44, and the idle interval is 20
  // milliseconds, 44,100 / 50 = 882. Both follow from the sample rate, which is why the rate is
  // set before the reset.
  EXPECT_EQ(plug().getTickLength(), 44);
  EXPECT_EQ(plug().getIdleInterval(), 882);
  EXPECT_TRUE(plug().isFirstStepPending());
  EXPECT_DOUBLE_EQ(plug().getPanGain(0), Quavermill::kCenterPan);
  EXPECT_DOUBLE_EQ(plug().getPanGain(1), Quavermill::kCenterPan);
  EXPECT_DOUBLE_EQ(plug().getVoice().getSampleRate(), 44100.0);
}

// ---------------------------------------------------------------------------------------
// State chunk

void fillState(Quavermill& q)
{
  // Spreads the step values over seven levels from minimum to maximum, both included. Pitch 1 is
  // index 46, and 46 % 7 is 4, so it gets -12 + 4 * 24 / 6 = 4. Since 256 is not a multiple of 7,
  // consecutive rows start at different levels, so a state read back one step or one row off does
  // not match.
  for (int i = 46; i <= 2093; ++i)
  {
    IParam* p = q.getParameter(i);
    p->Set(p->GetMin() + (i % 7) * p->GetRange() / 6.0);
  }
  // These three are moved off their starting values too, so that a part of the state that was not
  // carried over shows up in the comparisons.
  q.GetParam(Quavermill::kTempo)->Set(97);
  q.GetParam(Quavermill::kSynthOnOff)->Set(1);
  q.setBankFollow(true);
}

TEST_F(InstrumentTest, StateChunkHoldsVersionParametersStepsAndBankFollow)
{
  fillState(plug());
  ideck::IByteChunk chunk;
  ASSERT_TRUE(plug().SerializeState(chunk));
  // 4 bytes of version, 2,094 values of 8 bytes (46 framework and 2,048 step parameters) and 1
  // byte of bank-follow flag: 4 + 16,752 + 1.
  ASSERT_EQ(chunk.Size(), 16757);
  int32_t version = 0;
  chunk.Get(&version, 0);
  EXPECT_EQ(version, 1201);
  double tempo = 0;
  // Parameter 32, the tempo, lies behind the version and 32 doubles, at byte 260.
  chunk.Get(&tempo, 4 + 8 * 32);
  EXPECT_EQ(tempo, 97);
  uint8_t follow = 0;
  chunk.Get(&follow, 16756);
  EXPECT_EQ(follow, 1);

  qmrender::Session other;
  other.Prepare(kRate, kBlock);
  // The return value is the position after the last byte read, so a full read from 0 gives the
  // size of the chunk.
  EXPECT_EQ(other.Plug().UnserializeState(chunk, 0), 16757);
  for (int i = 0; i <= 2093; ++i)
    ASSERT_EQ(other.Plug().getParameter(i)->Value(), plug().getParameter(i)->Value()) << i;
  EXPECT_TRUE(other.Plug().getBankFollow());
  // The parameters were announced to the engine.
  EXPECT_DOUBLE_EQ(other.Plug().getTempo(), 97.0);
}

TEST_F(InstrumentTest, ShortStateChunksAreRefusedWithoutAChange)
{
  // The source state differs from the receiver's nearly everywhere, so even a partly applied chunk
  // would change what the receiver serializes.
  fillState(plug());
  ideck::IByteChunk full;
  plug().SerializeState(full);

  qmrender::Session other;
  other.Prepare(kRate, kBlock);
  // Switched on because a state without the flag byte turns it off. If the chunk lacking just that
  // byte were taken for such an old state, this would reveal it.
  other.Plug().setBankFollow(true);
  ideck::IByteChunk before;
  other.Plug().SerializeState(before);
  // Compares complete serialized states, so version, parameters, steps and the flag are covered by
  // one check.
  const auto unchanged = [&] {
    ideck::IByteChunk now;
    other.Plug().SerializeState(now);
    return now.Size() == before.Size() && memcmp(now.GetData(), before.GetData(), (size_t)now.Size()) == 0;
  };

  // Everything up to the 100th step value, and then all but the bank-follow byte.
  for (int size : {4 + 46 * 8 + 100 * 8, full.Size() - 1, 2})
  {
    // The first size is 1,172 bytes and ends cleanly between two values, so only a check of the
    // total length can refuse it. The second, 16,756, is exactly the length of a complete version
    // 1007 state; only the version number tells them apart. The last is too short to hold even the
    // version.
    ideck::IByteChunk cut;
    cut.PutBytes(full.GetData(), size);
    EXPECT_EQ(other.Plug().UnserializeState(cut, 0), -1) << size;
    EXPECT_TRUE(unchanged()) << size;
    EXPECT_TRUE(other.Plug().getBankFollow()) << size;
    // The version is read before the rest turns out to be missing, so a refused chunk must not
    // leave its version behind either.
    EXPECT_EQ(other.Plug().getStateVersion(), 1201) << size;
  }
}

TEST_F(InstrumentTest, OldStateChunksHaveNoBankFollowByte)
{
  fillState(plug());
  ideck::IByteChunk full;
  plug().SerializeState(full);
  ideck::IByteChunk old;
  const int32_t v1007 = 1007;
  // An old state is built from a new one: its own version, then everything after the first 4 bytes
  // except the last byte. 16,757 - 5 = 16,752 bytes are the same 2,094 doubles.
  old.Put(&v1007);
  old.PutBytes(full.GetData() + 4, full.Size() - 5);

  qmrender::Session other;
  other.Prepare(kRate, kBlock);
  // On in the receiver and in the source state, so the flag can only end up off because the old
  // layout stands for "off".
  other.Plug().setBankFollow(true);
  EXPECT_EQ(other.Plug().UnserializeState(old, 0), 16756);
  EXPECT_FALSE(other.Plug().getBankFollow());
  // The instrument reports the version of the state it loaded, not the one it would write.
  EXPECT_EQ(other.Plug().getStateVersion(), 1007);
  EXPECT_EQ(other.Plug().getParameter(2093)->Value(), plug().getParameter(2093)->Value());
}

TEST_F(InstrumentTest, ProgramFilesCarryTheSteps)
{
  fillState(plug());
  // The process id keeps test runs that share the temporary directory from overwriting each
  // other's file.
  const std::string path = ::testing::TempDir() + "instrument_program_" + std::to_string(getpid()) + ".fxp";
  ASSERT_TRUE(plug().SavePresetAsFXP(path.c_str()));

  qmrender::Session other;
  other.Prepare(kRate, kBlock);
  ASSERT_TRUE(other.LoadProgram(path));
  for (int i = 0; i <= 2093; ++i)
    ASSERT_EQ(other.Plug().getParameter(i)->Value(), plug().getParameter(i)->Value()) << i;
  std::remove(path.c_str());
}

// ---------------------------------------------------------------------------------------
// Incoming notes play the voice

TEST_F(InstrumentTest, NotesSoundInBothChannelsWhileTheVoiceIsOn)
{
  std::vector<double> l, r;
  feed({0x90, 60, 100});
  render(20, l, r);
  EXPECT_EQ(peak(l), 0.0) << "\"S: On/Off\" is off by default";
  // The note is released and some blocks are rendered before the voice is switched on, so the
  // sound checked below comes from a fresh note-on and not from a key still held.
  feed({0x80, 60, 0});
  renderBlocks(10);

  setParam(Quavermill::kSynthOnOff, 1);
  feed({0x90, 60, 100});
  render(20, l, r);
  EXPECT_GT(peak(l), 0.05);
  EXPECT_EQ(l, r) << "centre pan: both channels alike";
  EXPECT_TRUE(plug().getVoice().isGateOn());

  feed({0x80, 60, 0});
  render(40, l, r);  // the gate envelope falls to 0 within a few milliseconds
  EXPECT_FALSE(plug().getVoice().isGateOn());
  // The last block must be exactly zero, not merely quiet: the envelope has to reach its end
  // instead of fading on forever.
  EXPECT_EQ(std::vector<double>(l.end() - kBlock, l.end()), std::vector<double>(kBlock, 0.0));
}

TEST_F(InstrumentTest, DisabledVoiceStaysSilent)
{
  setParam(Quavermill::kSynthOnOff, 1);
  // This switch overrides "S: On/Off", which is on here. It silences the output but leaves the
  // note handling running, so the gate still opens.
  plug().setSynthAlwaysDisabled(true);
  std::vector<double> l, r;
  feed({0x90, 60, 100});
  render(20, l, r);
  EXPECT_EQ(peak(l), 0.0);
  EXPECT_EQ(peak(r), 0.0);
  // The notes still reach the voice.
  EXPECT_TRUE(plug().getVoice().isGateOn());
}

TEST_F(InstrumentTest, VoiceIsReleasedWhenTheLastKeyIsLifted)
{
  feed({0x90, 60, 100});
  feed({0x90, 64, 90});
  renderBlocks(1);
  EXPECT_EQ(plug().getHeldKeys().Size(), 2);
  // Of several held keys the one pressed last, 64, is the one that transposes and that the voice
  // plays.
  EXPECT_EQ(plug().getTransposeKey(), 64);
  EXPECT_EQ(plug().getVoice().lastNote(), 64);

  // Lifts the earlier key while the later one is held. The gate must stay open, since it follows
  // whether a key is held at all, not each note-off.
  feed({0x80, 60, 0});
  renderBlocks(1);
  EXPECT_TRUE(plug().getVoice().isGateOn());

  // A note-on of velocity 0 is a note-off.
  feed({0x90, 64, 0});
  renderBlocks(1);
  EXPECT_EQ(plug().getHeldKeys().Size(), 0);
  EXPECT_FALSE(plug().getVoice().isGateOn());
}

// ---------------------------------------------------------------------------------------
// MIDI input

TEST_F(InstrumentTest, ControllersBeyondTheFirstTickAreDelayedHalfATickExceptSustain)
{
  // The offsets below rest on this: a tick is 48 samples, so half a tick is 24.
  ASSERT_EQ(plug().getTickLength(), 48);
  plug().ProcessMidiMsg(IMidiMsg(100, 0xB0, 1, 5));
  plug().ProcessMidiMsg(IMidiMsg(100, 0xB0, 64, 127));
  // Offset 48 is the last one not delayed; the controller at 100 moves to 124. Testing just at the
  // limit catches a comparison that is off by one.
  plug().ProcessMidiMsg(IMidiMsg(48, 0xB0, 2, 5));
  plug().ProcessMidiMsg(IMidiMsg(100, 0xE0, 0, 64));
  plug().ProcessMidiMsg(IMidiMsg(100, 0x90, 60, 64));
  plug().ProcessMidiMsg(IMidiMsg(0, 0xA0, 60, 64));  // polyphonic pressure: ignored
  plug().ProcessMidiMsg(IMidiMsg(0, 0xF8, 0, 0));  // system: ignored
  plug().ProcessMidiMsg(IMidiMsg(0, 0x40, 0, 0));  // no status: ignored

  const auto& q = plug().getMidiQueue();
  ASSERT_EQ(q.ToDo(), 5);
  std::vector<std::pair<int, int>> got;  // (offset, status)
  for (int i = 0; i < q.ToDo(); ++i) got.push_back({q.Get(i)->mOffset, q.Get(i)->mStatus});
  // Sorted by offset, with equal offsets in order of arrival: sustain came before the note at 100,
  // and controller 1 before the pitch bend at 124. Sustain and the note keep their own offset.
  const std::vector<std::pair<int, int>> want = {{48, 0xB0}, {100, 0xB0}, {100, 0x90}, {124, 0xB0}, {124, 0xE0}};
  EXPECT_EQ(got, want);
}

TEST_F(InstrumentTest, MidiThruPassesMessagesWhileNotesPlayTheVoiceDirectly)
{
  plug().setMidiThru(true);
  // Sent on channel 2 while the instrument's own channel is 1: messages passed through keep their
  // channel, and short ones keep their length.
  feed({0x91, 60, 100});
  feed({0xC1, 7});
  feed({0xFE});
  renderBlocks(1);
  const std::vector<MidiEvent> want = {{0, {0x91, 60, 100}}, {0, {0xC1, 7}}, {0, {0xFE}}};
  EXPECT_EQ(output(), want);

  // Thru switched off passes nothing more but the release of the note it passed on, once.
  plug().setMidiThru(false);
  feed({0xC1, 8});
  feed({0x81, 60, 0});
  feed({0x81, 60, 0});
  renderBlocks(1);
  // The output builds up over the blocks: three messages from before and one new. Program change 8
  // and the second note-off are dropped, but the first note-off must pass, or the receiver would
  // hold the note for good.
  EXPECT_EQ(output().size(), 4u);
  EXPECT_EQ(output().back(), (MidiEvent{64, {0x81, 60, 0}}));
}

TEST_F(InstrumentTest, AllNotesOffControllerReleasesEveryNote)
{
  setParam(Quavermill::kSynthOnOff, 1);
  feed({0x90, 60, 100});
  renderBlocks(2);
  ASSERT_TRUE(plug().getVoice().isGateOn());

  // MIDI Thru off: 128 note-offs and no controller message.
  feed({0xB0, 123, 0});
  renderBlocks(1);
  std::vector<MidiEvent> out = output();
  ASSERT_EQ(out.size(), 128u);
  // The position 128 is the start of the third block of 64 samples, as two blocks were rendered
  // before the controller was fed. The note-offs go out in note order on channel 1.
  for (int n = 0; n < 128; ++n) EXPECT_EQ(out[(size_t)n], (MidiEvent{128, {0x80, (uint8_t)n, 0}}));
  EXPECT_FALSE(plug().getVoice().isGateOn());
  EXPECT_EQ(plug().getHeldKeys().Size(), 0);
}

TEST_F(InstrumentTest, AllNotesOffGoesOutOnTheChosenChannelWithMidiThru)
{
  // The chosen channel 16 (low bits F) differs from the incoming channel 4 (low bits 3), so the
  // checks show which messages are copies and which the instrument made.
  setParam(Quavermill::kMidiChannel, 16);
  plug().setMidiThru(true);
  feed({0xB3, 120, 0});
  renderBlocks(1);
  const std::vector<MidiEvent> out = output();
  // The copy passed through, the instrument's own controller 123 and 128 note-offs. Controller 120
  // came in, yet 123 goes out, so both lead to the same release.
  ASSERT_EQ(out.size(), 2u + 128u);
  EXPECT_EQ(out[0], (MidiEvent{0, {0xB3, 120, 0}}));  // passed through
  EXPECT_EQ(out[1], (MidiEvent{0, {0xBF, 123, 0}}));
  EXPECT_EQ(out[2], (MidiEvent{0, {0x8F, 0, 0}}));
  EXPECT_EQ(out.back(), (MidiEvent{0, {0x8F, 127, 0}}));
}

TEST_F(InstrumentTest, ProgramChangesSelectProgramsUnlessIgnored)
{
  plug().ProcessMidiMsg(IMidiMsg::ProgramChange(5));
  EXPECT_EQ(plug().GetCurrentPresetIdx(), 5);
  plug().setIgnoreProgramChange(true);
  // 9 differs from the current program, so a change that was not ignored would show.
  plug().ProcessMidiMsg(IMidiMsg::ProgramChange(9));
  EXPECT_EQ(plug().GetCurrentPresetIdx(), 5);
}

// ---------------------------------------------------------------------------------------
// MIDI learn

TEST_F(InstrumentTest, LearningBindsOneControllerPerTarget)
{
  // Learning needs a controller and a target. Here the controller comes first and moving the knob
  // supplies the target, which completes the binding and ends the mode.
  plug().doMidiLearn(true);
  plug().ProcessMidiMsg(IMidiMsg::ControlChange(1, 10));
  plug().SendParameterValueFromUI(Quavermill::kSynthCutoff, 0.3);
  EXPECT_FALSE(plug().isMidiLearnActive());
  EXPECT_EQ(plug().getControllerTarget(1), 7);

  // Learning controller 7 for the same target unbinds controller 1. A controller that
  // comes before the target is only remembered, and the next one replaces it.
  plug().doMidiLearn(true);
  plug().ProcessMidiMsg(IMidiMsg::ControlChange(20, 10));
  plug().ProcessMidiMsg(IMidiMsg::ControlChange(7, 10));
  EXPECT_TRUE(plug().isMidiLearnActive());
  plug().SendParameterValueFromUI(Quavermill::kSynthCutoff, 0.4);
  EXPECT_EQ(plug().getControllerTarget(7), 7);
  EXPECT_EQ(plug().getControllerTarget(1), -1);
  EXPECT_EQ(plug().getControllerTarget(20), -1);
  EXPECT_EQ(plug().getMidiQueue().ToDo(), 0) << "controllers that complete a learn are not queued";

  // Unlearn with a step knob unbinds every controller of that step parameter.
  plug().doMidiLearn(true);
  plug().ProcessMidiMsg(IMidiMsg::ControlChange(30, 0));
  // Index 600 is a velocity step, 600 - 558 = 42, so "Velocity 43": step parameters are bound
  // through the same call as framework ones.
  plug().SendParameterValueFromUI(600, 0.5);
  ASSERT_EQ(plug().getControllerTarget(30), 600);
  // In unlearn mode the index sent names what to unbind; it ends the mode just as a completed
  // learn does.
  plug().doMidiUnlearn(true);
  plug().SendParameterValueFromUI(600, 0.7);
  EXPECT_EQ(plug().getControllerTarget(30), -1);
  EXPECT_FALSE(plug().isMidiLearnActive());

  // Unlearning a controller without a binding ends the mode all the same.
  plug().doMidiUnlearn(true);
  plug().ProcessMidiMsg(IMidiMsg::ControlChange(21, 0));
  EXPECT_FALSE(plug().isMidiLearnActive());
  // The unlearn of controller 21, which had no binding, must not touch the binding of another
  // controller.
  EXPECT_EQ(plug().getControllerTarget(7), 7);
}

TEST_F(InstrumentTest, LearnedControllersDriveParametersBanksAndRunModes)
{
  // Two targets are parameters, 46 + 20 being "Pitch 21". The other two lie outside 0 to 2093 and
  // stand for actions: -2103 shows bank 3, and 2185 selects run mode 2.
  const struct
  {
    int controller;
    int target;
  } bindings[] = {{7, Quavermill::kSynthCutoff}, {8, 46 + 20}, {9, -2103}, {10, 2185}};
  for (const auto& b : bindings)
  {
    plug().doMidiLearn(true);
    // The reverse order of the test above: the target is named first and the controller completes
    // the binding. Each one is checked before the next learn starts.
    plug().setMidiLearnParam(b.target);
    plug().ProcessMidiMsg(IMidiMsg::ControlChange(b.controller, 0));
    ASSERT_EQ(plug().getControllerTarget(b.controller), b.target);
  }
  plug().OnReset();  // also leaves learn mode

  feed({0xB0, 7, 64});
  feed({0xB0, 8, 127});
  feed({0xB0, 9, 100});
  feed({0xB0, 10, 127});
  renderBlocks(1);
  // The controller value is scaled to 64 / 127 and taken through the parameter's own curve, so the
  // expected cutoff is computed with FromNormalized and not as a straight share of the range.
  EXPECT_DOUBLE_EQ(plug().GetParam(Quavermill::kSynthCutoff)->Value(),
                   plug().GetParam(Quavermill::kSynthCutoff)->FromNormalized(64 / 127.0));
  EXPECT_EQ(plug().getParameter(46 + 20)->Value(), 12);
  EXPECT_EQ(plug().getShownBank(), 3);
  // Both are checked because a run-mode controller has to move the engine and the parameter
  // together, or the display and the saved state would disagree with what plays.
  EXPECT_EQ(plug().getRunMode(), 2);
  EXPECT_EQ(plug().GetParam(Quavermill::kMode)->Value(), 2);

  // Below half way, bank and run-mode controllers change nothing.
  feed({0xB0, 9, 10});
  renderBlocks(1);
  EXPECT_EQ(plug().getShownBank(), 3);
}

TEST(HeldKeysTest, KeepsOneVelocityPerKey)
{
  HeldKeys keys;
  keys.Add(60, 100);
  keys.Add(60, 50);
  keys.Add(127, 1);
  keys.Add(128, 1);
  keys.Add(-1, 1);
  // Just 60 and 127 are held: the second 60 replaces the velocity of the first, and 128 and -1 lie
  // outside the keys 0 to 127 and are ignored.
  EXPECT_EQ(keys.Size(), 2);
  EXPECT_EQ(keys.Velocity(60), 50);
  // Velocity 0 removes the key, in line with a note-on of velocity 0 being a note-off.
  keys.Add(60, 0);
  EXPECT_FALSE(keys.Contains(60));
  // Key 60 is already gone. Removing it again must not lower the count, which stays at 1 for key
  // 127; a count that drifted would let the voice go while a key is held.
  keys.Remove(60);
  EXPECT_EQ(keys.Size(), 1);
  keys.Clear();
  EXPECT_EQ(keys.Size(), 0);
}

}  // namespace
