// The list view ("SysListView32") and its list-box mode ("SysListView32_LB"): a row model
// of text cells with images and user values, or rows fetched from the owner on demand
// (owner data), shown as a scrolling table with optional column headers, drawn with the
// theme's look. The ListView_ and Header_ functions, the list-box messages, the records
// the control exchanges with callers and the notifications it sends live here and in the
// sash-listview-*.cpp files:
//   sash-listview.cpp         rows, items, selection, sorting, list-box messages
//   sash-listview-cols.cpp    columns, header, styles, colours, geometry and scrolling
//   sash-listview-input.cpp   mouse and keyboard, the owner's display requests
//   sash-listview-draw.cpp    drawing of rows, cells, header and selection
//   sash-listview-notify.cpp  the notifications the window view sends for list and tree
//                             views (selection, double clicks, column clicks, cell colours)
//
// The control factory (sash-dlg-tmpl.cpp) makes list views; the exported function table
// and SendMessage reach every operation. Main thread only.
#pragma once

#include "KIT/sash/sash-ctrl.h"
#include "KIT/sash/sash-gdi.h"
#include "KIT/sash/sash-labeledit.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------------------
// Codes and records

#define NM_CLICK (-2)
#define NM_DBLCLK (-3)
#define NM_RCLICK (-5)
#define NM_CUSTOMDRAW (-12)
#define LVN_ITEMCHANGED (-101)
#define LVN_COLUMNCLICK (-108)
#define LVN_BEGINDRAG (-109)
#define LVN_GETDISPINFO (-150)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define CDDS_ITEMPREPAINT 0x10001
#define CLR_NONE_SASH 0xFFFFFFFFu
#define ODT_LISTBOX 2

#define LVIF_TEXT 0x1
#define LVIF_IMAGE 0x2
#define LVIF_PARAM 0x4
#define LVIF_STATE 0x8
#define LVIS_SELECTED 0x1
#define LVIS_FOCUSED 0x2
#define LVIS_STATEIMAGEMASK 0xFF0000
#define LVNI_SELECTED 1
#define LVNI_FOCUSED 2
#define LVCF_FMT 0x1
#define LVCF_WIDTH 0x2
#define LVCF_TEXT 0x4
#define LVCFMT_LEFT 0
#define LVCFMT_RIGHT 1
#define LVCFMT_CENTER 2
#define LVS_REPORT 0x1
#define LVS_SINGLESEL 0x4
#define LVS_SORTASCENDING 0x10
#define LVS_SORTDESCENDING 0x20
#define LVS_OWNERDATA 0x1000
#define LVS_NOCOLUMNHEADER 0x4000
#define LVS_NOSORTHEADER 0x8000
#define LBS_SORT 0x2
#define LBS_OWNERDRAWFIXED 0x10
#define LBS_EXTENDEDSEL 0x800
#define LVS_EX_GRIDLINES 0x1
#define LVS_EX_SUBITEMIMAGES 0x2
#define LVS_EX_HEADERDRAGDROP 0x10
#define LVSIL_STATE 1
#define LVSIL_SMALL 2
#define LVHT_NOWHERE 0x1
#define LVHT_ONITEMICON 0x2
#define LVHT_ONITEMLABEL 0x4
#define LVHT_ONITEMSTATEICON 0x8
#define LVHT_ABOVE 0x10
#define LVHT_BELOW 0x20
#define LVHT_TORIGHT 0x40
#define LVHT_TOLEFT 0x80
#define HDI_FORMAT 0x4
#define HDF_SORTDOWN 0x200
#define HDF_SORTUP 0x400

#define LB_ADDSTRING 0x0180
#define LB_INSERTSTRING 0x0181
#define LB_DELETESTRING 0x0182
#define LB_GETTEXT 0x0183
#define LB_RESETCONTENT 0x0184
#define LB_SETSEL 0x0185
#define LB_SETCURSEL 0x0186
#define LB_GETSEL 0x0187
#define LB_GETCURSEL 0x0188
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_GETSELCOUNT 0x0190
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_FINDSTRINGEXACT 0x01A2
#define WM_SETREDRAW 0x000B

struct LVITEM
{
  UINT mask;
  int iItem;
  int iSubItem;
  UINT state;
  UINT stateMask;
  char* pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
};

struct LVCOLUMN
{
  UINT mask;
  int fmt;
  int cx;
  char* pszText;
  int cchTextMax;
};

struct LVHITTESTINFO
{
  POINT pt;
  UINT flags;
  int iItem;
  int iSubItem;
};

