// Combo lists (drop-down lists and editable combo boxes) through the combo functions and
// messages: insertion places, sorting, the remembered selection, item text, item data and
// finding; and what the user's choices report.
#include "KIT/sash/sash-ctrl.h"
#include "ctrl_fixture.h"
#include "platform/Testing.h"

#include <gtest/gtest.h>

using namespace sashtest;

namespace {

// Reads the list back by index, so the result shows the order the control holds rather than the
// order of the adds. Each text passes through a 64-byte buffer, so a longer one would be cut.
std::vector<std::string> ItemTexts(HWND dlg, int id)
{
  std::vector<std::string> out;
  char buf[64];
  for (int i = 0; i < SASH_CB_GetNumItems(dlg, id); i++)
  {
    SASH_CB_GetItemText(dlg, id, i, buf, sizeof buf);
    out.push_back(buf);
  }
  return out;
}

TEST(SashCombo, InsertPlacesSortedAndUnsorted)
{
  struct Case
  {
    bool editable;
    int style;
    // What each add returned when it was made, not the final places: with sorting, "b" goes to 0,
    // "a" goes before it at 0 and "c" to 2, which leaves "b" at 1.
    std::vector<int> wantIndexes;
    std::vector<std::string> wantOrder;
  };
  const Case cases[] = {
    {true, CBS_SORT, {0, 0, 2}, {"a", "b", "c"}},
    {true, 0, {0, 1, 2}, {"b", "a", "c"}},
    {false, CBS_SORT | CBS_DROPDOWNLIST, {0, 0, 2}, {"a", "b", "c"}},
    {false, CBS_DROPDOWNLIST, {0, 1, 2}, {"b", "a", "c"}},
  };
  for (const Case& c : cases)
  {
    CtrlDialog d;
    SashComboControl* combo = c.editable ? (SashComboControl*)d.Add(new Sash_vQuavermill_cbox({}), 5)
                                         : (SashComboControl*)d.Add(new Sash_vQuavermill_pub({}), 5);
    // Set before the first add, because each add picks its place by the style in force.
    combo->SetSashStyle(c.style);
    std::vector<int> got;
    for (const char* t : {"b", "a", "c"}) got.push_back(SASH_CB_AddString(d.Dlg(), 5, t));
    EXPECT_EQ(got, c.wantIndexes) << "editable " << c.editable << " style " << c.style;
    EXPECT_EQ(ItemTexts(d.Dlg(), 5), c.wantOrder);
  }
}

TEST(SashCombo, SortedAddKeepsLongListAscending)
{
  CtrlDialog d;
  d.Add(new Sash_vQuavermill_cbox({}), 5)->SetSashStyle(CBS_SORT);
  // "m" and "a" come twice: equal neighbours still count as sorted, and the size check shows that
  // a duplicate is kept rather than merged.
  const char* words[] = {"m", "c", "x", "a", "q", "e", "z", "b", "k", "y", "d", "m", "a"};
  for (const char* w : words) SASH_CB_AddString(d.Dlg(), 5, w);
  const auto got = ItemTexts(d.Dlg(), 5);
  EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
  EXPECT_EQ(got.size(), std::size(words));
}

TEST(SashCombo, InsertPositionsClampAndDropDownStartsUnselected)
{
  CtrlDialog d;
  d.Add(new Sash_vQuavermill_pub({}), 5);
  EXPECT_EQ(SASH_CB_AddString(d.Dlg(), 5, "one"), 0);
  EXPECT_EQ(SASH_CB_GetCurSel(d.Dlg(), 5), -1);  // the first item added is not selected
  EXPECT_EQ(SASH_CB_AddString(d.Dlg(), 5, "two"), 1);
  EXPECT_EQ(SASH_CB_AddString(d.Dlg(), 5, "three"), 2);
  // A place outside the list is moved to its nearest end: -5 becomes 0, and 99 in a list of four
  // becomes 4. A negative index therefore does not append.
  EXPECT_EQ(SASH_CB_InsertString(d.Dlg(), 5, -5, "first"), 0);
  EXPECT_EQ(SASH_CB_InsertString(d.Dlg(), 5, 99, "last"), 4);
  EXPECT_EQ(ItemTexts(d.Dlg(), 5), (std::vector<std::string>{"first", "one", "two", "three", "last"}));
  // Missing controls: neutral answers, nothing happens.
  EXPECT_EQ(SASH_CB_InsertString(d.Dlg(), 77, 0, "x"), 0);
  EXPECT_EQ(SASH_CB_GetNumItems(d.Dlg(), 77), 0);
  // Here the neutral answer is -1, since 0 would mean that the first item is selected.
  EXPECT_EQ(SASH_CB_GetCurSel(d.Dlg(), 77), -1);
  EXPECT_EQ(SASH_CB_GetItemData(d.Dlg(), 77, 0), 0);
}

TEST(SashCombo, RememberedSelectionFollowsItsItem)
{
  CtrlDialog d;
  auto* c = d.Add(new Sash_vQuavermill_cbox({}), 5);
  for (const char* t : {"a", "b", "c"}) SASH_CB_AddString(d.Dlg(), 5, t);
  SASH_CB_SetCurSel(d.Dlg(), 5, 2);
  EXPECT_EQ(c->IgnoreSelChange(), 2);
  // Inserting at 0 pushes the selected "c" from 2 to 3; both the remembered index and the reported
  // selection have to move with it.
  SASH_CB_InsertString(d.Dlg(), 5, 0, "z");
  EXPECT_EQ(c->IgnoreSelChange(), 3);
  EXPECT_EQ(SASH_CB_GetCurSel(d.Dlg(), 5), 3);
  // Deleting the selected item itself leaves no selection; it does not pass to a neighbour.
  SASH_CB_DeleteString(d.Dlg(), 5, 3);
  EXPECT_EQ(c->IgnoreSelChange(), -1);
  EXPECT_EQ(SASH_CB_GetCurSel(d.Dlg(), 5), -1);
  // Item data moves with the items, entries above a deleted one move down.
  for (int i = 0; i < 3; i++) SASH_CB_SetItemData(d.Dlg(), 5, i, 100 + i);
  // The list is now "z", "a", "b" with data 100, 101, 102. Without its first item, 101 and 102
  // move to 0 and 1, and index 2 is past the end, which reads as 0.
  SASH_CB_DeleteString(d.Dlg(), 5, 0);
  EXPECT_EQ(SASH_CB_GetItemData(d.Dlg(), 5, 0), 101);
  EXPECT_EQ(SASH_CB_GetItemData(d.Dlg(), 5, 1), 102);
  EXPECT_EQ(SASH_CB_GetItemData(d.Dlg(), 5, 2), 0);
  // Unlike insertion, deletion does not clamp: an index outside the list removes nothing, so two
  // items stay.
  SASH_CB_DeleteString(d.Dlg(), 5, -1);
  SASH_CB_DeleteString(d.Dlg(), 5, 9);
  EXPECT_EQ(SASH_CB_GetNumItems(d.Dlg(), 5), 2);
  SASH_CB_Empty(d.Dlg(), 5);
  EXPECT_EQ(SASH_CB_GetNumItems(d.Dlg(), 5), 0);
  EXPECT_TRUE(c->Ids().empty());
  EXPECT_EQ(c->IgnoreSelChange(), -1);
}

TEST(SashCombo, ItemTextAndFind)
{
  CtrlDialog d;
  d.Add(new Sash_vQuavermill_pub({}), 5);
  for (const char* t : {"abc", "ABCD", "xyz", "abc", "Abc"}) SASH_CB_AddString(d.Dlg(), 5, t);
  // Without a buffer the call answers with a size to allocate: the 3 characters of "abc" plus 64
  // spare.
  EXPECT_EQ(SASH_CB_GetItemText(d.Dlg(), 5, 0, nullptr, 0), 67);
  // Filled with no terminator, so the comparison holds only if the call writes one. Three bytes
  // take "AB" and the zero, and cut text still counts as success.
  char small[3] = {'x', 'x', 'x'};
  EXPECT_EQ(SASH_CB_GetItemText(d.Dlg(), 5, 1, small, sizeof small), 1);
  EXPECT_STREQ(small, "AB");
  // The old text shows that a bad index empties the buffer as well as returning -1.
  char buf[16] = "old";
  EXPECT_EQ(SASH_CB_GetItemText(d.Dlg(), 5, 9, buf, sizeof buf), -1);
  EXPECT_STREQ(buf, "");
  struct Case
  {
    // The item before the first one searched: -1 begins at item 0, and 0 begins at item 1.
    int start;
    const char* text;
    bool exact;
    int want;
  };
  // Case is ignored in both modes. A search that is not exact matches beginnings, so "ab" after
  // item 0 finds "ABCD" at 1, and an empty text matches item 0. An exact one needs the whole text:
  // "ABC" after 1 passes "xyz" and finds "abc" at 3, while "xy" finds nothing.
  const Case cases[] = {
    {-1, "ab", false, 0},  {0, "ab", false, 1}, {2, "ab", false, 3},  {4, "ab", false, -1},  // no wrap
    {-1, "abcd", true, 1}, {1, "ABC", true, 3}, {-1, "xy", true, -1}, {-1, "", false, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SASH_CB_FindString(d.Dlg(), 5, c.start, c.text, c.exact), c.want) << c.start << " " << c.text;
  // A missing control finds nothing (not item 0).
  EXPECT_EQ(SASH_CB_FindString(d.Dlg(), 77, -1, "abc", false), -1);
  // A null text finds nothing, whereas an empty one matches the first item.
  EXPECT_EQ(SendMessage(H(d.top.content->Subviews()[0].get()), CB_FINDSTRING, (WPARAM)-1, 0), -1);
}

TEST(SashCombo, MessagesReachTheList)
{
  CtrlDialog d;
  auto* pub = d.Add(new Sash_vQuavermill_pub({}), 5);
  HWND h = H(pub);
  EXPECT_EQ(SendMessage(h, CB_ADDSTRING, 0, (LPARAM) "48000"), 0);
  EXPECT_EQ(SendMessage(h, CB_ADDSTRING, 0, (LPARAM) "44100"), 1);
  EXPECT_EQ(SendMessage(h, CB_INSERTSTRING, 0, (LPARAM) "96000"), 0);
  EXPECT_EQ(SendMessage(h, CB_GETCOUNT, 0, 0), 3);
  // The insertion at 0 has moved "48000" to index 1, so the data and the selection below belong to
  // that item.
  EXPECT_EQ(SendMessage(h, CB_SETITEMDATA, 1, 48000), 0);
  EXPECT_EQ(SendMessage(h, CB_GETITEMDATA, 1, 0), 48000);
  EXPECT_EQ(SendMessage(h, CB_GETITEMDATA, 0, 0), 0);
  EXPECT_EQ(SendMessage(h, CB_SETCURSEL, 1, 0), 0);
  EXPECT_EQ(SendMessage(h, CB_GETCURSEL, 0, 0), 1);
  char buf[32];
  GetDlgItemText(d.Dlg(), 5, buf, sizeof buf);
  EXPECT_STREQ(buf, "48000");  // a drop-down list shows its selected item
  EXPECT_EQ(SendMessage(h, CB_GETLBTEXTLEN, 2, 0), 5 + 64);
  // This message carries no buffer size, so the caller must provide enough room. It answers 1 for
  // success, not the text's length.
  EXPECT_EQ(SendMessage(h, CB_GETLBTEXT, 2, (LPARAM)buf), 1);
  EXPECT_STREQ(buf, "44100");
  EXPECT_EQ(SendMessage(h, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM) "44100"), 2);
  // Answers 1 for success, not the number of items left, which is 2. The selected "48000" moves
  // from 1 to 0.
  EXPECT_EQ(SendMessage(h, CB_DELETESTRING, 0, 0), 1);
  EXPECT_EQ(SendMessage(h, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(SendMessage(h, 340, 0, 0), 0);  // other combo messages answer 0
  EXPECT_EQ(SendMessage(h, CB_RESETCONTENT, 0, 0), 0);
  EXPECT_EQ(SendMessage(h, CB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessage(h, CB_GETCURSEL, 0, 0), -1);
  char cls[32];
  GetClassName(h, cls, sizeof cls);
  EXPECT_STREQ(cls, "combobox");
  EXPECT_EQ(GetWindowLong(h, GWL_STYLE) & 0xF, 3);
  EXPECT_TRUE(d.Commands().empty());  // nothing done by code is reported
}

TEST(SashCombo, UserChoicesReportOnce)
{
  CtrlDialog d;
  auto* pub = d.Add(new Sash_vQuavermill_pub({10, 10, 120, 18}), 5);
  auto* cbox = d.Add(new Sash_vQuavermill_cbox({10, 40, 120, 22}), 6);
  for (const char* t : {"a", "b", "c"})
  {
    SASH_CB_AddString(d.Dlg(), 5, t);
    SASH_CB_AddString(d.Dlg(), 6, t);
  }
  // Gives the combo box a remembered item, so that picking item 1 later is no change.
  SASH_CB_SetCurSel(d.Dlg(), 6, 1);
  EXPECT_TRUE(d.Commands().empty());

  // The drop-down list: the user picks item 2 from the pop-up, reported before its closing.
  platform::testing::SetMenuAnswer(2);
  // The answer has to be set before the click, because the pop-up opens and closes within it.
  // Nothing was selected yet, so item 2 counts as a change.
  d.Click(pub, 20, 9);
  EXPECT_EQ(SASH_CB_GetCurSel(d.Dlg(), 5), 2);
  // A dismissed pop-up changes nothing: only its opening and closing are told.
  platform::testing::SetMenuAnswer(-1);
  d.Click(pub, 20, 9);
  EXPECT_EQ(SASH_CB_GetCurSel(d.Dlg(), 5), 2);
  EXPECT_EQ(d.Commands(),
            (std::vector<std::pair<int, int>>{
              {5, CBN_DROPDOWN}, {5, CBN_SELCHANGE}, {5, CBN_CLOSEUP}, {5, CBN_DROPDOWN}, {5, CBN_CLOSEUP}}));
  EXPECT_EQ(SendMessage(H(pub), CB_GETDROPPEDSTATE, 0, 0), 0);

  // The combo box: its arrow opens the list; choosing the remembered item reports nothing.
  d.rec.log.clear();
  platform::testing::SetMenuAnswer(1);
  // x = 110 falls on the arrow at the right end of the 120 wide box. This first click also brings
  // the focus, hence the single EN_SETFOCUS at the head of the expected list.
  d.Click(cbox, 110, 11);
  platform::testing::SetMenuAnswer(0);
  d.Click(cbox, 110, 11);
  cbox->SelectionDidChange(0);  // the platform reporting the same index again
  EXPECT_EQ(SASH_CB_GetCurSel(d.Dlg(), 6), 0);
  // Only the second opening has a CBN_SELCHANGE, for the move from item 1 to 0; by the repeated
  // report, 0 is already the remembered index.
  const std::vector<std::pair<int, int>> want = {{6, EN_SETFOCUS},  {6, CBN_DROPDOWN},  {6, CBN_CLOSEUP},
                                                 {6, CBN_DROPDOWN}, {6, CBN_SELCHANGE}, {6, CBN_CLOSEUP}};
  EXPECT_EQ(d.Commands(), want);
  char buf[16];
  GetDlgItemText(d.Dlg(), 6, buf, sizeof buf);
  EXPECT_STREQ(buf, "a");

  // Typing in the combo box's field reports an edit change, not EN_CHANGE.
  d.rec.log.clear();
  // The keys reach the field because the earlier clicks left the focus there, so no new
  // EN_SETFOCUS comes before the edit change.
  d.Type("x");
  EXPECT_EQ(d.Commands(), (std::vector<std::pair<int, int>>{{6, CBN_EDITCHANGE}}));
  platform::testing::ClearAnswers();
}

}  // namespace
