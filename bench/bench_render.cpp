// Rendering speed of the whole instrument: 10 s at 48 kHz through IDeckAPP::AppProcess in
// 64-frame sub-blocks, with the voice playing sixteenth notes at 120 beats per minute fed
// as MIDI. Counters:
//   realtime_factor  seconds of audio rendered per CPU second (goal: 500 or more)
//   voice_share      CPU time of the bare voice rendering the same notes, as a fraction of
//                    the instrument's (a reference run in the same process)
#include <time.h>

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "sources/quavermill.h"
#include "sources/voice.h"
#include "tools/render_lib.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 64;
constexpr double kSeconds = 10.0;
constexpr int64_t kFrames = (int64_t)(kRate * kSeconds);
constexpr int kStep = 6000;  // a sixteenth at 120 beats per minute

double threadCpuSeconds()
{
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

struct Note
{
  int64_t pos;
  uint8_t bytes[3];
};

// A note on every sixteenth, held for half a step, walking up and down an octave.
std::vector<Note> sixteenths()
{
  std::vector<Note> notes;
  const int pattern[8] = {48, 52, 55, 60, 64, 60, 55, 52};
  for (int64_t k = 0; k * kStep < kFrames; ++k)
  {
    const uint8_t key = (uint8_t)pattern[k % 8];
    notes.push_back({k * kStep, {0x90, key, (uint8_t)(70 + (k % 5) * 10)}});
    notes.push_back({k * kStep + kStep / 2, {0x80, key, 0}});
  }
  return notes;
}

// The instrument: seconds of CPU for one 10 s render.
double renderInstrument(qmrender::Session& session, const std::vector<Note>& notes, std::vector<double>& l,
                        std::vector<double>& r)
{
  const double t0 = threadCpuSeconds();
  size_t next = 0;
  for (int64_t pos = 0; pos < kFrames; pos += kBlock)
  {
    while (next < notes.size() && notes[next].pos <= pos)
    {
      session.FeedMidi(notes[next].bytes, 3);
      ++next;
    }
    session.RenderBlock(l.data(), r.data());
  }
  benchmark::DoNotOptimize(l.data());
  return threadCpuSeconds() - t0;
}

// The bare voice with the same notes and control ticks: seconds of CPU.
double renderVoice(Voice& voice, const std::vector<Note>& notes, std::vector<double>& l, std::vector<double>& r)
{
  const int tick = (int)kRate / 1000;
  const double t0 = threadCpuSeconds();
  size_t next = 0;
  for (int64_t pos = 0; pos < kFrames; pos += tick)
  {
    while (next < notes.size() && notes[next].pos <= pos)
    {
      if (notes[next].bytes[0] == 0x90)
        voice.setNoteOn(notes[next].bytes[1], notes[next].bytes[2] / 127.0);
      else
        voice.setNoteOff();
      ++next;
    }
    voice.update(false);
    voice.render(l.data(), r.data(), tick, Quavermill::kCenterPan, Quavermill::kCenterPan);
  }
  benchmark::DoNotOptimize(l.data());
  return threadCpuSeconds() - t0;
}

void BM_RenderInstrument10s(benchmark::State& state)
{
  qmrender::Session session;
  session.Prepare(kRate, kBlock);
  Quavermill& plug = session.Plug();
  plug.GetParam(Quavermill::kSynthOnOff)->Set(1);
  plug.OnParamChange(Quavermill::kSynthOnOff);
  const std::vector<Note> notes = sixteenths();
  std::vector<double> l(kBlock), r(kBlock);

  double audio = 0, cpu = 0;
  for (auto _ : state)
  {
    cpu += renderInstrument(session, notes, l, r);
    audio += kSeconds;
  }

  // Reference: the voice alone, same notes, same number of rounds.
  Voice voice;
  voice.setSampleRate(kRate);
  for (int i = 1; i <= 15; ++i) voice.setParam(i, plug.GetParam(i)->Value());
  std::vector<double> vl(kRate / 1000), vr(kRate / 1000);
  double voiceCpu = 0;
  for (int64_t i = 0; i < state.iterations(); ++i) voiceCpu += renderVoice(voice, notes, vl, vr);

  state.counters["realtime_factor"] = cpu > 0 ? audio / cpu : 0.0;
  state.counters["voice_share"] = cpu > 0 ? voiceCpu / cpu : 0.0;
}

BENCHMARK(BM_RenderInstrument10s)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
