// The window tree and window attributes: finding and walking windows, window longs,
// texts and class names, caption filtering, showing, destroying, enabling, the mouse
// capture and properties.
//
// Sections: tree - window longs - texts - captions - state - capture - properties.
#include "KIT/KIT_ThreadRole.h"
#include "KIT/sash/sash-ctrl.h"
#include "KIT/sash/sash-misc.h"
#include "KIT/sash/sash-wnd.h"
#include "KIT/sash/sash.h"
#include "platform/Window.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <strings.h>

using platform::Ref;
using platform::View;
using platform::Window;

namespace {

// An index out of range in either direction gives nullptr, and GetWindow relies on that to end a
// sibling walk: stepping back from child 0 asks for -1, stepping on from the last of three asks
// for 3.
View* SubviewAt(View* parent, long index)
{
  if (!parent || index < 0 || index >= (long)parent->Subviews().size()) return nullptr;
  return parent->Subviews()[index].get();
}

// Compares addresses, not tags or texts; parent must not be null.
long IndexIn(View* parent, View* v)
{
  const auto& s = parent->Subviews();
  for (size_t i = 0; i < s.size(); i++)
    if (s[i].get() == v) return (long)i;
  return -1;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Tree

HWND SASH_NavigateUpScrollClipViews(HWND h)
{
  // Scroll views arrive with the standard controls; until then a view stands for itself.
  View* v = SASH_ViewOrContentOf(h);
  return v ? SASH_HandleOf(v) : nullptr;
}

// Answers TRUE for an open top-level window, for its content view, and for a view inside a window
// whose content view is a Sash_vQuavermill_hwnd. The first loop only compares addresses, so h may
// be stale there.
BOOL IsWindow(HWND h)
{
  if (!h) return FALSE;
  for (Window* w : Window::Windows())
    if (SASH_HandleOf(w) == h || SASH_HandleOf(w->ContentView()) == h) return TRUE;
  View* v = SASH_ViewOf(h);
  if (!v) return FALSE;
  Window* w = v->GetWindow();
  // A view that is attached to no window, or whose window is closed, does not count as a window
  // even though the object is still live.
  return w && !w->IsClosed() && dynamic_cast<Sash_vQuavermill_hwnd*>(w->ContentView()) ? TRUE : FALSE;
}

// A view counts as visible only when neither it nor an ancestor is hidden and its window is on
// screen. A view without a window is judged by the hidden flags alone.
BOOL IsWindowVisible(HWND h)
{
  if (View* v = SASH_ViewOf(h))
  {
    Window* w = v->GetWindow();
    if (w && !w->IsVisible()) return FALSE;
    return !v->IsHiddenOrHasHiddenAncestor();
  }
  if (Window* w = SASH_WindowOf(h)) return w->IsVisible();
  return FALSE;  // NULL, destroyed and foreign handles
}

// The child must be a view handle and may sit at any depth. When parent is a window handle, every
// view in that window qualifies, its content view included.
BOOL IsChild(HWND parent, HWND child)
{
  if (!parent || !child || parent == child) return FALSE;
  View* c = SASH_ViewOf(child);
  if (!c) return FALSE;
  if (Window* w = SASH_WindowOf(parent)) return c->GetWindow() == w;
  if (View* p = SASH_ViewOf(parent)) return c != p && c->IsDescendantOf(p);
  return FALSE;
}

// An inner view answers its superview. A content view or a window handle moves up between windows
// instead: first the platform's parent window, then the SASH owner, in both cases answering that
// window's content view and not the window.
HWND GetParent(HWND h)
{
  if (View* v = SASH_ViewOf(SASH_NavigateUpScrollClipViews(SASH_ViewOf(h) ? h : nullptr)))
  {
    if (!SASH_IsContentView(v)) return SASH_HandleOf(v->Superview());
    // From here a content view is treated like its window handle, so both kinds share the lookup
    // below.
    h = SASH_HandleOf(v->GetWindow());
  }
  Window* w = SASH_WindowOf(h);
  if (!w) return nullptr;
  if (Window* p = w->ParentWindow())
    if (p->ContentView()) return SASH_HandleOf(p->ContentView());
  if (auto* mw = dynamic_cast<Sash_vQuavermill_modelesswindow*>(w))
    if (Window* o = mw->SashGetOwner()) return SASH_HandleOf(o->ContentView());
  return nullptr;
}

HWND GetWindow(HWND h, int code)
{
  View* v = SASH_ViewOrContentOf(h);
  if (!v) return nullptr;
  View* s = SASH_ViewOf(SASH_NavigateUpScrollClipViews(SASH_HandleOf(v)));
  const bool content = SASH_IsContentView(s);
  View* parent = s->Superview();
  switch (code)
  {
    case GW_HWNDFIRST:
    case GW_HWNDLAST:
      // A content view has no siblings to walk, so it is its own first and last; next and previous
      // answer null for it.
      if (content || !parent) return SASH_HandleOf(v);
      return SASH_HandleOf(code == GW_HWNDFIRST ? parent->Subviews().front().get() : parent->Subviews().back().get());
    case GW_HWNDNEXT:
    case GW_HWNDPREV:
      if (content || !parent) return nullptr;
      // With three siblings, GW_HWNDNEXT on index 2 asks SubviewAt for 3 and gets null, which ends
      // loops such as the one in FindWindowEx.
      return SASH_HandleOf(SubviewAt(parent, IndexIn(parent, s) + (code == GW_HWNDNEXT ? 1 : -1)));
    case GW_OWNER:
      if (!content) return SASH_HandleOf(parent);
      // The owner comes back as a window handle here, while GetParent answers the owner's content
      // view.
      if (auto* mw = dynamic_cast<Sash_vQuavermill_modelesswindow*>(s->GetWindow()))
        return SASH_HandleOf(mw->SashGetOwner());
      return nullptr;
    case GW_CHILD: return v->Subviews().empty() ? nullptr : SASH_HandleOf(v->Subviews().front().get());
    default: return nullptr;
  }
}

// Searches direct children only, and the first one with the tag wins. Id 0 means the dialog
// itself, so a child with tag 0 cannot be found this way.
HWND GetDlgItem(HWND dlg, int id)
{
  View* v = SASH_ViewOrContentOf(dlg);
  if (!v) return nullptr;
  if (id == 0) return SASH_HandleOf(v);
  for (auto& s : v->Subviews())
    if (s->Tag() == id) return SASH_HandleOf(s.get());
  return nullptr;
}

// Works in two modes. Without a parent it searches the top-level windows by exact title, so
// windowName is required, and answers a content view. With a parent it walks siblings, and a null
// className or windowName matches anything.
HWND FindWindowEx(HWND parent, HWND after, const char* className, const char* windowName)
{
  char buf[1024];
  // Overwrites buf with the class name, so the caller must be finished with any text it holds
  // there.
  auto classMatches = [&](HWND c) {
    if (!className) return true;
    if (GetClassName(c, buf, sizeof buf) > 0 && strcmp(buf, className) == 0) return true;
    // Every text field passes the "Static" test, editable or not.
    return strcasecmp(className, "Static") == 0 && dynamic_cast<Sash_vQuavermill_textfield*>(SASH_ViewOf(c));
  };
  if (!parent)
  {
    if (!windowName) return nullptr;
    auto windows = Window::Windows();
    size_t i = 0;
    // The search resumes one past after, which may be given as the window or as its content view.
    // If it is not in the list the search fails instead of starting over.
    if (after)
    {
      while (i < windows.size() && SASH_HandleOf(windows[i]) != after &&
             SASH_HandleOf(windows[i]->ContentView()) != after)
        i++;
      if (i == windows.size()) return nullptr;
      i++;
    }
    for (; i < windows.size(); i++)
    {
      if (windows[i]->Title() != windowName || !windows[i]->ContentView()) continue;
      HWND c = SASH_HandleOf(windows[i]->ContentView());
      if (className && !(GetClassName(c, buf, sizeof buf) > 0 && strcmp(buf, className) == 0)) continue;
      return c;
    }
    return nullptr;
  }
  HWND cur;
  if (!after)
  {
    View* p = SASH_ViewOrContentOf(parent);
    if (!p || p->Subviews().empty()) return nullptr;
    cur = SASH_HandleOf(p->Subviews().front().get());
  }
  else
    cur = GetWindow(after, GW_HWNDNEXT);
  // Once after is given the walk follows its siblings and parent is not consulted; otherwise it
  // starts at the parent's first child.
  for (; cur; cur = GetWindow(cur, GW_HWNDNEXT))
  {
    if (!className && !windowName) return cur;
    if (windowName)
    {
      GetDlgItemText(cur, 0, buf, 512);
      // The title comparison comes before classMatches because both use buf.
      if (strcmp(buf, windowName) != 0) continue;
    }
    if (classMatches(cur)) return cur;
  }
  return nullptr;
}

// Answers FALSE as soon as the callback returns zero. A null callback counts as a finished
// enumeration.
BOOL EnumWindows(WNDENUMPROC callback, LPARAM lParam)
{
  if (!callback) return TRUE;
  // References to all windows are taken before the first callback, so a callback that closes
  // windows cannot free one the loop still has to reach.
  std::vector<Ref<Window>> windows;
  for (Window* w : Window::Windows()) windows.push_back(w);
  for (auto& w : windows)
    if (!callback(SASH_HandleOf(w->ContentView()), lParam)) return FALSE;
  return TRUE;
}

namespace {
// Walks depth first, a view before its children. The list of subviews is copied with references,
// since the callback may add, remove or destroy views at this level.
bool EnumChildren(View* parent, WNDENUMPROC callback, LPARAM lParam)
{
  const std::vector<Ref<View>> subs = parent->Subviews();
  for (auto& s : subs)
  {
    if (!callback(SASH_HandleOf(s.get()), lParam)) return false;
    // The children are read only after the callback for s has returned, so subviews it has just
    // added to s are visited as well. A false result unwinds through all levels.
    if (!EnumChildren(s.get(), callback, lParam)) return false;
  }
  return true;
}
}  // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC callback, LPARAM lParam)
{
  View* p = SASH_ViewOf(parent);
  if (!p || !callback) return TRUE;
  // The callback may destroy the parent itself; this reference keeps it valid until the walk ends.
  Ref<View> keep(p);
  return EnumChildren(p, callback, lParam) ? TRUE : FALSE;
}

// Handles three moves: a content view into another view, which dissolves its window; an inner view
// out to a new top-level window; and an inner view to another parent. The last answers the old
// parent, the first answers the new one, and the second answers null.
HWND SetParent(HWND child, HWND newParent)
{
  View* v = SASH_ViewOf(SASH_NavigateUpScrollClipViews(SASH_ViewOf(child) ? child : nullptr));
  if (!v) return nullptr;
  // Taking the view out of its superview or window drops the reference held there, so this one
  // carries it across the move.
  Ref<View> keep(v);
  auto* lv = dynamic_cast<Sash_vQuavermill_hwnd*>(v);
  if (SASH_IsContentView(v))
  {
    View* p = SASH_ViewOrContentOf(newParent);
    // The target may not lie inside the view being moved, as that would make a cycle. The test
    // runs before anything is changed.
    if (!p || p->IsDescendantOf(v)) return nullptr;
    Window* w = v->GetWindow();
    char title[2048];
    GetDlgItemText(SASH_HandleOf(v), 0, title, sizeof title);
    // DestroyWindow sends WM_DESTROY to whatever is the window's content view at that moment. An
    // empty view takes that place first, so that v survives the loss of its window.
    Ref<Sash_vQuavermill_hwnd> empty = Sash_vQuavermill_hwnd::InitChild(nullptr, nullptr, nullptr, 0);
    w->SetContentView(empty.get());
    p->AddSubview(v);
    DestroyWindow(SASH_HandleOf(w));
    // The text was read while v still had its old window and is put back now. An empty text is not
    // written.
    if (title[0]) SetDlgItemText(SASH_HandleOf(v), 0, title);
    return SASH_HandleOf(p);
  }
  if (!newParent)
  {
    char text[2048];
    GetDlgItemText(SASH_HandleOf(v), 0, text, sizeof text);
    v->RemoveFromSuperview();
    // A layer view supplies the window flags and the last top-level owner it carries; other views
    // get a fixed mask and no owner.
    const unsigned mask = lv ? lv->SashCreateWindowFlags() : 15;
    HWND w = SASH_CreateModelessFrameForWindow(SASH_HandleOf(v), lv ? lv->LastTopLevelOwner() : nullptr, mask);
    if (Window* win = SASH_WindowOf(w)) win->Display();
    // Set only after the frame exists: SetDlgItemText then finds v as the content view and titles
    // the new window too.
    if (text[0]) SetDlgItemText(SASH_HandleOf(v), 0, text);
    return nullptr;
  }
  // Read before the removal below, which clears it; this is the return value.
  View* old = v->Superview();
  View* p = SASH_ViewOrContentOf(newParent);
  if (p && (p == v || p->IsDescendantOf(v))) return nullptr;  // a window cannot hold itself
  v->RemoveFromSuperview();
  if (p) p->AddSubview(v);
  return SASH_HandleOf(old);
}

// ---------------------------------------------------------------------------------------
// Window longs

namespace {

// A button's kind in the low bits of its style.
LONG_PTR ButtonStyle(View* v, LONG_PTR s)
{
  if (auto* b = dynamic_cast<Sash_vQuavermill_button*>(v))
  {
    const int r = b->SashGetRadioFlags();
    // A check button gives s | 3, or s | 6 when it allows the mixed state; its radio flags are not
    // looked at.
    if (b->ButtonKind() == Sash_vQuavermill_button::Kind::Check) return s | (b->AllowsMixedState() ? 6 : 3);
    // Must come before the next test, which would take 0x1000 for a radio button because it is
    // nonzero.
    if (r == 0x1000) return s;
    // Bit 1 of r moves to bit 17: r = 3 gives (3 & 2) << 16 = 0x20000, so the result is s |
    // 0x20009, while r = 1 gives s | 9.
    if (r) return s | 9 | ((r & 2) << 16);
    return s | 3;
  }
  if (dynamic_cast<Sash_vQuavermill_pub*>(v)) return s | 3;
  return s;
}

// The style is not stored but worked out from the live view and its window. Inner views get
// WS_CHILD and button bits, content views the frame bits instead. WS_THICKFRAME is reported only
// together with WS_CAPTION, so an untitled resizable window shows neither.
LONG_PTR ReadStyle(View* v)
{
  LONG_PTR s = v->IsHidden() ? 0 : WS_VISIBLE;
  if (!SASH_IsContentView(v)) return ButtonStyle(v, s | WS_CHILD);
  const unsigned mask = v->GetWindow()->StyleMask();
  if (mask & Window::kTitled)
  {
    s |= WS_CAPTION;
    if (mask & Window::kResizable) s |= WS_THICKFRAME;
  }
  return s;
}

// Answers the content view of the owner window as a number, or 0 when there is no owner.
LONG_PTR ReadOwner(HWND h)
{
  Sash_vQuavermill_modelesswindow* w = SASH_OwnerWindowOf(h);
  Window* o = w ? w->SashGetOwner() : nullptr;
  return o ? (LONG_PTR)SASH_HandleOf(o->ContentView()) : 0;
}

// Moves the window of h to the windows owned by the window of the view o (none when o is
// no view in a layer window); answers the old owner's content view.
LONG_PTR WriteOwner(HWND h, HWND o)
{
  Sash_vQuavermill_modelesswindow* w = SASH_OwnerWindowOf(h);
  if (!w) return 0;
  // Read before the links change, because the old owner is the return value.
  const LONG_PTR old = ReadOwner(h);
  Sash_vQuavermill_modelesswindow* next = SASH_ViewOf(o) ? SASH_OwnerWindowOf(o) : nullptr;
  Window* current = w->SashGetOwner();
  // Setting the same owner again leaves the links and their order alone.
  if (next == current) return old;
  // The old owner's list is cleaned before the new owner adds the window, so that it is not listed
  // under two owners at once.
  if (auto* mc = dynamic_cast<Sash_vQuavermill_modelesswindow*>(current)) mc->SashRemoveOwnedWindow(w);
  w->SashSetOwner(nullptr);
  if (next) next->SashAddOwnedWindow(w);
  return old;
}

}  // namespace

// A window handle is read through its content view, and an unknown handle answers 0. Most indexes
// mean something only for a layer view; GWL_ID, GWL_STYLE and GWL_OWNERWINDOW work for other views
// as well.
LONG_PTR GetWindowLong(HWND h, int index)
{
  View* v = SASH_ViewOrContentOf(h);
  if (!v) return 0;
  auto* lv = dynamic_cast<Sash_vQuavermill_hwnd*>(v);
  // Controls keep user data of their own. Without this case they would fall into the switch and
  // answer 0.
  if (index == GWL_USERDATA && !lv)
    if (SashControl* c = dynamic_cast<SashControl*>(v)) return c->GetSashUserData();
  switch (index)
  {
    case GWL_WNDPROC: return lv ? (LONG_PTR)lv->GetSashWindowProc() : 0;
    case DWL_DLGPROC: return lv ? (LONG_PTR)lv->GetSashDialogProc() : 0;
    case GWL_ID: return v->Tag();
    case GWL_STYLE: return ReadStyle(v);
    case GWL_EXSTYLE: return lv ? lv->SashGetExtendedStyle() : 0;
    case GWL_USERDATA: return lv ? lv->GetSashUserData() : 0;
    case GWL_OWNERWINDOW: return ReadOwner(h);
    // Any other index is an offset into the extra data, where values outside 0 to 255 read as 0.
    default: return lv ? lv->GetSashExtraData(index) : 0;
  }
}

// Answers the previous value except for GWL_STYLE, which answers 0. Views that are not layer views
// are passed on to SASH_SetControlLong.
LONG_PTR SetWindowLong(HWND h, int index, LONG_PTR value)
{
  // Handled before the view is resolved, since WriteOwner finds the windows on both sides itself.
  if (index == GWL_OWNERWINDOW) return WriteOwner(h, (HWND)value);
  View* v = SASH_ViewOrContentOf(h);
  auto* lv = dynamic_cast<Sash_vQuavermill_hwnd*>(v);
  if (!lv) return SASH_SetControlLong(h, index, value);
  LONG_PTR old = 0;
  switch (index)
  {
    case GWL_WNDPROC:
      old = (LONG_PTR)lv->GetSashWindowProc();
      lv->SetSashWindowProc((SASH_WndProc)value);
      return old;
    case DWL_DLGPROC:
      old = (LONG_PTR)lv->GetSashDialogProc();
      lv->SetSashDialogProc((SASH_DlgProc)value);
      return old;
    case GWL_ID:
      old = (int)lv->Tag();
      lv->SetTag((int)value);
      return old;
    case GWL_STYLE:
      // Only the caption and thick-frame bits of a content view are acted on, and only when they
      // differ from the current ones. Going from WS_CAPTION to WS_CAPTION | WS_THICKFRAME rebuilds
      // the window; changing WS_VISIBLE here does nothing, that is ShowWindow's work.
      if (SASH_IsContentView(v) &&
          (ReadStyle(v) & (WS_CAPTION | WS_THICKFRAME)) != (value & (WS_CAPTION | WS_THICKFRAME)))
        SASH_RebuildTopLevelWindow(v->GetWindow(), (unsigned)value);
      return 0;
    case GWL_EXSTYLE:
      old = lv->SashGetExtendedStyle();
      lv->SashSetExtendedStyle((int)value);
      return old;
    case GWL_USERDATA:
      old = lv->GetSashUserData();
      lv->SetSashUserData(value);
      return old;
    default:
      if (index < 0 || index > 255) return 0;
      old = lv->GetSashExtraData(index);
      lv->SetSashExtraData(index, value);
      return old;
  }
}

// ---------------------------------------------------------------------------------------
// Texts

namespace {

// The object whose text a handle shows: a content view stands for its window.
bool ReadText(HWND h, std::string* out)
{
  View* v = SASH_ViewOf(h);
  Window* w = SASH_WindowOf(h);
  // A content view of another class has no layer text, so its window's title is the fallback. If
  // it is a SashControl, the control's own text still comes first.
  if (v && SASH_IsContentView(v) && !dynamic_cast<Sash_vQuavermill_hwnd*>(v)) w = v->GetWindow();
  if (auto* lv = dynamic_cast<Sash_vQuavermill_hwnd*>(v))
  {
    *out = lv->OnSashGetText();
    return true;
  }
  if (auto* c = dynamic_cast<SashControl*>(v))
  {
    *out = c->GetSashText();
    return true;
  }
  if (w)
  {
    *out = w->Title();
    return true;
  }
  return false;
}

}  // namespace

// The buffer is emptied before anything can fail, so callers may read it without checking the
// result. A text longer than the buffer is cut and still answers TRUE.
BOOL GetDlgItemText(HWND dlg, int id, char* buf, int size)
{
  if (buf && size > 0) buf[0] = 0;
  if (!buf) return FALSE;
  HWND h = id ? GetDlgItem(dlg, id) : dlg;
  std::string text;
  if (!h || !ReadText(h, &text)) return FALSE;
  lstrcpyn(buf, text.c_str(), size);
  return TRUE;
}

// Counts bytes of the whole text, without the final NUL, so a buffer for GetDlgItemText needs one
// more.
int GetWindowTextLength(HWND h)
{
  std::string text;
  return h && ReadText(h, &text) ? (int)text.size() : 0;
}

BOOL SetDlgItemText(HWND dlg, int id, const char* text)
{
  HWND h = id ? GetDlgItem(dlg, id) : dlg;
  if (!h) return FALSE;
  if (!text) text = "";
  View* v = SASH_ViewOf(h);
  // For a content view the title is written in addition to the view's own text. ReadText prefers
  // the view's text, so writing only the title would leave the two out of step.
  if (v && SASH_IsContentView(v)) v->GetWindow()->SetTitle(text);
  if (auto* lv = dynamic_cast<Sash_vQuavermill_hwnd*>(v))
  {
    lv->OnSashSetText(text);
    return TRUE;
  }
  if (auto* c = dynamic_cast<SashControl*>(v))
  {
    c->SetSashText(text);
    return TRUE;
  }
  if (Window* w = SASH_WindowOf(h))
  {
    w->SetTitle(text);
    return TRUE;
  }
  return FALSE;
}

// Answers the number of bytes copied, after any cut to size, and 0 when the handle has no class
// name. FindWindowEx depends on that 0 to tell a missing name from a match.
int GetClassName(HWND h, char* buf, int size)
{
  if (!h || !buf || size < 1) return 0;
  buf[0] = 0;
  auto* lv = SASH_LayerViewOf(h);
  const char* name = lv ? lv->GetSashClass() : nullptr;
  if (SashControl* c = SASH_ControlOf(h)) name = c->GetSashClass();
  if (!name) return 0;
  lstrcpyn(buf, name, size);
  return (int)strlen(buf);
}

void SASH_SetClassName(HWND h, const char* name)
{
  if (Sash_vQuavermill_hwnd* lv = SASH_LayerViewOf(h)) lv->SetSashClass(name);
}

// ---------------------------------------------------------------------------------------
// Captions

namespace {

// Each entry: the filtered caption, NUL, the caption as given, NUL.
std::deque<std::string>& PrefixRemovals()
{
  static std::deque<std::string> list;
  return list;
}

}  // namespace

// Removes the '&' markers from a caption and remembers the original for
// SASH_GetRecentPrefixRemoval. A doubled '&' leaves one and a trailing one vanishes: "Save &&
// &Close&" becomes "Save & Close".
char* SASH_CStringToCFString_FilterPrefix(const char* text)
{
  if (!text) text = "";
  // The scan stops at 1025 bytes, enough to tell that a text is too long. Texts of 1024 bytes or
  // more are passed on unfiltered, and neither they nor texts without '&' are recorded.
  const size_t len = strnlen(text, 1025);
  const char* amp = static_cast<const char*>(memchr(text, '&', std::min<size_t>(len, 1024)));
  if (!amp || len >= 1024) return SASH_CStringToCFString(text);
  std::string filtered;
  for (size_t i = 0; i < len; i++)
  {
    if (text[i] != '&')
      filtered += text[i];
    else if (i + 1 < len)
      filtered += text[++i];
  }
  auto& list = PrefixRemovals();
  // The oldest entry goes before the new one is added, so the list holds at most 257.
  if (list.size() >= 257) list.pop_front();
  list.push_back(filtered + '\0' + text);
  return SASH_CStringToCFString(filtered.c_str());
}

void SASH_Internal_ClearPrefixRemovals() { PrefixRemovals().clear(); }

// The pointer leads into the list entry itself. It stays good until that entry is pushed out by
// later captions or SASH_Internal_ClearPrefixRemovals empties the list, so callers should copy
// what they keep.
const char* SASH_GetRecentPrefixRemoval(const char* filtered)
{
  if (!filtered) return nullptr;
  for (const std::string& e : PrefixRemovals())
    if (strcmp(e.c_str(), filtered) == 0) return e.c_str() + strlen(e.c_str()) + 1;
  return nullptr;
}

// ---------------------------------------------------------------------------------------
// State

void ShowWindow(HWND h, int cmd)
{
  // A window handle is fully handled in this block. Content views come back to it through the call
  // at the end of the function.
  if (Window* w = SASH_WindowOf(h))
  {
    Ref<Window> keep(w);
    switch ((unsigned)cmd)
    {
      case SW_HIDE: w->OrderOut(); break;
      case SW_SHOWNA:
        // RunDialogCreation sets this flag when a hidden dialog asked for focus. It is used up by
        // the first SW_SHOWNA, so later ones no longer take the keyboard.
        if (auto* mw = dynamic_cast<Sash_vQuavermill_modelesswindow*>(w); mw && mw->m_wantInitialKeyWindowOnShow)
        {
          mw->m_wantInitialKeyWindowOnShow = false;
          w->MakeKeyAndOrderFront();
        }
        else
          w->OrderFront();
        break;
      case SW_SHOW: w->MakeKeyAndOrderFront(); break;
      case SW_SHOWMINIMIZED: w->Miniaturize(); break;
      case SW_SHOWMAXIMIZED:
        // Zoom switches between the two states, so it is called only when the window is not yet in
        // the wanted one.
        if (!w->IsZoomed()) w->Zoom();
        w->OrderFront();
        break;
      case SW_NORMAL:
        if (w->IsZoomed()) w->Zoom();
        w->OrderFront();
        break;
      default: break;
    }
    return;
  }
  View* v = SASH_ViewOf(SASH_NavigateUpScrollClipViews(SASH_ViewOf(h) ? h : nullptr));
  if (!v) return;
  Ref<View> keep(v);
  switch ((unsigned)cmd)
  {
    case SW_SHOWNA:
    case SW_SHOW:
    case SW_SHOWMAXIMIZED:
    case SW_NORMAL: v->SetHidden(false); break;
    case SW_HIDE:
      // Focus is taken away before the view disappears, or keystrokes would go on to something
      // hidden.
      if (Window* w = v->GetWindow(); w && w->FirstResponder() && w->FirstResponder()->IsDescendantOf(v))
        w->MakeFirstResponder(nullptr);
      if (!v->IsHidden())
      {
        // The superview must repaint the area the view covered. A content view has nothing behind
        // it to repaint.
        if (!SASH_IsContentView(v) && v->Superview()) v->Superview()->SetNeedsDisplayInRect(v->Frame());
        v->SetHidden(true);
      }
      break;
    // Other commands end here and are not forwarded, so SW_SHOWMINIMIZED works on a window handle
    // only.
    default: return;
  }
  if (SASH_IsContentView(v)) ShowWindow(SASH_HandleOf(v->GetWindow()), cmd);
}

// Runs at most two rounds. An inner view is told, then removed from its superview. A content view
// is told, then h becomes its window and the second round closes that. Main thread only.
void DestroyWindow(HWND h)
{
  QM_ASSERT_ROLE(kit::ThreadRole::kMain,
                 "windows are destroyed on the main thread: PostMessage WM_CLOSE from other threads");
  while (h)
  {
    if (View* v = SASH_ViewOf(h))
    {
      Ref<View> keep(v);
      KillTimer(h, (UINT_PTR)-1);
      // Sent while the view is still in the tree, so the handler can reach its parent and
      // siblings.
      if (auto* t = dynamic_cast<SashMessageTarget*>(v)) t->OnSashMessage(WM_DESTROY, 0, 0);
      v = SASH_ViewOf(SASH_NavigateUpScrollClipViews(h));
      // Looked up after the handler has run, because WM_DESTROY may already have moved the view or
      // taken it out of its window.
      Window* w = v ? v->GetWindow() : nullptr;
      if (!w || !SASH_IsContentView(v))
      {
        if (w && w->FirstResponder() && w->FirstResponder()->IsDescendantOf(v)) w->MakeFirstResponder(nullptr);
        if (v) v->RemoveFromSuperview();
        return;
      }
      h = SASH_HandleOf(w);
      continue;
    }
    if (Window* w = SASH_WindowOf(h))
    {
      Ref<Window> keep(w);
      KillTimer(h, (UINT_PTR)-1);
      // Needed when the caller passed the window itself. If the first round already told a
      // Sash_vQuavermill_hwnd, its OnSashMessage ignores this second WM_DESTROY.
      if (auto* t = dynamic_cast<SashMessageTarget*>(w->ContentView())) t->OnSashMessage(WM_DESTROY, 0, 0);
      if (auto* mw = dynamic_cast<Sash_vQuavermill_modelesswindow*>(w)) mw->SashDoDestroyStuff();
      if (Window* p = w->ParentWindow()) p->RemoveChildWindow(w);
      w->Close();
    }
    return;
  }
}

// Calls Close directly, without the messages and timer cleanup of DestroyWindow. A view handle
// closes the window the view is in.
void SASH_CloseWindow(HWND h)
{
  Window* w = SASH_WindowOf(h);
  if (!w)
    if (View* v = SASH_ViewOf(h)) w = v->GetWindow();
  if (w) w->Close();
}

// Disabling first hands the focus to the parent, if there is one. For a control that happens when
// it holds the focus itself, for a layer view also when something inside it does.
void EnableWindow(HWND h, int enable)
{
  View* v = SASH_ViewOrContentOf(h);
  auto* lv = dynamic_cast<Sash_vQuavermill_hwnd*>(v);
  auto* control = dynamic_cast<SashControl*>(v);
  if (!lv && !control) return;
  Ref<View> keep(v);
  if (control)
  {
    Window* w = v->GetWindow();
    if (!enable && w && w->FirstResponder() == v)
      if (View* parent = SASH_ViewOf(GetParent(h))) w->MakeFirstResponder(parent);
    control->SetEnabled(enable != 0);
    return;
  }
  if (!enable)
  {
    Window* w = v->GetWindow();
    View* focus = w ? w->FirstResponder() : nullptr;
    if (focus && focus->IsDescendantOf(v))
      if (View* parent = SASH_ViewOf(GetParent(SASH_HandleOf(v)))) w->MakeFirstResponder(parent);
    lv->SetEnabled(false);
  }
  else if (enable == -1000)
    lv->SetEnabledSashNoFocus();
  else
    lv->SetEnabled(true);
}

BOOL IsWindowEnabled(HWND h)
{
  View* v = SASH_ViewOrContentOf(h);
  return v && v->IsEnabled() ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------------------
// Capture

namespace {
// A bare handle without a reference, so it can outlive its window; GetCapture checks it before
// answering.
HWND m_fakeCapture = nullptr;
// Records at capture time whether the holder is a layer view, since only those are sent
// WM_CAPTURECHANGED.
bool m_capChangeNotify = false;
}  // namespace

HWND SetCapture(HWND h)
{
  if (h && !SASH_ViewOf(h) && !SASH_WindowOf(h)) return nullptr;  // a destroyed or foreign handle
  HWND prev = m_fakeCapture;
  // Belongs to the previous holder and is saved because the flag is about to be overwritten for
  // the new one.
  const bool prevNotify = m_capChangeNotify;
  m_fakeCapture = h;
  m_capChangeNotify = SASH_LayerViewOf(h) != nullptr;
  // Sent after the state has changed, so a handler that calls GetCapture sees the new holder.
  // Capturing again for the same window sends nothing.
  if (prevNotify && prev && prev != h) SendMessage(prev, WM_CAPTURECHANGED, 0, (LPARAM)h);
  return prev;
}

void ReleaseCapture()
{
  HWND prev = m_fakeCapture;
  // Cleared before the message goes out: a handler that calls ReleaseCapture again finds no
  // holder, and the calls do not recurse.
  m_fakeCapture = nullptr;
  if (prev && m_capChangeNotify) SendMessage(prev, WM_CAPTURECHANGED, 0, 0);
}

HWND GetCapture()
{
  // A holder that is gone no longer holds anything.
  if (m_fakeCapture && !SASH_ViewOf(m_fakeCapture) && !SASH_WindowOf(m_fakeCapture)) m_fakeCapture = nullptr;
  return m_fakeCapture;
}

// ---------------------------------------------------------------------------------------
// Properties

namespace {
// A window handle leads to its content view. Controls and other plain views have no property list,
// so the functions below fail for them.
Sash_vQuavermill_hwnd* PropertyOwner(HWND h) { return dynamic_cast<Sash_vQuavermill_hwnd*>(SASH_ViewOrContentOf(h)); }
}  // namespace

BOOL SetProp(HWND h, const char* name, void* value)
{
  Sash_vQuavermill_hwnd* lv = PropertyOwner(h);
  return lv && lv->SashSetProp(name, value) ? TRUE : FALSE;
}

void* GetProp(HWND h, const char* name)
{
  Sash_vQuavermill_hwnd* lv = PropertyOwner(h);
  return lv ? lv->SashGetProp(name, false) : nullptr;
}

// Unlinks the property and hands back its value. The value is not freed, so it remains the
// caller's to release.
void* RemoveProp(HWND h, const char* name)
{
  Sash_vQuavermill_hwnd* lv = PropertyOwner(h);
  return lv ? lv->SashGetProp(name, true) : nullptr;
}

// Answers -1 when there is no property list or it is empty, 0 when the callback stopped the walk,
// and 1 when it reached the end.
int EnumPropsEx(HWND h, PROPENUMPROCEX callback, LPARAM lParam)
{
  Sash_vQuavermill_hwnd* lv = PropertyOwner(h);
  return lv ? lv->SashEnumProps(callback, lParam) : -1;
}
