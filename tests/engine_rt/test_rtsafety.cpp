// Real-time safety of one sub-block: after warm-up, IDeckAPP::AppProcess (and the MIDI input
// callback that feeds it) must neither allocate nor free memory nor take a lock, with the
// voice playing and MIDI flowing in and out; and queueing the host's MIDI output must not either.
//
// This program replaces the global operator new and delete, malloc and its kin, and the
// pthread lock functions with counting versions. Only calls made on a thread that has armed
// the counters are counted. Under AddressSanitizer or ThreadSanitizer, which own malloc, only
// operator new and delete are replaced; under ThreadSanitizer the lock functions are not.
//
// Sections: counting replacements · the counters themselves · queueing MIDI output ·
// sub-blocks with the voice playing and MIDI flowing · sub-blocks with MIDI input driving
// every feature.
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "IDeck/APP/IDeckAPP_midiout.h"
#include "sources/quavermill.h"
#include "tests/common/sanitizer.h"
#include "tools/render_lib.h"

#define QM_RT_HOOK_MALLOC (!QM_TEST_SANITIZED)
// ThreadSanitizer's own lock interceptors must come first: there the locks go uncounted.
#define QM_RT_HOOK_LOCKS (!QM_TEST_THREAD_SANITIZED)

namespace {

__attribute__((tls_model("initial-exec"))) thread_local bool tArmed = false;
std::atomic<long> gAllocations{0};
std::atomic<long> gLocks{0};

inline void countAllocation()
{
  if (tArmed) gAllocations.fetch_add(1, std::memory_order_relaxed);
}

inline void countLock()
{
  if (tArmed) gLocks.fetch_add(1, std::memory_order_relaxed);
}

// The next definition of a function after this program's, looked up on first use (the
// lock functions are called before this program's static initialisers run).
template <class F>
F realFunction(std::atomic<F>& cache, const char* name)
{
  F f = cache.load(std::memory_order_acquire);
  if (!f)
  {
    f = (F)dlsym(RTLD_NEXT, name);
    cache.store(f, std::memory_order_release);
  }
  return f;
}

using MutexFn = int (*)(pthread_mutex_t*);
using RwLockFn = int (*)(pthread_rwlock_t*);
std::atomic<MutexFn> realMutexLock{nullptr};
std::atomic<MutexFn> realMutexTryLock{nullptr};
std::atomic<RwLockFn> realRdLock{nullptr};
std::atomic<RwLockFn> realWrLock{nullptr};

}  // namespace

// ---------------------------------------------------------------------------------------
// Counting replacements

extern "C" {

#if QM_RT_HOOK_LOCKS
int pthread_mutex_lock(pthread_mutex_t* m)
{
  countLock();
  return realFunction(realMutexLock, "pthread_mutex_lock")(m);
}

int pthread_mutex_trylock(pthread_mutex_t* m)
{
  countLock();
  return realFunction(realMutexTryLock, "pthread_mutex_trylock")(m);
}

int pthread_rwlock_rdlock(pthread_rwlock_t* l)
{
  countLock();
  return realFunction(realRdLock, "pthread_rwlock_rdlock")(l);
}

int pthread_rwlock_wrlock(pthread_rwlock_t* l)
{
  countLock();
  return realFunction(realWrLock, "pthread_rwlock_wrlock")(l);
}

#endif

#if QM_RT_HOOK_MALLOC
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t n)
{
  countAllocation();
  return __libc_malloc(n);
}

void* calloc(size_t n, size_t size)
{
  countAllocation();
  return __libc_calloc(n, size);
}

void* realloc(void* p, size_t n)
{
  countAllocation();
  return __libc_realloc(p, n);
}

void free(void* p)
{
  if (p) countAllocation();
  __libc_free(p);
}

void* memalign(size_t alignment, size_t n)
{
  countAllocation();
  return __libc_memalign(alignment, n);
}

void* aligned_alloc(size_t alignment, size_t n)
{
  countAllocation();
  return __libc_memalign(alignment, n);
}

int posix_memalign(void** out, size_t alignment, size_t n)
{
  countAllocation();
  void* p = __libc_memalign(alignment, n);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
#endif

}  // extern "C"

void* operator new(size_t n)
{
  countAllocation();
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}

void* operator new[](size_t n) { return operator new(n); }

void* operator new(size_t n, const std::nothrow_t&) noexcept
{
  countAllocation();
  return std::malloc(n ? n : 1);
}

