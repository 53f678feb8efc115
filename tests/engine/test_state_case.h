// The state tests' case: the instrument built as the application builds it, in a settings
// folder of its own, with a state far from the defaults at hand and the chunk's layout.
// Shared by test_state.cpp (the chunk) and test_state_programs.cpp (files, banks, programs).
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "IDeck/IDeckByteChunk.h"
#include "sources/quavermill.h"
#include "test_state_fixture.h"

namespace qmstate {

using Row = Quavermill::ERows;

constexpr int kChunkSize = 16757;
constexpr int kStepsStart = 4 + 46 * 8;
constexpr int kFollowPos = kChunkSize - 1;

// Offsets of values inside a chunk.
inline int ParamPos(int index) { return 4 + 8 * index; }

class StateTest : public ::testing::Test
{
protected:
  void SetUp() override { plug = MakeInstrument(); }

  // A state far from the defaults: every parameter and step has a value of its own.
  void scribble(Quavermill& p, int seed)
  {
    for (int i = 0; i <= Quavermill::kLastParam; ++i)
    {
      ideck::IParam* param = p.getParameter(i);
      const double span = param->GetRange();
      const double f = std::fmod(0.37 * (i + 1) + 0.11 * seed, 1.0);
      param->Set(param->GetMin() + f * span);
    }
    p.setBankFollow(seed % 2 == 1);
  }

  std::vector<double> values(const Quavermill& p)
  {
    std::vector<double> v;
    for (int i = 0; i <= Quavermill::kLastParam; ++i) v.push_back(p.getParameter(i)->Value());
    return v;
  }

  ideck::IByteChunk serialize(const Quavermill& p)
  {
    ideck::IByteChunk chunk;
    EXPECT_TRUE(p.SerializeState(chunk));
    return chunk;
  }

  static ideck::IByteChunk fromBytes(const std::vector<uint8_t>& bytes)
  {
    ideck::IByteChunk chunk;
    if (!bytes.empty()) chunk.PutBytes(bytes.data(), (int)bytes.size());
    return chunk;
  }

  static std::vector<uint8_t> bytesOf(const ideck::IByteChunk& chunk)
  {
    return std::vector<uint8_t>(chunk.GetData(), chunk.GetData() + chunk.Size());
  }

  static std::string bytesToString(const std::vector<uint8_t>& bytes)
  {
    return std::string(bytes.begin(), bytes.end());
  }

  ScopedConfigHome home;
  std::unique_ptr<Quavermill> plug;
};

}  // namespace qmstate
