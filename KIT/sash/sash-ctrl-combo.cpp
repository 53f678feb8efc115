// The controls with a list of items: the item list both share, drop-down lists (a pop-up
// button showing the selected item) and editable combo boxes (a text field with a list).
// Dialog makers create them; the combo functions by dialog and id work on them.
#include "KIT/sash/sash-ctrl.h"

#include "KIT/sash/sash-ctrl-draw.h"
#include "platform/Event.h"
#include "platform/Menu.h"
#include "platform/Theme.h"

#include <algorithm>
#include <cstring>

using platform::Event;
using platform::Graphics;
using platform::Point;
using platform::Rect;
using platform::View;
namespace theme = platform::theme;

// ---------------------------------------------------------------------------------------
// Combo lists (shared by drop-down lists and combo boxes)

namespace {

// Where an added item goes in a sorted list: the binary search of the combo functions.
int SortedPlace(const std::vector<SashComboItem>& items, const std::string& text)
{
  // The candidates are the n items from b on. The list must already be in strcmp order, which is
  // by byte and case-sensitive.
  int b = 0, n = (int)items.size();
  while (n > 0)
  {
    const int i = b + n / 2;
    const int c = strcmp(text.c_str(), items[(size_t)i].text.c_str());
    // An equal text goes in front of the match found, which need not be the first of several equal
    // items.
    if (c == 0) return i;
    if (c > 0)
    {
      // The text belongs right after item i if that is the last item or the next one isn't
      // smaller. For "c" in a, b, d the first probe is b, the next item d is larger, and the place
      // is 2.
      if (i + 1 >= (int)items.size() || strcmp(text.c_str(), items[(size_t)i + 1].text.c_str()) <= 0) return i + 1;
      b = i + 1;
      n = (n - 1) / 2;
    }
    else
      n = n / 2;
  }
  // Reached for an empty list or when the text sorts before every item.
  return 0;
}

}  // namespace

// Inserts an item and returns its index. Only the marker -1000 sorts, and only with CBS_SORT; an
// explicit position is clamped to the list and used as it is, even in a sorted one.
int SashComboControl::InsertItem(int pos, const std::string& text)
{
  const int count = (int)m_items.size();
  int index = pos == -1000 ? count : pos < 0 ? 0 : std::min(pos, count);
  if (pos == -1000 && (m_style & CBS_SORT)) index = SortedPlace(m_items, text);
  m_items.insert(m_items.begin() + index, SashComboItem{text});
  // Keeps the same item selected when it moves down by one. Since index is at least 0, a selection
  // of -1 stays as it is.
  if (m_selected >= index) m_selected++;
  Invalidate();
  return index;
}

void SashComboControl::DeleteItem(int index)
{
  if (index < 0 || index >= (int)m_items.size()) return;
  m_items.erase(m_items.begin() + index);
  // Deleting the selected item leaves nothing selected; deleting one before it moves the selection
  // down a number, so 3 becomes 2.
  if (m_selected == index)
    m_selected = -1;
  else if (m_selected > index)
    m_selected--;
  Invalidate();
}

// Sets the selection without telling the target. An index out of range clears it.
void SashComboControl::SelectItem(int index)
{
  m_selected = index >= 0 && index < (int)m_items.size() ? index : -1;
  Invalidate();
}

void SashComboControl::RemoveAllItems()
{
  m_items.clear();
  m_selected = -1;
  Invalidate();
}

// An item whose data was never set gives 0, the same as an index out of range.
INT_PTR SashComboControl::ItemData(int index) const
{
  if (index < 0 || index >= (int)m_items.size() || !m_items[(size_t)index].hasData) return 0;
  return m_items[(size_t)index].data;
}

void SashComboControl::SetItemData(int index, INT_PTR data)
{
  if (index < 0 || index >= (int)m_items.size()) return;
  m_items[(size_t)index].data = data;
  m_items[(size_t)index].hasData = true;
}

