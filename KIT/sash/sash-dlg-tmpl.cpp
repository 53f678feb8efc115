// Dialog templates and the control makers. Sections: creation state and rectangles -
// makers - the generic maker and its class table - templates - custom creators.
//
// Rectangles come in dialog units and are placed by the creation state: scaled, offset, and
// for an upward (unflipped) parent measured from its top. With auto-right layout on, a
// control that grew (sized to fit its text) pushes the next control of its row right.
#include "KIT/sash/sash-dlg-tmpl.h"

#include "KIT/sash/sash-ctrl.h"
#include "KIT/sash/sash-gdi.h"
#include "KIT/sash/sash-shell.h"
#include "KIT/sash/sash-treeview.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

using platform::Rect;
using platform::Ref;
using platform::View;

namespace {

// ---------------------------------------------------------------------------------------
// Creation state and rectangles

struct CreationState
{
  // A negative yscale marks an owner whose y runs downward; MakeCoords uses its sign to pick the
  // placement formula and its absolute value as the scale.
  double xoffset = 0, yoffset = 0, xscale = 1, yscale = 1;
  double parentHeight = 100;
  View* owner = nullptr;
  bool autoRight = false;
  bool sizeToFit = false;
  // Auto-right memory of the last placed control: its right edge without any shift, its vertical
  // middle, and how far the next control in the row must move.
  double lastRight = 0, lastMiddle = -100, shift = 0;
  // Counts the radio groups begun since the last SASH_MakeSetCurParms; the low three bits become
  // the action number of a radio button.
  int radioGroups = 0;
};
CreationState g_state;

struct CreatorNode
{
  // Compared by address, so a creator has one node however often it is registered; uses holds the
  // number of registrations still to be undone.
  SASH_ControlCreator creator;
  int uses;
};
std::vector<CreatorNode> g_creators;

// The cast truncates toward zero after adding the half, so 2.5 gives 3 and -2.5 gives -2.
int RoundHalf(double v) { return (int)(v + 0.5); }

enum CoordOptions : unsigned
{
  // Set for controls that sit in rows. Without it MakeCoords neither reads nor changes the
  // auto-right memory.
  kAutoRight = 1,
  kUnscaledHeight = 2,
};

// With both scales 1.5 and a parent 200 high, (10, 20, 40, 14) becomes left 15, width 60, height
// 21. An unflipped parent gets y = 200 - 30 - 21 = 149, a flipped one y = 30.
Rect MakeCoords(int x, int y, int w, int h, unsigned options)
{
  // Width and height both negative mean the rectangle is already final: the signs are dropped, and
  // scale, offsets and auto-right are skipped.
  if (w < 0 && h < 0) return {(double)-x, (double)-y, (double)-w, (double)-h};
  const CreationState& s = g_state;
  const double left = (x + s.xoffset) * s.xscale;
  const double width = w * s.xscale;
  const double height = h * ((options & kUnscaledHeight) ? 1 : std::fabs(s.yscale));
  const double top =
    s.yscale < 0 ? std::fabs(s.yscale) * (y + s.yoffset) : s.parentHeight - (y + s.yoffset) * s.yscale - height;
  Rect r{(double)RoundHalf(left), (double)RoundHalf(top), (double)RoundHalf(width), (double)RoundHalf(height)};
  if (!(options & kAutoRight) || !g_state.autoRight) return r;
  const double unshifted = r.x;
  // The same row means the last middle falls within this control's height and the gap to the last
  // right edge is under 32. A label laid out from 10 to 60 but fitted to end at 80 leaves a shift
  // of 20, so a control at 64 moves to 84.
  if (std::fabs(r.x - s.lastRight) < 32 && r.y <= s.lastMiddle && s.lastMiddle < r.y + r.h) r.x += (int)s.shift;
  // The right edge is stored without the shift, so NoteShift measures the shift this control
  // received plus its own growth, and the push carries along the whole row.
  g_state.lastRight = unshifted + r.w;
  g_state.lastMiddle = r.y + r.h / 2;
  // The shift is used up even when this control was in another row, so it cannot leak into a later
  // one.
  g_state.shift = 0;
  return r;
}

// After an auto-right control was created, sized and added: how far it pushes the next one.
void NoteShift(View* v)
{
  // Signed: a label fitted narrower than its rectangle gives a negative shift and pulls its
  // neighbour left. Must run after the final SetFrame, as it reads the real right edge.
  if (g_state.autoRight) g_state.shift = v->Frame().MaxX() - g_state.lastRight;
}

void ApplyFont(SashControl* c)
{
  // From a scale of 1.81 upward the control keeps the font it was constructed with.
  if (g_state.xscale < 1)
    c->SetFont(8);
  else if (g_state.xscale < 1.81)
    c->SetFont(10);
}

// A caption with its '&' markers taken out.
std::string Filtered(const char* text)
{
  char* f = SASH_CStringToCFString_FilterPrefix(text);
  std::string out = f ? f : "";
  // The filter hands back a heap copy that is released here; a null result becomes an empty
  // caption.
  free(f);
  return out;
}

// Common steps: tag, target, hidden bit, frame, added to the owner.
void Place(SashControl* c, int id, const Rect& frame, int style, bool target = true)
{
  c->SetTag(id);
  if (target) c->SetSashTarget(g_state.owner);
  c->SetFrame(frame);
  // Bit 31 of the style is the hidden bit, which makes the int negative. The control is still
  // created and added, so it can be shown later.
  if (style < 0) c->SetHidden(true);
  if (g_state.owner) g_state.owner->AddSubview(c);
}

template <class T>
Ref<T> Make(const Rect& frame)
{
  return Ref<T>(new T(frame));
}

}  // namespace