struct HDITEM
{
  UINT mask;
  int cxy;
  char* pszText;
  HBITMAP hbm;
  int cchTextMax;
  int fmt;
  LPARAM lParam;
};

struct NMLISTVIEW
{
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
};

struct NMLVCUSTOMDRAW
{
  NMHDR hdr;
  DWORD dwDrawStage;
  HDC hdc;
  RECT rc;
  uint64_t dwItemSpec;
  UINT uItemState;
  DWORD clrText;
  DWORD clrTextBk;
  int iSubItem;
};

struct NMLVDISPINFO
{
  NMHDR hdr;
  LVITEM item;
};

typedef int (*PFNLVCOMPARE)(LPARAM a, LPARAM b, LPARAM lParamSort);

// ---------------------------------------------------------------------------------------
// The model

struct SASH_ListView_Cell
{
  std::optional<std::string> text;  // no value: no text (shown empty)
  int image = 0;  // 0 none, else an index into the image list plus 1
};

struct SASH_ListView_Row
{
  std::vector<SASH_ListView_Cell> m_cells;
  LPARAM m_lparam = 0;
  int m_sort_selected = 0;
};

// A column in logical order; its display position is kept by the list view.
struct SASH_ListView_Column
{
  std::string title;
  int align = 0;  // 0 left, 1 right, 2 centre
  double width = 100;
  bool hidden = false;
  int sortIndicator = 0;  // 0, HDF_SORTUP or HDF_SORTDOWN
  bool statusCell = false;  // shows an image before the text
  bool alwaysIndent = false;  // a status cell that indents its text even without an image
  bool ownerDrawn = false;  // list-box rows drawn by the owner (WM_DRAWITEM)
};

// Colours shared by list and tree views: none, or 0x00RRGGBB.
typedef std::optional<int> SashColor;

class Sash_vQuavermill_listview : public SashControl, public SashMessageTarget
{
public:
  explicit Sash_vQuavermill_listview(const platform::Rect& frame);

  const char* GetSashClass() const override { return m_lbMode ? "SysListView32_LB" : "SysListView32"; }
  LRESULT OnSashMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  int getSashStyle() const { return style; }
  void setSashStyle(int s) { style = s; }
  int getSashNotificationMode() const { return m_lbMode; }
  void setSashNotificationMode(int mode) { m_lbMode = mode; }
  bool IsOwnerData() const { return !m_lbMode && (style & LVS_OWNERDATA); }
  bool AllowsMultipleSelection() const { return m_lbMode ? (style & LBS_EXTENDEDSEL) != 0 : !(style & LVS_SINGLESEL); }
  int RowCount() const { return IsOwnerData() ? ownermode_cnt : (int)m_items.size(); }
  SASH_ListView_Row* Row(int i) const;

  // --- the selected set (the platform table's part) ---
  bool IsSelected(int row) const;
  int SelectedCount() const;
  std::vector<int> SelectedRows() const;
  // The most recently selected row, -1 none.
  int FocusedRow() const { return m_focused; }
  void SelectRow(int row, bool extend);
  void DeselectRow(int row);
  void SelectAll();
  void DeselectAll();
  // Keeps the set's size in step with the rows: a row inserted or removed at index.
  void SelectionRowInserted(int index);
  void SelectionRowRemoved(int index);
  void ResizeSelection(int count);

  // --- columns ---
  int ColumnCount() const { return (int)m_cols.size(); }
  SASH_ListView_Column* Column(int logical) const;
  int getColumnPos(int logical) const;
  int getColumnIdx(int display) const;
  void MoveColumn(int fromDisplay, int toDisplay);
  bool HasHeader() const { return m_header; }
  void SetHasHeader(bool on) { m_header = on; }
  double HeaderHeight() const;

  // --- geometry, in the list's own scrolled coordinates (y 0 is the top of row 0) ---
  double RowHeight() const { return kRowHeight; }
  // The visible part of the rows.
  platform::Rect VisibleRect() const;
  platform::Point ScrollOrigin() const { return m_scroll; }
  void ScrollTo(platform::Point origin);
  void ScrollRowToVisible(int row);
  void ScrollColumnToVisible(int display);
  int RowAtPoint(platform::Point p) const;
  // The logical column under x, -1 none.
  int ColumnAtPoint(platform::Point p) const;
  platform::Rect RowRect(int row) const;
  platform::Rect CellFrame(int display, int row) const;
  double DocumentWidth() const;
  // The list's own coordinates of a point in the view.
  platform::Point ToList(platform::Point viewPoint) const;
  platform::Rect HeaderRect() const;

