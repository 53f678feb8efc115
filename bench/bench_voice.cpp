// The synth voice playing sixteenth notes at 120 beats per minute for 10 s at 48 kHz, driven as the
// instrument drives it: a control tick every millisecond, note-ons and note-offs on their samples
// and one process() per sample. realtime_factor = seconds of audio rendered per second of CPU.
#include <benchmark/benchmark.h>

#include <memory>

#include "sources/voice.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int kSeconds = 10;
constexpr int kStep = 6000;  // a sixteenth at 120 beats per minute
constexpr int kNoteLength = 3000;  // gate 0.5

struct Patch
{
  double waveform, cutoff, resonance, filterEnv, portamento;
};

void renderSequence(benchmark::State& state, const Patch& patch)
{
  auto voice = std::make_unique<Voice>();
  voice->setSampleRate(kRate);
  const double params[16] = {
    0,   1.0, 0,  patch.portamento, 0, 1, patch.waveform, patch.cutoff, patch.resonance, patch.filterEnv, 0.5, 0.3, 0,
    0.4, 0,   0.5};
  for (int i = 1; i <= 15; i++) voice->setParam(i, params[i]);
  static const int notes[16] = {36, 48, 43, 55, 36, 60, 46, 51, 36, 48, 41, 53, 39, 63, 46, 58};
  const int tick = static_cast<int>(kRate) / 1000;
  const int frames = static_cast<int>(kRate) * kSeconds;
  double sink = 0;
  for (auto _ : state)
  {
    int step = 0;
    for (int pos = 0; pos < frames; pos++)
    {
      if (pos % tick == 0) voice->update(false);
      const int inStep = pos % kStep;
      if (inStep == 0)
      {
        voice->setNoteOn(notes[step % 16], 0.5 + 0.03 * (step % 16));
        step++;
      }
      if (inStep == kNoteLength) voice->setNoteOff();
      sink += voice->process();
    }
    benchmark::DoNotOptimize(sink);
  }
  state.counters["realtime_factor"] =
    benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Saw through a resonant filter that the envelope sweeps: the coefficients change every sample.
void BM_VoiceSixteenthsSawSweep(benchmark::State& state) { renderSequence(state, {0, 0.45, 0.6, 0.5, 0.02}); }
// Square with a fixed cutoff: coefficients computed once per note.
void BM_VoiceSixteenthsSquare(benchmark::State& state) { renderSequence(state, {1, 0.7, 0.2, 0.0, 0.0}); }
void BM_VoiceSixteenthsNoise(benchmark::State& state) { renderSequence(state, {2, 0.8, 0.3, 0.2, 0.0}); }

BENCHMARK(BM_VoiceSixteenthsSawSweep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VoiceSixteenthsSquare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VoiceSixteenthsNoise)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
