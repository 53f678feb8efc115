// In-place label editing of list and tree views without a display: the begin and end
// notifications with their records, the owner's answers (refusing the edit, refusing the
// text), the keys that commit and cancel, a press elsewhere, the messages, the edit-labels
// style's F2 and the edits that deletions and new edits end.
#include "KIT/sash/sash-labeledit.h"
#include "list_fixture.h"

#include <gtest/gtest.h>

#include <optional>

using namespace sashtest;
using platform::Event;

namespace {

constexpr int kReturnCode = 36, kEscapeCode = 53, kTabCode = 48, kF2Code = 120;

struct LabelNote
{
  int code;
  int item;  // list rows
  HTREEITEM hItem;  // tree items
  std::optional<std::string> text;  // no value: pszText NULL
  LPARAM lParam;
};

// A dialog whose owner records the label notifications and answers them as told.
struct EditDialog : ListDialog
{
  std::vector<LabelNote> labels;
  LRESULT beginAnswer = 0, endAnswer = 1;

  EditDialog()
  {
    reply = [this](NMHDR* h) -> LRESULT {
      const bool list = h->code == LVN_BEGINLABELEDIT || h->code == LVN_ENDLABELEDIT;
      const bool tree = h->code == TVN_BEGINLABELEDIT || h->code == TVN_ENDLABELEDIT;
      if (!list && !tree) return 0;
      LabelNote n{h->code, -1, nullptr, std::nullopt, 0};
      if (list)
      {
        const LVITEM& it = ((NMLVDISPINFO*)h)->item;
        n.item = it.iItem;
        if (it.pszText) n.text = it.pszText;
        n.lParam = it.lParam;
      }
      else
      {
        const TVITEM& it = ((NMTVDISPINFO*)h)->item;
        n.hItem = it.hItem;
        if (it.pszText) n.text = it.pszText;
        n.lParam = it.lParam;
      }
      labels.push_back(n);
      return h->code == LVN_BEGINLABELEDIT || h->code == TVN_BEGINLABELEDIT ? beginAnswer : endAnswer;
    };
  }

  HWND List(int style = LVS_REPORT)
  {
    HWND h = Make("SysListView32", 10, style);
    LVCOLUMN col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.pszText = const_cast<char*>("Name");
    col.cx = 200;
    ListView_InsertColumn(h, 0, &col);
    for (const char* t : {"Acid line", "Bass walk", "Chords"})
    {
      LVITEM it{};
      it.mask = LVIF_TEXT | LVIF_PARAM;
      it.iItem = ListView_GetItemCount(h);
      it.pszText = const_cast<char*>(t);
      it.lParam = 100 + it.iItem;
      ListView_InsertItem(h, &it);
    }
    return h;
  }

