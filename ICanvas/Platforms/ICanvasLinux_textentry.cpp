// The editor's platform text field (ICanvasLinux_view.h): a value typed into a control is
// edited in the desktop's field editor (platform/FieldEditor), laid over a subview of the
// editor's view at the control's rectangle, in the control's font, size, alignment and text
// entry colours. The graphics context opens it (ICanvasLinux::CreatePlatformTextEntry) and
// learns the outcome through SetControlValueAfterTextEdit.
#include <algorithm>

#include "ICanvas/ICanvasEditorDelegate.h"
#include "ICanvas/Platforms/ICanvasFonts.h"
#include "ICanvas/Platforms/ICanvasLinux.h"
#include "ICanvas/Platforms/ICanvasLinux_view.h"
#include "IDeck/IDeckParameter.h"
#include "platform/Event.h"
#include "platform/FieldEditor.h"
#include "platform/Keys.h"
#include "platform/Window.h"

namespace ideck::icanvas {

namespace {

uint32_t Argb(const IColor& c)
{
  return (uint32_t)c.A << 24 | (uint32_t)c.R << 16 | (uint32_t)c.G << 8 | (uint32_t)c.B;
}

// The characters a parameter's value may be typed with: digits and signs, and the decimal
// point for a double; none for a parameter of no type. Any character without a parameter.
std::optional<std::string> AcceptedChars(const ICEditorDelegate* delegate, int paramIdx)
{
  const IParam* param = delegate && paramIdx >= 0 ? delegate->GetParam(paramIdx) : nullptr;
  if (!param) return std::nullopt;
  switch (param->Type())
  {
    case IParam::kTypeBool:
    case IParam::kTypeInt:
    case IParam::kTypeEnum: return "0123456789-+";
    case IParam::kTypeDouble: return "0123456789.-+";
    default: return "";
  }
}

platform::FieldEditor::Style FieldStyle(const IText& text, float drawScale, int maxLength)
{
  platform::FieldEditor::Style st;
  double emRatio = 1.;
  if (const FontDescriptor* d = FontHelpers::GetFontDescriptor(text, FontDescriptorCache()))
  {
    st.fontFamily = d->family;
    st.fontStyle = d->style;
    emRatio = d->emRatio;
  }
  st.fontSize = (double)text.mSize * (double)drawScale * emRatio;
  st.align = text.mAlign == kAlignCenter ? 1 : text.mAlign == kAlignFar ? 2 : 0;
  st.textColor = Argb(text.mTextEntryFGColor);
  st.backgroundColor = Argb(text.mTextEntryBGColor);
  st.maxLength = std::max(0, maxLength);
  return st;
}

}  // namespace

void ICanvasView::CreateTextEntry(int paramIdx, const IText& text, const std::string& initial, int maxLength,
                                  const platform::Rect& rect)
{
  if (mTextFieldView || !mGraphics) return;
  platform::FieldEditor::Style style = FieldStyle(text, mGraphics->GetDrawScale(), maxLength);
  style.acceptedChars = AcceptedChars(mGraphics->GetDelegate(), paramIdx);
  platform::FieldEditor::Client client;
  client.changed = [this](const std::string& t, size_t, size_t) { mTextFieldText = t; };
  client.key = [this](const platform::Event& e) { return TextEntryKey(e); };
  client.focusLost = [this] { CommitTextEntry(); };

  mTextFieldView = platform::MakeRef<platform::View>(rect);
  AddSubview(mTextFieldView.get());
  mTextFieldText = initial;
  mTextFieldControl = mGraphics->GetControlInTextEntry();
  // A shown window comes to the front with the keyboard; a hidden one stays hidden.
  if (platform::Window* w = GetWindow(); w && w->IsVisible() && !w->IsKey()) w->MakeKeyAndOrderFront();
  if (!platform::FieldEditor::Begin(mTextFieldView.get(), style, initial, 0, initial.size(), std::move(client)))
  {
    // No window shown on a display: no field, and no control waits for one.
    mTextFieldView->RemoveFromSuperview();
    mTextFieldView = nullptr;
    mTextFieldText.clear();
    mGraphics->ClearInTextEntryControl();
  }
}

void ICanvasView::EndUserInput()
{
  if (!mTextFieldView) return;
  const platform::Ref<platform::View> field = std::move(mTextFieldView);
  mTextFieldText.clear();
  mTextFieldControl = nullptr;
  platform::FieldEditor::End(field.get());
  field->RemoveFromSuperview();
  if (platform::Window* w = GetWindow()) w->MakeFirstResponder(this);
  if (mGraphics) mGraphics->ClearInTextEntryControl();
}

void ICanvasView::CommitTextEntry()
{
  if (!mTextFieldView || !mGraphics) return;
  if (mGraphics->GetControlInTextEntry() != mTextFieldControl)
  {
    EndUserInput();
    return;
  }
  const platform::Ref<platform::View> keep(this);  // the new value may close the editor
  const std::string text = mTextFieldText;
  mGraphics->SetControlValueAfterTextEdit(text.c_str());
  if (mGraphics) mGraphics->SetAllControlsDirty();
  EndUserInput();
}

bool ICanvasView::TextEntryKey(const platform::Event& e)
{
  switch (e.keyCode)
  {
    case platform::kKeyReturn:
    case platform::kKeyKeypadEnter:
    case platform::kKeyTab: CommitTextEntry(); return true;
    case platform::kKeyEscape: EndUserInput(); return true;
    default: return false;
  }
}

}  // namespace ideck::icanvas
