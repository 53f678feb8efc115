// The processing side of the plug-in object: channel configurations, channel buffers,
// connection and attachment of host buffers, and the processing hooks.
#pragma once

#include <cstdint>
#include <vector>

#include "IDeck/IDeckConfig.h"
#include "IDeck/IDeckMidi.h"
#include "KIT/KIT_HeapBuf.h"
#include "KIT/KIT_PtrList.h"
#include "KIT/KIT_String.h"

namespace ideck {

// One bus of a channel configuration.
struct IOBus
{
  int mDirection = kInput;  // ERoute
  int mNChans = 0;  // kWildcardChans for a bus written as "*"
};

// One configuration of the channel-I/O string: its input and output buses.
class IOConfig
{
public:
  IOConfig() = default;
  ~IOConfig();
  IOConfig(const IOConfig&) = delete;
  IOConfig& operator=(const IOConfig&) = delete;

  // Appends a bus; buses of 0 channels are not stored. False when the list could not grow.
  bool AddBus(ERoute direction, int nChans);

  int NBuses(ERoute direction) const;
  // The bus idx of that direction, or null.
  const IOBus* GetBus(ERoute direction, int idx) const;
  // The channel count of bus idx, 0 when there is no such bus.
  int NChansOnBus(ERoute direction, int idx) const;
  // Sum of the channel counts of all buses of that direction (wildcards count negative).
  int GetTotalNChannels(ERoute direction) const;
  // True when a bus of that direction is a wildcard (negative count).
  bool ContainsWildcard(ERoute direction) const;

  KIT_PtrList<IOBus> mBuses[2];  // [kInput], [kOutput]; owned
};

// One channel of the processor. The slot is this channel's entry in its direction's array
// of sample pointers: it points either at a host buffer or at the scratch buffer.
template <class TIn = float, class TOut = double>
struct IChannelData
{
  bool mConnected = false;
  TOut** mData = nullptr;  // the slot
  TIn* mIncoming = nullptr;  // host buffer of the float members
  KIT_TypedBuf<TOut> mScratchBuf;
  KIT_String mLabel;
};

// A delay of a fixed number of samples for every input channel, used to delay audio
// passed through by the amount of the plug-in's latency.
template <class T>
class NChanDelayLine
{
public:
  NChanDelayLine(int nInChans, int nOutChans) : mNIn(nInChans > 0 ? nInChans : 0), mNOut(nOutChans > 0 ? nOutChans : 0)
  {}

  // Sizes the line to samples per input channel, zeroed, position reset. False when the
  // storage could not be allocated (the line then passes audio through undelayed).
  bool SetDelayTime(int samples);
  int GetDelayTime() const { return mDelay; }

  // Delays input channel c into output channel c (c below both counts), zeroes the other
  // outputs. In place (in[c] == out[c]) is allowed. Null pointers are skipped.
  void ProcessBlock(T** inputs, T** outputs, int nFrames);

private:
  KIT_TypedBuf<T> mBuf;
  int mNIn, mNOut;
  int mDelay = 0;
  int mPos = 0;
};

class IDeckProcessor
{
public:
  // Channel count of a bus written as a lone "*".
  static constexpr int kWildcardChans = -64;
  // The largest channel count a bus may have; larger numbers in the channel-I/O string
  // are cut to it.
  static constexpr int kMaxBusChannels = 1024;

  IDeckProcessor(const Config& config, EAPI api);
  IDeckProcessor(const IDeckProcessor&) = delete;
  IDeckProcessor& operator=(const IDeckProcessor&) = delete;

