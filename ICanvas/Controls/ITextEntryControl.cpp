// ITextEntryControl: the binding to stb_textedit (its callbacks and key codes, kept in this
// file), opening and closing the edit, keys, pointer, clipboard, the caret blink and drawing.
//
// Sections: stb_textedit binding; construction and opening; text and widths; keys; pointer
// and edit menu; clipboard; ending; caret and drawing.
#include "ICanvas/Controls/ITextEntryControl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ICanvas/ICanvas.h"
#include "IDeck/IDeckParameter.h"
#include "KIT/KIT_Utf8.h"

// ---- stb_textedit binding ----

// Key codes: a special key is 0x80000000 | its virtual-key code; Shift, Command and Option add
// their bits; a printable key is its character.
namespace {
constexpr uint32_t kSpecial = 0x80000000u;
constexpr uint32_t kShift = 0x40000000u;
constexpr uint32_t kCommand = 0x20000000u;
constexpr uint32_t kOption = 0x10000000u;
constexpr uint32_t kModifiers = kSpecial | kShift | kCommand | kOption;
}  // namespace

#define STB_TEXTEDIT_CHARTYPE char16_t
#define STB_TEXTEDIT_POSITIONTYPE int
#define STB_TEXTEDIT_KEYTYPE uint32_t
#define STB_TEXTEDIT_UNDOSTATECOUNT 99
#define STB_TEXTEDIT_UNDOCHARCOUNT 999
#define STB_TEXTEDIT_STRING ideck::icanvas::ITextEntryControl
#define STB_TEXTEDIT_STRINGLEN(s) ideck::icanvas::ITextEntryControl::Binding::Length(s)
#define STB_TEXTEDIT_LAYOUTROW(r, s, i) ideck::icanvas::ITextEntryControl::Binding::LayoutRow(r, s, i)
#define STB_TEXTEDIT_GETWIDTH(s, n, i) ideck::icanvas::ITextEntryControl::Binding::Width(s, n, i)
#define STB_TEXTEDIT_KEYTOTEXT(k) ideck::icanvas::ITextEntryControl::Binding::KeyToText(k)
#define STB_TEXTEDIT_GETCHAR(s, i) ideck::icanvas::ITextEntryControl::Binding::Char(s, i)
#define STB_TEXTEDIT_NEWLINE u'\n'
#define STB_TEXTEDIT_IS_SPACE(c) ((c) == u' ' || (c) == u'\t')
#define STB_TEXTEDIT_DELETECHARS(s, i, n) ideck::icanvas::ITextEntryControl::Binding::Delete(s, i, n)
#define STB_TEXTEDIT_INSERTCHARS(s, i, c, n) ideck::icanvas::ITextEntryControl::Binding::Insert(s, i, c, n)
#define STB_TEXTEDIT_K_SHIFT kShift
#define STB_TEXTEDIT_K_BACKSPACE (kSpecial | 0x08)
#define STB_TEXTEDIT_K_PGUP (kSpecial | 0x21)
#define STB_TEXTEDIT_K_PGDOWN (kSpecial | 0x22)
#define STB_TEXTEDIT_K_LINEEND (kSpecial | 0x23)
#define STB_TEXTEDIT_K_LINESTART (kSpecial | 0x24)
#define STB_TEXTEDIT_K_LEFT (kSpecial | 0x25)
#define STB_TEXTEDIT_K_UP (kSpecial | 0x26)
#define STB_TEXTEDIT_K_RIGHT (kSpecial | 0x27)
#define STB_TEXTEDIT_K_DOWN (kSpecial | 0x28)
#define STB_TEXTEDIT_K_INSERT (kSpecial | 0x2D)
#define STB_TEXTEDIT_K_DELETE (kSpecial | 0x2E)
#define STB_TEXTEDIT_K_TEXTEND (kSpecial | kCommand | 0x23)
#define STB_TEXTEDIT_K_TEXTSTART (kSpecial | kCommand | 0x24)
#define STB_TEXTEDIT_K_WORDLEFT (kSpecial | kCommand | 0x25)
#define STB_TEXTEDIT_K_WORDRIGHT (kSpecial | kCommand | 0x27)
#define STB_TEXTEDIT_K_UNDO (kCommand | 'z')
#define STB_TEXTEDIT_K_REDO (kCommand | kShift | 'z')