// Shows the items as a pop-up menu below the control and returns the chosen index, or -1 if
// nothing was chosen. Items go in one for one and in order, so a menu index is also an item index.
int SashComboControl::PopUpList()
{
  platform::Ref<platform::Menu> menu(new platform::Menu());
  for (size_t i = 0; i < m_items.size(); i++)
  {
    platform::MenuItem item;
    item.title = m_items[i].text;
    item.enabled = m_items[i].enabled;
    item.checked = (int)i == m_selected && !IsEditableCombo();
    item.tag = (long)i;
    menu->Insert(menu->Count(), item);
  }
  // The list shows its items in the control's font.
  menu->SetFontSize(m_fontSize);
  // Set just while the menu is up, so that handlers running meanwhile see the list as open.
  m_dropped = true;
  const platform::Menu::Choice c = menu->PopUp(this, {0, Frame().h});
  m_dropped = false;
  return c.menu ? c.index : -1;
}

// Runs the whole drop-down: the opening notice, the menu, choose with the result, then the closing
// notice. A selection made by choose is therefore reported before CBN_CLOSEUP.
void SashComboControl::DropDown(const std::function<void(int)>& choose)
{
  // Handlers can release the control while this runs; the reference keeps it alive until the
  // closing notice is sent.
  platform::Ref<View> keep(this);
  if (View* t = SashTarget()) SASH_NotifyCommand(t, this, CBN_DROPDOWN);
  // The list is looked at after CBN_DROPDOWN, so a handler may fill it just in time. If it is
  // still empty no menu opens and choose gets -1, which both kinds of control ignore.
  choose(m_items.empty() ? -1 : PopUpList());
  if (View* t = SashTarget()) SASH_NotifyCommand(t, this, CBN_CLOSEUP);
}

// ---------------------------------------------------------------------------------------
// Drop-down lists

Sash_vQuavermill_pub::Sash_vQuavermill_pub(const Rect& frame) : SashComboControl(frame) {}

std::string Sash_vQuavermill_pub::GetSashText() const
{
  return m_selected >= 0 ? m_items[(size_t)m_selected].text : std::string();
}

// Takes a choice made by the user and sends the action, even when the same item is picked again.
// SelectItem changes the selection without this.
void Sash_vQuavermill_pub::UserSelected(int index)
{
  if (index < 0 || index >= (int)m_items.size()) return;
  m_selected = index;
  Invalidate();
  SendAction();
}

void Sash_vQuavermill_pub::MouseDown(const Event&)
{
  if (!m_enabled || m_items.empty()) return;
  DropDown([this](int chosen) { UserSelected(chosen); });
}

void Sash_vQuavermill_pub::KeyDown(const Event& e)
{
  // The arrows step one item and stop at the ends. With nothing selected, Down goes from -1 to
  // item 0.
  if (e.keyCode == platform::kKeyDown && m_selected + 1 < (int)m_items.size()) UserSelected(m_selected + 1);
  if (e.keyCode == platform::kKeyUp && m_selected > 0) UserSelected(m_selected - 1);
  if (e.keyCode == platform::kKeySpace) MouseDown(e);
}

void Sash_vQuavermill_pub::Draw(Graphics& g, const Rect&)
{
  theme::State s;
  s.disabled = !m_enabled;
  s.ring = ShowsFocusRing();
  theme::DrawDropDown(g, Bounds(), s);
  const Rect b = Bounds();
  // The label starts 8 in and ends 26 before the right edge, clear of the arrow: in a control 100
  // wide it covers 8 to 74.
  SashDrawLabel(g, GetSashText(), {8, 0, b.w - 34, b.h}, m_fontSize, 0, s, -1, 0);
}

// ---------------------------------------------------------------------------------------
// Combo boxes

Sash_vQuavermill_cbox::Sash_vQuavermill_cbox(const Rect& frame) : SashComboControl(frame) {}

void Sash_vQuavermill_cbox::SetSashText(const std::string& text)
{
  m_editor.SetText(text);
  Invalidate();
}

// Keeps m_ids, which holds the item data of this class, in step with m_items. The base call comes
// first because it settles the index that both lists use.
int Sash_vQuavermill_cbox::InsertItem(int pos, const std::string& text)
{
  const int index = SashComboControl::InsertItem(pos, text);
  if (m_ignore_selchg >= index) m_ignore_selchg++;
  m_ids.insert(m_ids.begin() + index, 0);
  return index;
}

