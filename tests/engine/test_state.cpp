// The state chunk: exact round trips, the older chunk without the bank-follow flag, chunks
// of every version read as far as they go, and refusal of every malformed chunk without a
// change.
//
// Sections: round trips · chunks of any version read as far as they go · malformed chunks
// refused without a change.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "IDeck/IDeckMidi.h"
#include "common/other_thread.h"
#include "common/sanitizer.h"
#include "platform/Files.h"
#include "test_state_case.h"
#include "tools/render_lib.h"

namespace {

using namespace qmstate;

// ---------------------------------------------------------------------------------------
// Round trips

TEST_F(StateTest, RoundTripReproducesEveryValueAndTheFlagAtTheExactSize)
{
  for (int seed : {1, 2})
  {
    scribble(*plug, seed);
    const std::vector<double> want = values(*plug);
    const bool follow = plug->getBankFollow();
    const ideck::IByteChunk chunk = serialize(*plug);
    ASSERT_EQ(chunk.Size(), kChunkSize);
    ASSERT_EQ(chunk.Size(), Quavermill::kStateChunkSize);

    scribble(*plug, seed + 5);
    ASSERT_NE(values(*plug), want);
    EXPECT_EQ(plug->UnserializeState(chunk, 0), kChunkSize);
    EXPECT_EQ(values(*plug), want);
    EXPECT_EQ(plug->getBankFollow(), follow);
  }
}

TEST_F(StateTest, StateReadFromInsideALargerChunkEndsBehindIt)
{
  scribble(*plug, 3);
  const std::vector<double> want = values(*plug);
  ideck::IByteChunk chunk;
  const char prefix[] = "preceding bytes";
  chunk.PutBytes(prefix, (int)sizeof(prefix));
  plug->SerializeState(chunk);
  chunk.PutBytes(prefix, (int)sizeof(prefix));  // and something after it

  const auto fresh = MakeInstrument();
  EXPECT_EQ(fresh->UnserializeState(chunk, (int)sizeof(prefix)), (int)sizeof(prefix) + kChunkSize);
  EXPECT_EQ(values(*fresh), want);
}

TEST_F(StateTest, TheEngineFollowsTheRestoredParameters)
{
  scribble(*plug, 4);
  plug->GetParam(Quavermill::kMode)->Set(3);
  plug->GetParam(Quavermill::kPivotKey)->Set(48);
  const ideck::IByteChunk chunk = serialize(*plug);
  const auto fresh = MakeInstrument();
  ASSERT_EQ(fresh->UnserializeState(chunk, 0), kChunkSize);
  EXPECT_EQ(fresh->getRunMode(), 3);
  EXPECT_EQ(fresh->getPivotKey(), 48);
}

TEST_F(StateTest, OlderChunkWithoutTheFlagLoadsAndClearsIt)
{
  scribble(*plug, 5);
  const std::vector<double> want = values(*plug);
  ideck::IByteChunk full = serialize(*plug);
  std::vector<uint8_t> bytes = bytesOf(full);
  bytes.pop_back();  // no bank-follow flag
  const int32_t version = 1007;
  memcpy(bytes.data(), &version, 4);

  const auto other = MakeInstrument();
  other->setBankFollow(true);
  EXPECT_EQ(other->UnserializeState(fromBytes(bytes), 0), kChunkSize - 1);
  EXPECT_EQ(values(*other), want);
  EXPECT_FALSE(other->getBankFollow());
  EXPECT_EQ(other->getStateVersion(), 1007);

  // Written again, it is a chunk of today's version with the flag.
  EXPECT_EQ(serialize(*other).Size(), kChunkSize);
}

TEST_F(StateTest, ChunksMadeByHandFromTheLayoutLoad)
{
  // The fuzzer's seeds, written byte by byte from the documented layout.
  const std::string dir = std::string(QM_SOURCE_DIR) + "/tests/fuzz/corpus/state/";
  const struct
  {
    const char* file;
    int want;
  } cases[] = {{"default.state", kChunkSize},
               {"pattern.state", kChunkSize},
               {"old.state", kChunkSize - 1},
               {"truncated.state", -1}};
  for (const auto& c : cases)
  {
    const std::string bytes = qmstate::ReadFile(dir + c.file);
    ASSERT_FALSE(bytes.empty()) << c.file;
    ideck::IByteChunk chunk;
    chunk.PutBytes(bytes.data(), (int)bytes.size());
    EXPECT_EQ(plug->UnserializeState(chunk, 0), c.want) << c.file;
  }
  // The pattern: tempo 97, the run mode 2, pitches cycling over the row, the flag on.
  ideck::IByteChunk pattern;
  const std::string bytes = qmstate::ReadFile(dir + "pattern.state");
  pattern.PutBytes(bytes.data(), (int)bytes.size());
  ASSERT_EQ(plug->UnserializeState(pattern, 0), kChunkSize);
  EXPECT_EQ(plug->GetParam(Quavermill::kTempo)->Value(), 97);
  EXPECT_EQ(plug->getRunMode(), 2);
  EXPECT_EQ(plug->getStepParam(Row::kRowPitch, 30)->Value(), 30 % 25 - 12);
  EXPECT_EQ(plug->getStepParam(Row::kRowGate, 150)->Value(), 150 % 101 / 100.0);
  EXPECT_TRUE(plug->getBankFollow());
  // Its bytes again, exactly, when written back.
  EXPECT_EQ(bytesOf(serialize(*plug)), std::vector<uint8_t>(bytes.begin(), bytes.end()));

  const auto other = MakeInstrument();
  ASSERT_TRUE(other->LoadPresetFromFXP((dir + "pattern.fxp").c_str()));
  EXPECT_EQ(values(*other), values(*plug));
}

// ---------------------------------------------------------------------------------------
// Chunks of any version, with values outside their ranges, are read as far as they go

TEST_F(StateTest, ChunksOfEveryVersionLoad)
{
  scribble(*plug, 19);
  const std::vector<double> want = values(*plug);
  const ideck::IByteChunk full = serialize(*plug);
  // Versions from 1008 on carry the bank-follow flag; older ones end before it.
  for (int32_t version : {INT_MIN, -1, 0, 1, 999, 1000, 1007, 1008, 1100, 1200, 1201, 1202, 1300, 2000, INT_MAX})
  {
    SCOPED_TRACE(version);
    const bool hasFlag = version >= 1008;
    std::vector<uint8_t> bytes = bytesOf(full);
    memcpy(bytes.data(), &version, 4);
    bytes.back() = 1;
    if (!hasFlag) bytes.pop_back();
    const auto other = MakeInstrument();
    other->setBankFollow(!hasFlag);
    EXPECT_EQ(other->UnserializeState(fromBytes(bytes), 0), hasFlag ? kChunkSize : kChunkSize - 1);
    EXPECT_EQ(values(*other), want);
    EXPECT_EQ(other->getBankFollow(), hasFlag);
    EXPECT_EQ(other->getStateVersion(), version);
  }
}

TEST_F(StateTest, ValuesOutsideTheirRangesAreRoundedAndClamped)
{
  // Each value as its parameter's Constrain makes it: stepped ones rounded (halves away
  // from zero) before they are clamped; the double kinds only clamped.
  const struct
  {
    int index;
    double stored, read;
  } cases[] = {
    {Quavermill::kTempo, 0.6, 1},
    {Quavermill::kTempo, 0.0, 1},
    {Quavermill::kTempo, 1e300, 960},
    {Quavermill::kTempo, 97.5, 98},
    {Quavermill::kSwing, 80, 75},
    {Quavermill::kSwing, 24.9, 25},
    {Quavermill::kSwing, 42.7, 42.7},
    {Quavermill::kMode, 3.5, 4},
    {Quavermill::kDivision, 19.6, 19},
    {Quavermill::kSynthMasterTune, 128.6, 128},
    {Quavermill::kSynthCutoff, -0.2, 0},
    {Quavermill::kControlB, 137, 136},
    {Quavermill::kSynthOnOff, 0.7, 1},
    {Quavermill::kMidiChannel, -3, 1},
    {46 + 256 * Row::kRowPitch + 4, -12.4, -12},
    {46 + 256 * Row::kRowPitch + 5, 13, 12},
    {46 + 256 * Row::kRowPitch + 6, -0.5, -1},
    {46 + 256 * Row::kRowOctave + 7, 4.49, 4},
    {46 + 256 * Row::kRowVelocity + 8, 127.4, 127},
    {46 + 256 * Row::kRowVelocity + 9, 64.5, 65},
    {46 + 256 * Row::kRowVelocity + 10, -1, 0},
    {46 + 256 * Row::kRowGate + 11, 1.2, 1},
    {46 + 256 * Row::kRowGate + 12, 0.333, 0.333},
    {46 + 256 * Row::kRowGate + 13, -0.01, 0},
    {46 + 256 * Row::kRowControlA + 14, 300, 127},
    {46 + 256 * Row::kRowSkip + 15, 0.7, 1},
    {46 + 256 * Row::kRowMute + 255, 0.3, 0},
  };
  const std::vector<uint8_t> good = bytesOf(serialize(*plug));
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::string(plug->getParameter(c.index)->GetName()) + " " + std::to_string(c.stored));
    std::vector<uint8_t> bytes = good;
    memcpy(bytes.data() + ParamPos(c.index), &c.stored, 8);
    ASSERT_EQ(plug->UnserializeState(fromBytes(bytes), 0), kChunkSize);
    EXPECT_EQ(plug->getParameter(c.index)->Value(), c.read);
  }
  // Any byte but 0 sets the bank-follow flag.
  for (uint8_t flag : {0, 1, 2, 255})
  {
    std::vector<uint8_t> bytes = good;
    bytes.back() = flag;
    ASSERT_EQ(plug->UnserializeState(fromBytes(bytes), 0), kChunkSize);
    EXPECT_EQ(plug->getBankFollow(), flag != 0) << (int)flag;
  }
}