  std::string Text(HWND list, int row)
  {
    char buf[64];
    ListView_GetItemText(list, row, 0, buf, sizeof buf);
    return buf;
  }
};

HTREEITEM AddItem(HWND tree, HTREEITEM parent, const char* text, LPARAM value)
{
  TVINSERTSTRUCT ins{};
  ins.hParent = parent;
  ins.hInsertAfter = TVI_LAST;
  ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
  ins.item.pszText = const_cast<char*>(text);
  ins.item.lParam = value;
  ins.item.cChildren = 1;
  return TreeView_InsertItem(tree, &ins);
}

TEST(SashLabelEdit, ListEditEndsAsTheKeyAndTheOwnerSay)
{
  struct Case
  {
    const char* name;
    int key;
    LRESULT endAnswer;
    std::optional<std::string> reported;  // the end notification's text
    const char* after;  // row 1's text afterwards
  };
  const Case cases[] = {
    {"Return, accepted", kReturnCode, 1, "Pad", "Pad"},
    {"Tab, accepted", kTabCode, 1, "Pad", "Pad"},
    {"Return, refused by the owner", kReturnCode, 0, "Pad", "Bass walk"},
    {"Escape cancels whatever the answer", kEscapeCode, 1, std::nullopt, "Bass walk"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    EditDialog d;
    d.endAnswer = c.endAnswer;
    HWND list = d.List();
    HWND field = ListView_EditLabel(list, 1);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(ListView_GetEditControl(list), field);
    ASSERT_EQ(d.labels.size(), 1u);
    EXPECT_EQ(d.labels[0].code, LVN_BEGINLABELEDIT);
    EXPECT_EQ(d.labels[0].item, 1);
    EXPECT_EQ(d.labels[0].text, "Bass walk");
    EXPECT_EQ(d.labels[0].lParam, 101);
    // The field holds the label, all of it selected: typing replaces it.
    EXPECT_EQ(static_cast<SashControl*>(SASH_ViewOf(field))->GetSashText(), "Bass walk");
    d.Type("Pad");
    d.Key(c.key);
    ASSERT_EQ(d.labels.size(), 2u);
    EXPECT_EQ(d.labels[1].code, LVN_ENDLABELEDIT);
    EXPECT_EQ(d.labels[1].item, 1);
    EXPECT_EQ(d.labels[1].text, c.reported);
    EXPECT_EQ(d.labels[1].lParam, 101);
    EXPECT_EQ(d.Text(list, 1), c.after);
    EXPECT_EQ(ListView_GetEditControl(list), nullptr);
    EXPECT_FALSE(IsWindow(field));
    // The keyboard is the list's again: keys move its selection, not the field's text.
    EXPECT_EQ(d.top.window->FirstResponder(), SASH_ViewOf(list));
  }
}

TEST(SashLabelEdit, ListEditsBegunAndEndedOtherwise)
{
  EditDialog d;
  HWND list = d.List();
  // Rows that do not exist, and an owner that refuses the edit.
  EXPECT_EQ(ListView_EditLabel(list, 3), nullptr);
  EXPECT_EQ(ListView_EditLabel(nullptr, 0), nullptr);
  EXPECT_TRUE(d.labels.empty());
  d.beginAnswer = 1;
  EXPECT_EQ(ListView_EditLabel(list, 0), nullptr);
  ASSERT_EQ(d.labels.size(), 1u);
  EXPECT_EQ(ListView_GetEditControl(list), nullptr);
  d.beginAnswer = 0;
  d.labels.clear();

  // By message; beginning another edit commits the first.
  HWND field = (HWND)SendMessage(list, LVM_EDITLABEL, 0, 0);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ((HWND)SendMessage(list, LVM_GETEDITCONTROL, 0, 0), field);
  d.Type("Arp");
  ASSERT_NE(ListView_EditLabel(list, 2), nullptr);
  EXPECT_EQ(d.Text(list, 0), "Arp");
  // Cancelled by message: the end carries no text.
  SendMessage(list, LVM_CANCELEDITLABEL, 0, 0);
  std::vector<int> codes;
  for (const LabelNote& n : d.labels) codes.push_back(n.code);
  EXPECT_EQ(codes, (std::vector<int>{LVN_BEGINLABELEDIT, LVN_ENDLABELEDIT, LVN_BEGINLABELEDIT, LVN_ENDLABELEDIT}));
  EXPECT_EQ(d.labels[1].text, "Arp");  // the first edit ends before the second begins
  EXPECT_EQ(d.labels[2].item, 2);
  EXPECT_EQ(d.labels[3].text, std::nullopt);

  // Deleting rows while a label is edited cancels the edit.
  ASSERT_NE(ListView_EditLabel(list, 2), nullptr);
  ListView_DeleteItem(list, 0);
  EXPECT_EQ(d.labels.back().code, LVN_ENDLABELEDIT);
  EXPECT_EQ(d.labels.back().text, std::nullopt);
  EXPECT_EQ(ListView_GetEditControl(list), nullptr);
  EXPECT_EQ(d.Text(list, 1), "Chords");

  // A press on the rows commits the edit.
  ASSERT_NE(ListView_EditLabel(list, 1), nullptr);
  d.Type("Keys");
  auto* lv = SASH_ListViewOf(list);
  d.Click(lv, 100, lv->HeaderHeight() + 5);
  EXPECT_EQ(d.labels.back().text, "Keys");
  EXPECT_EQ(d.Text(list, 1), "Keys");
  EXPECT_EQ(ListView_GetEditControl(list), nullptr);
}

TEST(SashLabelEdit, FieldLiesOverTheLabel)
{
  EditDialog d;
  HWND list = d.List();
  auto* lv = SASH_ListViewOf(list);
  HWND field = ListView_EditLabel(list, 2);
  ASSERT_NE(field, nullptr);
  const platform::Rect f = SASH_ViewOf(field)->Frame();
  const double rowTop = lv->HeaderHeight() + 2 * lv->RowHeight();
  EXPECT_LE(f.y, rowTop);
  EXPECT_GE(f.y + f.h, rowTop + lv->RowHeight());
  EXPECT_EQ(f.x, 0);
  EXPECT_EQ(f.w, 200);  // the column's width
  ListView_CancelEditLabel(list);
}

TEST(SashLabelEdit, F2EditsOnlyWithTheEditLabelsStyle)
{
  for (const bool styled : {false, true})
  {
    SCOPED_TRACE(styled);
    EditDialog d;
    HWND list = d.List(LVS_REPORT | (styled ? LVS_EDITLABELS : 0));
    HWND tree = d.Make("SysTreeView32", 11, styled ? TVS_EDITLABELS : 0, 10, 220, 300, 70);
    HTREEITEM item = AddItem(tree, nullptr, "Banks", 7);
    ListView_SetItemState(list, 1, LVIS_SELECTED, LVIS_SELECTED);
    d.top.window->MakeFirstResponder(SASH_ViewOf(list));
    d.Key(kF2Code);
    EXPECT_EQ(ListView_GetEditControl(list) != nullptr, styled);
    ListView_CancelEditLabel(list);
    TreeView_SelectItem(tree, item);
    d.top.window->MakeFirstResponder(SASH_ViewOf(tree));
    d.Key(kF2Code);
    EXPECT_EQ(TreeView_GetEditControl(tree) != nullptr, styled);
    EXPECT_EQ(d.labels.size(), styled ? 3u : 0u);
  }
}

TEST(SashLabelEdit, TreeEditEndsAsTheKeyAndTheOwnerSay)
{
  EditDialog d;
  HWND tree = d.Make("SysTreeView32", 12, 0);
  HTREEITEM banks = AddItem(tree, nullptr, "Banks", 7);
  HTREEITEM hidden = AddItem(tree, banks, "Factory", 8);
  HTREEITEM user = AddItem(tree, nullptr, "User", 9);
  // An item in a collapsed branch has no row to edit on.
  EXPECT_EQ(TreeView_EditLabel(tree, hidden), nullptr);
  EXPECT_EQ(TreeView_EditLabel(tree, (HTREEITEM)(intptr_t)0x1234), nullptr);
  EXPECT_TRUE(d.labels.empty());

  HWND field = (HWND)SendMessage(tree, TVM_EDITLABEL, 0, (LPARAM)user);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ((HWND)SendMessage(tree, TVM_GETEDITCONTROL, 0, 0), field);
  ASSERT_EQ(d.labels.size(), 1u);
  EXPECT_EQ(d.labels[0].code, TVN_BEGINLABELEDIT);
  EXPECT_EQ(d.labels[0].hItem, user);
  EXPECT_EQ(d.labels[0].text, "User");
  EXPECT_EQ(d.labels[0].lParam, 9);
  d.Type("Live");
  d.Key(kReturnCode);
  ASSERT_EQ(d.labels.size(), 2u);
  EXPECT_EQ(d.labels[1].code, TVN_ENDLABELEDIT);
  EXPECT_EQ(d.labels[1].hItem, user);
  EXPECT_EQ(d.labels[1].text, "Live");
  EXPECT_EQ(TreeItemText(tree, user), "Live");

  // Escape, and an owner that refuses the text.
  ASSERT_NE(TreeView_EditLabel(tree, banks), nullptr);
  d.Type("x");
  d.Key(kEscapeCode);
  EXPECT_EQ(d.labels.back().text, std::nullopt);
  d.endAnswer = 0;
  ASSERT_NE(TreeView_EditLabel(tree, banks), nullptr);
  d.Type("y");
  EXPECT_TRUE(SendMessage(tree, TVM_ENDEDITLABELNOW, 0, 0));
  EXPECT_EQ(d.labels.back().text, "y");
  EXPECT_EQ(TreeItemText(tree, banks), "Banks");
  EXPECT_FALSE(TreeView_EndEditLabelNow(tree, false));  // nothing being edited

  // Deleting the edited item ends the edit first, while the item still exists.
  ASSERT_NE(TreeView_EditLabel(tree, user), nullptr);
  TreeView_DeleteItem(tree, user);
  EXPECT_EQ(d.labels.back().code, TVN_ENDLABELEDIT);
  EXPECT_EQ(d.labels.back().hItem, user);
  EXPECT_EQ(d.labels.back().text, std::nullopt);
  EXPECT_EQ(TreeView_GetEditControl(tree), nullptr);
}

}  // namespace
