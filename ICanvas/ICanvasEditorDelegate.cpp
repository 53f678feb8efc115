#include "ICanvas/ICanvasEditorDelegate.h"

#include <atomic>
#include <cmath>

#include "IDeck/IDeckByteChunk.h"
#include "IDeck/IDeckParameter.h"

namespace ideck::icanvas {

namespace {
std::atomic<ICanvasBridge*> gBridge{nullptr};

// A remembered or stored size that can be applied to a context: every part positive.
bool UsableSize(int width, int height, float scale)
{
  return width > 0 && height > 0 && std::isfinite(scale) && scale > 0.f;
}
}  // namespace

void SetCanvasBridge(ICanvasBridge* bridge)
{
  gBridge.store(bridge);
}

ICanvasBridge* GetCanvasBridge()
{
  return gBridge.load();
}

ICEditorDelegate::ICEditorDelegate(int nParams) : IEditorDelegate(nParams) {}

ICEditorDelegate::~ICEditorDelegate()
{
  DeleteGraphics();
}

void ICEditorDelegate::DeleteGraphics()
{
  if (!mGraphics) return;
  ICanvas* g = mGraphics;
  mGraphics = nullptr;
  if (ICanvasBridge* b = GetCanvasBridge()) b->DeleteGraphics(g);
}

bool ICEditorDelegate::EditorWindowIsOpen() const
{
  ICanvasBridge* b = GetCanvasBridge();
  return mGraphics && b && b->WindowIsOpen(mGraphics);
}

void* ICEditorDelegate::OpenWindow(void* parent)
{
  ICanvasBridge* b = GetCanvasBridge();
  // Without a bridge a context could be neither used nor deleted: stay closed.
  if (!b) return nullptr;
  if (!mGraphics)
  {
    mGraphics = CreateGraphics();
    if (mGraphics && UsableSize(mLastWidth, mLastHeight, mLastScale))
      b->Resize(mGraphics, mLastWidth, mLastHeight, mLastScale, true);
  }
  if (!mGraphics) return nullptr;
  return b->OpenWindow(mGraphics, parent);
}

void ICEditorDelegate::CloseWindow()
{
  if (mClosing) return;
  mClosing = true;
  OnUIClose();
  if (mGraphics)
  {
    if (ICanvasBridge* b = GetCanvasBridge())
    {
      mLastWidth = b->Width(mGraphics);
      mLastHeight = b->Height(mGraphics);
      mLastScale = b->DrawScale(mGraphics);
      b->CloseWindow(mGraphics);
    }
    DeleteGraphics();
  }
  mClosing = false;
}

bool ICEditorDelegate::OnKeyDown(const IKeyPress& key)
{
  ICanvasBridge* b = GetCanvasBridge();
  if (!mGraphics || !b) return false;
  float x = 0.f, y = 0.f;
  b->GetMouseLocation(mGraphics, x, y);
  return b->OnKeyDown(mGraphics, x, y, key);
}

bool ICEditorDelegate::OnKeyUp(const IKeyPress& key)
{
  ICanvasBridge* b = GetCanvasBridge();
  if (!mGraphics || !b) return false;
  float x = 0.f, y = 0.f;
  b->GetMouseLocation(mGraphics, x, y);
  return b->OnKeyUp(mGraphics, x, y, key);
}

void ICEditorDelegate::SendControlValueFromDelegate(int ctrlTag, double normalizedValue)
{
  ICanvasBridge* b = GetCanvasBridge();
  if (!mGraphics || !b) return;
  if (IControl* c = b->GetControlWithTag(mGraphics, ctrlTag)) b->SetValueFromDelegate(c, normalizedValue, 0);
}

void ICEditorDelegate::SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* data)
{
  ICanvasBridge* b = GetCanvasBridge();
  if (!mGraphics || !b) return;
  if (IControl* c = b->GetControlWithTag(mGraphics, ctrlTag)) b->OnMsgFromDelegate(c, msgTag, dataSize, data);
}

void ICEditorDelegate::SendMidiMsgFromDelegate(const IMidiMsg& msg)
{
  ICanvasBridge* b = GetCanvasBridge();
  if (mGraphics && b)
  {
    const int n = b->NControls(mGraphics);
    for (int i = 0; i < n; ++i)
    {
      IControl* c = b->GetControl(mGraphics, i);
      if (c && b->WantsMidi(c)) b->OnMidi(c, msg);
    }
  }
  IEditorDelegate::SendMidiMsgFromDelegate(msg);
}

void ICEditorDelegate::SendParameterValueFromDelegate(int paramIdx, double value, bool normalized)
{
  ICanvasBridge* b = GetCanvasBridge();
  if (mGraphics && b)
  {
    if (!normalized)
    {
      const IParam* p = GetParam(paramIdx);
      value = p ? p->ToNormalized(value) : 0.0;
    }
    const int n = b->NControls(mGraphics);
    for (int i = 0; i < n; ++i)
    {
      IControl* c = b->GetControl(mGraphics, i);
      if (!c) continue;
      const int nVals = b->NVals(c);
      for (int j = 0; j < nVals; ++j)
        if (b->GetParamIdx(c, j) == paramIdx) b->SetValueFromDelegate(c, value, j);
    }
  }
  OnParamChangeUI(paramIdx, kDelegate);
}

bool ICEditorDelegate::SerializeEditorState(IByteChunk& chunk) const
{
  return SerializeEditorSize(chunk);
}

int ICEditorDelegate::UnserializeEditorState(const IByteChunk& chunk, int startPos)
{
  return UnserializeEditorSize(chunk, startPos);
}

bool ICEditorDelegate::SerializeEditorSize(IByteChunk& chunk) const
{
  int32_t width = mLastWidth, height = mLastHeight;
  float scale = mLastScale;
  ICanvasBridge* b = GetCanvasBridge();
  if (mGraphics && b)
  {
    width = b->Width(mGraphics);
    height = b->Height(mGraphics);
    scale = b->DrawScale(mGraphics);
  }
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
  ICanvasBridge* b = GetCanvasBridge();
  if (mGraphics && b)
  {
    if (UsableSize(width, height, scale)) b->Resize(mGraphics, width, height, scale, true);
  }
  else
  {
    mLastWidth = width;
    mLastHeight = height;
    mLastScale = scale;
  }
  return pos;
}

void ICEditorDelegate::SetScreenScale(float scale)
{
  ICanvasBridge* b = GetCanvasBridge();
  if (mGraphics && b) b->SetScreenScale(mGraphics, scale);
}

ICanvas* ICEditorDelegate::CreateGraphics()
{
  return mMakeGraphicsFunc ? mMakeGraphicsFunc() : nullptr;
}

void ICEditorDelegate::LayoutUI(ICanvas* graphics)
{
  if (mLayoutFunc) mLayoutFunc(graphics);
}

}  // namespace ideck::icanvas