TEST_F(StateTest, ProgramAndBankFilesWithValuesOutsideTheirRangesLoad)
{
  const struct
  {
    int index;
    double stored, read;
  } cases[] = {
    {46 + 256 * Row::kRowVelocity + 3, 127.4, 127},
    {46 + 256 * Row::kRowPitch + 3, -12.4, -12},
    {46 + 256 * Row::kRowGate + 3, 1.2, 1},
    {Quavermill::kTempo, 0.6, 1},
    {Quavermill::kSwing, 80, 75},
  };
  const std::string saved = bytesToString(bytesOf(serialize(*plug)));
  std::string wide = saved;
  for (const auto& c : cases) memcpy(&wide[(size_t)ParamPos(c.index)], &c.stored, 8);

  const std::string fxp = home.Root() + "/wide.fxp";
  const std::string fxb = home.Root() + "/wide.fxb";
  ASSERT_TRUE(plug->SavePresetAsFXP(fxp.c_str()));
  ASSERT_TRUE(plug->SaveBankAsFXB(fxb.c_str()));
  for (const std::string& path : {fxp, fxb})
  {
    // The current program's state is the first copy of it in the file.
    std::string file = qmstate::ReadFile(path);
    const size_t at = file.find(saved);
    ASSERT_NE(at, std::string::npos) << path;
    file.replace(at, saved.size(), wide);
    qmstate::WriteFile(path, file);
  }

  for (const std::string& path : {fxp, fxb})
  {
    SCOPED_TRACE(path);
    const auto other = MakeInstrument();
    ASSERT_TRUE(path == fxp ? other->LoadPresetFromFXP(path.c_str()) : other->LoadBankFromFXB(path.c_str()));
    for (const auto& c : cases) EXPECT_EQ(other->getParameter(c.index)->Value(), c.read) << c.index;
    // The engine follows the values read.
    EXPECT_EQ(other->getTempo(), 1.0);
    EXPECT_EQ(other->getSwing(), 0.75);
  }
}

