// The plug-in's threads and the one place that decides when work crosses between them. The
// host names each thread it runs (kit::SetThreadRole), and entry points check their role; the
// routing itself goes by the plug-in's main thread (the one that made it) and its processing
// thread (the one that ran the last block), so that a test driving both sides from one
// thread routes nothing.
//
// Every crossing there is:
//   other threads -> processing  transport commands and clock renewal, run at the start of
//                                the next block (Quavermill::deferToProcessing)
//   processing -> main thread    program changes that cannot take effect at once and the
//                                editor's news of those that did (IPluginBase::SwitchPreset,
//                                RestorePreset), learn events (Synth::queueLearnEvent), editor
//                                refresh marks and values to show
//                                (Quavermill::deferEditorRefresh, deferParamToEditor), the
//                                sequencer's status (Quavermill::pollSeqStatus)
//   MIDI input -> processing     the plug-in's MIDI queues (IDeckAPPHost::MIDICallback)
//   main thread <-> processing   the programs, one side at a time (ProgramGate)
//   processing -> main thread    parameter values, MIDI and SysEx echoed towards the editor
//                                (IDeckAPIBase's queues, drained by OnTimer)
//   main thread -> processing    MIDI and SysEx from the editor (IDeckAPIBase::DeferMidiMsg)
//   processing -> MIDI sender    the host's output queue (IDeckAPPHost::SendMidiOutput)
// The editor reads engine state only through these queues and the parameters' atomics.
#pragma once

#include <atomic>
#include <thread>

#include "KIT/KIT_ThreadRole.h"

namespace ideck {

class ThreadRoutes
{
public:
  // The constructing thread is the main thread.
  ThreadRoutes() : mMain(std::this_thread::get_id()) {}

  // Processing: at the start of each block. From then on other threads' work for
  // processing is queued.
  void EnterProcessing() { mProcessing.store(std::this_thread::get_id(), std::memory_order_release); }

  bool OnMainThread() const { return std::this_thread::get_id() == mMain; }
  // Whether work for the main thread must be posted to it: the caller is another thread.
  bool MustPostToMain() const { return !OnMainThread(); }
  // Whether work for processing must be posted to it: processing has run, on another thread.
  bool MustPostToProcessing() const
  {
    const std::thread::id processing = mProcessing.load(std::memory_order_acquire);
    return processing != std::thread::id() && processing != std::this_thread::get_id();
  }

private:
  const std::thread::id mMain;
  std::atomic<std::thread::id> mProcessing{};  // none until the first block
};

}  // namespace ideck
