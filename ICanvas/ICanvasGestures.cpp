// Services beside the main input road of the graphics context: gesture regions that answer
// touch gestures no control wants, the computer-keyboard MIDI handler (letter keys as a
// piano keyboard, two keys for the octave), and one style for every vector control.
#include <algorithm>
#include <array>

#include "ICanvas/ICanvas.h"
#include "ICanvas/ICanvasEditorDelegate.h"
#include "ICanvas/IVectorBase.h"
#include "IDeck/IDeckMidi.h"

namespace ideck::icanvas {

// ---- gestures ----

void ICanvas::AttachGestureRecognizer(EGestureType type)
{
  if (std::find(mRegisteredGestures.begin(), mRegisteredGestures.end(), type) == mRegisteredGestures.end())
    mRegisteredGestures.push_back(type);
}

void ICanvas::AttachGestureRecognizerToRegion(const IRECT& bounds, EGestureType type, IGestureFunc func)
{
  mGestureRegions.Add(bounds);
  AttachGestureRecognizer(type);
  mGestureRegionFuncs[mGestureRegions.Size() - 1] = std::move(func);
}

void ICanvas::ClearGestureRegions()
{
  mGestureRegions.Clear();
  mGestureRegionFuncs.clear();
}

bool ICanvas::RespondsToGesture(float x, float y)
{
  IControl* c = GetMouseControl(x, y, false, false, 0);
  if (c && c->GetWantsGestures()) return true;
  for (int i = 0; i < mGestureRegions.Size(); ++i)
    if (mGestureRegions.Get(i).Contains(x, y)) return true;
  return false;
}

void ICanvas::OnGestureRecognized(const IGestureInfo& info)
{
  IControl* c = GetMouseControl(info.x, info.y, false, false, 0);
  if (c && c->GetWantsGestures())
  {
    c->OnGesture(info);
    return;
  }
  for (int i = 0; i < mGestureRegions.Size(); ++i)
    if (mGestureRegions.Get(i).Contains(info.x, info.y))
    {
      auto it = mGestureRegionFuncs.find(i);
      if (it != mGestureRegionFuncs.end() && it->second) it->second(nullptr, info);
      return;
    }
}

// ---- computer-keyboard MIDI ----

namespace {

// Shared by every handler in the process: the note of A and the notes sounding.
struct QwertyState
{
  int base = 48;
  std::array<bool, 128> held{};
};
QwertyState& Qwerty()
{
  static QwertyState state;
  return state;
}

// The note offset of a letter key from A, or -1 for the letters that play nothing.
int NoteOffset(int vk)
{
  static const char keys[] = "AWSEDFTGYHUJKOL";
  for (int i = 0; keys[i]; ++i)
    if (keys[i] == vk) return i;
  return -1;
}

}  // namespace

void ICanvas::SetQwertyMidiKeyHandlerFunc(std::function<void(const IMidiMsg&)> func)
{
  ICEditorDelegate* dlg = mDelegate;
  auto send = [dlg, func](uint8_t status, int note, uint8_t velocity) {
    const IMidiMsg msg(0, status, (uint8_t)note, velocity);
    dlg->SendMidiMsgFromUI(msg);
    if (func) func(msg);
  };
  auto releaseAll = [send] {
    for (int n = 0; n < 128; ++n)
      if (Qwerty().held[(size_t)n])
      {
        send(0x80, n, 0);
        Qwerty().held[(size_t)n] = false;
      }
  };
  SetKeyHandlerFunc([send, releaseAll](const IKeyPress& key, bool isUp) {
    const int vk = key.VK;
    if (vk < 'A' || vk > 'Z') return true;
    QwertyState& q = Qwerty();
    if (vk == 'Z' || vk == 'X')
    {
      if (!isUp)
      {
        q.base = std::clamp(q.base + (vk == 'Z' ? -12 : 12), 24, 96);
        releaseAll();
      }
      return true;
    }
    const int offset = NoteOffset(vk);
    if (offset < 0) return true;
    const int pitch = q.base + offset;
    bool& held = q.held[(size_t)pitch];
    if (!isUp && !held)
    {
      send(0x90, pitch, 127);
      held = true;
    }
    else if (isUp && held)
    {
      send(0x80, pitch, 0);
      held = false;
    }
    return true;
  });
}

// ---- vector style ----

void ICanvas::StyleAllVectorControls(const IVStyle& style)
{
  ForStandardControlsFunc([&style](IControl* c) {
    if (auto* vb = dynamic_cast<IVectorBase*>(c)) vb->SetStyle(style);
  });
}

}  // namespace ideck::icanvas
