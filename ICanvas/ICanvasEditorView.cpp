// The graphics context as the editor delegate sees it (ideck::IEditorView): size and scale,
// keys at the mouse, and values, messages and MIDI from the plug-in side to the controls.
#include "ICanvas/ICanvas.h"

namespace ideck::icanvas {

void ICanvas::GetEditorSize(int& width, int& height, float& drawScale) const
{
  width = Width();
  height = Height();
  drawScale = GetDrawScale();
}

void ICanvas::ResizeEditor(int width, int height, float drawScale) { Resize(width, height, drawScale, true); }

bool ICanvas::KeyAtMouse(const IKeyPress& key, bool isUp)
{
  float x = 0.f, y = 0.f;
  GetMouseLocation(x, y);
  return isUp ? OnKeyUp(x, y, key) : OnKeyDown(x, y, key);
}

void ICanvas::SendControlValueFromDelegate(int ctrlTag, double normalizedValue)
{
  if (IControl* c = GetControlWithTag(ctrlTag)) c->SetValueFromDelegate(normalizedValue, 0);
}

void ICanvas::SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* data)
{
  if (IControl* c = GetControlWithTag(ctrlTag)) c->OnMsgFromDelegate(msgTag, dataSize, data);
}

void ICanvas::SendMidiMsgFromDelegate(const IMidiMsg& msg)
{
  ForStandardControlsFunc([&msg](IControl* c) {
    if (c->GetWantsMidi()) c->OnMidi(msg);
  });
}

void ICanvas::SendParameterValueFromDelegate(int paramIdx, double normalizedValue)
{
  ForControlWithParam(paramIdx, [&](IControl* c) {
    for (int j = 0; j < c->NVals(); ++j)
      if (c->GetParamIdx(j) == paramIdx) c->SetValueFromDelegate(normalizedValue, j);
  });
}

}  // namespace ideck::icanvas
