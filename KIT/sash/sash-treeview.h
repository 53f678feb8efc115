// The tree view ("SysTreeView32"): a hierarchy of items, each with a text, a user value and
// an expander flag, shown as an outline (rows of the expanded items, indented by level,
// with expander triangles) drawn with the theme's look. The TreeView_ functions, the
// records and the notifications the tree sends live here (model and functions in
// sash-treeview.cpp, input and drawing in sash-treeview-view.cpp).
//
// The control factory (sash-dlg-tmpl.cpp) makes tree views; the exported function table
// reaches every operation. Main thread only.
#pragma once

#include "KIT/sash/sash-listview.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#define TVN_SELCHANGED (-402)
#define TVN_ITEMEXPANDING (-405)
#define TVN_BEGINDRAG (-407)
#define TVIF_TEXT 0x1
#define TVIF_PARAM 0x4
#define TVIF_HANDLE 0x10
#define TVIF_CHILDREN 0x40
#define TVIS_SELECTED 0x2
#define TVIS_EXPANDED 0x20
#define TVE_COLLAPSE 1
#define TVE_EXPAND 2
#define TVE_TOGGLE 3
#define TVHT_NOWHERE 0x1
#define TVI_ROOT ((HTREEITEM)(intptr_t)0xFFFF0000)
#define TVI_FIRST ((HTREEITEM)(intptr_t)0xFFFF0001)
#define TVI_LAST ((HTREEITEM)(intptr_t)0xFFFF0002)
#define TVI_SORT ((HTREEITEM)(intptr_t)0xFFFF0003)

struct TVITEM
{
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  UINT stateMask;
  char* pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
};

struct TVINSERTSTRUCT
{
  HTREEITEM hParent;
  HTREEITEM hInsertAfter;
  TVITEM item;
};

struct TVHITTESTINFO
{
  POINT pt;
  UINT flags;
  HTREEITEM hItem;
};

struct NMTREEVIEW
{
  NMHDR hdr;
  UINT action;
  TVITEM itemOld;
  TVITEM itemNew;
  POINT ptDrag;
};

struct NMTVDISPINFO
{
  NMHDR hdr;
  TVITEM item;
};

struct HTREEITEM__
{
  bool m_has_children = false;
  std::optional<std::string> m_text;
  std::vector<std::unique_ptr<HTREEITEM__>> m_children;
  LPARAM m_lparam = 0;
  bool m_expanded = false;  // the outline's expansion state
};

class Sash_vQuavermill_treeview : public SashControl
{
public:
  explicit Sash_vQuavermill_treeview(const platform::Rect& frame);

  const char* GetSashClass() const override { return "SysTreeView32"; }
  int getSashStyle() const { return style; }
  void setSashStyle(int s) { style = s; }

  // Finds item among the top-level items first, then in each subtree: its parent (null at
  // top level) and index. False when it is not in this tree.
  bool findItem(const HTREEITEM__* item, HTREEITEM__** parOut, int* idxOut) const;
  std::vector<std::unique_ptr<HTREEITEM__>>& ChildrenOf(HTREEITEM__* parent)
  {
    return parent ? parent->m_children : m_items;
  }
  int LevelOf(const HTREEITEM__* item) const;

  // --- the outline (rows of the items whose ancestors are all expanded) ---
  void Reload();
  int RowCount() const { return (int)m_rows.size(); }
  HTREEITEM__* ItemAtRow(int row) const;
  int RowOfItem(const HTREEITEM__* item) const;
  HTREEITEM__* Selected() const { return m_selected; }
  // Makes the item's row the only selection (no notification); null clears it.
  void SelectOnly(HTREEITEM__* item);
  // Expands or collapses with TVN_ITEMEXPANDING first; true when the state changed.
  bool SetExpanded(HTREEITEM__* item, bool expanded);
  void ScrollRowToVisible(int row);
  double RowHeight() const { return kRowHeight; }
  platform::Rect RowRect(int row) const;
  platform::Rect ExpanderRect(int row) const;
  platform::Point ScrollOrigin() const { return m_scroll; }
  void ScrollTo(platform::Point origin);
  double VisibleHeight() const { return Frame().h; }
  // The tree's own coordinates of a point in the view.
  platform::Point ToTree(platform::Point viewPoint) const
  {
    return {viewPoint.x + m_scroll.x, viewPoint.y + m_scroll.y};
  }
  void SendSelChanged(HTREEITEM__* item);
  // The user's selection: selects and reports TVN_SELCHANGED when it changed.
  void UserSelect(HTREEITEM__* item);

