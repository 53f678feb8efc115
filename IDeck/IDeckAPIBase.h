// ideck::IDeckAPIBase: everything that crosses between the audio thread and the main
// thread without a lock (five ring queues and the 20 ms editor timer), applying values
// the editor sends, identifying the host, and the host-facing hooks.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "IDeck/IDeckConfig.h"
#include "IDeck/IDeckMainWake.h"
#include "IDeck/IDeckMidi.h"
#include "IDeck/IDeckPluginBase.h"
#include "IDeck/IDeckQueue.h"
#include "IDeck/IDeckTimer.h"
#include "KIT/KIT_HeapBuf.h"
#include "KIT/KIT_String.h"

namespace ideck {

class IDeckAPIBase : public IPluginBase
{
public:
  // Capacities of the queues.
  static constexpr int kParamQueueSize = 512;
  static constexpr int kMidiQueueSize = 32;
  static constexpr int kSysExQueueSize = 4;
  // Period of the editor timer.
  static constexpr unsigned kTimerIntervalMs = 20;

  // Builds the plug-in base with the configuration's counts and copies its description.
  // The timer is not started here (CreateTimer).
  IDeckAPIBase(const Config& config, EAPI api);
  // Stops and deletes the timer first.
  ~IDeckAPIBase() override;

  // Replaces the timer by a new 20 ms timer that calls OnTimer.
  void CreateTimer();
  // The timer handler (main thread): drains the queues towards the editor (when the
  // plug-in has an editor), then OnIdle.
  void OnTimer(Timer& timer);
  Timer* GetTimer() const { return mTimer; }
  // Ticks only when processing hands something over to the main thread (RequestTick) instead
  // of every 20 ms: for a host without an editor, whose main thread has nothing else to do
  // on a tick. Main thread; it cannot be undone.
  void SetTickOnDemand();
  bool TicksOnDemand() const { return mWake != nullptr; }
  // Any thread, the audio thread included: one tick soon when ticks come on demand; nothing
  // while the timer runs.
  void RequestTick();

  // Identifies the host by name (case-insensitive substring match), stores its code and
  // version, then HostSpecificInit and OnHostIdentified.
  void SetHost(const char* name, int version);
  // The host code for a name, as SetHost stores it (0 when none matches).
  static int LookUpHost(const char* name);

  // Sets a parameter from a normalised value, informs the host, then OnParamChange with
  // the source kUI.
  void SetParameterValue(int paramIdx, double normalizedValue);

  void SendParameterValueFromUI(int paramIdx, double normalizedValue) override;
  void DirtyParametersFromUI() override;
  void BeginInformHostOfParamChangeFromUI(int paramIdx) override;
  void EndInformHostOfParamChangeFromUI(int paramIdx) override;
  bool EditorResizeFromUI(int width, int height, bool needsPlatformResize) override;
  void SendMidiMsgFromUI(const IMidiMsg& msg) override;
  void SendSysexMsgFromUI(const ISysEx& msg) override;
  void SendArbitraryMsgFromUI(int msgTag, int ctrlTag = -1, int dataSize = 0, const void* data = nullptr) override;
  // Queue a message from the editor for processing; dropped when the queue is full. A
  // SysEx message of more than 512 bytes is not queued.
  void DeferMidiMsg(const IMidiMsg& msg) override;
  void DeferSysexMsg(const ISysEx& msg) override;

  // Compares the parameters with an array of doubles from startPos (counted in doubles).
  virtual bool CompareState(const uint8_t* data, int startPos) const;
  virtual bool OnHostRequestingAboutBox();
  virtual bool OnHostRequestingProductHelp();
  virtual void OnHostIdentified();
  // Appends the indexes 0 .. count - 1 when 0 < count < the number of parameters.
  virtual void OnHostRequestingImportantParameters(int count, KIT_TypedBuf<int>& results);
  virtual bool OnHostRequestingSupportedViewConfiguration(int width, int height);
  virtual void OnHostSelectedViewConfiguration(int width, int height);
  virtual bool GetMidiNoteText(int noteNumber, char* text) const;
  virtual void* GetAAXViewInterface();
  // The instrument's periodic refresh, called by every timer tick.
  virtual void OnIdle();
  virtual void GetTrackColor(int& r, int& g, int& b);
  virtual void GetTrackName(KIT_String& str);
  virtual int GetTrackIndex();
  virtual void GetTrackNamespace(KIT_String& str);
  virtual int GetTrackNamespaceIndex();
  // Queues a parameter value for the editor (a normalised value is made plain first); the
  // parameter itself is not changed. Dropped when the queue is full.
  virtual void SendParameterValueFromAPI(int paramIdx, double value, bool normalized);
  virtual void HostSpecificInit();
  virtual bool EditorResize(int width, int height);
  virtual void BeginInformHostOfParamChange(int paramIdx);
  virtual void EndInformHostOfParamChange(int paramIdx);
  virtual void InformHostOfParamChange(int paramIdx, double normalizedValue);
  virtual void TransmitMidiMsgFromProcessor(const IMidiMsg& msg);
  virtual void TransmitSysExDataFromProcessor(const SysExData& data);

protected:
  // Queued work for the main thread's tick: a tick on demand.
  void OnMainWorkQueued() override { RequestTick(); }

  Timer* mTimer = nullptr;
  std::unique_ptr<MainWake> mWake;
  std::atomic<MainWake*> mWakeSignal{nullptr};
  // Parameter values towards the editor (producer: SendParameterValueFromAPI).
  IRingQueue<ParamTuple, kParamQueueSize> mParamChangeFromProcessor;
  // MIDI from the editor towards processing (producer: DeferMidiMsg, main thread).
  IRingQueue<IMidiMsg, kMidiQueueSize> mMidiMsgsFromEditor;
  // MIDI echoed by processing towards the editor (producer: the audio thread).
  IRingQueue<IMidiMsg, kMidiQueueSize> mMidiMsgsFromProcessor;
  // SysEx from the editor (producer: DeferSysexMsg); nothing drains it.
  IRingQueue<SysExData, kSysExQueueSize> mSysExDataFromEditor;
  // SysEx echoed by processing towards the editor (producer: the audio thread).
  IRingQueue<SysExData, kSysExQueueSize> mSysExDataFromProcessor;
  void* mAAXViewInterface = nullptr;
};

}  // namespace ideck
