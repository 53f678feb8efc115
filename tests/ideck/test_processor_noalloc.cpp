// What the audio thread calls in the processor frame and the MIDI queue must not allocate.
// Allocations are counted by a hook that only counts while a test on this thread has armed
// it; everywhere else it just forwards to the system allocator.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <vector>

#include "IDeck/IDeckMidi.h"
#include "IDeck/IDeckProcessor.h"

namespace {

thread_local int tArmed = 0;
thread_local long tAllocations = 0;

inline void CountAllocation()
{
  if (tArmed) ++tAllocations;
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
#define QM_ALLOC_HOOK_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QM_ALLOC_HOOK_SANITIZER 1
#endif
#endif

#ifdef QM_ALLOC_HOOK_SANITIZER
// The sanitizer owns malloc: count through its allocation hooks.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
namespace {
void MallocHook(const volatile void*, size_t) { CountAllocation(); }
void FreeHook(const volatile void*) {}
const int kHooksInstalled = __sanitizer_install_malloc_and_free_hooks(MallocHook, FreeHook);
}  // namespace
#else
// Replace the allocation entry points, forwarding to the C library's allocator. Weak, so
// that another replacement in the same program wins instead of clashing (the self-check
// below then skips the counting tests).
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);

__attribute__((weak)) void* malloc(size_t n)
{
  CountAllocation();
  return __libc_malloc(n);
}
__attribute__((weak)) void* calloc(size_t n, size_t size)
{
  CountAllocation();
  return __libc_calloc(n, size);
}
__attribute__((weak)) void* realloc(void* p, size_t n)
{
  CountAllocation();
  return __libc_realloc(p, n);
}
__attribute__((weak)) void free(void* p) { __libc_free(p); }
}
#endif