  // --- Processing hooks (virtual table order) ---
  virtual ~IDeckProcessor();
  // Default: copies input channel i to output i for every output below the input count,
  // zeroes the other outputs.
  virtual void ProcessBlock(double** inputs, double** outputs, int nFrames);
  // Default: passes the message on with SendMidiMsg.
  virtual void ProcessMidiMsg(const IMidiMsg& msg);
  virtual void ProcessSysEx(const ISysEx& msg);
  virtual void OnReset();
  virtual void OnActivate(bool active);
  // Every concrete plug-in class sends MIDI out its own way.
  virtual bool SendMidiMsg(const IMidiMsg& msg) = 0;
  // SendMidiMsg for every message in order; true only when every call returned true.
  virtual bool SendMidiMsgs(KIT_TypedBuf<IMidiMsg>& msgs);
  // Default: false (not sent).
  virtual bool SendSysEx(const ISysEx& msg);
  // A default bus name ("Main"/"Aux", "Input", "Input %i", "Output", "Output %i").
  virtual void GetBusName(ERoute direction, int busIdx, int nBuses, KIT_String& name) const;
  // Stores the latency; resizes the latency delay line when there is one.
  virtual void SetLatency(int samples);
  virtual void SetTailSize(int samples);

  // --- Channel configuration ---
  // Parses a channel-I/O string such as "0-2" or "1-1 2-2" or "2.2-2" into configs;
  // the four totals become the maxima over all configurations. Returns the number of
  // configurations added.
  static int ParseChannelIOStr(const char* str, KIT_PtrList<IOConfig>& configs, int& totalNInChans, int& totalNOutChans,
                               int& totalNInBuses, int& totalNOutBuses);

  int NIOConfigs() const { return mIOConfigs.GetSize(); }
  const IOConfig* GetIOConfig(int idx) const { return mIOConfigs.Get(idx); }
  // The largest bus count of that direction over all configurations; configIdx (when not
  // null) receives the index of the last configuration with that many (0 when none).
  int MaxNBuses(ERoute direction, int* configIdx = nullptr) const;
  // Index of the first configuration whose buses have exactly these channel counts; -1.
  int GetIOConfigWithChanCounts(std::vector<int>& inputBuses, std::vector<int>& outputBuses) const;
  // -1 when the first configuration has a wildcard bus of that direction; otherwise the
  // largest channel count of bus busIdx over all configurations (0 without any).
  int MaxNChannelsForBus(ERoute direction, int busIdx) const;
  // True when a configuration has nIn input and nOut output channels (negative: any).
  bool LegalIO(int nIn, int nOut) const;

  // --- Channels ---
  int NChannels(ERoute direction) const { return mChannels[direction == kOutput].GetSize(); }
  int NInChannels() const { return NChannels(kInput); }
  int NOutChannels() const { return NChannels(kOutput); }
  // The channel record, or null when idx is out of range.
  IChannelData<float, double>* GetChannelData(ERoute direction, int idx) const
  {
    return mChannels[direction == kOutput].Get(idx);
  }
  bool IsChannelConnected(ERoute direction, int idx) const;
  int NChannelsConnected(ERoute direction) const;
  // The array of sample pointers of that direction handed to ProcessBlock (null when the
  // direction has no channel).
  double** GetChannelPointers(ERoute direction) const;

  // Sets the connected flag of channels first .. first + count - 1 (cut to the channel
  // range); disconnected channels point at their scratch buffers.
  void SetChannelConnections(ERoute direction, int first, int count, bool connected);
  // Gives each connected channel among first .. first + count - 1 the next pointer of
  // data (consumed in channel order). A null data array or a null entry gives the channel
  // its scratch buffer instead, so it always has somewhere to read or write.
  void AttachBuffers(ERoute direction, int first, int count, double** data, int nFrames);
  // Float host buffers: outputs point at their scratch buffers and remember the host
  // buffer; inputs get up to the block size of host samples converted into scratch.
  void AttachBuffers(ERoute direction, int first, int count, float** data, int nFrames);
  // Marks input channels from the third on unconnected, and the output channels from the
  // third on too.
  void LimitToStereoIO();
  // Label of channel idx: format applied to idx (zeroBased) or idx + 1.
  void SetChannelLabel(ERoute direction, int idx, const char* format, bool zeroBased = false);
  const char* GetChannelLabel(ERoute direction, int idx) const;