#include <stb/stb_textedit.h>  // the types only

namespace ideck::icanvas {

struct ITextEntryControl::State
{
  STB_TexteditState edit;
};

struct ITextEntryControl::Binding
{
  static int Length(ITextEntryControl* c) { return (int)c->mChars.size(); }
  static char16_t Char(ITextEntryControl* c, int i) { return i >= 0 && i < Length(c) ? c->mChars[(size_t)i] : 0; }
  static float Width(ITextEntryControl* c, int lineStart, int i)
  {
    c->FillCharWidthCache();
    const size_t k = (size_t)(lineStart + i);
    return k < c->mCharWidths.size() ? c->mCharWidths[k] : 0.f;
  }
  static void LayoutRow(StbTexteditRow* r, ITextEntryControl* c, int)
  {
    const Row row = c->Layout();
    r->x0 = row.x0;
    r->x1 = row.x1;
    r->baseline_y_delta = 1.25f;
    r->ymin = row.ymin;
    r->ymax = row.ymax;
    r->num_chars = (int)c->mChars.size();
  }
  // A character when bit 31 is clear and Command is not held; control characters are never
  // typed into a one-line field.
  static int KeyToText(uint32_t key)
  {
    if (key & (kSpecial | kCommand)) return -1;
    const uint32_t c = key & ~kModifiers;
    return c < 0x20 || c == 0x7F ? -1 : (int)(char16_t)c;
  }
  static bool Insert(ITextEntryControl* c, int pos, const char16_t* chars, int n)
  {
    if (pos < 0 || pos > Length(c) || n < 0) return false;
    c->mChars.insert((size_t)pos, chars, (size_t)n);
    c->OnTextChange();
    return true;
  }
  static bool Delete(ITextEntryControl* c, int pos, int n)
  {
    if (pos < 0 || pos > Length(c)) return false;
    c->mChars.erase((size_t)pos, n < 0 ? std::u16string::npos : (size_t)n);
    c->OnTextChange();
    return true;
  }
};

}  // namespace ideck::icanvas

// The implementation, which calls the binding above.
#define STB_TEXTEDIT_IMPLEMENTATION
#include "KIT/KIT_ThirdParty.h"
QM_THIRD_PARTY_BEGIN
#include <stb/stb_textedit.h>
QM_THIRD_PARTY_END

