// The sequencer driven through the offline renderer: the instrument against the render
// host, rendered block by block through AppProcess, with its MIDI output logged at sample
// positions. Expected positions are computed here from the clock's definition in closed
// form (no accumulation), independently of the engine's arithmetic.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <numeric>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "sources/quavermill.h"
#include "tools/render_lib.h"

namespace seqtest {

using qmrender::MidiEvent;

// Control targets that put the played step into the log: controller 20 carries step % 128
// and controller 21 step / 128.
constexpr int kTargetStepLow = 16 + 20;
constexpr int kTargetStepHigh = 16 + 21;

// The step length of each division in 48ths of a beat.
constexpr int64_t kDivision48[Quavermill::kNumDivisions] = {
  768, 576, 384, 288, 192, 144, 96, 72, 64, 48, 36, 32, 24, 18, 16, 12, 9, 8, 6, 3,
};

// Where the clock of a run started at sample `start` fires its clocks, and how long each
// step lasts, for an integer rate and tempo and a swing in per cent taken exactly as the
// double it is. The marker of clock j lies at (j / 2) pairs, plus the first step's period
// for odd j, period 0 being swing / 100 of a pair; a clock fires on the sample whose
// position (counted from 1 after the start) reaches its marker.
struct Grid
{
  using Wide = __int128;

  int64_t rate;
  int64_t tempo;
  int division;
  double swingPercent = 50;
  int64_t start = 0;
  int firstEven = 0;  // the even index at the start: the first step's parity

  // The swing as num * 2^-shift per cent, exactly.
  int64_t swingNum() const { return split().first; }
  int swingShift() const { return split().second; }
  std::pair<int64_t, int> split() const
  {
    int e = 0;
    const double f = std::frexp(swingPercent, &e);
    int64_t num = (int64_t)std::ldexp(f, 53);
    int shift = 53 - e;
    while (shift > 0 && num % 2 == 0)
    {
      num /= 2;
      --shift;
    }
    return {num, shift};
  }

  // Times in units of 1 / (400 * tempo * 100 * 2^shift) of a sample.
  Wide den() const { return (Wide)400 * tempo * 100 << swingShift(); }
  Wide pairUnits() const { return ((Wide)1000 * rate * kDivision48[division] * 100) << swingShift(); }
  Wide periodUnits(int index) const
  {
    const Wide p0 = (Wide)swingNum() * 1000 * rate * kDivision48[division];
    return index == 0 ? p0 : pairUnits() - p0;
  }
  // The period of the step that clock j starts.
  Wide stepUnits(int64_t j) const { return periodUnits((int)((firstEven + j) & 1)); }
  Wide markerUnits(int64_t j) const { return (j / 2) * pairUnits() + (j % 2 ? periodUnits(firstEven) : 0); }
  int64_t fire(int64_t j) const
  {
    const Wide m = markerUnits(j);
    return start + (m == 0 ? 0 : (int64_t)((m + den() - 1) / den()) - 1);
  }
  // floor(gate * period) for a gate of gateNum / gateDen below 1.
  int64_t length(int64_t j, int64_t gateNum, int64_t gateDen) const
  {
    return (int64_t)((stepUnits(j) * gateNum) / (den() * gateDen));
  }
};

inline bool isNoteOn(const MidiEvent& e) { return e.bytes.size() == 3 && (e.bytes[0] & 0xF0) == 0x90; }
inline bool isNoteOff(const MidiEvent& e) { return e.bytes.size() == 3 && (e.bytes[0] & 0xF0) == 0x80; }
inline bool isCC(const MidiEvent& e, int controller)
{
  return e.bytes.size() == 3 && (e.bytes[0] & 0xF0) == 0xB0 && e.bytes[1] == controller;
}

inline std::vector<MidiEvent> only(const std::vector<MidiEvent>& events,
                                   const std::function<bool(const MidiEvent&)>& keep)
{
  std::vector<MidiEvent> out;
  for (const MidiEvent& e : events)
    if (keep(e)) out.push_back(e);
  return out;
}

inline std::vector<int64_t> positions(const std::vector<MidiEvent>& events)
{
  std::vector<int64_t> out;
  for (const MidiEvent& e : events) out.push_back(e.pos);
  return out;
}

// The instrument as the application starts it, with the voice off, default steps and
// controllers that name the played step.
class SeqRig
{
public:
  explicit SeqRig(double rate = 48000.0, int block = 64)
  {
    mSession.Prepare(rate, block);
    mLeft.assign((size_t)block, 0.0);
    mRight.assign((size_t)block, 0.0);
    set(Quavermill::kControlA, kTargetStepLow);
    set(Quavermill::kControlB, kTargetStepHigh);
    for (int s = 0; s < Quavermill::kNumSteps; ++s)
    {
      step(Quavermill::kRowControlA, s, s % 128);
      step(Quavermill::kRowControlB, s, s / 128);
    }
  }

  Quavermill& plug() { return mSession.Plug(); }
  qmrender::Session& session() { return mSession; }
  int64_t position() const { return mSession.Position(); }

  // A framework parameter to a plain value, as the editor sets it.
  void set(int index, double value)
  {
    plug().GetParam(index)->Set(value);
    plug().OnParamChange(index);
  }
  void step(int row, int s, double value) { plug().getStepParam(row, s)->Set(value); }
  void rowAll(int row, double value)
  {
    for (int s = 0; s < Quavermill::kNumSteps; ++s) step(row, s, value);
  }

  // Renders whole blocks until the position is at least `until`.
  void renderTo(int64_t until)
  {
    while (mSession.Position() < until) mSession.RenderBlock(mLeft.data(), mRight.data());
  }
  void renderBlocks(int blocks)
  {
    for (int b = 0; b < blocks; ++b) mSession.RenderBlock(mLeft.data(), mRight.data());
  }

  // Runs f on another thread, as the editor's buttons run on the main thread while
  // processing runs on the audio thread.
  static void fromEditor(const std::function<void()>& f)
  {
    std::thread t(f);
    t.join();
  }

  std::vector<MidiEvent> output() const { return mSession.Output(); }
  // The played steps, read from the controller pairs in the log.
  std::vector<int> playedSteps() const { return playedStepsOf(output()); }
  static std::vector<int> playedStepsOf(const std::vector<MidiEvent>& events)
  {
    std::vector<int> steps;
    for (size_t i = 0; i + 1 < events.size(); ++i)
      if (isCC(events[i], 20) && isCC(events[i + 1], 21))
        steps.push_back(events[i].bytes[2] + 128 * events[i + 1].bytes[2]);
    return steps;
  }

private:
  qmrender::Session mSession;
  std::vector<double> mLeft, mRight;
};

}  // namespace seqtest