// Must run before the makers for each view to be filled: they take owner, scale and layout from
// the state set here, which stays in force until the next call.
void SASH_MakeSetCurParms(float xscale, float yscale, float xoffset, float yoffset, HWND parent, bool doauto,
                          bool dosizetofit)
{
  if (parent) SASH_Internal_ClearPrefixRemovals();
  g_state.radioGroups = 0;
  g_state.sizeToFit = dosizetofit;
  g_state.lastRight = 0;
  g_state.lastMiddle = -100;
  g_state.shift = 0;
  g_state.autoRight = doauto;
  g_state.xoffset = xoffset;
  g_state.yoffset = yoffset;
  g_state.xscale = xscale;
  g_state.yscale = yscale;
  g_state.owner = SASH_ViewOrContentOf(parent);
  g_state.parentHeight = 100;
  if (View* o = g_state.owner)
  {
    g_state.parentHeight = o->Bounds().h;
    // The sign is turned only when positive, so a caller that already passed a negative yscale
    // keeps it.
    if (g_state.yscale > 0 && o->IsFlipped()) g_state.yscale = -g_state.yscale;
  }
}

// ---------------------------------------------------------------------------------------
// Makers

namespace {

Ref<Sash_vQuavermill_button> NewPushButton(int style)
{
  Ref<Sash_vQuavermill_button> b(new Sash_vQuavermill_button({}, Sash_vQuavermill_button::Kind::Push));
  if (style & 0x80) b->SetImageCell(true);
  // Left alignment needs bit 0x100 alone; with 0x200 set as well the button keeps its default
  // alignment.
  if ((style & 0x300) == 0x100) b->SetAlignment(0);
  return b;
}

}  // namespace

HWND SASH_MakeButton(int def, const char* caption, int id, int x, int y, int w, int h, int style)
{
  Ref<Sash_vQuavermill_button> b = NewPushButton(style);
  ApplyFont(b.get());
  // As in Win32, a pointer value below 0x10000 is an integer resource id, not text, and must not
  // be read. Null takes this path too.
  b->SetSashText((uintptr_t)caption < 0x10000 ? "ICONTEMP" : Filtered(caption));
  Place(b.get(), id, MakeCoords(x, y, w, h, kAutoRight), style);
  NoteShift(b.get());
  // Done after Place, because the window that records its default button is reached through the
  // owner and expects a finished control.
  if (def)
  {
    b->SetDefaultButton(true);
    if (g_state.owner && g_state.owner->GetWindow())
      SASH_Internal_SetDefaultButton(SASH_HandleOf(g_state.owner->GetWindow()), SASH_HandleOf(b.get()));
  }
  return SASH_HandleOf(b.get());
}

