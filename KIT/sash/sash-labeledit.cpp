// In-place label editing of list and tree views: the edit field laid over a label (edited in
// the desktop's field editor when the window is shown, by the field's own keys otherwise),
// and the list and tree operations and messages that begin and end an edit with their
// LVN_/TVN_ BEGINLABELEDIT and ENDLABELEDIT notifications.
//
// Sections: the field, the edit, list views, tree views.
#include "KIT/sash/sash-labeledit.h"

#include "KIT/sash/sash-listview.h"
#include "KIT/sash/sash-treeview.h"
#include "platform/Event.h"
#include "platform/FieldEditor.h"
#include "platform/Window.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using platform::Event;
using platform::Rect;

namespace {

// The field's height: a row is lower than the desktop's entries want.
constexpr double kFieldHeight = 24;

// A text as a writable, terminated buffer for a notification record.
std::vector<char> Buffer(const std::string& text)
{
  std::vector<char> buf(text.begin(), text.end());
  buf.push_back(0);
  return buf;
}

// A label's frame in the view: at least the field's height, centred on the row.
Rect FieldFrame(Rect label)
{
  if (label.h < kFieldHeight)
  {
    label.y -= std::floor((kFieldHeight - label.h) / 2);
    label.h = kFieldHeight;
  }
  return label;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The field

class SashLabelEditField : public Sash_vQuavermill_textfield
{
public:
  SashLabelEditField(const Rect& frame, SashLabelEdit::Done done)
      : Sash_vQuavermill_textfield(frame), m_done(std::move(done))
  {}

  bool Finished() const { return m_finished; }

  // Ends the edit once. The keyboard goes back to the view being edited when it was the
  // field's (not when the user gave it to something else).
  void Finish(bool commit, bool refocus)
  {
    if (m_finished) return;
    m_finished = true;
    // The owner may remove the view, or the whole window, from its notification.
    platform::Ref<platform::View> keep(this), keepOwner(Superview());
    m_editing = false;
    platform::FieldEditor::End(this);
    const std::string text = m_editor.Text();
    platform::View* owner = Superview();
    platform::Window* w = GetWindow();
    SashLabelEdit::Done done = std::move(m_done);
    if (done) done(commit, text);
    if (refocus && w && owner && w->FirstResponder() == this) w->MakeFirstResponder(owner);
    RemoveFromSuperview();
  }

  bool BecomeFirstResponder() override
  {
    if (m_finished) return false;
    m_editing = true;
    m_editor.SelectAll();
    Invalidate();
    platform::FieldEditor::Style style;
    style.fontSize = m_fontSize;
    platform::FieldEditor::Client client;
    client.changed = [this](const std::string& text, size_t a, size_t b) {
      m_editor.TakeUserEdit(text, a, b);
      Invalidate();
    };
    client.selected = [this](size_t a, size_t b) { m_editor.SetSelection(a, b); };
    client.key = [this](const Event& e) { return EditKey(e); };
    client.focusLost = [this] { Finish(true, false); };
    platform::FieldEditor::Begin(this, style, m_editor.Text(), m_editor.SelStart(), m_editor.SelEnd(),
                                 std::move(client));
    return true;
  }

  // The keyboard went elsewhere: the edit is committed.
  bool ResignFirstResponder() override
  {
    Finish(true, false);
    return true;
  }

  // Without the desktop's editor the field takes the keys itself.
  void KeyDown(const Event& e) override
  {
    if (!EditKey(e)) Sash_vQuavermill_textfield::KeyDown(e);
  }

protected:
  // The field is the view's, not a dialog's: it reports nothing to a target.
  void UserChangedText() override {}
  void UserEndedEditing() override {}

private:
  bool EditKey(const Event& e)
  {
    switch (e.keyCode)
    {
      case platform::kKeyReturn:
      case platform::kKeyKeypadEnter:
      case platform::kKeyTab: Finish(true, true); return true;
      case platform::kKeyEscape: Finish(false, true); return true;
      default: return platform::FieldEditor::IsEditing(this) && FieldEditorKey(e);
    }
  }

  SashLabelEdit::Done m_done;
  bool m_finished = false;
};

// ---------------------------------------------------------------------------------------
// The edit

SashLabelEdit::SashLabelEdit() = default;

SashLabelEdit::~SashLabelEdit()
{
  if (!m_field) return;
  platform::FieldEditor::End(m_field.get());
  m_field->RemoveFromSuperviewWithoutNeedingDisplay();
}

HWND SashLabelEdit::Begin(SashControl* owner, const Rect& frame, const std::string& text, Done done)
{
  End(true);
  m_field = platform::Ref<SashLabelEditField>(new SashLabelEditField(FieldFrame(frame), std::move(done)));
  m_field->SetFont(owner->FontSize());
  m_field->SetSashText(text);
  owner->AddSubview(m_field.get());
  if (platform::Window* w = owner->GetWindow())
    w->MakeFirstResponder(m_field.get());
  else
    m_field->BecomeFirstResponder();
  return SASH_HandleOf(m_field.get());
}

void SashLabelEdit::End(bool commit)
{
  if (IsEditing()) m_field->Finish(commit, true);
}

bool SashLabelEdit::IsEditing() const { return m_field && !m_field->Finished(); }

HWND SashLabelEdit::Field() const { return IsEditing() ? SASH_HandleOf(m_field.get()) : nullptr; }

// ---------------------------------------------------------------------------------------
// List views

namespace {

// Column 0's label in a row, in the view's coordinates (after an image, as drawn).
Rect ListLabelFrame(Sash_vQuavermill_listview* lv, int row)
{
  const int display = lv->getColumnPos(0);
  Rect f = lv->CellFrame(display, row);
  const SASH_ListView_Column* col = lv->Column(0);
  if (col && col->statusCell && (col->alwaysIndent || lv->ValueOf(row, display).image > 0))
  {
    f.x += f.h + 2;
    f.w -= f.h + 2;
  }
  const platform::Point scroll = lv->ScrollOrigin();
  f.x -= scroll.x;
  f.y += lv->HeaderHeight() - scroll.y;
  const Rect v = lv->VisibleRect();
  f.w = std::max(40.0, std::min(f.w, v.w - f.x));
  return f;
}

NMLVDISPINFO ListLabelNote(Sash_vQuavermill_listview* lv, int code, int row, char* text)
{
  NMLVDISPINFO di{};
  di.hdr = SASH_NotifyHeader(lv, code);
  di.item.mask = LVIF_TEXT | LVIF_PARAM;
  di.item.iItem = row;
  di.item.pszText = text;
  di.item.cchTextMax = text ? (int)strlen(text) + 1 : 0;
  if (const SASH_ListView_Row* r = lv->Row(row)) di.item.lParam = r->m_lparam;
  return di;
}

// The owner's answer to the end of an edit; a nonzero answer to a committed edit takes the
// text (stored rows: the owner of owner data keeps its own texts).
void EndListLabel(Sash_vQuavermill_listview* lv, int row, bool commit, const std::string& text)
{
  std::vector<char> buf = Buffer(text);
  NMLVDISPINFO di = ListLabelNote(lv, LVN_ENDLABELEDIT, row, commit ? buf.data() : nullptr);
  const LRESULT accepted = SASH_NotifyView(lv->SashTarget(), WM_NOTIFY, (WPARAM)lv->Tag(), (LPARAM)&di);
  if (commit && accepted && row < lv->RowCount()) ListView_SetItemText(SASH_HandleOf(lv), row, 0, buf.data());
}

}  // namespace

HWND ListView_EditLabel(HWND h, int item)
{
  Sash_vQuavermill_listview* lv = SASH_ListViewOf(h);
  if (!lv) return nullptr;
  if (item < 0)
  {
    lv->m_labelEdit.End(false);
    return nullptr;
  }
  if (item >= lv->RowCount()) return nullptr;
  lv->m_labelEdit.End(true);
  const std::string text = lv->ValueOf(item, lv->getColumnPos(0)).text;
  std::vector<char> buf = Buffer(text);
  NMLVDISPINFO di = ListLabelNote(lv, LVN_BEGINLABELEDIT, item, buf.data());
  if (SASH_NotifyView(lv->SashTarget(), WM_NOTIFY, (WPARAM)lv->Tag(), (LPARAM)&di) != 0) return nullptr;
  if (item >= lv->RowCount()) return nullptr;  // the owner removed the row meanwhile
  lv->ScrollRowToVisible(item);
  return lv->m_labelEdit.Begin(lv, ListLabelFrame(lv, item), text,
                               [lv, item](bool commit, const std::string& t) { EndListLabel(lv, item, commit, t); });
}

void ListView_CancelEditLabel(HWND h)
{
  if (Sash_vQuavermill_listview* lv = SASH_ListViewOf(h)) lv->m_labelEdit.End(false);
}

HWND ListView_GetEditControl(HWND h)
{
  Sash_vQuavermill_listview* lv = SASH_ListViewOf(h);
  return lv ? lv->m_labelEdit.Field() : nullptr;
}

// ---------------------------------------------------------------------------------------
// Tree views

namespace {

Rect TreeLabelFrame(Sash_vQuavermill_treeview* tv, int row)
{
  const Rect r = tv->RowRect(row);
  const Rect ex = tv->ExpanderRect(row);
  const platform::Point scroll = tv->ScrollOrigin();
  const double x = ex.x + ex.w + 2;
  return {x - scroll.x, r.y - scroll.y, std::max(40.0, r.w - x), r.h};
}

NMTVDISPINFO TreeLabelNote(Sash_vQuavermill_treeview* tv, int code, HTREEITEM__* item, char* text)
{
  NMTVDISPINFO di{};
  di.hdr = SASH_NotifyHeader(tv, code);
  di.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_HANDLE;
  di.item.hItem = item;
  di.item.pszText = text;
  di.item.cchTextMax = text ? (int)strlen(text) + 1 : 0;
  di.item.lParam = item->m_lparam;
  return di;
}

LRESULT TreeNotify(Sash_vQuavermill_treeview* tv, NMTVDISPINFO* di)
{
  return SendMessage(GetParent(SASH_HandleOf(tv)), WM_NOTIFY, (WPARAM)tv->Tag(), (LPARAM)di);
}

void EndTreeLabel(Sash_vQuavermill_treeview* tv, HTREEITEM__* item, bool commit, const std::string& text)
{
  if (!tv->findItem(item, nullptr, nullptr)) return;
  std::vector<char> buf = Buffer(text);
  NMTVDISPINFO di = TreeLabelNote(tv, TVN_ENDLABELEDIT, item, commit ? buf.data() : nullptr);
  if (!TreeNotify(tv, &di) || !commit || !tv->findItem(item, nullptr, nullptr)) return;
  TVITEM set{};
  set.mask = TVIF_HANDLE | TVIF_TEXT;
  set.hItem = item;
  set.pszText = buf.data();
  TreeView_SetItem(SASH_HandleOf(tv), &set);
}

}  // namespace

HWND TreeView_EditLabel(HWND h, HTREEITEM item)
{
  Sash_vQuavermill_treeview* tv = SASH_TreeViewOf(h);
  if (!tv || !tv->findItem(item, nullptr, nullptr) || tv->RowOfItem(item) < 0) return nullptr;
  tv->m_labelEdit.End(true);
  if (!tv->findItem(item, nullptr, nullptr)) return nullptr;
  const std::string text = item->m_text.value_or("");
  std::vector<char> buf = Buffer(text);
  NMTVDISPINFO di = TreeLabelNote(tv, TVN_BEGINLABELEDIT, item, buf.data());
  if (TreeNotify(tv, &di) != 0) return nullptr;
  const int row = tv->RowOfItem(item);
  if (row < 0 || !tv->findItem(item, nullptr, nullptr)) return nullptr;
  tv->ScrollRowToVisible(row);
  return tv->m_labelEdit.Begin(tv, TreeLabelFrame(tv, row), text,
                               [tv, item](bool commit, const std::string& t) { EndTreeLabel(tv, item, commit, t); });
}

bool TreeView_EndEditLabelNow(HWND h, bool cancel)
{
  Sash_vQuavermill_treeview* tv = SASH_TreeViewOf(h);
  if (!tv || !tv->m_labelEdit.IsEditing()) return false;
  tv->m_labelEdit.End(!cancel);
  return true;
}

HWND TreeView_GetEditControl(HWND h)
{
  Sash_vQuavermill_treeview* tv = SASH_TreeViewOf(h);
  return tv ? tv->m_labelEdit.Field() : nullptr;
}

bool SASH_TreeViewMessage(HWND h, UINT msg, WPARAM w, LPARAM l, LRESULT* result)
{
  if (!SASH_TreeViewOf(h)) return false;
  switch (msg)
  {
    case TVM_EDITLABEL: *result = (LRESULT)TreeView_EditLabel(h, (HTREEITEM)l); return true;
    case TVM_GETEDITCONTROL: *result = (LRESULT)TreeView_GetEditControl(h); return true;
    case TVM_ENDEDITLABELNOW: *result = TreeView_EndEditLabelNow(h, w != 0); return true;
    default: return false;
  }
}