// ---------------------------------------------------------------------------------------
// Malformed chunks are refused and change nothing

class StateRefusal : public StateTest
{
protected:
  void SetUp() override
  {
    StateTest::SetUp();
    scribble(*plug, 7);
    good = bytesOf(serialize(*plug));
    scribble(*plug, 8);  // the live state differs from the chunk
    before = Snapshot(*plug);
  }

  void expectRefused(const std::vector<uint8_t>& bytes, const std::string& what)
  {
    EXPECT_EQ(plug->UnserializeState(fromBytes(bytes), 0), -1) << what;
    EXPECT_EQ(Snapshot(*plug), before) << what;
  }

  template <class T>
  std::vector<uint8_t> with(int pos, T value)
  {
    std::vector<uint8_t> bytes = good;
    memcpy(bytes.data() + pos, &value, sizeof(T));
    return bytes;
  }

  std::vector<uint8_t> good;
  std::vector<uint8_t> before;
};

TEST_F(StateRefusal, EveryTruncation)
{
  for (size_t n = 0; n < good.size(); ++n)
  {
    const std::vector<uint8_t> cut(good.begin(), good.begin() + (long)n);
    ASSERT_EQ(plug->UnserializeState(fromBytes(cut), 0), -1) << "length " << n;
  }
  EXPECT_EQ(Snapshot(*plug), before);
  // An older chunk cut anywhere before its end, too.
  std::vector<uint8_t> old = with<int32_t>(0, 1007);
  old.pop_back();
  for (size_t n = 0; n < old.size(); n += 97)
    expectRefused(std::vector<uint8_t>(old.begin(), old.begin() + (long)n), "old, length " + std::to_string(n));
}