namespace ideck::icanvas {

namespace {

// Text that is not UTF-8 comes in as it is shown everywhere (KIT_Utf8Shown), and lone
// surrogates go out as U+FFFD, so that no text is lost on the way in or out (a Backspace can
// leave half of a surrogate pair behind).
std::u16string ToUTF16(const char* s)
{
  std::u16string out;
  std::string scratch;
  const auto* p = (const unsigned char*)KIT_Utf8Shown(s, scratch);
  for (size_t n = strlen((const char*)p), i = 0; i < n;)
  {
    char32_t cp = 0xFFFD;
    const int len = KIT_Utf8Decode(p + i, n - i, cp);
    i += len ? (size_t)len : 1;
    if (!len) cp = 0xFFFD;
    if (cp < 0x10000)
      out += (char16_t)cp;
    else
      out += {(char16_t)(0xD800 + ((cp - 0x10000) >> 10)), (char16_t)(0xDC00 + ((cp - 0x10000) & 0x3FF))};
  }
  return out;
}

std::string ToUTF8(const std::u16string& s)
{
  std::string out;
  for (size_t i = 0; i < s.size(); ++i)
  {
    char32_t cp = s[i];
    const bool pair = cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF;
    if (pair) cp = 0x10000 + ((cp - 0xD800) << 10) + (char32_t)(s[++i] - 0xDC00);
    KIT_Utf8Append(out, cp);
  }
  return out;
}

// The one character of a key's UTF-8 text: 0 for none, the first byte for a malformed or
// overlong sequence (surrogates and values past U+10FFFF included), '_' for a five- or
// six-byte form.
char32_t DecodeKeyChar(const char* s)
{
  const auto b0 = (unsigned char)s[0];
  if (b0 >= 0xF8 && b0 <= 0xFD) return '_';
  char32_t c = 0;
  return KIT_Utf8Decode((const unsigned char*)s, strlen(s), c) ? c : b0;
}

enum : int
{
  kKeyBackspace = 0x08,
  kKeyTab = 0x09,
  kKeyReturn = 0x0D,
  kKeyEscape = 0x1B,
  kKeySpace = 0x20,
  kKeyPageUp = 0x21,
  kKeyDown = 0x28,
  kKeyDelete = 0x2E,
  kKeyNumpad0 = 0x60,
  kKeyNumpad9 = 0x69,
};

// Whether a key passes the character filter of the parameter being edited.
bool PassesFilter(const IParam* p, const IKeyPress& key, char32_t c)
{
  if (!p || p->Type() == IParam::kTypeNone) return true;
  const bool digit = (key.VK >= '0' && key.VK <= '9' && !key.S) || (key.VK >= kKeyNumpad0 && key.VK <= kKeyNumpad9);
  if (digit) return true;
  if (c == '+' || c == '-') return true;
  return p->Type() == IParam::kTypeDouble && c == '.';
}

}  // namespace

// ---- construction and opening ----

ITextEntryControl::ITextEntryControl() : IControl(IRECT(), -1), mState(std::make_unique<State>())
{
  stb_textedit_initialize_state(&mState->edit, 1);
  mActionFunc = [this](IControl*) { StartBlink(); };
}

ITextEntryControl::~ITextEntryControl() = default;

void ITextEntryControl::CreateTextEntry(int, const IText& text, const IRECT& bounds, int, const char* str)
{
  SetTargetAndDrawRECTs(bounds);
  // A new edit starts a new history: the last one's records point into another text.
  stb_textedit_initialize_state(&mState->edit, 1);
  SetText(text);
  mText.mFGColor = mText.mTextEntryFGColor;
  SetStr(str);
  SelectAll();
  mState->edit.cursor = 0;
  OnTextChange();
  mEditing = true;
  SetDirty(true, -1);
}

int ITextEntryControl::SelectionStart() const { return std::min(mState->edit.select_start, mState->edit.select_end); }
int ITextEntryControl::SelectionEnd() const { return std::max(mState->edit.select_start, mState->edit.select_end); }
int ITextEntryControl::Cursor() const { return mState->edit.cursor; }

template <typename Edit>
bool ITextEntryControl::EditAndRedraw(Edit&& edit)
{
  const STB_TexteditState& s = mState->edit;
  const std::u16string before = mChars;
  const int cursor = s.cursor, start = s.select_start, end = s.select_end;
  const unsigned char insert = s.insert_mode;
  edit();
  // Undo and redo leave the selection where it was: keep it within the text they restored.
  const int n = (int)mChars.size();
  mState->edit.select_start = std::min(mState->edit.select_start, n);
  mState->edit.select_end = std::min(mState->edit.select_end, n);
  mState->edit.cursor = std::min(mState->edit.cursor, n);
  const bool changed =
    mChars != before || s.cursor != cursor || s.select_start != start || s.select_end != end || s.insert_mode != insert;
  if (changed) Redraw();
  return changed;
}

void ITextEntryControl::SelectAll()
{
  EditAndRedraw([this] {
    mState->edit.select_start = 0;
    mState->edit.select_end = (int)mChars.size();
  });
}

// ---- text and widths ----

void ITextEntryControl::SetStr(const char* str)
{
  mChars = ToUTF16(str);
  mCharWidths.clear();
}

std::string ITextEntryControl::GetStr() const { return ToUTF8(mChars); }

void ITextEntryControl::OnTextChange()
{
  mCharWidths.clear();
  FillCharWidthCache();
}

void ITextEntryControl::FillCharWidthCache()
{
  if (!mCharWidths.empty() || !mGraphics) return;
  mCharWidths.resize(mChars.size());
  for (size_t i = 0; i < mChars.size(); ++i) mCharWidths[i] = MeasureCharWidth(mChars[i], i > 0 ? mChars[i - 1] : 0);
}

// With a previous character, the width the pair adds to it alone, so that kerning counts.
float ITextEntryControl::MeasureCharWidth(char16_t c, char16_t prev)
{
  IRECT bounds;
  if (!prev) return mGraphics->MeasureText(mText, ToUTF8(std::u16string(1, c)).c_str(), bounds);
  const float pair = mGraphics->MeasureText(mText, ToUTF8(std::u16string{prev, c}).c_str(), bounds);
  return pair - mGraphics->MeasureText(mText, ToUTF8(std::u16string(1, prev)).c_str(), bounds);
}

ITextEntryControl::Row ITextEntryControl::Layout()
{
  FillCharWidthCache();
  float total = 0.f;
  for (float w : mCharWidths) total += w;
  Row row{};
  switch (mText.mAlign)
  {
    case kAlignNear: row.x0 = mRECT.L; break;
    case kAlignCenter: row.x0 = mRECT.MW() - total / 2.f; break;
    default: row.x0 = mRECT.R - total; break;
  }
  row.x1 = row.x0 + total;
  const float size = mText.mSize;
  switch (mText.mVAlign)
  {
    case kVAlignTop: row.ymin = 0.f; break;
    case kVAlignMiddle: row.ymin = (mRECT.H() - size) / 2.f; break;
    default: row.ymin = mRECT.H() - size; break;
  }
  row.ymax = row.ymin + size;
  return row;
}

float ITextEntryControl::WidthBefore(int index)
{
  FillCharWidthCache();
  float w = 0.f;
  for (int i = 0; i < index && i < (int)mCharWidths.size(); ++i) w += mCharWidths[(size_t)i];
  return w;
}

float ITextEntryControl::TextLeft() { return Layout().x0; }

// ---- keys ----

uint32_t ITextEntryControl::KeyCode(const IKeyPress& key, char32_t c) const
{
  switch (key.VK)
  {
    case kKeyBackspace: return kSpecial | kKeyBackspace;
    case kKeySpace: return ' ';
    case kKeyDelete: return kSpecial | kKeyDelete;
    default: break;
  }
  if (key.VK >= kKeyPageUp && key.VK <= kKeyDown) return kSpecial | (uint32_t)key.VK;
  const IControl* edited = mGraphics ? mGraphics->GetControlInTextEntry() : nullptr;
  if (!edited) return 0;
  if (!PassesFilter(edited->GetParam(0), key, c) || c == 0) return kSpecial | (uint32_t)key.VK;
  return (uint32_t)c;
}

bool ITextEntryControl::OnKeyDown(float, float, const IKeyPress& key)
{
  if (key.C)
  {
    switch (key.VK)
    {
      case 'A': SelectAll(); return true;
      case 'C': CopySelection(); return true;
      case 'V': Paste(); return true;
      case 'X': Cut(); return true;
      case 'Z':
        EditAndRedraw(
          [&] { stb_textedit_key(this, &mState->edit, key.S ? STB_TEXTEDIT_K_REDO : STB_TEXTEDIT_K_UNDO); });
        return true;
      default: break;
    }
  }
  const char32_t c = DecodeKeyChar(key.utf8);
  if (key.VK == kKeyTab) return false;
  if (key.VK == kKeyReturn || key.VK == kKeyEscape)
  {
    // Return and Escape act on the edit and are never typed.
    if (mEditing) key.VK == kKeyReturn ? CommitEdit() : DismissEdit();
    return true;
  }
  uint32_t code = KeyCode(key, c);
  if (code == 0) return false;
  if (!(code & kSpecial) && !key.C && code > 0xFFFF)
  {
    // A character beyond one UTF-16 unit goes in as its surrogate pair, replacing the
    // selection like a typed one.
    const std::u16string pair = ToUTF16(key.utf8);
    return EditAndRedraw([&] { stb_textedit_paste(this, &mState->edit, pair.data(), (int)pair.size()); });
  }
  if (key.C) code |= kCommand;
  if (key.A) code |= kOption;
  if (key.S) code |= kShift;
  return EditAndRedraw([&] { stb_textedit_key(this, &mState->edit, code); });
}

// ---- pointer and edit menu ----

void ITextEntryControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  if (mRECT.Empty() || !mRECT.Contains(x, y))
  {
    CommitEdit();
    return;
  }
  if (mod.L)
  {
    EditAndRedraw([&] { stb_textedit_click(this, &mState->edit, x, y - mRECT.T); });
  }
  else if (mod.R && mGraphics)
  {
    mGraphics->CreatePopupMenu(*this, mEditMenu, IRECT(x, y, x, y), 0);
  }
}

