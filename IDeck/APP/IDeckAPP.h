// ideck::IDeckAPP: the plug-in class of the standalone application. It runs one sub-block
// for the host's audio callback, brings MIDI and SysEx from the MIDI input thread and from
// the editor into processing, and sends the instrument's MIDI output to the host's port.
#pragma once

#include <atomic>
#include <cstdint>

#include "IDeck/APP/IDeckAPP_midiinqueue.h"
#include "IDeck/IDeckAPIBase.h"
#include "IDeck/IDeckMidi.h"
#include "IDeck/IDeckMidiHold.h"
#include "IDeck/IDeckProcessor.h"
#include "IDeck/IDeckQueue.h"

namespace ideck {

class IDeckAPP;
class IDeckAPPHost;

// What the plug-in is constructed with: the host that runs it.
struct InstanceInfo
{
  IDeckAPPHost* pAppHost = nullptr;
};

// The instrument's factory (defined by the instrument): a new plug-in object for the host.
IDeckAPP* MakePlug(const InstanceInfo& info);

class IDeckAPP : public IDeckAPIBase, public IDeckProcessor
{
public:
  // Capacities of the queues from the MIDI input: short messages far beyond what a MIDI
  // cable or a host sends in a period (past that, only releases are kept), SysEx records.
  static constexpr int kMidiInputQueueSize = 8192;
  static constexpr int kSysExInputQueueSize = 4;
  // The short messages one sub-block takes from the MIDI input; more wait for the next
  // sub-block. With the editor's, what one sub-block queues (and what it leaves to the
  // next) stays within the instrument's queue of 512.
  static constexpr int kMidiInputPerSubBlock = 128;
  // Block size until the host sets its sub-block size.
  static constexpr int kDefaultBlockSize = 512;

  // Builds the base layers for the standalone application, connects every channel, sets
  // the block size to 512 and starts the 20 ms editor timer.
  IDeckAPP(const InstanceInfo& info, const Config& config);
  ~IDeckAPP() override;

  // One sub-block (audio thread): the MIDI and SysEx from the MIDI input thread go into
  // ProcessMidiMsg / ProcessSysEx (at most kMidiInputPerSubBlock short messages and a ring of
  // SysEx; the rest waits) and are echoed towards the editor, the editor's MIDI goes
  // into ProcessMidiMsg, then ProcessBlock runs over the frames. inputs and outputs hold
  // one pointer per channel of frames samples and may be null. The host calls it with its
  // sub-block size, which is the block size; other frame counts are processed as they are
  // (in pieces of the block size when larger), so the buffers are never overrun. Nothing
  // happens for frames <= 0. Takes no lock and allocates nothing.
  void AppProcess(double** inputs, double** outputs, int frames);

  // While no sub-block runs (the host prepares a stream): lets go of the MIDI and SysEx
  // waiting for processing, which arrived before this stream and would only sound late.
  void DropMidiInput();
  // Main thread: the MIDI input port was left (another chosen, closed, or its peer gone).
  // At the start of the next sub-block processing lets go of what the input's keys and
  // pedals held, as if the player had let go of them: a note-off for each key, each pedal
  // at 0.
  void LetGoOfMidiInput() { mInputLetGo.fetch_add(1, std::memory_order_release); }
  // Whether short messages from the MIDI input wait for processing (a snapshot).
  bool MidiInputWaiting() const { return mMidiMsgsFromCallback.Size() > 0; }

  // MIDI output through the host's port (the caller's thread). False when the plug-in does
  // no MIDI output, there is no host, or the host sent nothing.
  bool SendMidiMsg(const IMidiMsg& msg) override;
  // SysEx output through the host's port; false for an empty message or when nothing was sent.
  bool SendSysEx(const ISysEx& msg) override;
  // The editor's SysEx goes out at once, on the caller's thread.
  void SendSysexMsgFromUI(const ISysEx& msg) override;

  // Resizes the main window to hold an editor of width by height. False when the size is
  // the editor's current one or there is no main window to resize.
  bool EditorResize(int width, int height) override;

  IDeckAPPHost* GetAppHost() const { return mAppHost; }

protected:
  // Fits the host's main window around an editor of width by height; false when there is
  // no main window.
  bool ResizeMainWindow(int width, int height);

  IDeckAPPHost* mAppHost;  // not owned
  // Filled by the host's MIDI input (callback or JACK cycle), drained by AppProcess.
  MidiInputQueue<kMidiInputQueueSize> mMidiMsgsFromCallback;
  IRingQueue<SysExData, kSysExInputQueueSize> mSysExMsgsFromCallback;

private:
  // Audio thread: at the start of a sub-block, the let-go the main thread asked for.
  void LetGoOfInputIfAsked();

  // What the MIDI input's keys and pedals hold (audio thread), and the let-go asked for
  // (main thread) and done (audio thread).
  MidiHeldNotes mInputHeld;
  std::atomic<uint32_t> mInputLetGo{0};
  uint32_t mInputLetGoDone = 0;

  friend class IDeckAPPHost;
};

}  // namespace ideck
