// The step sequencer alone at its densest clock: 960 beats a minute in sixteenths of a
// sixteenth ("1/64"), every bank switched on, the voice off, both controls sending
// controllers, rendered through AppProcess as the audio callback renders it. The MIDI
// output goes to a host that only counts it.
//
// realtime_factor: seconds of audio rendered per CPU second. The same rendering with the
// sequencer stopped is the reference to read it against.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "IDeck/APP/IDeckAPP_host.h"
#include "IDeck/IDeckMidi.h"
#include "sources/quavermill.h"

namespace {

constexpr double kRate = 48000.0;

class CountingHost : public ideck::IDeckAPPHost
{
public:
  CountingHost() : ideck::IDeckAPPHost(&ideck::MakePlug) {}
  bool SendMidiOutput(const ideck::IMidiMsg&) override
  {
    ++mMessages;
    return true;
  }
  bool SendSysExOutput(const ideck::ISysEx&) override { return true; }
  int64_t Messages() const { return mMessages; }

private:
  int64_t mMessages = 0;
};

void setParam(Quavermill& q, int index, double value)
{
  q.GetParam(index)->Set(value);
  q.OnParamChange(index);
}

// Seconds of audio per CPU second for the block size, with the sequencer running or not.
void renderDensest(benchmark::State& state, bool running)
{
  const int block = (int)state.range(0);
  CountingHost host;
  Quavermill& q = *static_cast<Quavermill*>(host.GetPlug());
  q.OnParamReset(ideck::kReset);
  q.OnActivate(true);
  q.SetBlockSize(block);
  q.SetSampleRate(kRate);
  q.OnReset();
  setParam(q, Quavermill::kSynthOnOff, 0);
  setParam(q, Quavermill::kTempo, 960);
  setParam(q, Quavermill::kDivision, 19);  // "1/64"
  for (int b = 0; b < Quavermill::kNumBanks; ++b) setParam(q, Quavermill::kBank1 + b, 1);
  if (running) q.seqStart();

  std::vector<double> left((size_t)block), right((size_t)block);
  double* outputs[2] = {left.data(), right.data()};
  int64_t frames = 0;
  for (auto _ : state)
  {
    q.AppProcess(nullptr, outputs, block);
    frames += block;
    benchmark::DoNotOptimize(left.data());
  }
  const double seconds = (double)frames / kRate;
  state.counters["realtime_factor"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
  state.counters["midi_per_audio_second"] = seconds > 0 ? (double)host.Messages() / seconds : 0.0;
}

void BM_SeqDensestRunning(benchmark::State& state) { renderDensest(state, true); }

void BM_SeqStoppedReference(benchmark::State& state) { renderDensest(state, false); }

BENCHMARK(BM_SeqDensestRunning)->Arg(64)->Arg(1024);
BENCHMARK(BM_SeqStoppedReference)->Arg(64)->Arg(1024);

}  // namespace

BENCHMARK_MAIN();
