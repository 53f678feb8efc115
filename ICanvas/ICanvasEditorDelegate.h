// ideck::icanvas::ICEditorDelegate: binds the editor messages to the GUI toolkit. It makes
// the graphics context (ICanvas) through the instrument's factory function, lays out the
// controls through a second function, opens and closes the editor window, hands values,
// messages, MIDI and key events to the controls, and remembers the editor's size and scale
// across openings. It reaches the context through ideck::IEditorView only, so that it builds
// into the framework's library, beneath the toolkit. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "IDeck/IDeckEditorDelegate.h"
#include "IDeck/IDeckEditorView.h"

namespace ideck::icanvas {

class ICanvas;

class ICEditorDelegate : public IEditorDelegate
{
public:
  // Makes a new graphics context (an ICanvas); the delegate owns and deletes what it returns.
  using MakeGraphicsFunc = std::function<IEditorView*()>;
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
  virtual IEditorView* CreateGraphics();
  // Calls the layout function with the graphics when it is set.
  virtual void LayoutUI(ICanvas* graphics);

  // Same as SerializeEditorState / UnserializeEditorState of this class.
  bool SerializeEditorSize(IByteChunk& chunk) const;
  int UnserializeEditorSize(const IByteChunk& chunk, int startPos);

  void SetMakeGraphicsFunc(MakeGraphicsFunc func) { mMakeGraphicsFunc = std::move(func); }
  void SetLayoutFunc(LayoutFunc func) { mLayoutFunc = std::move(func); }

  // The open editor's graphics context, or null while the editor is closed. Defined in
  // ICanvas.h, where the context's class is whole.
  inline ICanvas* GetUI() const;
  // A graphics context exists and its window is open: the check to make before touching
  // the editor.
  bool EditorWindowIsOpen() const;
  // Marks every control of the open editor dirty, so that all of it is drawn again at the
  // next frame; nothing while the editor is closed.
  void SetAllControlsDirty();

  // The application's start, before any plug-in is made: the editor's images (resource
  // names ending with null, found in folder) begin to decode on a worker thread, for the
  // layout to take as it loads them. EndImagePreload drops what the layout did not take.
  static void PreloadImages(const std::string& folder, const char* const* names);
  static void EndImagePreload();

  // Size and scale remembered from the last closing (or from editor state read while closed).
  int GetLastWidth() const { return mLastWidth; }
  int GetLastHeight() const { return mLastHeight; }
  float GetLastScale() const { return mLastScale; }

private:
  void DeleteGraphics();

  MakeGraphicsFunc mMakeGraphicsFunc;
  LayoutFunc mLayoutFunc;
  IEditorView* mGraphics = nullptr;  // the open context: null while the editor is closed
  int mLastWidth = 0;
  int mLastHeight = 0;
  float mLastScale = 0.f;
  bool mClosing = false;
};

}  // namespace ideck::icanvas