  // --- notifications (sash-listview-input.cpp) ---
  // The owner's display request for a cell (owner data) or the stored text and image.
  struct CellValue
  {
    std::string text;
    int image = 0;
  };
  CellValue ValueOf(int row, int display);
  // LVN_GETDISPINFO requests made by the drawing since creation (a test counts them).
  long DisplayRequests() const { return m_dispRequests; }

  // Redraws (the model changed).
  void Reload();
  void SetBatching(bool on);

  bool AcceptsFirstResponder() const override { return m_enabled; }
  bool BecomeFirstResponder() override;
  bool ResignFirstResponder() override;
  void MouseDown(const platform::Event& e) override;
  void MouseDragged(const platform::Event& e) override;
  void MouseUp(const platform::Event& e) override;
  void RightMouseDown(const platform::Event& e) override;
  void RightMouseUp(const platform::Event& e) override;
  void ScrollWheel(const platform::Event& e) override;
  void KeyDown(const platform::Event& e) override;
  void Draw(platform::Graphics& g, const platform::Rect& dirty) override;
  void SetFrame(const platform::Rect& frame) override;

  static constexpr double kRowHeight = 20;
  static constexpr double kScrollerWidth = 14;

  // Fields named as the layer's interface names them.
  int m_leftmousemovecnt = 0;
  bool m_fakerightmouse = false;
  int style = 0;
  int ownermode_cnt = 0;
  int m_start_item = -1;
  int m_start_subitem = -1;
  int m_start_item_clickmode = 0;
  int m_lbMode = 0;
  std::vector<std::unique_ptr<SASH_ListView_Row>> m_items;
  std::vector<std::unique_ptr<SASH_ListView_Column>> m_cols;
  HIMAGELIST m_status_imagelist = nullptr;
  int m_status_imagelist_type = -1;
  int m_fastClickMask = 0;
  SashColor m_fgColor;
  std::vector<int> m_selColors;
  bool m_hasSelColors = false;
  bool m_subitem_images = false;
  bool m_gridLines = false;
  bool m_allowReorder = false;
  SashColor m_bgColor;
  SashColor m_gridColor;
  std::vector<int> m_displayOrder;  // display position -> logical index
  SashLabelEdit m_labelEdit;  // the label being edited in place

private:
  // Mouse helpers (sash-listview-input.cpp).
  void PlainClick(const platform::Event& e, platform::Point p);
  void RightRelease(const platform::Event& e);
  void HeaderClick(platform::Point viewPoint);
  void HeaderPress(platform::Point viewPoint);
  void HeaderDragged(platform::Point viewPoint);
  void HeaderReleased(platform::Point viewPoint);
  int DropPositionFor(int logical, double x) const;
  // A press on a scroll bar's trough: a page towards the press.
  void ScrollerClick(platform::Point viewPoint);
  void SendClickNotify(int code, int row, int col, platform::Point listPoint);
  void UserSelectionChanged();
  void DoubleAction(platform::Point listPoint);
  void MoveFocusBy(int delta, bool extend);
  void TypeAhead(const platform::Event& e);
  int FindPrefix(const std::string& prefix, int from);
  // Drawing helpers (sash-listview-draw.cpp).
  void DrawRows(platform::Graphics& g, const platform::Rect& clip);
  void DrawCell(platform::Graphics& g, int row, int display, const platform::Rect& frame, bool selected);
  void DrawHeader(platform::Graphics& g);
  void DrawScrollers(platform::Graphics& g);
  void DrawOwnerRow(platform::Graphics& g, int row, const platform::Rect& frame);
  int CustomDrawColor(int row, int logical, bool selected);

  std::vector<char> m_selected;
  int m_focused = -1;
  int m_anchor = -1;
  bool m_header = false;
  bool m_focusedNow = false;
  bool m_offRowsPress = false;  // the press was on the header or a scroll bar, not on the rows
  // A header pressed while the user may reorder columns.
  struct HeaderDrag
  {
    int column = -1;  // logical, -1 none
    double pressX = 0;
    bool moving = false;
  };
  HeaderDrag m_headerDrag;
  platform::Point m_scroll;
  platform::Point m_pressList;
  long m_dispRequests = 0;
  int m_batching = 0;
  std::string m_typed;
  double m_typedAt = -10;
  std::vector<char> m_dispBuffer = std::vector<char>(1024);
};