void* operator new[](size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }

void* operator new(size_t n, std::align_val_t a)
{
  countAllocation();
  void* p = nullptr;
  if (posix_memalign(&p, std::max(sizeof(void*), (size_t)a), n ? n : 1) != 0) throw std::bad_alloc();
  return p;
}

void* operator new[](size_t n, std::align_val_t a) { return operator new(n, a); }

void operator delete(void* p) noexcept
{
  if (p) countAllocation();
  std::free(p);
}

void operator delete[](void* p) noexcept { operator delete(p); }

void operator delete(void* p, size_t) noexcept { operator delete(p); }

void operator delete[](void* p, size_t) noexcept { operator delete(p); }

void operator delete(void* p, std::align_val_t) noexcept { operator delete(p); }

void operator delete[](void* p, std::align_val_t) noexcept { operator delete(p); }

void operator delete(void* p, size_t, std::align_val_t) noexcept { operator delete(p); }

void operator delete[](void* p, size_t, std::align_val_t) noexcept { operator delete(p); }

namespace {

struct Counts
{
  long allocations;
  long locks;
};

// Runs f on a thread of its own with the counters armed; returns what it counted.
template <class F>
Counts countOnThread(F&& f)
{
  gAllocations = 0;
  gLocks = 0;
  std::thread t([&] {
    tArmed = true;
    f();
    tArmed = false;
  });
  t.join();
  return {gAllocations.load(), gLocks.load()};
}

TEST(RealTimeSafetyTest, TheCountersSeeAllocationsAndLocks)
{
  const Counts c = countOnThread([] {
    std::string s(200, 'x');
    asm volatile("" : : "r"(s.data()) : "memory");
    std::mutex m;
    m.lock();
    m.unlock();
  });
  EXPECT_GE(c.allocations, 1);
  if (!QM_RT_HOOK_LOCKS) GTEST_SKIP() << "ThreadSanitizer owns the lock functions: locks go uncounted";
  EXPECT_GE(c.locks, 1);
}

// The host's MIDI output on the ALSA sequencer: the audio thread only queues its messages for
// the sending thread (which makes the library's system calls) and posts its semaphore.
TEST(RealTimeSafetyTest, QueueingMidiOutputNeitherAllocatesNorLocks)
{
  std::atomic<long> sent{0};
  ideck::MidiOutputSender sender;
  ASSERT_TRUE(sender.Start([](void* user, const unsigned char*, size_t) { ++*(std::atomic<long>*)user; }, &sent));

  uint8_t sysex[ideck::SysExData::kMaxSize];
  for (size_t i = 0; i < sizeof(sysex); ++i) sysex[i] = (uint8_t)(i & 0x7F);
  sysex[0] = 0xF0;
  sysex[sizeof(sysex) - 1] = 0xF7;

  long queued = 0;
  const Counts c = countOnThread([&] {
    for (int round = 0; round < 50; ++round)
    {
      // An all-notes-off burst's worth of short messages, then a SysEx of the largest size.
      for (int i = 0; i < 129; ++i)
      {
        const uint8_t bytes[3] = {(uint8_t)(0xB0 | (i & 15)), 123, 0};
        if (sender.Push(bytes, 3)) ++queued;
      }
      if (sender.Push(sysex, sizeof(sysex))) ++queued;
    }
  });
  EXPECT_EQ(c.allocations, 0);
  EXPECT_EQ(c.locks, 0);

  sender.Stop();
  EXPECT_GT(queued, 0);
  EXPECT_EQ(sent.load(), queued) << "everything queued went out";
  EXPECT_EQ((uint64_t)queued + sender.GetDropCount(), 50u * 130u);
}

TEST(RealTimeSafetyTest, SubBlocksNeitherAllocateNorLockWithTheVoicePlayingAndMidiFlowing)
{
  constexpr int kBlock = 64;
  qmrender::Session session;
  session.Prepare(48000.0, kBlock);
  Quavermill& plug = session.Plug();

  // The voice on, MIDI Thru on (so every message goes out again), portamento and filter
  // envelope for work per tick, and controller 7 learned onto the cutoff. Program 3, which
  // the program change below switches to (storing the program it leaves), sounds the same.
  const struct
  {
    int index;
    double value;
  } settings[] = {{Quavermill::kSynthOnOff, 1},
                  {Quavermill::kSynthPortamento, 0.05},
                  {Quavermill::kSynthFilterEnv, 0.5},
                  {Quavermill::kSynthResonance, 0.7},
                  {Quavermill::kSynthAmpMode, 0}};
  for (int program : {3, 0})
  {
    for (const auto& s : settings)
    {
      plug.GetParam(s.index)->Set(s.value);
      plug.OnParamChange(s.index);
    }
    plug.SwitchPreset(program);
  }
  plug.setMidiThru(true);
  plug.doMidiLearn(true);
  plug.setMidiLearnParam(Quavermill::kSynthCutoff);
  plug.ProcessMidiMsg(ideck::IMidiMsg::ControlChange(7, 0));
  ASSERT_EQ(plug.getControllerTarget(7), Quavermill::kSynthCutoff);

  // Every message is made before the counted run.
  const std::vector<std::vector<uint8_t>> messages = {
    {0x90, 60, 100}, {0xB0, 7, 30}, {0x90, 67, 80},
    {0xE0, 0, 70},   {0x80, 60, 0}, {0xB0, 7, 120},
    {0xD0, 40},      {0x90, 67, 0}, {0xF0, 0x7D, 1, 2, 3, 0xF7},
    {0xC0, 3},       {0xFE},        {0xB0, 123, 0},
  };

  std::vector<double> left(kBlock), right(kBlock);
  double peak = 0;
  const auto run = [&](int blocks) {
    for (int b = 0; b < blocks; ++b)
    {
      if (b % 4 == 0)
      {
        const auto& m = messages[(size_t)(b / 4) % messages.size()];
        session.FeedMidi(m.data(), m.size());
      }
      session.RenderBlock(left.data(), right.data());
      for (double x : left) peak = std::max(peak, std::fabs(x));
    }
  };

  // Warm-up: one round of every message, as the application plays for a moment before.
  std::thread warmUp([&] { run(4 * (int)messages.size()); });
  warmUp.join();
  session.Host().Log().Clear();
  peak = 0;

  const Counts c = countOnThread([&] { run(3000); });
  EXPECT_EQ(c.allocations, 0);
  EXPECT_EQ(c.locks, 0);

  // The run did what it should: the voice sounded, MIDI went out, and the program change
  // took effect on the audio thread (no timer of the main thread ran).
  EXPECT_GT(peak, 0.01);
  EXPECT_GT(session.Host().Log().Size(), 100u);
  EXPECT_EQ(plug.GetCurrentPresetIdx(), 3);
}

TEST(RealTimeSafetyTest, SubBlocksStaySafeWithMidiInputDrivingEveryFeature)
{
  // MIDI arrives from a thread of its own (as from the MIDI input library) while processing
  // runs: keys on the voice, learned controllers on parameters, steps, banks, run modes and
  // the transport, step recording, keys that start, stop and transpose the sequence,
  // program changes, SysEx and byte streams with running status. Both threads are counted.
  constexpr int kBlock = 64;
  constexpr int kBlocksPerMessage = 4;
  // Learned controllers are written to the settings file: a private one for this test.
  struct PrivateConfig
  {
    std::string dir = (std::filesystem::temp_directory_path() / "qm-rt-XXXXXX").string();
    std::string old;
    bool had = false;
    PrivateConfig()
    {
      if (!mkdtemp(dir.data())) dir.clear();
      const char* v = getenv("XDG_CONFIG_HOME");
      had = v != nullptr;
      old = v ? v : "";
      if (!dir.empty()) setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    }
    ~PrivateConfig()
    {
      if (had)
        setenv("XDG_CONFIG_HOME", old.c_str(), 1);
      else
        unsetenv("XDG_CONFIG_HOME");
      std::error_code ec;
      if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
  } config;
  ASSERT_FALSE(config.dir.empty());
  qmrender::Session session;
  session.Prepare(48000.0, kBlock);
  Quavermill& plug = session.Plug();
  plug.GetParam(Quavermill::kSynthOnOff)->Set(1);
  plug.OnParamChange(Quavermill::kSynthOnOff);
  plug.GetParam(Quavermill::kDivision)->Set(19);
  plug.OnParamChange(Quavermill::kDivision);
  plug.setMidiThru(true);

  const struct
  {
    int controller;
    int target;
  } bindings[] = {{20, 2180},
                  {21, 2181},
                  {22, 2182},
                  {23, 2185},
                  {24, -2105},
                  {25, Quavermill::kSynthCutoff},
                  {26, 46 + 5},
                  {27, Quavermill::kNoteTranspose},
                  {28, Quavermill::kNotePlay},
                  {29, Quavermill::kNoteStop}};
  for (const auto& b : bindings)
  {
    plug.doMidiLearn(true);
    plug.setMidiLearnParam(b.target);
    plug.ProcessMidiMsg(ideck::IMidiMsg::ControlChange(b.controller, 0));
    ASSERT_EQ(plug.getControllerTarget(b.controller), b.target);
  }

  std::vector<std::vector<unsigned char>> script = {
    {0x90, 60, 100}, {0xB0, 25, 30},  {0x93, 64, 90}, {0x80, 60, 0},   {0x83, 64, 0},
    {0xB0, 24, 127}, {0xB0, 23, 127}, {0xB0, 26, 99}, {0xB0, 27, 127}, {0xB0, 22, 127},
  };
  for (int i = 0; i < 16; ++i)
  {
    script.push_back({0x90, (unsigned char)(48 + i), (unsigned char)(20 + i)});
    script.push_back({0x80, (unsigned char)(48 + i), 0});
  }
  const std::vector<std::vector<unsigned char>> rest = {
    {0xB0, 20, 127},
    {0x90, 67, 100},
    {0xE0, 0, 70},
    {0x80, 67, 0},
    {0xD0, 30},
    {0xB0, 21, 127},
    {0xB0, 20, 0},
    {0xB0, 28, 127},
    {0xB0, 29, 127},
    {0x90, 65, 100},
    {0x90, 69, 100},
    {0x80, 65, 0},
    {0x80, 69, 0},
    {0xB0, 28, 0},
    {0xB0, 29, 0},
    {0xC0, 3},
    {0xF0, 0x7D, 1, 2, 0xF7},
    {0xFE},
    {0x90, 60, 100, 62, 100, 0xF8},
    {0xB0, 123, 0},
    {0xB0, 27, 0},
    {0xB0, 22, 0},
  };
  script.insert(script.end(), rest.begin(), rest.end());

  ideck::IDeckAPPHost* host = &session.Host();
  std::vector<double> left(kBlock), right(kBlock);
  // Message k goes in before block k * kBlocksPerMessage runs. Both threads are made here
  // and armed inside, so only their own work is counted; every wait is bounded.
  const auto spin = [](auto pred) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!pred() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    return pred();
  };
  const auto run = [&](int blocks, bool arm) {
    std::atomic<int> done{0}, sent{0};
    std::atomic<bool> stalled{false};
    gAllocations = 0;
    gLocks = 0;
    std::thread input([&] {
      tArmed = arm;
      for (int k = 0; k * kBlocksPerMessage < blocks && !stalled.load(); ++k)
      {
        if (!spin([&] { return done.load() >= k * kBlocksPerMessage || stalled.load(); })) break;
        ideck::IDeckAPPHost::MIDICallback(0.0, &script[(size_t)k % script.size()], host);
        sent = k + 1;
      }
      tArmed = false;
    });
    std::thread audio([&] {
      tArmed = arm;
      for (int b = 0; b < blocks; ++b)
      {
        if (b % kBlocksPerMessage == 0 && !spin([&] { return sent.load() > b / kBlocksPerMessage; }))
        {
          stalled = true;
          break;
        }
        session.RenderBlock(left.data(), right.data());
        done = b + 1;
      }
      tArmed = false;
    });
    input.join();
    audio.join();
    EXPECT_FALSE(stalled.load());
    return Counts{gAllocations.load(), gLocks.load()};
  };

  run(kBlocksPerMessage * 2 * (int)script.size(), false);
  session.Host().Log().Clear();

  const Counts c = run(6000, true);
  EXPECT_EQ(c.allocations, 0);
  EXPECT_EQ(c.locks, 0);
  EXPECT_GT(session.Host().Log().Size(), 100u);
  // The run did what it should: bank 6 shown and its steps recorded.
  EXPECT_EQ(plug.getShownBank(), 5);
  EXPECT_EQ(plug.getStepParam(Quavermill::kRowPitch, 80)->Value(), -12);
  EXPECT_EQ(plug.getStepParam(Quavermill::kRowVelocity, 95)->Value(), 35);
}

}  // namespace