namespace {

using namespace ideck;

// Counts the allocations made by the current thread while alive.
class AllocationCounter
{
public:
  AllocationCounter()
  {
    tAllocations = 0;
    tArmed = 1;
  }
  ~AllocationCounter() { tArmed = 0; }
  long Stop()
  {
    tArmed = 0;
    return tAllocations;
  }
};

// True when the hook sees this thread's allocations.
bool HookWorks()
{
  void* (*volatile allocate)(size_t) = malloc;
  void (*volatile release)(void*) = free;
  AllocationCounter counter;
  void* p = allocate(24);
  const long n = counter.Stop();
  release(p);
  return n >= 1;
}

#define REQUIRE_ALLOCATION_HOOK() \
  if (!HookWorks()) GTEST_SKIP() << "allocation hook not active in this build"

class Proc : public IDeckProcessor
{
public:
  explicit Proc(const Config& c) : IDeckProcessor(c, kAPIApp) {}
  void ProcessBlock(double** inputs, double** outputs, int nFrames) override
  {
    ++blocks;
    IDeckProcessor::ProcessBlock(inputs, outputs, nFrames);
  }
  bool SendMidiMsg(const IMidiMsg&) override { return true; }
  int blocks = 0;
};

Config MakeConfig(const char* io, int plugType, int latency = 0)
{
  Config c;
  c.channelIOStr = io;
  c.plugType = plugType;
  c.latency = latency;
  return c;
}

TEST(AudioThreadAllocation, MidiQueueWithinCapacity)
{
  REQUIRE_ALLOCATION_HOOK();
  IMidiQueueBase<IMidiMsg> q(512, 512);
  SysExData sysex;
  const uint8_t bytes[] = {0xF0, 1, 2, 0xF7};
  int handled = 0;
  long n;
  {
    AllocationCounter counter;
    for (int block = 0; block < 50; ++block)
    {
      // Out-of-order arrivals, compaction of consumed messages and flushing.
      for (int i = 0; i < 40; ++i) q.Add(IMidiMsg::NoteOn(i & 0x7F, 100, 0, (i * 37) % 100));
      while (q.ToDo() && q.Peek().mOffset < 64)
      {
        ++handled;
        q.Remove();
      }
      q.Flush(64);
      sysex.Set(0, bytes, 4);
    }
    q.Clear();
    n = counter.Stop();
  }
  EXPECT_EQ(n, 0);
  EXPECT_GT(handled, 0);
  EXPECT_EQ(q.GetCapacity(), 512);
}

TEST(AudioThreadAllocation, MidiQueueAllocatesOnlyToGrow)
{
  REQUIRE_ALLOCATION_HOOK();
  IMidiQueueBase<IMidiMsg> q(4, 4);
  for (int i = 0; i < 4; ++i) q.Add(IMidiMsg::NoteOn(60, 100, 0, i));
  long n;
  {
    AllocationCounter counter;
    q.Add(IMidiMsg::NoteOn(61, 100, 0, 0));
    n = counter.Stop();
  }
  EXPECT_GE(n, 1);
  EXPECT_EQ(q.GetCapacity(), 8);
}

TEST(AudioThreadAllocation, HostSubBlocks)
{
  REQUIRE_ALLOCATION_HOOK();
  struct Case
  {
    const char* io;
    int plugType;
    int frames;  // above the block size for the pieces path
  };
  const Case cases[] = {{"0-2", kPlugTypeInstrument, 64}, {"2-2", kPlugTypeInstrument, 64},
                        {"2-3", kPlugTypeEffect, 64},     {"1-2", kPlugTypeInstrument, 200}};
  for (const Case& c : cases)
  {
    Proc p(MakeConfig(c.io, c.plugType));
    p.SetBlockSize(64);
    std::vector<double> in(2 * (size_t)c.frames, 0.5), out(3 * (size_t)c.frames, 0.0);
    double* hostIn[2] = {in.data(), in.data() + c.frames};
    double* hostOut[3] = {out.data(), out.data() + c.frames, out.data() + 2 * c.frames};
    long n;
    {
      AllocationCounter counter;
      for (int block = 0; block < 20; ++block)
      {
        p.SetChannelConnections(kInput, 0, p.NInChannels(), !p.IsInstrument());
        p.SetChannelConnections(kOutput, 0, p.NOutChannels(), true);
        p.AttachBuffers(kInput, 0, p.NChannelsConnected(kInput), hostIn, c.frames);
        p.AttachBuffers(kOutput, 0, p.NChannelsConnected(kOutput), hostOut, c.frames);
        p.ProcessBuffers(0.0, c.frames);
        p.ProcessMidiMsg(IMidiMsg::NoteOn(60, 1));
      }
      n = counter.Stop();
    }
    EXPECT_EQ(n, 0) << c.io;
    EXPECT_GE(p.blocks, 20) << c.io;
  }
}

TEST(AudioThreadAllocation, FloatBuffersAndPassThrough)
{
  REQUIRE_ALLOCATION_HOOK();
  Proc p(MakeConfig("2-2", kPlugTypeEffect, 16));
  p.SetBlockSize(64);
  p.InitLatencyDelay();
  ASSERT_TRUE(p.HasLatencyDelay());
  float fin[2][64] = {}, fout[2][64] = {};
  float* fi[2] = {fin[0], fin[1]};
  float* fo[2] = {fout[0], fout[1]};
  double din[2][64] = {}, dout[2][64] = {};
  double* di[2] = {din[0], din[1]};
  double* dd[2] = {dout[0], dout[1]};
  long n;
  {
    AllocationCounter counter;
    for (int block = 0; block < 10; ++block)
    {
      p.SetChannelConnections(kInput, 0, 2, true);
      p.SetChannelConnections(kOutput, 0, 2, true);
      p.AttachBuffers(kInput, 0, 2, fi, 64);
      p.AttachBuffers(kOutput, 0, 2, fo, 64);
      p.ProcessBuffers(0.0f, 64);
      p.ProcessBuffersAccumulating(64);
      p.PassThroughBuffers(0.0f, 64);
      p.AttachBuffers(kInput, 0, 2, di, 64);
      p.AttachBuffers(kOutput, 0, 2, dd, 64);
      p.PassThroughBuffers(0.0, 64);
      p.ZeroScratchBuffers();
    }
    n = counter.Stop();
  }
  EXPECT_EQ(n, 0);
}

}  // namespace
