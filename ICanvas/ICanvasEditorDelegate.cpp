#include "ICanvas/ICanvasEditorDelegate.h"

#include <cmath>
#include <memory>

#include "ICanvas/ICanvas.h"
#include "IDeck/IDeckByteChunk.h"
#include "IDeck/IDeckMidi.h"
#include "IDeck/IDeckParameter.h"

namespace ideck::icanvas {

namespace {
// A remembered or stored size that can be applied to a context: every part positive.
bool UsableSize(int width, int height, float scale)
{
  return width > 0 && height > 0 && std::isfinite(scale) && scale > 0.f;
}
}  // namespace

ICEditorDelegate::ICEditorDelegate(int nParams) : IEditorDelegate(nParams) {}

ICEditorDelegate::~ICEditorDelegate() { DeleteGraphics(); }

void ICEditorDelegate::DeleteGraphics()
{
  std::unique_ptr<ICanvas> g(mGraphics);
  mGraphics = nullptr;
}

bool ICEditorDelegate::EditorWindowIsOpen() const { return mGraphics && mGraphics->WindowIsOpen(); }

void* ICEditorDelegate::OpenWindow(void* parent)
{
  if (!mGraphics)
  {
    mGraphics = CreateGraphics();
    if (mGraphics && UsableSize(mLastWidth, mLastHeight, mLastScale))
      mGraphics->Resize(mLastWidth, mLastHeight, mLastScale, true);
  }
  if (!mGraphics) return nullptr;
  return mGraphics->OpenWindow(parent);
}

void ICEditorDelegate::CloseWindow()
{
  if (mClosing) return;
  mClosing = true;
  OnUIClose();
  if (mGraphics)
  {
    mLastWidth = mGraphics->Width();
    mLastHeight = mGraphics->Height();
    mLastScale = mGraphics->GetDrawScale();
    mGraphics->CloseWindow();
    DeleteGraphics();
  }
  mClosing = false;
}

bool ICEditorDelegate::OnKeyDown(const IKeyPress& key)
{
  if (!mGraphics) return false;
  float x = 0.f, y = 0.f;
  mGraphics->GetMouseLocation(x, y);
  return mGraphics->OnKeyDown(x, y, key);
}

bool ICEditorDelegate::OnKeyUp(const IKeyPress& key)
{
  if (!mGraphics) return false;
  float x = 0.f, y = 0.f;
  mGraphics->GetMouseLocation(x, y);
  return mGraphics->OnKeyUp(x, y, key);
}

void ICEditorDelegate::SendControlValueFromDelegate(int ctrlTag, double normalizedValue)
{
  if (!mGraphics) return;
  if (IControl* c = mGraphics->GetControlWithTag(ctrlTag)) c->SetValueFromDelegate(normalizedValue, 0);
}

void ICEditorDelegate::SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* data)
{
  if (!mGraphics) return;
  if (IControl* c = mGraphics->GetControlWithTag(ctrlTag)) c->OnMsgFromDelegate(msgTag, dataSize, data);
}

void ICEditorDelegate::SendMidiMsgFromDelegate(const IMidiMsg& msg)
{
  if (mGraphics)
    mGraphics->ForStandardControlsFunc([&msg](IControl* c) {
      if (c->GetWantsMidi()) c->OnMidi(msg);
    });
  IEditorDelegate::SendMidiMsgFromDelegate(msg);
}

void ICEditorDelegate::SendParameterValueFromDelegate(int paramIdx, double value, bool normalized)
{
  if (mGraphics)
  {
    if (!normalized)
    {
      const IParam* p = GetParam(paramIdx);
      value = p ? p->ToNormalized(value) : 0.0;
    }
    mGraphics->ForControlWithParam(paramIdx, [&](IControl* c) {
      for (int j = 0; j < c->NVals(); ++j)
        if (c->GetParamIdx(j) == paramIdx) c->SetValueFromDelegate(value, j);
    });
  }
  OnParamChangeUI(paramIdx, kDelegate);
}

bool ICEditorDelegate::SerializeEditorState(IByteChunk& chunk) const { return SerializeEditorSize(chunk); }

int ICEditorDelegate::UnserializeEditorState(const IByteChunk& chunk, int startPos)
{
  return UnserializeEditorSize(chunk, startPos);
}

bool ICEditorDelegate::SerializeEditorSize(IByteChunk& chunk) const
{
  int32_t width = mLastWidth, height = mLastHeight;
  float scale = mLastScale;
  if (mGraphics)
  {
    width = mGraphics->Width();
    height = mGraphics->Height();
    scale = mGraphics->GetDrawScale();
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
  if (mGraphics)
  {
    if (UsableSize(width, height, scale)) mGraphics->Resize(width, height, scale, true);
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
  if (mGraphics) mGraphics->SetScreenScale(scale);
}

ICanvas* ICEditorDelegate::CreateGraphics() { return mMakeGraphicsFunc ? mMakeGraphicsFunc() : nullptr; }

void ICEditorDelegate::LayoutUI(ICanvas* graphics)
{
  if (mLayoutFunc) mLayoutFunc(graphics);
}

}  // namespace ideck::icanvas
