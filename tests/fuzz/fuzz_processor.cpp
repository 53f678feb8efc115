// Channel-I/O strings, connection, attachment and processing in any order, and the sorted
// MIDI queue under random use (its order is checked after every step).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "IDeck/IDeckProcessor.h"

namespace {

using namespace ideck;

// Concrete processor for the target: outgoing MIDI is dropped and reported as sent.
class FuzzProc : public IDeckProcessor
{
public:
  explicit FuzzProc(const Config& c) : IDeckProcessor(c, kAPIApp) {}
  bool SendMidiMsg(const IMidiMsg&) override { return true; }
};

// Aborts when a message's offset is below that of the one before it. Equal offsets pass, and a
// queue of none or one has nothing to compare.
void CheckQueue(IMidiQueueBase<IMidiMsg>& q)
{
  for (int i = 1; i < q.ToDo(); ++i)
    if (q.Get(i - 1)->mOffset > q.Get(i)->mOffset) abort();
}

}  // namespace

// The input is two setup bytes, a string length, the string, then pairs of operation and argument.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 3) return 0;
  const uint8_t a = data[0], b = data[1];
  const size_t strLen = data[2] % 48;
  data += 3;
  size -= 3;
  // A string length beyond the remaining bytes is cut to them, leaving no operations.
  const size_t n = strLen < size ? strLen : size;
  const std::string io((const char*)data, n);
  data += n;
  size -= n;

  Config c;
  c.channelIOStr = io.c_str();  // stops at an embedded NUL
  c.plugType = a % 3;
  // One byte sets several values: b = 50 gives latency 5, block size 10 and a second queue
  // argument of 2.
  c.latency = b % 9;
  FuzzProc p(c);
  p.SetBlockSize(b % 40);
  if (a & 0x80) p.InitLatencyDelay();

  const int maxFrames = 80;
  std::vector<std::vector<double>> din(8, std::vector<double>(maxFrames, 0.5)), dout(8, std::vector<double>(maxFrames));
  std::vector<std::vector<float>> fin(8, std::vector<float>(maxFrames, 0.5f)), fout(8, std::vector<float>(maxFrames));
  double* di[8];
  double* dd[8];
  float* fi[8];
  float* fo[8];
  for (int i = 0; i < 8; ++i)
  {
    di[i] = din[(size_t)i].data();
    dd[i] = dout[(size_t)i].data();
    fi[i] = fin[(size_t)i].data();
    fo[i] = fout[(size_t)i].data();
  }

  IMidiQueueBase<IMidiMsg> q(1 + a % 5, b % 3);
  int frames = 0;  // the frame count of the last attachment; host buffers hold maxFrames

  // An odd last byte is ignored.
  for (size_t i = 0; i + 1 < size; i += 2)
  {
    const uint8_t op = data[i], arg = data[i + 1];
    const ERoute dir = (op & 0x10) ? kOutput : kInput;
    // The range may start at -1 or run past the eight channels: arg = 47 gives first 4 and count
    // 7.
    const int first = (int)(arg % 6) - 1;
    const int count = (int)(arg / 6 % 8);
    switch (op % 12)
    {
      case 0: p.SetChannelConnections(dir, first, count, arg & 1); break;
      case 1:
        // count is below 8: the host never hands out more pointers than it has.
        frames = arg % maxFrames;
        p.AttachBuffers(dir, first, count, (arg & 0x80) ? nullptr : dir == kOutput ? dd : di, frames);
        break;
      case 2: p.AttachBuffers(dir, first, count, dir == kOutput ? fo : fi, arg % maxFrames); break;
      case 3: p.ProcessBuffers(0.0, frames); break;
      case 4: p.PassThroughBuffers(0.0, frames); break;
      case 5: p.ProcessBuffers(0.0f, arg % maxFrames); break;
      case 6: p.ProcessBuffersAccumulating(arg % maxFrames); break;
      case 7: p.SetBlockSize(arg % 40); break;
      case 8: p.LimitToStereoIO(); break;
      // Offsets run from -3 to 13, so messages arrive out of order and with negative offsets.
      case 9: q.Add(IMidiMsg(arg % 17 - 3, 0x90, op, arg)); break;
      case 10:
        while (q.ToDo() && q.Peek().mOffset < (int)(arg % 16)) q.Remove();
        q.Flush(arg % 16);
        break;
      // Sizes go from 0 to 2040, with messages possibly still queued.
      case 11: q.Resize(arg * 8); break;
    }
    CheckQueue(q);
  }
  return 0;
}