TEST_F(StateRefusal, StartOutsideTheChunk)
{
  // (A start inside the chunk reads whatever lies there, as any chunk is read.)
  const ideck::IByteChunk chunk = fromBytes(good);
  for (int start : {-1, -100, INT_MIN, kChunkSize, kChunkSize + 1, INT_MAX})
  {
    EXPECT_EQ(plug->UnserializeState(chunk, start), -1) << start;
    EXPECT_EQ(Snapshot(*plug), before) << start;
  }
}

TEST_F(StateRefusal, NumbersThatAreNotFinite)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct
  {
    int pos;
    double value;
    const char* what;
  } cases[] = {
    {ParamPos(0), nan, "NaN switch"},
    {ParamPos(Quavermill::kTempo), inf, "infinite tempo"},
    {ParamPos(Quavermill::kSwing), -inf, "swing -inf"},
    {kStepsStart + 8 * (2 * 256 + 5), -nan, "velocity -NaN"},
    {kFollowPos - 8, nan, "NaN mute of the last step"},
  };
  for (const auto& c : cases) expectRefused(with<double>(c.pos, c.value), c.what);
  // In an older chunk too, which ends one byte earlier.
  std::vector<uint8_t> old = with<double>(kFollowPos - 8, inf);
  const int32_t v1007 = 1007;
  memcpy(old.data(), &v1007, 4);
  old.pop_back();
  expectRefused(old, "old chunk, infinite mute");
}

TEST_F(StateRefusal, RandomBytesAreReadIntoRangeOrRefusedWhole)
{
  std::mt19937 rng(20240501u);
  std::uniform_int_distribution<int> byte(0, 255);
  // The sanitizer builds read a third of the chunks: each round makes an instrument, and the
  // rounds add nothing to their checks that the first hundred have not.
#if QM_TEST_SANITIZED
  constexpr int kRounds = 100;
#else
  constexpr int kRounds = 300;
#endif
  int read = 0;
  for (int round = 0; round < kRounds; ++round)
  {
    SCOPED_TRACE("round " + std::to_string(round));
    // Mostly chunks of the right size, so the values are looked at.
    const size_t size = round % 3 == 0 ? (size_t)(rng() % (kChunkSize * 2)) : (size_t)kChunkSize;
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) b = (uint8_t)byte(rng);
    const auto fresh = MakeInstrument();
    const std::vector<uint8_t> was = Snapshot(*fresh);
    const int end = fresh->UnserializeState(fromBytes(bytes), 0);
    if (end < 0)
    {
      EXPECT_EQ(Snapshot(*fresh), was);
      continue;
    }
    ++read;
    int32_t version = 0;
    memcpy(&version, bytes.data(), 4);
    EXPECT_EQ(end, version >= 1008 ? kChunkSize : kChunkSize - 1);
    EXPECT_EQ(fresh->getStateVersion(), version);
    // Every value lies in its range and on its step: reading it again changes nothing.
    for (int i = 0; i <= Quavermill::kLastParam; ++i)
    {
      const ideck::IParam* param = fresh->getParameter(i);
      ASSERT_EQ(param->Constrain(param->Value()), param->Value()) << i;
    }
  }
  // Random doubles are mostly finite: a good share of the chunks is read.
  EXPECT_GT(read, kRounds / 10);
}

