// What the instrument, MIDI input and step recording tests share: the instrument against the
// render host, started as the application starts it, with parameters set through the change
// hook, MIDI bytes fed to its input and blocks rendered.
#pragma once

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "sources/quavermill.h"
#include "tools/render_lib.h"

namespace sessiontest {

constexpr double kRate = 48000.0;
constexpr int kBlock = 64;

using Bytes = std::vector<uint8_t>;

class SessionTest : public ::testing::Test
{
protected:
  void SetUp() override { session.Prepare(kRate, kBlock); }

  Quavermill& plug() { return session.Plug(); }

  // A framework parameter to a plain value, through the change hook.
  void setParam(int index, double value)
  {
    plug().GetParam(index)->Set(value);
    plug().OnParamChange(index);
  }

  void feed(const Bytes& bytes) { session.FeedMidi(bytes.data(), bytes.size()); }

  // Renders n blocks, discarding the audio.
  void renderBlocks(int blocks)
  {
    double l[kBlock], r[kBlock];
    for (int b = 0; b < blocks; ++b) session.RenderBlock(l, r);
  }

  qmrender::Session session;
};

}  // namespace sessiontest