void Sash_vQuavermill_cbox::DeleteItem(int index)
{
  // The base class ignores a bad index silently, but the erase from m_ids below needs a valid one,
  // so it is checked here too.
  if (index < 0 || index >= (int)m_items.size()) return;
  if (m_ignore_selchg == index)
    m_ignore_selchg = -1;
  else if (m_ignore_selchg > index)
    m_ignore_selchg--;
  SashComboControl::DeleteItem(index);
  m_ids.erase(m_ids.begin() + index);
}

void Sash_vQuavermill_cbox::SelectItem(int index)
{
  SashComboControl::SelectItem(index);
  // Remembers a selection made by the program, so that SelectionDidChange doesn't report the same
  // index as news. A cleared selection leaves the text in the field.
  m_ignore_selchg = m_selected;
  if (m_selected >= 0) m_editor.SetText(m_items[(size_t)m_selected].text);
}

void Sash_vQuavermill_cbox::RemoveAllItems()
{
  SashComboControl::RemoveAllItems();
  m_ignore_selchg = -1;
  m_ids.clear();
}

INT_PTR Sash_vQuavermill_cbox::ItemData(int index) const
{
  return index >= 0 && index < (int)m_ids.size() ? m_ids[(size_t)index] : 0;
}

void Sash_vQuavermill_cbox::SetItemData(int index, INT_PTR data)
{
  if (index >= 0 && index < (int)m_ids.size()) m_ids[(size_t)index] = (long)data;
}

// Takes a choice from the list or the arrow keys: it copies the item's text into the field and
// notifies the target if the index is new. After SelectItem(2), picking 2 restores its text
// silently, while picking 3 sends CBN_SELCHANGE.
void Sash_vQuavermill_cbox::SelectionDidChange(int index)
{
  if (index < 0 || index >= (int)m_items.size()) return;
  m_selected = index;
  m_editor.SetText(m_items[(size_t)index].text);
  Invalidate();
  if (index == m_ignore_selchg) return;
  // Stored before the notice goes out, so a handler that leads back here with the same index
  // doesn't cause a second one.
  m_ignore_selchg = index;
  if (View* t = SashTarget()) SASH_NotifyCommand(t, this, CBN_SELCHANGE);
}

bool Sash_vQuavermill_cbox::BecomeFirstResponder()
{
  if (m_enabled) m_editor.SelectAll();
  return TakeFieldFocus(m_editing);
}

bool Sash_vQuavermill_cbox::ResignFirstResponder() { return GiveUpFieldFocus(m_editing); }

void Sash_vQuavermill_cbox::MouseDown(const Event& e)
{
  if (!m_enabled) return;
  const Point p = LocalPoint(e);
  // The right 24 units open the list; a click anywhere else selects the whole text.
  if (p.x < Bounds().w - 24)
  {
    m_editor.SetSelection(0, m_editor.Text().size());
    Invalidate();
    return;
  }
  DropDown([this](int chosen) { SelectionDidChange(chosen); });
}

void Sash_vQuavermill_cbox::KeyDown(const Event& e)
{
  if (!m_editing) return;
  // Plain Down walks the list and is used up even at the last item. With the command key held it
  // goes to the editor instead.
  if (e.keyCode == platform::kKeyDown && !(e.modifiers & Event::kCommand))
  {
    if (m_selected + 1 < (int)m_items.size()) SelectionDidChange(m_selected + 1);
    return;
  }
  if (e.keyCode == platform::kKeyUp)
  {
    if (m_selected > 0) SelectionDidChange(m_selected - 1);
    return;
  }
  const auto r = m_editor.HandleKey(e, true);
  // A key the editor ignores changes nothing. A moved caret or selection needs a redraw, and only
  // changed text sends CBN_EDITCHANGE.
  if (r == SashTextEditor::KeyResult::Ignored) return;
  Invalidate();
  if (r == SashTextEditor::KeyResult::Changed)
    if (View* t = SashTarget()) SASH_NotifyCommand(t, this, CBN_EDITCHANGE);
}

void Sash_vQuavermill_cbox::Draw(Graphics& g, const Rect&)
{
  const Rect b = Bounds();
  theme::State s;
  s.disabled = !m_enabled;
  s.focused = m_editing;
  theme::DrawEntry(g, b, s);
  theme::DrawArrowDown(g, {b.w - 22, 0, 20, b.h}, s);
  SashDrawEditText(g, m_editor, {4, 0, b.w - 30, b.h}, m_fontSize, 0, s, -1, 1, m_editing, false, false);
}