HWND SASH_MakeEditField(int id, int x, int y, int w, int h, int style)
{
  // Computed once ahead of the branch, since each auto-right call to MakeCoords consumes the
  // pending shift.
  const Rect frame = MakeCoords(x, y, w, h, kAutoRight);
  // Either scroll bar bit selects the multi-line text view; 0x800 is the Win32 read-only bit and
  // 0x20, below, the password bit.
  if (style & 0x300000)
  {
    // Multi-line: the text view scrolls its own lines.
    Ref<Sash_vQuavermill_textview> t = Make<Sash_vQuavermill_textview>({});
    t->SetEditable(!(style & 0x800));
    ApplyFont(t.get());
    Place(t.get(), id, frame, style);
    NoteShift(t.get());
    return SASH_HandleOf(t.get());
  }
  Ref<Sash_vQuavermill_textfield> f = Make<Sash_vQuavermill_textfield>({});
  f->SetPassword(style & 0x20);
  f->SetEditable(!(style & 0x800));
  f->SetSelectable(true);
  ApplyFont(f.get());
  f->InitColors(SASH_osx_is_dark_mode(0) ? 1 : 0);
  if (style & 1)
    f->SetAlignment(1);
  else if (style & 2)
    f->SetAlignment(2);
  // The absolute value lets a rectangle given with negative sizes follow the same rule: 14 or -14
  // stays on one line, 20 or -20 wraps.
  f->SetWraps(std::abs(h) > 19);
  Place(f.get(), id, frame, style);
  NoteShift(f.get());
  return SASH_HandleOf(f.get());
}

namespace {

// Leaves NoteShift to the callers, because SASH_MakeLabel may still change the width after
// placement.
Ref<Sash_vQuavermill_textfield> NewLabel(int id, const char* text, int x, int y, int w, int h, int style)
{
  Ref<Sash_vQuavermill_textfield> f = Make<Sash_vQuavermill_textfield>({});
  f->SetEditable(false);
  f->SetSelectable(false);
  f->SetBordered(false);
  f->SetDrawsBackground(false);
  ApplyFont(f.get());
  if (text && *text) f->SetSashText(Filtered(text));
  f->SetWraps(h > 12);
  // A label reports to the owner only with bit 0x100, the Win32 notify style for static controls.
  Place(f.get(), id, MakeCoords(x, y, w, h, kAutoRight), style, (style & 0x100) != 0);
  return f;
}

// Only the right edge moves. The width is rounded up so that a fractional text width is not cut
// off.
void SizeLabelToFit(Sash_vQuavermill_textfield* f)
{
  Rect r = f->Frame();
  r.w = std::ceil(f->FittingWidth());
  f->SetFrame(r);
}

}  // namespace

HWND SASH_MakeLabel(int align, const char* text, int id, int x, int y, int w, int h, int style)
{
  Ref<Sash_vQuavermill_textfield> f = NewLabel(id, text, x, y, w, h, style);
  f->SetAlignment(align < 0 ? 0 : align == 0 ? 1 : 2);
  // The length is that of the raw text, '&' included; one-character labels such as ":" keep the
  // width they were given.
  if (g_state.sizeToFit && text && strlen(text) >= 2) SizeLabelToFit(f.get());
  NoteShift(f.get());
  return SASH_HandleOf(f.get());
}

HWND SASH_MakeCheckBox(const char* caption, int id, int x, int y, int w, int h, int style)
{
  // The kind is read from the low four bits after the 3 is merged in, so the caller should leave
  // them clear: 6 | 3 gives 7, which makes a push button.
  return SASH_MakeControl(caption, id, "Button", style | 3, x, y, w, h, 0);
}

HWND SASH_MakeListBox(int id, int x, int y, int w, int h, int style)
{
  return SASH_MakeControl("", id, "SysListView32_LB", style, x, y, w, h, 0);
}