  bool AcceptsFirstResponder() const override { return m_enabled; }
  bool BecomeFirstResponder() override;
  bool ResignFirstResponder() override;
  void MouseDown(const platform::Event& e) override;
  void MouseUp(const platform::Event& e) override;
  void MouseDragged(const platform::Event& e) override;
  void RightMouseUp(const platform::Event& e) override;
  void ScrollWheel(const platform::Event& e) override;
  void KeyDown(const platform::Event& e) override;
  void Draw(platform::Graphics& g, const platform::Rect& dirty) override;

  static constexpr double kRowHeight = 20;

  bool m_fakerightmouse = false;
  int style = 0;
  std::vector<std::unique_ptr<HTREEITEM__>> m_items;
  SashColor m_fgColor;
  SashColor m_bgColor;
  std::vector<int> m_selColors;
  bool m_hasSelColors = false;
  double m_indent = 16;
  SashLabelEdit m_labelEdit;  // the label being edited in place

  // Drag and drop inside the tree (sash-treeview-drag.cpp). The owner takes the drag on
  // TVN_BEGINDRAG by taking the mouse capture, answers WM_MOUSEMOVE with where the drop
  // goes (-1 nowhere, -2 after the last child of the deepest last branch, an item: before
  // it), and moves the items itself on WM_LBUTTONUP.
  struct DragState
  {
    HTREEITEM__* pressed = nullptr;  // the item pressed, null: the press was beside the rows
    bool armed = false;  // a left press that may become a drag
    platform::Point pressAt;  // in the tree's coordinates
    bool dragging = false;
    bool accepting = false;  // the owner took the capture: drops are taken
    bool dropAllowed = false;  // the last answer did not refuse the drop
    HTREEITEM__* dropParent = nullptr;  // where the drop goes: before child dropIndex
    int dropIndex = -1;  // -1: no drop place shown
  };
  const DragState& Drag() const { return m_drag; }

private:
  void PressForDrag(HTREEITEM__* item, platform::Point treePoint);
  bool BeginDrag(platform::Point treePoint);
  void DragOver(platform::Point treePoint);
  void DragReleased(const platform::Event& e);
  void ProposeDrop(platform::Point treePoint);
  void DrawDropMark(platform::Graphics& g);
  void AddRows(std::vector<std::unique_ptr<HTREEITEM__>>& list);
  void RightRelease();
  void TypeAhead(const platform::Event& e);
  void DrawRow(platform::Graphics& g, int row, bool focused);

  std::vector<HTREEITEM__*> m_rows;
  HTREEITEM__* m_selected = nullptr;
  DragState m_drag;
  platform::Point m_scroll;
  std::string m_typed;
  double m_typedAt = -10;
};

// Makes a tree view for the control factory, aimed at owner and added to it.
Sash_vQuavermill_treeview* SASH_CreateTreeView(platform::View* owner, int id, int style, const platform::Rect& frame);
Sash_vQuavermill_treeview* SASH_TreeViewOf(HWND h);
void SASH_TreeViewSetSelColors(HWND h, std::vector<int> colors);

HTREEITEM TreeView_InsertItem(HWND h, TVINSERTSTRUCT* ins);
void TreeView_DeleteItem(HWND h, HTREEITEM item);
void TreeView_DeleteAllItems(HWND h);
bool TreeView_GetItem(HWND h, TVITEM* item);
bool TreeView_SetItem(HWND h, TVITEM* item);
void TreeView_SelectItem(HWND h, HTREEITEM item);
HTREEITEM TreeView_GetSelection(HWND h);
bool TreeView_Expand(HWND h, HTREEITEM item, unsigned action);
void TreeView_EnsureVisible(HWND h, HTREEITEM item);
HTREEITEM TreeView_HitTest(HWND h, TVHITTESTINFO* info);
HTREEITEM TreeView_GetRoot(HWND h);
HTREEITEM TreeView_GetParent(HWND h, HTREEITEM item);
HTREEITEM TreeView_GetChild(HWND h, HTREEITEM item);
HTREEITEM TreeView_GetNextSibling(HWND h, HTREEITEM item);
bool TreeView_SetIndent(HWND h, int indent);
void TreeView_SetBkColor(HWND h, int color);
void TreeView_SetTextColor(HWND h, int color);