TEST_F(StateTest, ABanksStatesAreTakenAsApplyingAndCapturingThemLeavesThem)
{
  // Against the framework's way, which applies each state to a second instrument and
  // captures it: the same bytes and end for every state, and the same refusals, without the
  // live state changing. Hand-made states first, then random ones.
  std::vector<std::vector<uint8_t>> states;
  const std::vector<uint8_t> good = bytesOf(serialize(*plug));
  auto with = [&](int pos, auto value) {
    std::vector<uint8_t> bytes = good;
    memcpy(bytes.data() + pos, &value, sizeof(value));
    return bytes;
  };
  states.push_back(good);
  states.push_back(with(0, (int32_t)1007));  // no flag: one byte shorter
  states.push_back(with(kFollowPos, (uint8_t)2));
  states.push_back(with(ParamPos(Quavermill::kTempo), 97.5));
  states.push_back(with(ParamPos(Quavermill::kSwing), -0.0));
  states.push_back(with(ParamPos(46 + 256 * Row::kRowPitch + 3), -0.0));
  states.push_back(with(ParamPos(46 + 256 * Row::kRowVelocity + 9), 64.5));
  states.push_back(with(ParamPos(46 + 256 * Row::kRowGate + 255), 1e300));
  states.push_back(with(ParamPos(Quavermill::kControlA), std::numeric_limits<double>::infinity()));
  std::vector<uint8_t> cut = good;
  cut.pop_back();
  states.push_back(cut);
  std::mt19937 rng(20251214u);
  for (int round = 0; round < 40; ++round)
  {
    std::vector<uint8_t> bytes(kChunkSize);
    for (uint8_t& b : bytes) b = (uint8_t)(rng() & 255);
    // Versions on both sides of the flag's first one, and mostly finite values.
    const int32_t version = round % 2 ? 1007 : 1201;
    memcpy(bytes.data(), &version, 4);
    for (int i = 0; i <= Quavermill::kLastParam; ++i)
    {
      const ideck::IParam* param = plug->getParameter(i);
      const double v = param->GetMin() - 3 + (param->GetRange() + 6) * (double)(rng() % 100000) / 99999.0;
      if (round % 5) memcpy(bytes.data() + ParamPos(i), &v, 8);
    }
    states.push_back(bytes);
  }

  scribble(*plug, 3);
  const std::vector<uint8_t> live = Snapshot(*plug);
  const auto applied = MakeInstrument();
  int taken = 0;
  for (size_t k = 0; k < states.size(); ++k)
  {
    SCOPED_TRACE("state " + std::to_string(k));
    const ideck::IByteChunk in = fromBytes(states[k]);
    ideck::IByteChunk fast, reference;
    const int end = plug->CaptureChunkState(in, 0, fast);
    ASSERT_EQ(end, applied->ideck::IPluginBase::CaptureChunkState(in, 0, reference));
    EXPECT_EQ(bytesOf(fast), bytesOf(reference));
    EXPECT_EQ(Snapshot(*plug), live);
    taken += end > 0;
  }
  EXPECT_GT(taken, 20);
}

TEST_F(StateRefusal, AProgramFileWithABadStateLeavesEverythingAsItWas)
{
  // An FXP whose state has a NaN: the file loader must refuse it as a whole.
  const std::string path = home.Root() + "/bad.fxp";
  ASSERT_TRUE(plug->SavePresetAsFXP(path.c_str()));
  std::string file = qmstate::ReadFile(path);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The state chunk is the file's last kChunkSize bytes.
  memcpy(&file[file.size() - kChunkSize + (size_t)ParamPos(Quavermill::kTempo)], &nan, 8);
  qmstate::WriteFile(path, file);

  scribble(*plug, 9);
  const std::vector<uint8_t> live = Snapshot(*plug);
  const std::string name = plug->GetPresetName(plug->GetCurrentPresetIdx());
  EXPECT_FALSE(plug->LoadPresetFromFXP(path.c_str()));
  EXPECT_EQ(Snapshot(*plug), live);
  EXPECT_EQ(plug->GetPresetName(plug->GetCurrentPresetIdx()), name);
}

}  // namespace