HWND SASH_MakeGroupBox(const char* caption, int id, int x, int y, int w, int h, int style)
{
  Ref<Sash_vQuavermill_box> b(new Sash_vQuavermill_box({}, 0));
  b->SetSashText(Filtered(caption));
  b->SetTag(id);
  if ((style & 0x300) == 0x300) b->SetAlignment(1);
  // Grown by one unit above and two below. Without the auto-right option a frame around a row does
  // not disturb the spacing of the controls inside it.
  b->SetFrame(MakeCoords(x, y - 1, w, h + 3, 0));
  if (g_state.owner) g_state.owner->AddSubviewPositioned(b.get(), false, nullptr);
  return SASH_HandleOf(b.get());
}

HWND SASH_MakeCombo(int id, int x, int y, int w, int, int style)
{
  Ref<SashComboControl> c;
  Rect frame;
  if ((style & 3) == 3)
  {
    // The height is in points and escapes the scale: at a yscale of 1.5 the list stays 18 high
    // rather than 27, while x, y and width are still scaled.
    frame = MakeCoords(x, y, w, 18, kAutoRight | kUnscaledHeight);
    c = new Sash_vQuavermill_pub({});
  }
  else
  {
    frame = MakeCoords(x, y - 1, w, 22, kAutoRight | kUnscaledHeight);
    c = new Sash_vQuavermill_cbox({});
  }
  c->SetFont(10);
  c->SetSashStyle(style);
  Place(c.get(), id, frame, style);
  NoteShift(c.get());
  return SASH_HandleOf(c.get());
}

// ---------------------------------------------------------------------------------------
// The generic maker

