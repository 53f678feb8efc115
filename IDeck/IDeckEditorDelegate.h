// ideck::IEditorDelegate: the lowest layer of the plug-in object. It owns the parameter
// list and the editor's size limits, and declares every message that travels between the
// plug-in side and the editor.
#pragma once

#include <cstdint>

#include "KIT/KIT_PtrList.h"

namespace ideck {

class IParam;
class IByteChunk;
struct IMidiMsg;
struct ISysEx;

// Who caused a parameter change; passed with every change.
enum EParamSource : int
{
  kReset = 0,  // the host's start-up reset
  kHost = 1,  // automation from a host
  kPresetRecall = 2,  // a program or state was applied
  kUI = 3,  // the editor
  kDelegate = 4,  // a value sent to the editor from the plug-in side
  kUnknown = 5
};

// A key event as the editor's view reports it.
struct IKeyPress
{
  int32_t VK = 0;  // virtual-key code of the window layer
  char utf8[5] = {};  // the typed character, NUL-terminated
  bool S = false;  // shift
  bool C = false;  // command (Control on Linux)
  bool A = false;  // option (Alt on Linux)

  IKeyPress() = default;
  // Copies at most four bytes of text and always terminates.
  IKeyPress(const char* text, int vk, bool s = false, bool c = false, bool a = false);
};

class IEditorDelegate
{
public:
  // Makes nParams default parameters (negative counts as 0).
  explicit IEditorDelegate(int nParams);
  // Deletes every parameter.
  virtual ~IEditorDelegate();

  IEditorDelegate(const IEditorDelegate&) = delete;
  IEditorDelegate& operator=(const IEditorDelegate&) = delete;

  // Opening and closing the editor; the base only calls OnUIOpen / OnUIClose.
  virtual void* OpenWindow(void* parent);
  virtual void CloseWindow();
  virtual void OnParentWindowResize(int width, int height);
  // Sends every parameter's normalised value to the editor.
  virtual void OnUIOpen();
  virtual void OnUIClose();

  // Change hooks. The three-argument form calls the one-argument form, which the
  // instrument overrides.
  virtual void OnParamChange(int paramIdx, EParamSource source, int sampleOffset = -1);
  virtual void OnParamChange(int paramIdx);
  virtual void OnParamChangeUI(int paramIdx, EParamSource source = kUnknown);
  // For every parameter in order: OnParamChange(i, source, -1), then OnParamChangeUI(i, source).
  virtual void OnParamReset(EParamSource source);
  virtual void OnMidiMsgUI(const IMidiMsg& msg);
  virtual void OnSysexMsgUI(const ISysEx& msg);
  virtual bool OnMessage(int msgTag, int ctrlTag, int dataSize, const void* data);
  // As OnUIOpen: the editor is told every value after a state was applied.
  virtual void OnRestoreState();
  virtual bool OnKeyDown(const IKeyPress& key);
  virtual bool OnKeyUp(const IKeyPress& key);

  // Plug-in side -> editor.
  virtual void SendControlValueFromDelegate(int ctrlTag, double normalizedValue);
  virtual void SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize = 0, const void* data = nullptr);
  virtual void SendArbitraryMsgFromDelegate(int msgTag, int dataSize = 0, const void* data = nullptr);
  virtual void SendMidiMsgFromDelegate(const IMidiMsg& msg);
  virtual void SendSysexMsgFromDelegate(const ISysEx& msg);
  virtual void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized);

  // Editor -> plug-in side.
  virtual void DirtyParametersFromUI();
  virtual void BeginInformHostOfParamChangeFromUI(int paramIdx) = 0;
  // The parameter's SetNormalized, then OnParamChangeUI(paramIdx, kUI).
  virtual void SendParameterValueFromUI(int paramIdx, double normalizedValue);
  virtual void EndInformHostOfParamChangeFromUI(int paramIdx) = 0;
  virtual bool EditorResizeFromUI(int width, int height, bool needsPlatformResize);
  virtual void SendMidiMsgFromUI(const IMidiMsg& msg);
  virtual void SendSysexMsgFromUI(const ISysEx& msg);
  virtual void SendArbitraryMsgFromUI(int msgTag, int ctrlTag = -1, int dataSize = 0, const void* data = nullptr);
  virtual void DeferMidiMsg(const IMidiMsg& msg);
  virtual void DeferSysexMsg(const ISysEx& msg);

  // True, with the size unchanged, when it lies within the limits; otherwise both are
  // clamped into their ranges and the result is false.
  virtual bool ConstrainEditorResize(int& width, int& height) const;
  virtual bool SerializeEditorState(IByteChunk& chunk) const;
  virtual int UnserializeEditorState(const IByteChunk& chunk, int startPos);
  virtual void SetScreenScale(float scale);

  // The parameter at idx, or null outside the list.
  IParam* GetParam(int idx) const { return mParams.Get(idx); }
  int NParams() const { return mParams.GetSize(); }

  int GetEditorWidth() const { return mEditorWidth; }
  int GetEditorHeight() const { return mEditorHeight; }
  int GetMinWidth() const { return mMinWidth; }
  int GetMaxWidth() const { return mMaxWidth; }
  int GetMinHeight() const { return mMinHeight; }
  int GetMaxHeight() const { return mMaxHeight; }
  void SetEditorSize(int width, int height)
  {
    mEditorWidth = width;
    mEditorHeight = height;
  }
  // Stores the limits, each minimum/maximum pair put in order.
  void SetSizeConstraints(int minWidth, int maxWidth, int minHeight, int maxHeight);

protected:
  KIT_PtrList<IParam> mParams;
  int mEditorWidth = 0;
  int mEditorHeight = 0;
  int mMinWidth = 10;
  int mMaxWidth = 100000;
  int mMinHeight = 10;
  int mMaxHeight = 100000;
};

}  // namespace ideck
