#include "IDeck/APP/IDeckAPP.h"

#include "IDeck/APP/IDeckAPP_host.h"
#include "IDeck/APP/IDeckAPP_main.h"
#include "KIT/sash/sash-wnd.h"

namespace ideck {

IDeckAPP::IDeckAPP(const InstanceInfo& info, const Config& config)
    : IDeckAPIBase(config, kAPIApp), IDeckProcessor(config, kAPIApp), mAppHost(info.pAppHost)
{
  SetChannelConnections(kInput, 0, NChannels(kInput), true);
  SetChannelConnections(kOutput, 0, NChannels(kOutput), true);
  SetBlockSize(kDefaultBlockSize);
  CreateTimer();
}

IDeckAPP::~IDeckAPP()
{
  // The timer may call into the instrument, which is already gone: stop it first.
  if (mTimer) mTimer->Stop();
  mWakeSignal.store(nullptr);
  mWake.reset();
}

void IDeckAPP::AppProcess(double** inputs, double** outputs, int frames)
{
  // Exactly the frames the caller's buffers hold: a block size that differs from them
  // must neither overrun them nor leave part of them unwritten. The host's sub-blocks
  // are the block size.
  if (frames <= 0) return;

  // An instrument never sees host input: its input channels read their zeroed scratch buffers.
  SetChannelConnections(kInput, 0, NChannels(kInput), !IsInstrument());
  SetChannelConnections(kOutput, 0, NChannels(kOutput), true);
  AttachBuffers(kInput, 0, NChannelsConnected(kInput), inputs, frames);
  AttachBuffers(kOutput, 0, NChannelsConnected(kOutput), outputs, frames);

  LetGoOfInputIfAsked();
  // A bounded share of each per sub-block: a sender that keeps refilling a queue while it
  // is drained cannot hold the audio thread; the rest waits in the queue for the next one.
  IMidiMsg msg;
  for (int n = 0; n < kMidiInputPerSubBlock && mMidiMsgsFromCallback.Pop(msg); ++n)
  {
    mInputHeld.Passed(msg);
    ProcessMidiMsg(msg);
    mMidiMsgsFromProcessor.Push(msg);
  }

  SysExData sysex;
  for (int n = 0; n < kSysExInputQueueSize && mSysExMsgsFromCallback.Pop(sysex); ++n)
  {
    ProcessSysEx(sysex.View());
    mSysExDataFromProcessor.Push(sysex);
  }

  for (int n = 0; n < kMidiQueueSize && mMidiMsgsFromEditor.Pop(msg); ++n) ProcessMidiMsg(msg);

  ProcessBuffers(0.0, frames);
}

void IDeckAPP::LetGoOfInputIfAsked()
{
  const uint32_t asked = mInputLetGo.load(std::memory_order_acquire);
  if (asked == mInputLetGoDone) return;
  mInputLetGoDone = asked;
  mInputHeld.ReleaseAll([this](const IMidiMsg& release) { ProcessMidiMsg(release); });
}

void IDeckAPP::DropMidiInput()
{
  IMidiMsg msg;
  while (mMidiMsgsFromCallback.Pop(msg))
  {}
  SysExData sysex;
  while (mSysExMsgsFromCallback.Pop(sysex))
  {}
}

bool IDeckAPP::SendMidiMsg(const IMidiMsg& msg)
{
  if (!DoesMIDIOut() || !mAppHost) return false;
  return mAppHost->SendMidiOutput(msg);
}

bool IDeckAPP::SendSysEx(const ISysEx& msg)
{
  if (!DoesMIDIOut() || !mAppHost) return false;
  // The port takes no empty message.
  if (msg.mSize <= 0 || !msg.mData) return false;
  return mAppHost->SendSysExOutput(msg);
}

void IDeckAPP::SendSysexMsgFromUI(const ISysEx& msg) { SendSysEx(msg); }

bool IDeckAPP::EditorResize(int width, int height)
{
  if (width == GetEditorWidth() && height == GetEditorHeight()) return false;
  if (!ResizeMainWindow(width, height)) return false;
  SetEditorSize(width, height);
  return true;
}

bool IDeckAPP::ResizeMainWindow(int width, int height)
{
  // Until the main window exists there is nothing to fit around the editor.
  HWND hwnd = gHWND;
  if (!hwnd) return false;
  // The menu bar and any frame stay as they are: the client area takes the editor's size.
  // The window keeps its top-left corner (inside the screen's work area).
  const POINT extra = MainWindowFrameExtra(hwnd);
  SetWindowPos(hwnd, nullptr, 0, 0, width + extra.x, height + extra.y, SWP_NOMOVE | SWP_NOZORDER);
  return true;
}

}  // namespace ideck