namespace {

// A new radio group starts with the group bit, as the first subview, after anything but a
// layer button, or after a button that started a group itself.
bool StartsRadioGroup(int style)
{
  if (style & WS_GROUP) return true;
  View* o = g_state.owner;
  if (!o || o->Subviews().empty()) return true;
  // Relies on the makers appending to the owner, so that the last subview is the control made just
  // before this one.
  auto* last = dynamic_cast<Sash_vQuavermill_button*>(o->Subviews().back().get());
  return !last || (last->SashGetRadioFlags() & 2);
}

HWND MakeStyledButton(const char* caption, int id, int x, int y, int w, int h, int style)
{
  using Kind = Sash_vQuavermill_button::Kind;
  Ref<Sash_vQuavermill_button> b;
  int action = 1;
  // The low four bits carry the Win32 button type: 3 check box, 6 three-state check box, 9 radio
  // button, 11 owner-drawn. Other values become push buttons.
  switch (style & 0xF)
  {
    case 3:
    case 6:
      b = new Sash_vQuavermill_button({}, Kind::Check);
      b->SetButtonKind(Kind::Check, (style & 0xF) == 6, false);
      break;
    case 9:
    {
      const bool groupStart = (style & WS_GROUP) != 0;
      // Must be asked before the new button is added, since it looks at the owner's last subview.
      if (StartsRadioGroup(style)) g_state.radioGroups++;
      b = new Sash_vQuavermill_button({}, Kind::Radio);
      b->SetButtonKind(Kind::Radio, false, groupStart);
      b->SashSetRadioFlags(groupStart ? 3 : 1);
      // Cut to 0 to 7: group 1 gets action 1, group 8 gets 0, and group 9 shares 1 with the first.
      action = g_state.radioGroups & 7;
      break;
    }
    case 11: b = new Sash_vQuavermill_button({}, Kind::OwnerDrawn); break;
    default: b = NewPushButton(style); break;
  }
  ApplyFont(b.get());
  b->SetSashText(Filtered(caption));
  if (style & 0x20) b->SetCheckOnRight(true);
  b->SetTag(id);
  // Place always sets the target without an action number, so its steps are repeated here to pass
  // the radio group's.
  b->SetSashTarget(g_state.owner, action);
  b->SetFrame(MakeCoords(x, y, w, h, kAutoRight));
  if (style < 0) b->SetHidden(true);
  if (g_state.owner) g_state.owner->AddSubview(b.get());
  NoteShift(b.get());
  return SASH_HandleOf(b.get());
}

// Three high style bits, tested in this order, redirect to the dedicated makers and are masked off
// first. Bit 31 survives the masks, so a hidden button stays hidden.
HWND MakeButtonByStyle(const char* caption, int id, int x, int y, int w, int h, int style)
{
  if (style & 0x20000000) return SASH_MakeGroupBox(caption, id, x, y, w, h, style & ~0x20000000);
  if (style & 0x10000000) return SASH_MakeButton(1, caption, id, x, y, w, h, (int)(style & 0xCFFFFFFF));
  if (style & 0x08000000) return SASH_MakeButton(0, caption, id, x, y, w, h, (int)(style & 0xC7FFFFFF));
  return MakeStyledButton(caption, id, x, y, w, h, style);
}

HWND MakeStatic(const char* caption, int id, int x, int y, int w, int h, int style)
{
  const int kind = style & 0x1f;
  // Win32's etched lines and etched frame: drawn as a box, with no text, no target and no part in
  // auto-right layout.
  if (kind == 16 || kind == 17 || kind == 18)
  {
    Ref<Sash_vQuavermill_box> b(new Sash_vQuavermill_box({}, kind));
    b->SetTag(id);
    b->SetFrame(MakeCoords(x, y, w, h, 0));
    if (g_state.owner) g_state.owner->AddSubview(b.get());
    return SASH_HandleOf(b.get());
  }
  Ref<Sash_vQuavermill_textfield> f = NewLabel(id, caption, x, y, w, h, style);
  f->SetAlignment(kind == 1 ? 1 : kind == 2 ? 2 : 0);
  // Overrides the wrapping NewLabel chose from the height: this is the Win32 left-aligned style
  // without word wrap.
  if (kind == 12) f->SetWraps(false);
  NoteShift(f.get());
  // The control is kept but not shown, so its id can still be looked up in the dialog.
  if (kind == 4) f->SetHidden(true);
  return SASH_HandleOf(f.get());
}

HWND MakeSlider(int id, const char* className, int x, int y, int w, int h, int style)
{
  Ref<Sash_vQuavermill_slider> s = Make<Sash_vQuavermill_slider>({});
  s->SetMinValue(0);
  s->SetMaxValue(1000);
  s->SetMini(!strcasecmp(className, "msctls_trackbar32"));
  Place(s.get(), id, MakeCoords(x, y, w, h, 0), style);
  return SASH_HandleOf(s.get());
}

HWND MakeTabs(int id, int x, int y, int w, int h, int style)
{
  Ref<Sash_vQuavermill_tabview> t = Make<Sash_vQuavermill_tabview>({});
  // Tabs report through the notification window, which is why Place is told to set no target.
  t->SetNotificationWindow(g_state.owner);
  Place(t.get(), id, MakeCoords(x, y - 1, w, h + 6, 0), style, false);
  if (auto* lv = dynamic_cast<Sash_vQuavermill_hwnd*>(g_state.owner)) lv->SetAllowNoMiddleMan(false);
  return SASH_HandleOf(t.get());
}

HWND MakeProgress(int id, int x, int y, int w, int h, int style)
{
  Ref<Sash_vQuavermill_progind> p = Make<Sash_vQuavermill_progind>({});
  Place(p.get(), id, MakeCoords(x, y, w, h, 0), style, false);
  return SASH_HandleOf(p.get());
}

HWND FromCustomCreators(const char* caption, int id, const char* className, int style, int x, int y, int w, int h,
                        int exstyle)
{
  // No auto-right here: when the creators all decline, the built-in maker computes the rectangle
  // again, and the pending shift must still be there for it.
  const Rect r = MakeCoords(x, y, w, h, 0);
  const std::vector<CreatorNode> creators = g_creators;  // a creator may register others
  for (const CreatorNode& n : creators)
  {
    HWND made = n.creator(SASH_HandleOf(g_state.owner), caption, id, className, style, RoundHalf(r.x), RoundHalf(r.y),
                          RoundHalf(r.w), RoundHalf(r.h));
    // The first creator to return a control wins, in order of registration; null means it does not
    // handle the class.
    if (!made) continue;
    if (exstyle)
    {
      if (Sash_vQuavermill_hwnd* lv = SASH_LayerViewOf(made)) lv->SashSetExtendedStyle(exstyle);
    }
    return made;
  }
  return nullptr;
}

}  // namespace