  // --- Processing ---
  // Runs ProcessBlock with the two pointer arrays. Every channel has a buffer of at least
  // nFrames samples: when nFrames exceeds what a scratch buffer holds, the block is run
  // in pieces of the scratch size with the host buffers advanced. When a channel has no
  // buffer at all (block size 0, failed allocation), the attached host outputs are
  // zeroed and ProcessBlock is not called. Never allocates.
  void ProcessBuffers(double, int nFrames);
  // Float host buffers: ProcessBlock on the scratch buffers (at most the block size),
  // then the connected outputs' samples are converted into the host buffers; host samples
  // beyond the block size are zeroed.
  void ProcessBuffers(float, int nFrames);
  // As ProcessBuffers(float), adding to the host buffers.
  void ProcessBuffersAccumulating(int nFrames);
  // Input i to output i, delayed by the latency when there is a delay line and a latency.
  void PassThroughBuffers(double, int nFrames);
  void PassThroughBuffers(float, int nFrames);
  // Zeroes every channel's scratch buffer.
  void ZeroScratchBuffers();
  // Makes the latency delay line (when there are input channels).
  void InitLatencyDelay();
  bool HasLatencyDelay() const { return mLatencyDelay != nullptr; }

  // --- Properties ---
  // Resizes and zeroes every scratch buffer (nothing when unchanged). Not for the audio
  // thread: it allocates.
  void SetBlockSize(int blockSize);
  int GetBlockSize() const { return mBlockSize; }
  double GetSampleRate() const { return mSampleRate; }
  void SetSampleRate(double sampleRate) { mSampleRate = sampleRate; }
  int GetLatency() const { return mLatency; }
  int GetTailSize() const { return mTailSize; }
  int GetPlugType() const { return mPlugType; }
  bool IsInstrument() const { return mPlugType == kPlugTypeInstrument; }
  bool DoesMIDIIn() const { return mDoesMIDIIn; }
  bool DoesMIDIOut() const { return mDoesMIDIOut; }
  bool DoesMPE() const { return mDoesMPE; }
  // Four-character type code by plug-in type ('aumf', 'aufx', 'aumu', 'aumi').
  int32_t GetAUPluginType() const;

  // --- Transport ---
  const ITransportInfo& GetTransportInfo() const { return mTransportInfo; }
  double GetTempo() const { return mTransportInfo.mTempo; }
  // Samples per beat at the host tempo; 0 when the tempo is not above 0.
  double GetSamplesPerBeat() const;

protected:
  ITransportInfo mTransportInfo;

private:
  template <class F>
  void RunInPieces(int nFrames, F&& process);
  // Calls f(channel, isOutput) for every input channel, then every output channel.
  template <class F>
  void ForEachChannel(F&& f) const;
  // The longest piece, at most limit, that every channel's slot can hold; -1 when some
  // channel has no buffer at all.
  int LongestPiece(int limit) const;
  // Moves every channel that sits on a host buffer by frames samples.
  void AdvanceHostBuffers(int frames);
  void ProcessFloat(int nFrames, bool accumulate, bool passThrough);
  void PassThroughBlock(double** inputs, double** outputs, int nFrames);

  int mPlugType;
  bool mDoesMIDIIn, mDoesMIDIOut, mDoesMPE;
  int mLatency;
  double mSampleRate = 48000.0;
  int mBlockSize = 0;
  int mTailSize = 0;
  KIT_PtrList<IOConfig> mIOConfigs;
  KIT_TypedBuf<double*> mChannelPtrs[2];  // [kInput], [kOutput]
  KIT_PtrList<IChannelData<float, double>> mChannels[2];  // [kInput], [kOutput]
  NChanDelayLine<double>* mLatencyDelay = nullptr;
};

}  // namespace ideck