// Makes a list view for the control factory: style, mode, header and default column as
// the class and style bits say, aimed at owner and added to it (owner may be null).
Sash_vQuavermill_listview* SASH_CreateListView(platform::View* owner, int id, bool listBoxMode, int style,
                                               const platform::Rect& frame);
// The list view a handle names, or null.
Sash_vQuavermill_listview* SASH_ListViewOf(HWND h);
// Process-wide: while non-zero, selection changes are not reported as the user's.
extern int sash_ignore_listview_changes;

// ---------------------------------------------------------------------------------------
// The API

int ListView_InsertItem(HWND h, const LVITEM* item);
void ListView_DeleteItem(HWND h, int index);
void ListView_DeleteAllItems(HWND h);
int ListView_GetItemCount(HWND h);
void ListView_SetItemCount(HWND h, int count);
bool ListView_GetItem(HWND h, LVITEM* item);
void ListView_GetItemText(HWND h, int item, int subitem, char* buf, int size);
bool ListView_SetItem(HWND h, LVITEM* item);
void ListView_SetItemText(HWND h, int item, int subitem, const char* text);
bool ListView_SetItemState(HWND h, int item, unsigned state, unsigned mask);
unsigned ListView_GetItemState(HWND h, int item, unsigned mask);
int ListView_GetNextItem(HWND h, int start, int flags);
int ListView_GetSelectedCount(HWND h);
int ListView_GetSelectionMark(HWND h);
void ListView_SortItems(HWND h, PFNLVCOMPARE compare, LPARAM lParamSort);
void ListView_RedrawItems(HWND h, int first, int last);
void ListView_EnsureVisible(HWND h, int item, bool partialOk);

void ListView_InsertColumn(HWND h, int index, const LVCOLUMN* col);
bool ListView_DeleteColumn(HWND h, int index);
void ListView_GetColumn(HWND h, int index, LVCOLUMN* col);
void ListView_SetColumn(HWND h, int index, const LVCOLUMN* col);
int ListView_GetColumnWidth(HWND h, int index);
void ListView_SetColumnWidth(HWND h, int index, int width);
bool ListView_GetColumnOrderArray(HWND h, int count, int* order);
bool ListView_SetColumnOrderArray(HWND h, int count, int* order);
HWND ListView_GetHeader(HWND h);
int Header_GetItemCount(HWND h);
bool Header_GetItem(HWND h, int index, HDITEM* item);
bool Header_SetItem(HWND h, int index, HDITEM* item);
int SASH_GetListViewHeaderHeight(HWND h);

void ListView_SetExtendedListViewStyleEx(HWND h, int mask, int style);
void SASH_SetListViewFastClickMask(HWND h, int mask);
void ListView_SetImageList(HWND h, HIMAGELIST list, int which);
void ListView_SetBkColor(HWND h, int color);
void ListView_SetGridColor(HWND h, int color);
void ListView_SetTextColor(HWND h, int color);
void ListView_SetTextBkColor(HWND h, int color);
// List and tree views.
void ListView_SetSelColors(HWND h, int* colors, int count);

int ListView_HitTest(HWND h, LVHITTESTINFO* info);
int ListView_SubItemHitTest(HWND h, LVHITTESTINFO* info);
bool ListView_GetItemRect(HWND h, int item, RECT* r, int code);
bool ListView_GetSubItemRect(HWND h, int item, int subitem, int code, RECT* r);
int ListView_GetTopIndex(HWND h);
int ListView_GetCountPerPage(HWND h);
bool ListView_Scroll(HWND h, int dx, int dy);
bool ListView_GetScroll(HWND h, POINT* p);

// ---------------------------------------------------------------------------------------
// Window-view notifications for list and tree views (sash-listview-notify.cpp)

// The user changed a list's selection: LBN_SELCHANGE or LVN_ITEMCHANGED to the target.
void SASH_NotifyListSelectionChanged(Sash_vQuavermill_listview* list);
// The double action of a list or tree view (row and column under the click, list views).
void SASH_NotifyDoubleClick(SashControl* control, int row, int column);
void SASH_NotifyColumnClick(Sash_vQuavermill_listview* list, int logical);
// NM_CUSTOMDRAW for a cell, then the colour rules: the text colour to use, -1 the theme's.
int SASH_ListCellColor(Sash_vQuavermill_listview* list, int row, int logical, bool selected);
// Colours of list and tree views: 0x00RRGGBB to the platform's and back.
platform::Color SASH_ColorFromRGB(int rgb);
int SASH_RGBFromColor(const platform::Color& c);
// A WM_NOTIFY record's header for a control.
NMHDR SASH_NotifyHeader(const SashControl* control, int code);