// Custom creators are asked first, so they can replace even a built-in class such as "Edit". Names
// are compared without regard to case, and exstyle reaches only custom controls.
HWND SASH_MakeControl(const char* caption, int id, const char* className, int style, int x, int y, int w, int h,
                      int exstyle)
{
  if (!className) return nullptr;
  if (!g_creators.empty())
    if (HWND made = FromCustomCreators(caption, id, className, style, x, y, w, h, exstyle)) return made;
  auto is = [className](const char* name) { return strcasecmp(className, name) == 0; };
  if (is("SysTabControl32")) return MakeTabs(id, x, y, w, h, style);
  if (is("SysListView32") || is("SysListView32_LB"))
    return SASH_HandleOf(
      SASH_CreateListView(g_state.owner, id, is("SysListView32_LB"), style, MakeCoords(x, y, w, h, 0)));
  if (is("SysTreeView32"))
    return SASH_HandleOf(SASH_CreateTreeView(g_state.owner, id, style, MakeCoords(x, y, w, h, 0)));
  if (is("msctls_progress32")) return MakeProgress(id, x, y, w, h, style);
  if (is("Edit")) return SASH_MakeEditField(id, x, y, w, h, style);
  if (is("Static")) return MakeStatic(caption, id, x, y, w, h, style);
  if (is("Button")) return MakeButtonByStyle(caption, id, x, y, w, h, style);
  if (is("SASHhfader") || is("msctls_trackbar32")) return MakeSlider(id, className, x, y, w, h, style);
  if (is("COMBOBOX")) return SASH_MakeCombo(id, x, y, w, h, style);
  return nullptr;
}

// ---------------------------------------------------------------------------------------
// Templates

void SASH_GenerateDialogFromList(const void* entries, int count)
{
  const auto* e = static_cast<const SASH_DialogTemplateEntry*>(entries);
  // A null list creates nothing. The current parent and scale must have been set with
  // SASH_MakeSetCurParms beforehand.
  for (int i = 0; e && i < count; i++, e++)
  {
    // A null kind falls through to the generic branch and gives that control an empty caption.
    const char* k = e->kind ? e->kind : "";
    if (!strcmp(k, "__SASH_BUTTON"))
      SASH_MakeButton(e->flag, e->text, e->id, e->x, e->y, e->w, e->h, e->style);
    else if (!strcmp(k, "__SASH_EDIT"))
      SASH_MakeEditField(e->id, e->x, e->y, e->w, e->h, e->style);
    else if (!strcmp(k, "__SASH_COMBO"))
      SASH_MakeCombo(e->id, e->x, e->y, e->w, 0, e->style);
    else if (!strcmp(k, "__SASH_LISTBOX"))
      SASH_MakeListBox(e->id, e->x, e->y, e->w, e->h, e->style);
    else if (!strcmp(k, "__SASH_GROUP"))
      SASH_MakeGroupBox(e->text, e->id, e->x, e->y, e->w, e->h, e->style);
    else if (!strcmp(k, "__SASH_CHECKBOX"))
      SASH_MakeCheckBox(e->text, e->id, e->x, e->y, e->w, e->h, e->style);
    else if (!strcmp(k, "__SASH_LABEL"))
      SASH_MakeLabel(e->flag, e->text, e->id, e->x, e->y, e->w, e->h, e->style);
    else if (!strcmp(k, "__SASH_ICON"))
      continue;
    else if (e->text && *e->text)
      SASH_MakeControl(k, e->flag, e->text, e->id, e->x, e->y, e->w, e->h, e->style);
  }
}

// ---------------------------------------------------------------------------------------
// Custom creators

void SASH_RegisterCustomControlCreator(SASH_ControlCreator creator)
{
  if (!creator) return;
  for (CreatorNode& n : g_creators)
    if (n.creator == creator)
    {
      // Registering twice keeps the creator's place in the order and then needs two unregister
      // calls before it is dropped.
      n.uses++;
      return;
    }
  g_creators.push_back({creator, 1});
}

void SASH_UnregisterCustomControlCreator(SASH_ControlCreator creator)
{
  if (!creator) return;
  for (auto it = g_creators.begin(); it != g_creators.end(); ++it)
    if (it->creator == creator)
    {
      // Erasing invalidates the iterator, so the function returns at once instead of continuing
      // the loop.
      if (--it->uses <= 0) g_creators.erase(it);
      return;
    }
}
