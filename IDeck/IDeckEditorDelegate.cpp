/*
 * Owns the parameter list and supplies the default route for what passes between the plug-in and
 * its editor. Calls towards the editor mostly end in the OnMidiMsgUI, OnSysexMsgUI,
 * OnParamChangeUI and OnMessage hooks, which do nothing here until a subclass overrides them. In
 * the other direction only a parameter edit has an effect; the remaining calls from the editor are
 * empty defaults. Opening the editor or restoring state sends it every parameter again.
 */
#include "IDeck/IDeckEditorDelegate.h"

#include <algorithm>
#include <cstring>

#include "IDeck/IDeckParameter.h"

namespace ideck {

IKeyPress::IKeyPress(const char* text, int vk, bool s, bool c, bool a) : VK(vk), S(s), C(c), A(a)
{
  // Copies at most one byte less than the array holds, so a longer text is cut and the last byte
  // is not written.
  if (text) memcpy(utf8, text, strnlen(text, sizeof(utf8) - 1));
}

IEditorDelegate::IEditorDelegate(int nParams)
{
  for (int i = 0; i < nParams; ++i)
  {
    IParam* p = new IParam();
    if (!mParams.Add(p))
    {
      // A parameter the list did not take has no owner, so it is deleted here; the list then stays
      // shorter than nParams.
      delete p;
      break;
    }
  }
}

// The true makes the list delete the parameters it holds, which were allocated in the constructor.
IEditorDelegate::~IEditorDelegate() { mParams.Empty(true); }

void* IEditorDelegate::OpenWindow(void*)
{
  // No window is made here, but the editor still gets its starting values through OnUIOpen.
  OnUIOpen();
  return nullptr;
}

void IEditorDelegate::CloseWindow() { OnUIClose(); }

void IEditorDelegate::OnParentWindowResize(int, int) {}

void IEditorDelegate::OnUIOpen()
{
  const int n = NParams();
  for (int i = 0; i < n; ++i) SendParameterValueFromDelegate(i, GetParam(i)->GetNormalized(), true);
}

void IEditorDelegate::OnUIClose() {}

// Drops the source and the last argument, so a subclass that needs neither can override just the
// version taking an index.
void IEditorDelegate::OnParamChange(int paramIdx, EParamSource, int) { OnParamChange(paramIdx); }

void IEditorDelegate::OnParamChange(int) {}

void IEditorDelegate::OnParamChangeUI(int, EParamSource) {}

void IEditorDelegate::OnParamReset(EParamSource source)
{
  const int n = NParams();
  for (int i = 0; i < n; ++i)
  {
    // For each index the processing side is told before the editor side.
    OnParamChange(i, source, -1);
    OnParamChangeUI(i, source);
  }
}

void IEditorDelegate::OnMidiMsgUI(const IMidiMsg&) {}

void IEditorDelegate::OnSysexMsgUI(const ISysEx&) {}

bool IEditorDelegate::OnMessage(int, int, int, const void*) { return false; }

// The qualified call resends the parameter values without running a subclass's own OnUIOpen.
void IEditorDelegate::OnRestoreState() { IEditorDelegate::OnUIOpen(); }

bool IEditorDelegate::OnKeyDown(const IKeyPress&) { return false; }

bool IEditorDelegate::OnKeyUp(const IKeyPress&) { return false; }

void IEditorDelegate::SendControlValueFromDelegate(int, double) {}

void IEditorDelegate::SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* data)
{
  OnMessage(msgTag, ctrlTag, dataSize, data);
}

void IEditorDelegate::SendArbitraryMsgFromDelegate(int msgTag, int dataSize, const void* data)
{
  // The -1 stands where a control tag would go, as this message is not tied to a control.
  OnMessage(msgTag, -1, dataSize, data);
}

void IEditorDelegate::SendMidiMsgFromDelegate(const IMidiMsg& msg) { OnMidiMsgUI(msg); }

void IEditorDelegate::SendSysexMsgFromDelegate(const ISysEx& msg) { OnSysexMsgUI(msg); }

// The value goes no further here: OnParamChangeUI receives only the index and the source.
void IEditorDelegate::SendParameterValueFromDelegate(int paramIdx, double, bool)
{
  OnParamChangeUI(paramIdx, kDelegate);
}

void IEditorDelegate::DirtyParametersFromUI() {}

void IEditorDelegate::SendParameterValueFromUI(int paramIdx, double normalizedValue)
{
  if (IParam* p = GetParam(paramIdx)) p->SetNormalized(normalizedValue);
  OnParamChangeUI(paramIdx, kUI);
}

bool IEditorDelegate::EditorResizeFromUI(int, int, bool) { return false; }

void IEditorDelegate::SendMidiMsgFromUI(const IMidiMsg&) {}

void IEditorDelegate::SendSysexMsgFromUI(const ISysEx&) {}

void IEditorDelegate::SendArbitraryMsgFromUI(int, int, int, const void*) {}

void IEditorDelegate::DeferMidiMsg(const IMidiMsg&) {}

void IEditorDelegate::DeferSysexMsg(const ISysEx&) {}

// True means the size already fits and is untouched; false means it was changed to the nearest
// allowed one. With widths of 400 to 800, a request for 900 comes back as 800.
bool IEditorDelegate::ConstrainEditorResize(int& width, int& height) const
{
  if (width >= mMinWidth && width <= mMaxWidth && height >= mMinHeight && height <= mMaxHeight) return true;
  width = std::clamp(width, mMinWidth, mMaxWidth);
  height = std::clamp(height, mMinHeight, mMaxHeight);
  return false;
}

bool IEditorDelegate::SerializeEditorState(IByteChunk&) const { return true; }

int IEditorDelegate::UnserializeEditorState(const IByteChunk&, int startPos) { return startPos; }

void IEditorDelegate::SetScreenScale(float) {}

// Limits given in the wrong order are swapped, 800 and 400 becoming 400 to 800, because std::clamp
// in ConstrainEditorResize requires the lower bound not to exceed the upper.
void IEditorDelegate::SetSizeConstraints(int minWidth, int maxWidth, int minHeight, int maxHeight)
{
  mMinWidth = std::min(minWidth, maxWidth);
  mMaxWidth = std::max(minWidth, maxWidth);
  mMinHeight = std::min(minHeight, maxHeight);
  mMaxHeight = std::max(minHeight, maxHeight);
}

}  // namespace ideck