void ITextEntryControl::OnPopupMenuSelection(IPopupMenu* menu, int)
{
  switch (menu ? menu->GetChosenItemIdx() : -1)
  {
    case 0: Cut(); break;
    case 1: CopySelection(); break;
    case 2: Paste(); break;
    default: break;
  }
}

void ITextEntryControl::OnMouseDrag(float x, float y, float, float, const IMouseMod& mod)
{
  if (mod.L) EditAndRedraw([&] { stb_textedit_drag(this, &mState->edit, x, y - mRECT.T); });
}

void ITextEntryControl::OnMouseUp(float x, float y, const IMouseMod& mod)
{
  if (!mod.L) return;
  EditAndRedraw([&] { stb_textedit_drag(this, &mState->edit, x, y - mRECT.T); });
  SetDirty(true, -1);
}

void ITextEntryControl::OnMouseDblClick(float, float, const IMouseMod&) { SelectAll(); }

// ---- clipboard ----

void ITextEntryControl::CopySelection()
{
  const int lo = SelectionStart(), hi = std::min(SelectionEnd(), (int)mChars.size());
  if (lo >= hi || !mGraphics) return;
  mGraphics->SetTextInClipboard(ToUTF8(mChars.substr((size_t)lo, (size_t)(hi - lo))).c_str());
}

