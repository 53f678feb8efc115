// The editor delegate. It is built into the plug-in framework's library, beneath the
// toolkit: it reaches the graphics context only through ideck::IEditorView.
#include "ICanvas/ICanvasEditorDelegate.h"

#include <cmath>
#include <memory>
#include <vector>

#include "ICanvas/Image/ICanvasImagePreload.h"
#include "IDeck/IDeckByteChunk.h"
#include "IDeck/IDeckMidi.h"
#include "IDeck/IDeckParameter.h"

namespace ideck::icanvas {

namespace {
// A remembered or stored size that can be applied to a context: every part positive.
bool UsableSize(int width, int height, float scale)
{
  // The finite test matters for scales read from a chunk: infinity would pass the test for being
  // positive.
  return width > 0 && height > 0 && std::isfinite(scale) && scale > 0.f;
}
}  // namespace

ICEditorDelegate::ICEditorDelegate(int nParams) : IEditorDelegate(nParams) {}

ICEditorDelegate::~ICEditorDelegate() { DeleteGraphics(); }

void ICEditorDelegate::DeleteGraphics()
{
  // The local takes ownership and deletes the context on return, after mGraphics is null. Calls
  // that come back into the delegate during the deletion therefore find no context.
  std::unique_ptr<IEditorView> g(mGraphics);
  mGraphics = nullptr;
}

bool ICEditorDelegate::EditorWindowIsOpen() const { return mGraphics && mGraphics->WindowIsOpen(); }

void ICEditorDelegate::SetAllControlsDirty()
{
  if (EditorWindowIsOpen()) mGraphics->SetAllControlsDirty();
}

void* ICEditorDelegate::OpenWindow(void* parent)
{
  if (!mGraphics)
  {
    mGraphics = CreateGraphics();
    // The remembered values start at 0, which UsableSize refuses, so a first opening keeps the
    // size the factory gave.
    if (mGraphics && UsableSize(mLastWidth, mLastHeight, mLastScale))
      mGraphics->ResizeEditor(mLastWidth, mLastHeight, mLastScale);
  }
  if (!mGraphics) return nullptr;
  return mGraphics->OpenWindow(parent);
}

void ICEditorDelegate::CloseWindow()
{
  // OnUIClose or the closing window may call back in here; without the flag that inner call would
  // delete the context while the outer one still uses it.
  if (mClosing) return;
  mClosing = true;
  // Runs before the context goes, so an override can still reach the controls.
  OnUIClose();
  if (mGraphics)
  {
    // Must precede DeleteGraphics: afterwards these members are the only record of the size, for
    // the next OpenWindow and for SerializeEditorSize.
    mGraphics->GetEditorSize(mLastWidth, mLastHeight, mLastScale);
    mGraphics->CloseWindow();
    DeleteGraphics();
  }
  mClosing = false;
}

bool ICEditorDelegate::OnKeyDown(const IKeyPress& key) { return mGraphics && mGraphics->KeyAtMouse(key, false); }

bool ICEditorDelegate::OnKeyUp(const IKeyPress& key) { return mGraphics && mGraphics->KeyAtMouse(key, true); }

void ICEditorDelegate::SendControlValueFromDelegate(int ctrlTag, double normalizedValue)
{
  if (mGraphics) mGraphics->SendControlValueFromDelegate(ctrlTag, normalizedValue);
}

void ICEditorDelegate::SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* data)
{
  if (mGraphics) mGraphics->SendControlMsgFromDelegate(ctrlTag, msgTag, dataSize, data);
}

void ICEditorDelegate::SendMidiMsgFromDelegate(const IMidiMsg& msg)
{
  if (mGraphics) mGraphics->SendMidiMsgFromDelegate(msg);
  // The base class gets the message whether or not an editor exists.
  IEditorDelegate::SendMidiMsgFromDelegate(msg);
}

void ICEditorDelegate::SendParameterValueFromDelegate(int paramIdx, double value, bool normalized)
{
  if (mGraphics)
  {
    // The context is always given a normalised value. An index without a parameter sends 0.
    if (!normalized)
    {
      const IParam* p = GetParam(paramIdx);
      value = p ? p->ToNormalized(value) : 0.0;
    }
    mGraphics->SendParameterValueFromDelegate(paramIdx, value);
  }
  // Outside the test for a context, so it is also called while the editor is closed.
  OnParamChangeUI(paramIdx, kDelegate);
}

bool ICEditorDelegate::SerializeEditorState(IByteChunk& chunk) const { return SerializeEditorSize(chunk); }

int ICEditorDelegate::UnserializeEditorState(const IByteChunk& chunk, int startPos)
{
  return UnserializeEditorSize(chunk, startPos);
}

bool ICEditorDelegate::SerializeEditorSize(IByteChunk& chunk) const
{
  // An existing context overwrites these, so a state saved while closed carries the remembered
  // size, or zeros if there is none.
  int32_t width = mLastWidth, height = mLastHeight;
  float scale = mLastScale;
  if (mGraphics) mGraphics->GetEditorSize(width, height, scale);
  // Order and types must match the reads in UnserializeEditorSize, or stored states no longer load
  // correctly.
  chunk.Put(&width);
  chunk.Put(&height);
  chunk.Put(&scale);
  return true;
}

int ICEditorDelegate::UnserializeEditorSize(const IByteChunk& chunk, int startPos)
{
  int32_t width = 0, height = 0;
  float scale = 0.f;
  int pos = chunk.Get(&width, startPos);
  pos = chunk.Get(&height, pos);
  pos = chunk.Get(&scale, pos);
  // A value that could not be read counts as 0 (the reads leave their 0 in place).
  if (mGraphics)
  {
    // An unusable size leaves the open editor as it is.
    if (UsableSize(width, height, scale)) mGraphics->ResizeEditor(width, height, scale);
  }
  else
  {
    // Stored unchecked, since OpenWindow tests them before use. Zeros read here replace an earlier
    // remembered size, and the next opening then uses the factory's.
    mLastWidth = width;
    mLastHeight = height;
    mLastScale = scale;
  }
  return pos;
}

void ICEditorDelegate::SetScreenScale(float scale)
{
  if (mGraphics) mGraphics->SetScreenScale(scale);
}

IEditorView* ICEditorDelegate::CreateGraphics() { return mMakeGraphicsFunc ? mMakeGraphicsFunc() : nullptr; }

void ICEditorDelegate::LayoutUI(ICanvas* graphics)
{
  if (mLayoutFunc) mLayoutFunc(graphics);
}

void ICEditorDelegate::PreloadImages(const std::string& folder, const char* const* names)
{
  std::vector<std::string> paths;
  // Accepts a null list. The slash is added here: folder "img" and name "a.png" give "img/a.png".
  for (; names && *names; ++names) paths.push_back(folder + "/" + *names);
  PreloadImageFiles(paths);
}

// The qualifier selects the free function; without it this method would call itself without end.
void ICEditorDelegate::EndImagePreload() { icanvas::EndImagePreload(); }

}  // namespace ideck::icanvas
