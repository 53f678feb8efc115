// The processing side of the plug-in object: channel configurations, channel buffers and the
// processing hooks.
//
// Sections: IOConfig; NChanDelayLine; construction; default hooks; channel configuration;
// channels; processing; properties.
#include "IDeck/IDeckProcessor.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace ideck {

namespace {

// Subscript for the two-element arrays kept per direction (mBuses, mChannels, mChannelPtrs): 1 for
// kOutput and 0 for anything else, so the result stays in range.
inline int Dir(ERoute direction) { return direction == kOutput ? 1 : 0; }

// The end of the range first .. first + count, cut to 0 .. n.
inline int RangeEnd(int first, int count, int n)
{
  // Added in 64 bits, because first + count may not fit an int. A negative count is fine: first 2,
  // count -1 and n 1 give 1, so a loop starting at 2 does not run.
  const long long end = (long long)first + (long long)count;
  return end < (long long)n ? (int)(end > 0 ? end : 0) : n;
}

// Channel count of one bus token: "*" is a wildcard, anything else a decimal number
// (0 when it is none), cut to the largest bus.
int ParseBusToken(const char* tok)
{
  // Tested before strtol, which would read "*" as 0 and so make ParseBusPart drop the bus.
  if (!strcmp(tok, "*")) return IDeckProcessor::kWildcardChans;
  // strtol sets errno on overflow but does not reset it; a stale ERANGE would turn a plain "2"
  // into the largest bus.
  errno = 0;
  const long v = strtol(tok, nullptr, 10);
  if (v <= 0) return 0;
  if (v > IDeckProcessor::kMaxBusChannels || errno == ERANGE) return IDeckProcessor::kMaxBusChannels;
  return (int)v;
}

// Adds the buses of one part ("2.2", "*", "0.2") to the configuration.
void ParseBusPart(char* part, ERoute direction, IOConfig& config)
{
  if (!part) return;
  char* save = nullptr;
  // strtok_r skips empty tokens and cuts the text in place. The caller is in the middle of
  // tokenizing the same string, so this loop needs a save pointer of its own.
  for (char* tok = strtok_r(part, ".", &save); tok; tok = strtok_r(nullptr, ".", &save))
  {
    const int n = ParseBusToken(tok);
    // Dropped tokens take no index: "0.2" yields a single two-channel bus at index 0.
    if (n != 0) config.AddBus(direction, n);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// IOConfig

IOConfig::~IOConfig()
{
  mBuses[0].Empty(true);
  mBuses[1].Empty(true);
}

bool IOConfig::AddBus(ERoute direction, int nChans)
{
  // An empty bus is not stored, yet counts as success. Negative counts are stored, since they mark
  // a wildcard.
  if (nChans == 0) return true;
  IOBus* bus = new (std::nothrow) IOBus;
  if (!bus) return false;
  bus->mDirection = direction;
  bus->mNChans = nChans;
  // Until the list accepts the bus nobody else owns it, so a failed Add has to free it here.
  if (!mBuses[Dir(direction)].Add(bus))
  {
    delete bus;
    return false;
  }
  return true;
}

int IOConfig::NBuses(ERoute direction) const { return mBuses[Dir(direction)].GetSize(); }

const IOBus* IOConfig::GetBus(ERoute direction, int idx) const { return mBuses[Dir(direction)].Get(idx); }

int IOConfig::NChansOnBus(ERoute direction, int idx) const
{
  const IOBus* bus = GetBus(direction, idx);
  return bus ? bus->mNChans : 0;
}

int IOConfig::GetTotalNChannels(ERoute direction) const
{
  // Summed in 64 bits, then cut to the int range. A wildcard bus enters with its negative marker,
  // so the total is a true channel count only where ContainsWildcard is false.
  long long total = 0;
  const int n = NBuses(direction);
  for (int i = 0; i < n; ++i) total += NChansOnBus(direction, i);
  if (total > INT_MAX) return INT_MAX;
  if (total < INT_MIN) return INT_MIN;
  return (int)total;
}

bool IOConfig::ContainsWildcard(ERoute direction) const
{
  const int n = NBuses(direction);
  for (int i = 0; i < n; ++i)
    if (NChansOnBus(direction, i) < 0) return true;
  return false;
}

// ---------------------------------------------------------------------------------------
// NChanDelayLine

template <class T>
bool NChanDelayLine<T>::SetDelayTime(int samples)
{
  if (samples < 0) samples = 0;
  mPos = 0;
  // One ring of samples values per input, laid end to end: 480 samples and 2 inputs need 960
  // values, with the second input's ring starting at 480.
  const long long want = (long long)samples * mNIn;
  if (want > INT_MAX)
  {
    mBuf.Resize(0, true);
    mDelay = 0;
    return false;
  }
  mBuf.Resize((int)want, true);
  // A failed resize leaves a line without delay, so ProcessBlock then copies straight through
  // instead of indexing storage that is not there.
  if (mBuf.GetSize() != (int)want)
  {
    mBuf.Resize(0, true);
    mDelay = 0;
    return false;
  }
  // Set only once the storage has its full size, because ProcessBlock takes any positive mDelay as
  // proof that the rings exist.
  mDelay = samples;
  // Old history is wiped, so the first samples frames after this call come out silent.
  if (want > 0) memset((void*)mBuf.Get(), 0, (size_t)want * sizeof(T));
  return true;
}

// Reads the oldest sample of a channel's ring and puts the new one in its place. With delay 3,
// position 0 and 5 frames, the output is the three stored samples, then in[0] and in[1], and the
// position ends at 2.
template <class T>
void NChanDelayLine<T>::ProcessBlock(T** inputs, T** outputs, int nFrames)
{
  if (!outputs || nFrames <= 0) return;
  // Inputs and outputs are paired by index up to the smaller count; outputs beyond that are filled
  // with silence.
  const int nPass = mNIn < mNOut ? mNIn : mNOut;
  for (int c = 0; c < mNOut; ++c)
  {
    T* out = outputs[c];
    if (!out) continue;
    T* in = (c < nPass && inputs) ? inputs[c] : nullptr;
    if (!in)
    {
      memset((void*)out, 0, (size_t)nFrames * sizeof(T));
      continue;
    }
    if (mDelay <= 0)
    {
      if (in != out) memmove((void*)out, (const void*)in, (size_t)nFrames * sizeof(T));
      continue;
    }
    // c is below mNIn here, so the ring lies inside the storage that SetDelayTime sized.
    T* ring = mBuf.Get() + (size_t)c * (size_t)mDelay;
    // A local copy, because every channel of the block must start at the same position; mPos moves
    // on once, after the channel loop.
    int pos = mPos;
    for (int s = 0; s < nFrames; ++s)
    {
      // Read before out[s] is written: input and output may be the same buffer.
      const T x = in[s];
      out[s] = ring[pos];
      ring[pos] = x;
      if (++pos == mDelay) pos = 0;
    }
  }
  // Advanced even when channels were skipped, which keeps the shared position in step with time.
  // The 64-bit sum cannot overflow for large blocks.
  if (mDelay > 0) mPos = (int)(((long long)mPos + nFrames) % mDelay);
}

// The member bodies are in this source file, so a sample type has to be instantiated here before
// other files can link against it.
template class NChanDelayLine<double>;

// ---------------------------------------------------------------------------------------
// IDeckProcessor: construction

IDeckProcessor::IDeckProcessor(const Config& config, EAPI /*api*/)
    : mPlugType(config.plugType),
      mDoesMIDIIn(config.midiIn),
      mDoesMIDIOut(config.midiOut),
      mDoesMPE(config.mpe),
      mLatency(config.latency)
{
  // These are maxima over the configurations, not sums, so the channel arrays fit the largest one.
  int totalIn = 0, totalOut = 0, busesIn = 0, busesOut = 0;
  ParseChannelIOStr(config.channelIOStr, mIOConfigs, totalIn, totalOut, busesIn, busesOut);

  const int totals[2] = {totalIn, totalOut};
  for (int d = 0; d < 2; ++d)
  {
    // The pointer arrays are sized once here and never again, so the slots stay valid.
    KIT_TypedBuf<double*>& ptrs = mChannelPtrs[d];
    ptrs.Resize(totals[d] > 0 ? totals[d] : 0, false);
    const int n = ptrs.GetSize();
    // A null slot means that no buffer is attached yet; LongestPiece reports it as missing.
    if (n > 0) memset((void*)ptrs.Get(), 0, (size_t)n * sizeof(double*));
    for (int i = 0; i < n; ++i)
    {
      IChannelData<float, double>* ch = new (std::nothrow) IChannelData<float, double>;
      if (!ch) break;
      // mData points at the channel's slot in the pointer array, not at samples. Writing *mData
      // therefore changes what GetChannelPointers hands to the processing hooks.
      ch->mData = ptrs.Get() + i;
      if (!mChannels[d].Add(ch))
      {
        delete ch;
        break;
      }
    }
  }
}

IDeckProcessor::~IDeckProcessor()
{
  mChannels[0].Empty(true);
  mChannels[1].Empty(true);
  mIOConfigs.Empty(true);
  delete mLatencyDelay;
  mLatencyDelay = nullptr;
}

// ---------------------------------------------------------------------------------------
// Default hooks

void IDeckProcessor::ProcessBlock(double** inputs, double** outputs, int nFrames)
{
  // Copies input to output by index and silences the rest: with one input and two outputs, output
  // 0 gets the copy and output 1 zeros. PassThroughBlock relies on this behaviour too.
  if (!outputs || nFrames <= 0) return;
  const int nIn = NInChannels();
  const int nOut = NOutChannels();
  for (int c = 0; c < nOut; ++c)
  {
    double* out = outputs[c];
    if (!out) continue;
    const double* in = (c < nIn && inputs) ? inputs[c] : nullptr;
    if (in)
    {
      // Skipped when both are the same buffer; memmove also copes with a partial overlap.
      if (in != out) memmove((void*)out, (const void*)in, (size_t)nFrames * sizeof(double));
    }
    else
    {
      memset((void*)out, 0, (size_t)nFrames * sizeof(double));
    }
  }
}

void IDeckProcessor::ProcessMidiMsg(const IMidiMsg& msg) { SendMidiMsg(msg); }

void IDeckProcessor::ProcessSysEx(const ISysEx&) {}

void IDeckProcessor::OnReset() {}

void IDeckProcessor::OnActivate(bool) {}

bool IDeckProcessor::SendMidiMsgs(KIT_TypedBuf<IMidiMsg>& msgs)
{
  bool ok = true;
  const int n = msgs.GetSize();
  // &= does not short-circuit, so the remaining messages are still sent after one fails.
  for (int i = 0; i < n; ++i) ok &= SendMidiMsg(msgs.Get()[i]);
  return ok;
}

bool IDeckProcessor::SendSysEx(const ISysEx&) { return false; }

void IDeckProcessor::GetBusName(ERoute direction, int busIdx, int nBuses, KIT_String& name) const
{
  if (direction == kInput)
  {
    // Two inputs are named as a main and side pair. Otherwise the number is the zero-based index,
    // so the last of three is "Input 2".
    if (nBuses == 2)
      name.Set(busIdx == 0 ? "Main" : "Aux");
    else if (nBuses == 1)
      name.Set("Input");
    else
      name.SetFormatted(32, "Input %i", busIdx);
  }
  else
  {
    // Outputs have no special pair: two of them are "Output 0" and "Output 1".
    if (nBuses == 1)
      name.Set("Output");
    else
      name.SetFormatted(32, "Output %i", busIdx);
  }
}

void IDeckProcessor::SetLatency(int samples)
{
  mLatency = samples;
  // Changing the delay also clears its history. Without a line yet, the stored mLatency is picked
  // up later by InitLatencyDelay.
  if (mLatencyDelay) mLatencyDelay->SetDelayTime(samples);
}

void IDeckProcessor::SetTailSize(int samples) { mTailSize = samples; }

// ---------------------------------------------------------------------------------------
// Channel configuration

int IDeckProcessor::ParseChannelIOStr(const char* str, KIT_PtrList<IOConfig>& configs, int& totalNInChans,
                                      int& totalNOutChans, int& totalNInBuses, int& totalNOutBuses)
{
  // Cleared before any early return, so a null string reports zeros.
  totalNInChans = totalNOutChans = totalNInBuses = totalNOutBuses = 0;
  if (!str) return 0;

  // strtok_r writes into its text, so the caller's string is copied first.
  KIT_String copy;
  copy.Set(str);
  if (copy.GetLength() != (int)strlen(str)) return 0;  // could not copy

  int added = 0;
  char* saveConfig = nullptr;
  // Configurations are separated by spaces. "1-1 2.2-2" adds two and yields maxima of 4 input
  // channels, 2 output channels, 2 input buses and 1 output bus.
  for (char* tok = strtok_r(copy.Get(), " ", &saveConfig); tok; tok = strtok_r(nullptr, " ", &saveConfig))
  {
    IOConfig* config = new (std::nothrow) IOConfig;
    if (!config) break;

    char* saveParts = nullptr;
    // Leading dashes are skipped, so "-2" would be read as two inputs. A configuration without
    // inputs is written "0-2", whose zero bus is dropped.
    char* inPart = strtok_r(tok, "-", &saveParts);
    char* outPart = inPart ? strtok_r(nullptr, "-", &saveParts) : nullptr;
    ParseBusPart(inPart, kInput, *config);
    ParseBusPart(outPart, kOutput, *config);

    if (!configs.Add(config))
    {
      delete config;
      break;
    }
    ++added;

    const int nIn = config->GetTotalNChannels(kInput);
    const int nOut = config->GetTotalNChannels(kOutput);
    // Each maximum is taken on its own and may come from a different configuration: "4-1 1-6"
    // gives 4 in and 6 out.
    if (nIn > totalNInChans) totalNInChans = nIn;
    if (nOut > totalNOutChans) totalNOutChans = nOut;
    if (config->NBuses(kInput) > totalNInBuses) totalNInBuses = config->NBuses(kInput);
    if (config->NBuses(kOutput) > totalNOutBuses) totalNOutBuses = config->NBuses(kOutput);
  }
  return added;
}

int IDeckProcessor::MaxNBuses(ERoute direction, int* configIdx) const
{
  int maxBuses = 0, idx = 0;
  const int n = NIOConfigs();
  for (int i = 0; i < n; ++i)
  {
    const int b = GetIOConfig(i)->NBuses(direction);
    // >= lets the last configuration win a tie: bus counts 1, 2, 2 report index 2. Without
    // configurations both results are 0.
    if (b >= maxBuses)
    {
      maxBuses = b;
      idx = i;
    }
  }
  if (configIdx) *configIdx = idx;
  return maxBuses;
}

int IDeckProcessor::GetIOConfigWithChanCounts(std::vector<int>& inputBuses, std::vector<int>& outputBuses) const
{
  const int n = NIOConfigs();
  for (int i = 0; i < n; ++i)
  {
    const IOConfig* config = GetIOConfig(i);
    // Equal bus counts are required first, so the loops below index both sides within range.
    if (config->NBuses(kInput) != (int)inputBuses.size() || config->NBuses(kOutput) != (int)outputBuses.size())
      continue;
    bool match = true;
    for (int b = 0; match && b < (int)inputBuses.size(); ++b)
      match = config->NChansOnBus(kInput, b) == inputBuses[(size_t)b];
    for (int b = 0; match && b < (int)outputBuses.size(); ++b)
      match = config->NChansOnBus(kOutput, b) == outputBuses[(size_t)b];
    if (match) return i;
  }
  return -1;
}

int IDeckProcessor::MaxNChannelsForBus(ERoute direction, int busIdx) const
{
  const int n = NIOConfigs();
  if (n == 0) return 0;
  // The first configuration alone decides this, whichever of its buses holds the wildcard. The -1
  // is a marker, not a channel count.
  if (GetIOConfig(0)->ContainsWildcard(direction)) return -1;
  int maxChans = 0;
  for (int i = 0; i < n; ++i)
  {
    const int c = GetIOConfig(i)->NChansOnBus(direction, busIdx);
    if (c > maxChans) maxChans = c;
  }
  return maxChans;
}

bool IDeckProcessor::LegalIO(int nIn, int nOut) const
{
  const int n = NIOConfigs();
  for (int i = 0; i < n; ++i)
  {
    const IOConfig* config = GetIOConfig(i);
    // A negative count means that this direction does not matter. Both directions must fit the
    // same configuration: with "1-1 2-2", asking for 1 in and 2 out is refused.
    const bool inOk = nIn < 0 || config->GetTotalNChannels(kInput) == nIn;
    const bool outOk = nOut < 0 || config->GetTotalNChannels(kOutput) == nOut;
    if (inOk && outOk) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------
// Channels

bool IDeckProcessor::IsChannelConnected(ERoute direction, int idx) const
{
  const IChannelData<float, double>* ch = GetChannelData(direction, idx);
  return ch && ch->mConnected;
}

int IDeckProcessor::NChannelsConnected(ERoute direction) const
{
  int count = 0;
  const int n = NChannels(direction);
  for (int i = 0; i < n; ++i)
    if (GetChannelData(direction, i)->mConnected) ++count;
  return count;
}

double** IDeckProcessor::GetChannelPointers(ERoute direction) const
{
  return NChannels(direction) > 0 ? mChannelPtrs[Dir(direction)].Get() : nullptr;
}

void IDeckProcessor::SetChannelConnections(ERoute direction, int first, int count, bool connected)
{
  const int end = RangeEnd(first, count, NChannels(direction));
  // The end was computed from the uncut first: first -1 and count 3 touch channels 0 and 1.
  for (int i = first > 0 ? first : 0; i < end; ++i)
  {
    IChannelData<float, double>* ch = GetChannelData(direction, i);
    ch->mConnected = connected;
    // A disconnected channel falls back to its scratch buffer, so processing still finds a
    // pointer. Connecting leaves the slot as it is until AttachBuffers runs.
    if (!connected) *ch->mData = ch->mScratchBuf.Get();
  }
}

void IDeckProcessor::AttachBuffers(ERoute direction, int first, int count, double** data, int /*nFrames*/)
{
  const int end = RangeEnd(first, count, NChannels(direction));
  int next = 0;
  for (int i = first > 0 ? first : 0; i < end; ++i)
  {
    IChannelData<float, double>* ch = GetChannelData(direction, i);
    if (!ch->mConnected) continue;
    // data holds one entry per connected channel of the range, without gaps: if 0 and 2 are
    // connected, they take data[0] and data[1]. A null entry is still used up.
    double* p = data ? data[next++] : nullptr;
    *ch->mData = p ? p : ch->mScratchBuf.Get();
  }
}

// Float buffers cannot stand in the double slots, so the slots go to scratch. Inputs are converted
// here; outputs are noted in mIncoming and written by ProcessFloat, which therefore has to run
// after this.
void IDeckProcessor::AttachBuffers(ERoute direction, int first, int count, float** data, int nFrames)
{
  const int end = RangeEnd(first, count, NChannels(direction));
  int next = 0;
  for (int i = first > 0 ? first : 0; i < end; ++i)
  {
    IChannelData<float, double>* ch = GetChannelData(direction, i);
    if (!ch->mConnected) continue;
    float* p = data ? data[next++] : nullptr;
    double* scratch = ch->mScratchBuf.Get();
    *ch->mData = scratch;
    if (direction == kOutput)
    {
      // Stored even when null, so that ProcessFloat does not write to the buffer of an earlier
      // block.
      ch->mIncoming = p;
    }
    else if (scratch)
    {
      const int size = ch->mScratchBuf.GetSize();
      // Held between 0 and the scratch size; ProcessFloat limits its run to the scratch buffers as
      // well.
      const int n = nFrames < size ? (nFrames > 0 ? nFrames : 0) : size;
      if (p)
        for (int s = 0; s < n; ++s) scratch[s] = (double)p[s];
      else
        memset((void*)scratch, 0, (size_t)n * sizeof(double));
    }
  }
}

void IDeckProcessor::LimitToStereoIO()
{
  // With fewer than two channels the count is negative and RangeEnd leaves the loop nothing to do.
  SetChannelConnections(kInput, 2, NInChannels() - 2, false);
  SetChannelConnections(kOutput, 2, NOutChannels() - 2, false);
}

void IDeckProcessor::SetChannelLabel(ERoute direction, int idx, const char* format, bool zeroBased)
{
  IChannelData<float, double>* ch = GetChannelData(direction, idx);
  if (!ch || !format) return;
  // format must take exactly one int. "Ch %i" labels index 0 as "Ch 1", or "Ch 0" when zeroBased
  // is set.
  ch->mLabel.SetFormatted(32, format, zeroBased ? idx : idx + 1);
}

const char* IDeckProcessor::GetChannelLabel(ERoute direction, int idx) const
{
  const IChannelData<float, double>* ch = GetChannelData(direction, idx);
  return ch ? ch->mLabel.Get() : "";
}

// ---------------------------------------------------------------------------------------
// Processing

// Calls process(inputs, outputs, n) so that every channel's slot holds at least n samples:
// channels on their scratch buffers limit the piece length, channels on host buffers are
// advanced from piece to piece and put back afterwards.
template <class F>
void IDeckProcessor::RunInPieces(int nFrames, F&& process)
{
  // A negative count would become a huge size in the memset below.
  if (nFrames < 0) return;
  double** ptrs[2] = {GetChannelPointers(kInput), GetChannelPointers(kOutput)};

  // With INT_MAX as the limit only scratch buffers shorten a piece; when every channel is on a
  // host buffer the block runs in one call.
  const int maxPiece = LongestPiece(INT_MAX);
  if (maxPiece <= 0)
  {
    // Some channel has no buffer: nothing can run; silence the host's outputs.
    ForEachChannel([nFrames](IChannelData<float, double>* ch, bool isOutput) {
      double* p = *ch->mData;
      if (isOutput && p && p != ch->mScratchBuf.Get()) memset((void*)p, 0, (size_t)nFrames * sizeof(double));
    });
    return;
  }

  if (nFrames <= maxPiece)
  {
    process(ptrs[0], ptrs[1], nFrames);
    return;
  }

  // Which channels sit on host buffers does not change while the pieces run.
  int done = 0;
  while (done < nFrames)
  {
    // 1000 frames with a scratch size of 256 run as 256, 256, 256 and 232.
    const int piece = nFrames - done < maxPiece ? nFrames - done : maxPiece;
    process(ptrs[0], ptrs[1], piece);
    done += piece;
    AdvanceHostBuffers(piece);
  }
  // The pieces add up to exactly nFrames, so one step back restores the host pointers. This holds
  // only if process leaves the slots alone.
  AdvanceHostBuffers(-nFrames);
}

void IDeckProcessor::AdvanceHostBuffers(int frames)
{
  ForEachChannel([frames](IChannelData<float, double>* ch, bool) {
    // Scratch channels stay put and are reused from their start for each piece. No slot is null
    // here, since RunInPieces has returned early in that case.
    if (*ch->mData != ch->mScratchBuf.Get()) *ch->mData += frames;
  });
}

template <class F>
void IDeckProcessor::ForEachChannel(F&& f) const
{
  for (int d = 0; d < 2; ++d)
  {
    const int n = mChannels[d].GetSize();
    for (int i = 0; i < n; ++i) f(mChannels[d].Get(i), d == 1);
  }
}

int IDeckProcessor::LongestPiece(int limit) const
{
  // Host buffers are taken to hold the whole block, so just scratch sizes count: limit 512 with a
  // scratch of 256 gives 256. A single null slot turns the result into -1.
  int piece = limit;
  bool missing = false;
  ForEachChannel([&](const IChannelData<float, double>* ch, bool) {
    const double* p = *ch->mData;
    if (!p)
      missing = true;
    else if (p == ch->mScratchBuf.Get() && ch->mScratchBuf.GetSize() < piece)
      piece = ch->mScratchBuf.GetSize();
  });
  return missing ? -1 : piece;
}

void IDeckProcessor::ProcessBuffers(double, int nFrames)
{
  // One host block may reach ProcessBlock as several calls, so an override must carry its state
  // from call to call.
  RunInPieces(nFrames, [this](double** in, double** out, int n) { ProcessBlock(in, out, n); });
}

void IDeckProcessor::PassThroughBlock(double** inputs, double** outputs, int nFrames)
{
  // Without a delay line the signal passes undelayed. The qualified call below skips any override
  // of ProcessBlock, so bypassing copies the input instead of running the plug-in's own
  // processing.
  if (mLatencyDelay && mLatency > 0)
    mLatencyDelay->ProcessBlock(inputs, outputs, nFrames);
  else
    IDeckProcessor::ProcessBlock(inputs, outputs, nFrames);
}

void IDeckProcessor::PassThroughBuffers(double, int nFrames)
{
  RunInPieces(nFrames, [this](double** in, double** out, int n) { PassThroughBlock(in, out, n); });
}

void IDeckProcessor::ProcessFloat(int nFrames, bool accumulate, bool passThrough)
{
  if (nFrames < 0) return;
  // In the float members every channel works on its scratch buffer, so at most the
  // shortest scratch buffer can run at once.
  const int piece = LongestPiece(nFrames);
  // A missing buffer (-1) becomes 0 frames; the output loop then still runs and clears the host
  // buffers unless it accumulates.
  const int n = piece > 0 ? piece : 0;
  if (piece >= 0)
  {
    double** in = GetChannelPointers(kInput);
    double** out = GetChannelPointers(kOutput);
    if (passThrough)
      PassThroughBlock(in, out, n);
    else
      ProcessBlock(in, out, n);
  }

  const int count = mChannels[1].GetSize();
  for (int i = 0; i < count; ++i)
  {
    const IChannelData<float, double>* ch = mChannels[1].Get(i);
    float* host = ch->mIncoming;
    if (!ch->mConnected || !host) continue;
    const double* src = *ch->mData;
    // Declared outside the loops because it counts the frames delivered. For 512 frames and a
    // piece of 256, samples 256 to 511 are cleared afterwards; when accumulating they are left
    // alone, as adding silence changes nothing.
    int s = 0;
    if (src)
    {
      if (accumulate)
        for (; s < n; ++s) host[s] += (float)src[s];
      else
        for (; s < n; ++s) host[s] = (float)src[s];
    }
    if (!accumulate && s < nFrames) memset((void*)(host + s), 0, (size_t)(nFrames - s) * sizeof(float));
  }
}

// The unnamed float argument just selects the overload; its value is not used.
void IDeckProcessor::ProcessBuffers(float, int nFrames) { ProcessFloat(nFrames, false, false); }

void IDeckProcessor::ProcessBuffersAccumulating(int nFrames) { ProcessFloat(nFrames, true, false); }

void IDeckProcessor::PassThroughBuffers(float, int nFrames) { ProcessFloat(nFrames, false, true); }

void IDeckProcessor::ZeroScratchBuffers()
{
  ForEachChannel([](IChannelData<float, double>* ch, bool) {
    KIT_TypedBuf<double>& buf = ch->mScratchBuf;
    if (buf.GetSize() > 0) memset((void*)buf.Get(), 0, (size_t)buf.GetSize() * sizeof(double));
  });
}

void IDeckProcessor::InitLatencyDelay()
{
  if (NInChannels() <= 0) return;
  NChanDelayLine<double>* line = new (std::nothrow) NChanDelayLine<double>(NInChannels(), NOutChannels());
  if (!line) return;
  // The new line is set up before the old one is deleted, and a failed allocation keeps the old
  // one. It is built for zero latency too, so a later SetLatency has a line to resize.
  line->SetDelayTime(mLatency);
  delete mLatencyDelay;
  mLatencyDelay = line;
}

// ---------------------------------------------------------------------------------------
// Properties

void IDeckProcessor::SetBlockSize(int blockSize)
{
  if (blockSize < 0) blockSize = 0;
  if (blockSize == mBlockSize) return;
  for (int d = 0; d < 2; ++d)
  {
    const int n = mChannels[d].GetSize();
    for (int i = 0; i < n; ++i)
    {
      IChannelData<float, double>* ch = mChannels[d].Get(i);
      // Taken before Resize, which may move the storage. It is only compared with the slot
      // afterwards, not read through.
      const double* old = ch->mScratchBuf.Get();
      double* buf = ch->mScratchBuf.Resize(blockSize, true);
      // Read back rather than assumed, so the clearing covers what was really allocated.
      const int size = ch->mScratchBuf.GetSize();
      if (buf && size > 0) memset((void*)buf, 0, (size_t)size * sizeof(double));
      // The storage may have moved: a slot on the scratch buffer must follow it.
      if (!ch->mConnected || *ch->mData == old) *ch->mData = ch->mScratchBuf.Get();
    }
  }
  mBlockSize = blockSize;
}

int32_t IDeckProcessor::GetAUPluginType() const
{
  switch (mPlugType)
  {
    // MIDI input changes the type of an effect only: "aumf" is a music effect that receives MIDI,
    // "aufx" a plain effect.
    case kPlugTypeEffect: return mDoesMIDIIn ? FourCC("aumf") : FourCC("aufx");
    case kPlugTypeInstrument: return FourCC("aumu");
    case kPlugTypeMIDIEffect: return FourCC("aumi");
    default: return FourCC("aufx");
  }
}

double IDeckProcessor::GetSamplesPerBeat() const
{
  const double tempo = mTransportInfo.mTempo;
  // At 48000 Hz and 120 beats per minute this is 24000. A tempo of zero or below yields 0, which
  // callers must check before dividing by the result.
  return tempo > 0.0 ? mSampleRate * 60.0 / tempo : 0.0;
}

}  // namespace ideck