void ITextEntryControl::Cut()
{
  CopySelection();
  EditAndRedraw([this] { stb_textedit_cut(this, &mState->edit); });
}

void ITextEntryControl::Paste()
{
  KIT_String str;
  if (!mGraphics || !mGraphics->GetTextFromClipboard(str)) return;
  const std::u16string text = ToUTF16(str.Get());
  EditAndRedraw([&] { stb_textedit_paste(this, &mState->edit, text.data(), (int)text.size()); });
}

// ---- ending ----

void ITextEntryControl::Close()
{
  mEditing = false;
  SetTargetAndDrawRECTs(IRECT());
}

void ITextEntryControl::CommitEdit()
{
  Close();
  if (mGraphics)
  {
    mGraphics->SetControlValueAfterTextEdit(GetStr().c_str());
    mGraphics->SetAllControlsDirty();
  }
}

void ITextEntryControl::DismissEdit()
{
  Close();
  if (mGraphics)
  {
    mGraphics->ClearInTextEntryControl();
    mGraphics->SetAllControlsDirty();
  }
}

// ---- caret and drawing ----

// Shows the caret for the first half of every second while the edit is open.
void ITextEntryControl::StartBlink()
{
  mDrawCursor = true;
  SetAnimation(
    [](IControl* c) {
      auto* self = static_cast<ITextEntryControl*>(c);
      const double progress = c->GetAnimationProgress();
      if (progress > 0.5 && self->mDrawCursor)
      {
        self->mDrawCursor = false;
        self->Redraw();
      }
      if (progress > 1.0) c->OnEndAnimation();
    },
    1000);
}

// The next blink while editing; once closed, the blink stops so that nothing redraws.
void ITextEntryControl::OnEndAnimation()
{
  if (mEditing)
    SetDirty(true, -1);
  else
  {
    SetAnimation(nullptr);
    mDrawCursor = false;
  }
}

void ITextEntryControl::Draw(ICanvas& g)
{
  g.FillRect(mText.mTextEntryBGColor, mRECT);
  const Row row = Layout();
  const float inset = 0.1f * mText.mSize;
  const IRECT band(0.f, mRECT.T + row.ymin + inset, 0.f, mRECT.T + row.ymax - inset);
  if (SelectionStart() != SelectionEnd())
  {
    const IBlend blend(kBlendDefault, 0.2f);
    g.FillRect(mText.mTextEntryFGColor,
               IRECT(row.x0 + WidthBefore(SelectionStart()), band.T, row.x0 + WidthBefore(SelectionEnd()), band.B),
               &blend);
  }
  g.DrawText(mText, GetStr().c_str(), mRECT);
  if (SelectionStart() == SelectionEnd() && mDrawCursor)
  {
    const float x = row.x0 + WidthBefore(Cursor());
    g.FillRect(mText.mTextEntryFGColor, IRECT(std::round(x - 1.f), band.T, std::round(x), band.B));
  }
}

}  // namespace ideck::icanvas
