// ideck::icanvas::ICEditorDelegate: binds the editor messages to the GUI toolkit. It makes
// the graphics context through the instrument's factory function, lays out the controls
// through a second function, opens and closes the editor window, hands values, messages,
// MIDI and key events to the controls, and remembers the editor's size and scale across
// openings.
#pragma once

#include <functional>

#include "IDeck/IDeckEditorDelegate.h"

namespace ideck::icanvas {

class ICanvas;
class IControl;

// The calls the delegate makes into a graphics context and its controls. The GUI toolkit
// installs its implementation with SetCanvasBridge. Without one no editor can be opened,
// so every forwarding operation of the delegate finds no graphics and does nothing.
class ICanvasBridge
{
public:
  virtual ~ICanvasBridge() {}

  // Deletes a context made by the make-graphics function (through its virtual destructor).
  virtual void DeleteGraphics(ICanvas* g) = 0;
  // The context's platform view: opened inside parent (returns the view) and removed.
  virtual void* OpenWindow(ICanvas* g, void* parent) = 0;
  virtual void CloseWindow(ICanvas* g) = 0;
  virtual bool WindowIsOpen(const ICanvas* g) const = 0;
  // Size in points and draw scale.
  virtual int Width(const ICanvas* g) const = 0;
  virtual int Height(const ICanvas* g) const = 0;
  virtual float DrawScale(const ICanvas* g) const = 0;
  virtual void Resize(ICanvas* g, int width, int height, float scale, bool needsPlatformResize) = 0;
  virtual void SetScreenScale(ICanvas* g, float scale) = 0;
  virtual void GetMouseLocation(const ICanvas* g, float& x, float& y) const = 0;
  virtual bool OnKeyDown(ICanvas* g, float x, float y, const IKeyPress& key) = 0;
  virtual bool OnKeyUp(ICanvas* g, float x, float y, const IKeyPress& key) = 0;
  // The attached controls in list order, and the control registered under a tag (or null).
  virtual int NControls(const ICanvas* g) const = 0;
  virtual IControl* GetControl(const ICanvas* g, int idx) const = 0;
  virtual IControl* GetControlWithTag(const ICanvas* g, int tag) const = 0;

  // Of a control: its number of value slots, the parameter bound to a slot (-1 when
  // unbound), and the wants-MIDI flag.
  virtual int NVals(const IControl* c) const = 0;
  virtual int GetParamIdx(const IControl* c, int valIdx) const = 0;
  virtual bool WantsMidi(const IControl* c) const = 0;
  virtual void SetValueFromDelegate(IControl* c, double normalizedValue, int valIdx) = 0;
  virtual void OnMsgFromDelegate(IControl* c, int msgTag, int dataSize, const void* data) = 0;
  virtual void OnMidi(IControl* c, const IMidiMsg& msg) = 0;

  // A modal message box over the context (types 0 OK, 1 OK/Cancel, 3 Yes/No/Cancel, 4 Yes/No,
  // 5 Retry/Cancel) and its answer (1 OK, 2 Cancel, 4 Retry, 6 Yes, 7 No). A bridge without
  // boxes shows nothing and answers No.
  virtual int ShowMessageBox(ICanvas* g, const char* text, const char* caption, int type)
  {
    (void)g, (void)text, (void)caption, (void)type;
    return 7;
  }
  // Hands a web address or a file to the system to open; false when nothing was opened.
  virtual bool OpenURL(ICanvas* g, const char* url)
  {
    (void)g, (void)url;
    return false;
  }
};

// Installs the bridge used by every delegate (null removes it). The bridge is not owned.
// Call it before the first editor opens and keep it in place while any editor is open.
void SetCanvasBridge(ICanvasBridge* bridge);
ICanvasBridge* GetCanvasBridge();

class ICEditorDelegate : public IEditorDelegate
{
public:
  // Makes a new graphics context; the delegate owns and deletes what it returns.
  using MakeGraphicsFunc = std::function<ICanvas*()>;
  // Attaches the controls to a graphics context.
  using LayoutFunc = std::function<void(ICanvas* graphics)>;

  explicit ICEditorDelegate(int nParams);
  // Deletes an open graphics context without calling OnUIClose.
  ~ICEditorDelegate() override;

  // Makes the graphics context when there is none (resized to the remembered size and
  // scale when there are ones) and opens its window; null when no context could be made.
  void* OpenWindow(void* parent) override;
  // Calls OnUIClose, remembers the context's size and scale, closes its window and deletes
  // it. A close that arrives while a close runs is ignored.
  void CloseWindow() override;

  bool OnKeyDown(const IKeyPress& key) override;
  bool OnKeyUp(const IKeyPress& key) override;
  void SendControlValueFromDelegate(int ctrlTag, double normalizedValue) override;
  void SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize = 0, const void* data = nullptr) override;
  void SendMidiMsgFromDelegate(const IMidiMsg& msg) override;
  // Sets every control slot bound to paramIdx (a plain value is normalised first), then
  // OnParamChangeUI(paramIdx, kDelegate).
  void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized) override;
  // Appends int32 width, int32 height, float32 draw scale (12 bytes).
  bool SerializeEditorState(IByteChunk& chunk) const override;
  int UnserializeEditorState(const IByteChunk& chunk, int startPos) override;
  void SetScreenScale(float scale) override;

  // The make-graphics function's result, or null when it is empty.
  virtual ICanvas* CreateGraphics();
  // Calls the layout function with the graphics when it is set.
  virtual void LayoutUI(ICanvas* graphics);

  // Same as SerializeEditorState / UnserializeEditorState of this class.
  bool SerializeEditorSize(IByteChunk& chunk) const;
  int UnserializeEditorSize(const IByteChunk& chunk, int startPos);

  void SetMakeGraphicsFunc(MakeGraphicsFunc func) { mMakeGraphicsFunc = std::move(func); }
  void SetLayoutFunc(LayoutFunc func) { mLayoutFunc = std::move(func); }

  // The open editor's graphics context, or null while the editor is closed.
  ICanvas* GetUI() const { return mGraphics; }
  // A graphics context exists and its window is open: the check to make before touching
  // the editor.
  bool EditorWindowIsOpen() const;

  // Size and scale remembered from the last closing (or from editor state read while closed).
  int GetLastWidth() const { return mLastWidth; }
  int GetLastHeight() const { return mLastHeight; }
  float GetLastScale() const { return mLastScale; }

private:
  void DeleteGraphics();

  MakeGraphicsFunc mMakeGraphicsFunc;
  LayoutFunc mLayoutFunc;
  ICanvas* mGraphics = nullptr;
  int mLastWidth = 0;
  int mLastHeight = 0;
  float mLastScale = 0.f;
  bool mClosing = false;
};

}  // namespace ideck::icanvas
