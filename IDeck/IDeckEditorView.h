// ideck::IEditorView: what the editor delegate asks of an open editor's graphics context.
// The GUI toolkit's context implements it, so the plug-in framework reaches the toolkit
// through this seam only and links without it. Main thread only.
#pragma once

#include "IDeck/IDeckEditorDelegate.h"

namespace ideck {

struct IMidiMsg;

class IEditorView
{
public:
  virtual ~IEditorView() = default;

  // The editor's window in a parent the window layer gives; null when none could be made.
  virtual void* OpenWindow(void* parent) = 0;
  virtual void CloseWindow() = 0;
  virtual bool WindowIsOpen() = 0;

  // The size in points and the draw scale, and a new one (applied to the platform view too).
  virtual void GetEditorSize(int& width, int& height, float& drawScale) const = 0;
  virtual void ResizeEditor(int width, int height, float drawScale) = 0;
  virtual void SetScreenScale(float scale) = 0;

  // A key event at the mouse's place; whether a control or handler took it.
  virtual bool KeyAtMouse(const IKeyPress& key, bool isUp) = 0;

  // Plug-in side -> the controls: a value or message for the control with a tag, MIDI for
  // the controls that want it, a normalised value for every control bound to a parameter.
  virtual void SendControlValueFromDelegate(int ctrlTag, double normalizedValue) = 0;
  virtual void SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* data) = 0;
  virtual void SendMidiMsgFromDelegate(const IMidiMsg& msg) = 0;
  virtual void SendParameterValueFromDelegate(int paramIdx, double normalizedValue) = 0;
  // Every control is drawn again at the next frame: what it shows may have changed without
  // a value of its own changing (a new program's number and name, say).
  virtual void SetAllControlsDirty() = 0;
};

}  // namespace ideck
