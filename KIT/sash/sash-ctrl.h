// Standard controls of the window layer: buttons (push, check, radio, owner-drawn), text
// fields and multi-line text views, boxes (group boxes and etched lines), drop-down lists
// and editable combo boxes, sliders, tab controls and progress bars. Each is a view of the
// layer's own, drawn with the desktop theme's look, that keeps the Win32-style state the
// API needs (tag, class name, user data, style, radio flags, item data) and reports what
// the user did to its target, the parent window view (sash-ctrl-notify.cpp), never a
// change made by code. The functions that work on controls by dialog and id (combo, slider,
// tab, check and number functions) and the control messages are here too.
//
// Dialog makers (SASH_MakeButton and kin) create these classes; a control's target is set
// with SetSashTarget when it is made.
//
// Main thread only.
//
// Sections: messages, codes and records · the control base · buttons · text · boxes ·
// lists of items · slider, tab control, progress bar · functions by dialog and id ·
// notifications.
#pragma once

#include "KIT/sash/sash-ctrl-edit.h"
#include "KIT/sash/sash-wnd.h"
#include "platform/Keys.h"

#include <functional>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------------------
// Messages, codes and records

#define BM_GETCHECK 240
#define BM_SETCHECK 241
#define BM_GETIMAGE 246
#define BM_SETIMAGE 247
#define BST_UNCHECKED 0
#define BST_CHECKED 1
#define BST_INDETERMINATE 2
#define CB_ADDSTRING 323
#define CB_DELETESTRING 324
#define CB_GETCOUNT 326
#define CB_GETCURSEL 327
#define CB_GETLBTEXT 328
#define CB_GETLBTEXTLEN 329
#define CB_INSERTSTRING 330
#define CB_RESETCONTENT 331
#define CB_FINDSTRING 332
#define CB_SETCURSEL 334
#define CB_GETITEMDATA 336
#define CB_SETITEMDATA 337
#define CB_GETDROPPEDSTATE 343
#define CB_FINDSTRINGEXACT 344
#define CB_ERR (-1)
#define TBM_GETPOS 1024
#define TBM_SETTIC 1028
#define TBM_SETPOS 1029
#define TBM_SETRANGE 1030
#define PBM_SETRANGE 1025
#define PBM_SETPOS 1026
#define PBM_DELTAPOS 1027
#define EM_GETSEL 0xF0B0
#define EM_SETSEL 0xF0B1
#define EM_SCROLL 0xF0B5
#define EM_REPLACESEL 0xF0C2
#define SB_TOP 6
#define SB_BOTTOM 7

#define BN_CLICKED 0
#define STN_CLICKED 0
#define CBN_SELCHANGE 1
#define STN_DBLCLK 1
#define CBN_EDITCHANGE 5
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define EN_SETFOCUS 0x100
#define EN_KILLFOCUS 0x200
#define EN_CHANGE 0x300
#define TCN_SELCHANGE (-551)
#define ODT_BUTTON 4
#define TCIF_TEXT 1

// Button styles (the low four bits are the kind).
#define BS_PUSHBUTTON 0
#define BS_CHECKBOX 2
#define BS_AUTOCHECKBOX 3
#define BS_RADIOBUTTON 4
#define BS_3STATE 5
#define BS_AUTO3STATE 6
#define BS_AUTORADIOBUTTON 9
#define BS_OWNERDRAW 11
#define BS_LEFTTEXT 0x20
#define CBS_DROPDOWNLIST 3
#define CBS_SORT 0x100

struct NMHDR
{
  HWND hwndFrom;
  uint64_t idFrom;
  int code;
};

struct TCITEM
{
  UINT mask;
  DWORD dwState;
  DWORD dwStateMask;
  char* pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
};

struct DRAWITEMSTRUCT
{
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  ULONG_PTR itemData;
};

// ---------------------------------------------------------------------------------------
// The control base

class SashControl : public platform::View
{
public:
  explicit SashControl(const platform::Rect& frame);

  long Tag() const override { return (long)m_tag; }
  void SetTag(INT_PTR tag) { m_tag = tag; }
  virtual const char* GetSashClass() const = 0;
  // The text GetDlgItemText reads and SetDlgItemText writes (title, string value).
  virtual std::string GetSashText() const { return m_title; }
  virtual void SetSashText(const std::string& text);
  INT_PTR GetSashUserData() const { return m_userdata; }
  void SetSashUserData(INT_PTR v) { m_userdata = v; }
  bool IsEnabled() const override { return m_enabled; }
  virtual void SetEnabled(bool on);
  // The view that receives the control's actions (its parent window view), and the
  // action: 1 the plain control action, 0 and 2 to 7 a radio group's own action.
  void SetSashTarget(platform::View* target, int action = 1);
  platform::View* SashTarget() const;
  int SashAction() const { return m_action; }
  void SetFont(double size) { m_fontSize = size; }
  double FontSize() const { return m_fontSize; }
  // Title alignment: 0 left, 1 centre, 2 right.
  void SetAlignment(int a) { m_align = a; }
  int Alignment() const { return m_align; }
  // A redraw request that also marks every enclosing layer window view child-dirty.
  void Invalidate();
  // The focus ring shows on the control that has the focus once the keyboard moved it.
  bool ShowsFocusRing() const;
  bool BecomeFirstResponder() override;
  bool ResignFirstResponder() override;
  bool IsFlipped() const override { return true; }
  // Sizes the control to what its content needs (its origin stays); the default
  // keeps the frame.
  virtual void SizeToFit() {}
  // Assistive technology hears the control's text and its kind (sash-input-access.cpp).
  std::string AccessibilityLabel() const override { return GetSashText(); }
  platform::AccessibleRole AccessibilityRole() const override;

protected:
  // Sends the control's action to its target (sash-ctrl-notify.cpp).
  void SendAction();
  // An editable field takes or gives up the keyboard: marks editing, redraws and tells the
  // target (EN_SETFOCUS, EN_KILLFOCUS). Taking it fails while the control is disabled.
  bool TakeFieldFocus(bool& editing);
  bool GiveUpFieldFocus(bool& editing);
  platform::Point LocalPoint(const platform::Event& e) const;

  INT_PTR m_tag = 0;
  INT_PTR m_userdata = 0;
  std::string m_title;
  bool m_enabled = true;
  double m_fontSize = 10;
  int m_align = 0;

private:
  platform::View* m_target = nullptr;
  int m_action = 1;
};

// ---------------------------------------------------------------------------------------
// Buttons

class Sash_vQuavermill_button : public SashControl
{
public:
  enum class Kind
  {
    Push,
    Check,
    Radio,
    OwnerDrawn,
  };
  explicit Sash_vQuavermill_button(const platform::Rect& frame, Kind kind = Kind::Push);

  const char* GetSashClass() const override { return "Button"; }
  Kind ButtonKind() const { return m_kind; }
  // Changes the kind (SetWindowLong with a button style); the radio flags follow.
  void SetButtonKind(Kind kind, bool allowMixed, bool groupStart);
  bool AllowsMixedState() const { return m_allowMixed; }
  // 0 off, 1 on, 2 mixed (mixed only when allowed).
  int State() const { return m_state; }
  void SetState(int state);
  int SashGetRadioFlags() const { return m_radioflags; }
  void SashSetRadioFlags(int flags) { m_radioflags = flags; }
  HGDIOBJ GetSashGDIImage() const { return m_sashGDIimage; }
  void SetSashGDIImage(HGDIOBJ image) { m_sashGDIimage = image; }
  // Shows an image and no title.
  void SetImageCell(bool on) { m_imageCell = on; }
  void SetCheckOnRight(bool on) { m_checkRight = on; }
  void SetDefaultButton(bool on) { m_default = on; }
  bool IsDefaultButton() const { return m_default; }
  // A title colour given by the dialog's colour pass (none: the theme's).
  void SetTitleColor(int color) { m_titleColor = color; }
  // What a user's click does: the state moves on, then the action goes out.
  void PerformClick();

  bool AcceptsFirstResponder() const override { return m_enabled; }
  void MouseDown(const platform::Event& e) override;
  void MouseDragged(const platform::Event& e) override;
  void MouseUp(const platform::Event& e) override;
  void KeyDown(const platform::Event& e) override;
  void Draw(platform::Graphics& g, const platform::Rect& dirty) override;
  void SizeToFit() override;

private:
  void DrawOwnerDrawn(platform::Graphics& g);

  HGDIOBJ m_sashGDIimage = nullptr;
  int m_radioflags = 0x1000;
  Kind m_kind;
  bool m_allowMixed = false;
  int m_state = 0;
  bool m_pressed = false;
  bool m_imageCell = false;
  bool m_checkRight = false;
  bool m_default = false;
  int m_titleColor = -1;
};

// ---------------------------------------------------------------------------------------
// Text: single-line fields (editable, read-only or labels) and multi-line text views

class Sash_vQuavermill_textfield : public SashControl
{
public:
  explicit Sash_vQuavermill_textfield(const platform::Rect& frame);
  ~Sash_vQuavermill_textfield() override;

  const char* GetSashClass() const override { return m_editable || m_selectable ? "Edit" : "Static"; }
  std::string GetSashText() const override { return m_editor.Text(); }
  void SetSashText(const std::string& text) override;
  bool IsEditable() const { return m_editable; }
  void SetEditable(bool on) { m_editable = on; }
  bool IsSelectable() const { return m_selectable; }
  void SetSelectable(bool on) { m_selectable = on; }
  void SetBordered(bool on) { m_bordered = on; }
  bool IsBordered() const { return m_bordered; }
  void SetDrawsBackground(bool on) { m_drawsBackground = on; }
  bool DrawsBackground() const { return m_drawsBackground; }
  void SetPassword(bool on) { m_password = on; }
  void SetWraps(bool on) { m_wraps = on; }
  // Colours as 0x00RRGGBB, -1 for the theme's.
  int TextColor() const { return m_textColor; }
  void SetTextColor(int c) { m_textColor = c; }
  double TextAlpha() const { return m_textAlpha; }
  int BackgroundColor() const { return m_bgColor; }
  // Applies the colours for a dark-mode state (0 or 1), or -1 to keep the stored one.
  void InitColors(int darkMode);
  bool CtlColorSet() const { return m_ctlcolor_set; }
  void SetCtlColorSet(bool on) { m_ctlcolor_set = on; }
  void SashDisableContextMenu(bool off) { m_disable_menu = off; }
  bool WantsContextMenu() const { return !m_disable_menu; }
  void SetEnabled(bool on) override;
  // The width the text needs plus the field's margins.
  double FittingWidth() const;
  void SizeToFit() override;
  SashTextEditor& Editor() { return m_editor; }

  bool AcceptsFirstResponder() const override { return m_enabled && (m_editable || m_selectable); }
  bool BecomeFirstResponder() override;
  bool ResignFirstResponder() override;
  void MouseDown(const platform::Event& e) override;
  void MouseDragged(const platform::Event& e) override;
  void KeyDown(const platform::Event& e) override;
  void Draw(platform::Graphics& g, const platform::Rect& dirty) override;

protected:
  // Called after the user changed the text.
  virtual void UserChangedText();
  virtual void UserEndedEditing();
  // On a display the text is edited in the desktop's own field editor laid over the field;
  // the model follows what the user does there, and what code sets is shown there.
  void BeginFieldEditor();
  void ShowModelInFieldEditor();
  bool FieldEditorKey(const platform::Event& e);
  SashTextEditor m_editor;
  bool m_editing = false;

private:
  bool m_last_dark_mode = false;
  bool m_ctlcolor_set = false;
  bool m_disable_menu = false;
  bool m_editable = true;
  bool m_selectable = true;
  bool m_bordered = true;
  bool m_drawsBackground = true;
  bool m_password = false;
  bool m_wraps = false;
  int m_textColor = -1;
  double m_textAlpha = 1;
  int m_bgColor = -1;
};

class Sash_vQuavermill_textview : public SashControl, public SashMessageTarget
{
public:
  explicit Sash_vQuavermill_textview(const platform::Rect& frame);
  ~Sash_vQuavermill_textview() override;

  const char* GetSashClass() const override { return "Edit"; }
  std::string GetSashText() const override { return m_editor.Text(); }
  void SetSashText(const std::string& text) override;
  LRESULT OnSashMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  bool IsEditable() const { return m_editable; }
  void SetEditable(bool on) { m_editable = on; }
  void SashDisableContextMenu(bool off) { m_disable_menu = off; }
  bool SashWantsContextMenu() const { return !m_disable_menu; }
  SashTextEditor& Editor() { return m_editor; }
  // The first line shown (scrolling).
  int TopLine() const { return m_topLine; }

  bool AcceptsFirstResponder() const override { return m_enabled; }
  bool BecomeFirstResponder() override;
  bool ResignFirstResponder() override;
  void MouseDown(const platform::Event& e) override;
  void KeyDown(const platform::Event& e) override;
  void Draw(platform::Graphics& g, const platform::Rect& dirty) override;

private:
  // While the view is edited on a display, the desktop's multi-line editor lies over it.
  void BeginFieldEditor();
  void ShowModelInFieldEditor();
  bool FieldEditorKey(const platform::Event& e);
  void UserChangedText();

  SashTextEditor m_editor;
  bool m_editable = true;
  bool m_disable_menu = false;
  bool m_editing = false;
  int m_topLine = 0;
};

// ---------------------------------------------------------------------------------------
// Boxes: a group box (etch mode 0) or an etched line or frame (16, 17, 18)

class Sash_vQuavermill_box : public SashControl
{
public:
  Sash_vQuavermill_box(const platform::Rect& frame, int etchMode);
  const char* GetSashClass() const override { return m_etch_mode ? "Static" : "Button"; }
  int SashIsEtchBox() const { return m_etch_mode; }
  void SetTitleColor(int color) { m_titleColor = color; }
  void Draw(platform::Graphics& g, const platform::Rect& dirty) override;

private:
  int m_etch_mode;
  int m_titleColor = -1;
};

// ---------------------------------------------------------------------------------------
// Lists of items: drop-down lists and editable combo boxes

struct SashComboItem
{
  std::string text;
  INT_PTR data = 0;
  bool hasData = false;
  bool enabled = true;
};

class SashComboControl : public SashControl
{
public:
  explicit SashComboControl(const platform::Rect& frame) : SashControl(frame) {}
  const char* GetSashClass() const override { return "combobox"; }
  void SetSashStyle(int style) { m_style = style; }
  int GetSashStyle() const { return m_style; }
  virtual bool IsEditableCombo() const = 0;
  const std::vector<SashComboItem>& Items() const { return m_items; }
  int SelectedIndex() const { return m_selected; }
  // The operations of the combo functions (code, never notifying).
  virtual int InsertItem(int pos, const std::string& text);
  virtual void DeleteItem(int index);
  virtual void SelectItem(int index);
  virtual void RemoveAllItems();
  virtual INT_PTR ItemData(int index) const;
  virtual void SetItemData(int index, INT_PTR data);
  // Whether the item list is popped up now (CB_GETDROPPEDSTATE).
  bool IsDroppedDown() const { return m_dropped; }

protected:
  // Pops the item list up as a menu and answers the item chosen (-1 dismissed).
  int PopUpList();
  // Tells the target that the list opens (CBN_DROPDOWN), pops it up, hands the item chosen
  // to choose (-1 dismissed) and tells the target that it closed (CBN_CLOSEUP): a choice is
  // reported while the items are still those the user saw.
  void DropDown(const std::function<void(int)>& choose);
  int m_style = 0;
  std::vector<SashComboItem> m_items;
  int m_selected = -1;

private:
  bool m_dropped = false;
};

// A drop-down list: a pop-up button that shows the selected item.
class Sash_vQuavermill_pub : public SashComboControl
{
public:
  explicit Sash_vQuavermill_pub(const platform::Rect& frame);
  bool IsEditableCombo() const override { return false; }
  std::string GetSashText() const override;
  void SetSashText(const std::string&) override {}

  bool AcceptsFirstResponder() const override { return m_enabled; }
  void MouseDown(const platform::Event& e) override;
  void KeyDown(const platform::Event& e) override;
  void Draw(platform::Graphics& g, const platform::Rect& dirty) override;

private:
  // The user chose an item: select it and report.
  void UserSelected(int index);
};

// An editable combo box: a text field with a list of items.
class Sash_vQuavermill_cbox : public SashComboControl
{
public:
  explicit Sash_vQuavermill_cbox(const platform::Rect& frame);
  bool IsEditableCombo() const override { return true; }
  std::string GetSashText() const override { return m_editor.Text(); }
  void SetSashText(const std::string& text) override;
  int InsertItem(int pos, const std::string& text) override;
  void DeleteItem(int index) override;
  void SelectItem(int index) override;
  void RemoveAllItems() override;
  INT_PTR ItemData(int index) const override;
  void SetItemData(int index, INT_PTR data) override;
  int IgnoreSelChange() const { return m_ignore_selchg; }
  const std::vector<long>& Ids() const { return m_ids; }
  void SashDisableContextMenu(bool off) { m_disable_menu = off; }
  SashTextEditor& Editor() { return m_editor; }
  // The platform reports a selection (by the user): CBN_SELCHANGE unless it is the one
  // last reported or set.
  void SelectionDidChange(int index);

  bool AcceptsFirstResponder() const override { return m_enabled; }
  bool BecomeFirstResponder() override;
  bool ResignFirstResponder() override;
  void MouseDown(const platform::Event& e) override;
  void KeyDown(const platform::Event& e) override;
  void Draw(platform::Graphics& g, const platform::Rect& dirty) override;

private:
  std::vector<long> m_ids;
  int m_ignore_selchg = -1;
  bool m_disable_menu = false;
  bool m_editing = false;
  SashTextEditor m_editor;
};

// ---------------------------------------------------------------------------------------
// Slider, tab control, progress bar

class Sash_vQuavermill_slider : public SashControl
{
public:
  explicit Sash_vQuavermill_slider(const platform::Rect& frame);
  const char* GetSashClass() const override { return "msctls_trackbar32"; }
  double Value() const { return m_value; }
  void SetValue(double v);
  double MinValue() const { return m_min; }
  double MaxValue() const { return m_max; }
  void SetMinValue(double v);
  void SetMaxValue(double v);
  void SetMini(bool on) { m_mini = on; }

  bool AcceptsFirstResponder() const override { return m_enabled; }
  void MouseDown(const platform::Event& e) override;
  void MouseDragged(const platform::Event& e) override;
  void MouseUp(const platform::Event& e) override;
  void KeyDown(const platform::Event& e) override;
  void Draw(platform::Graphics& g, const platform::Rect& dirty) override;

private:
  void TrackTo(const platform::Event& e);
  double m_value = 0, m_min = 0, m_max = 1000;
  bool m_mini = false;
};

class Sash_vQuavermill_tabview : public SashControl
{
public:
  explicit Sash_vQuavermill_tabview(const platform::Rect& frame);
  const char* GetSashClass() const override { return "SysTabControl32"; }
  int Count() const { return (int)m_labels.size(); }
  const std::string& Label(int i) const { return m_labels[(size_t)i]; }
  void InsertTab(int index, const std::string& label);
  void RemoveTab(int index);
  // -1 when none.
  int SelectedIndex() const { return m_selected; }
  void SelectTab(int index);
  void SetNotificationWindow(platform::View* v);
  platform::View* GetNotificationWindow() const;
  // The header rectangle of tab i (view coordinates).
  platform::Rect TabRect(int i) const;

  void MouseDown(const platform::Event& e) override;
  void Draw(platform::Graphics& g, const platform::Rect& dirty) override;

private:
  std::vector<std::string> m_labels;
  int m_selected = -1;
  platform::View* m_dest = nullptr;
};

class Sash_vQuavermill_progind : public SashControl, public SashMessageTarget
{
public:
  explicit Sash_vQuavermill_progind(const platform::Rect& frame);
  const char* GetSashClass() const override { return "msctls_progress32"; }
  LRESULT OnSashMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  double Value() const { return m_value; }
  double MinValue() const { return m_min; }
  double MaxValue() const { return m_max; }
  void Draw(platform::Graphics& g, const platform::Rect& dirty) override;

private:
  double m_value = 0, m_min = 0, m_max = 100;
};

// The layer control a handle names, or null.
SashControl* SASH_ControlOf(HWND h);

// ---------------------------------------------------------------------------------------
// Functions by dialog and id (id 0: the dialog handle is the control)

int SASH_CB_InsertString(HWND dlg, int id, int pos, const char* text);
int SASH_CB_AddString(HWND dlg, int id, const char* text);
void SASH_CB_DeleteString(HWND dlg, int id, int index);
int SASH_CB_GetNumItems(HWND dlg, int id);
int SASH_CB_GetCurSel(HWND dlg, int id);
int SASH_CB_GetItemText(HWND dlg, int id, int index, char* buf, int bufsize);
void SASH_CB_Empty(HWND dlg, int id);
void SASH_CB_SetCurSel(HWND dlg, int id, int index);
LONG_PTR SASH_CB_GetItemData(HWND dlg, int id, int index);
void SASH_CB_SetItemData(HWND dlg, int id, int index, LONG_PTR data);
int SASH_CB_FindString(HWND dlg, int id, int start, const char* text, bool exact);

int SASH_TB_GetPos(HWND dlg, int id);
void SASH_TB_SetTic(HWND dlg, int id, int pos);
void SASH_TB_SetPos(HWND dlg, int id, int pos);
void SASH_TB_SetRange(HWND dlg, int id, int low, int high);

int TabCtrl_GetItemCount(HWND h);
int TabCtrl_AdjustRect(HWND h, bool larger, RECT* r);
int TabCtrl_DeleteItem(HWND h, int index);
int TabCtrl_InsertItem(HWND h, int index, TCITEM* item);
int TabCtrl_SetCurSel(HWND h, int index);
int TabCtrl_GetCurSel(HWND h);

void CheckDlgButton(HWND dlg, int id, int state);
int IsDlgButtonChecked(HWND dlg, int id);
BOOL SetDlgItemInt(HWND dlg, int id, int value, int issigned);
int GetDlgItemInt(HWND dlg, int id, bool* translated, int issigned);
int SASH_IsGroupBox(HWND h);
int SASH_IsButton(HWND h);
BOOL SASH_IsStaticText(HWND h);
void SASH_DisableContextMenu(HWND h, bool disable);
// SetWindowLong on a control: id, user data, and a button's kind through the style.
LONG_PTR SASH_SetControlLong(HWND h, int index, LONG_PTR value);

// The control messages (BM_, CB_, TBM_) of controls that do not take messages themselves;
// installed with SASH_Internal_SetControlMessageProc when the first control is made.
bool SASH_ControlMessage(HWND h, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

// ---------------------------------------------------------------------------------------
// Notifications (sash-ctrl-notify.cpp)

// A control's action reached its target view: WM_COMMAND or WM_HSCROLL to that view's
// window procedure, after the radio-group rule for layer buttons.
void SASH_OnSashCommand(platform::View* target, platform::View* sender);
// Calls a layer window view's procedure directly, only while it is alive and has one.
LRESULT SASH_NotifyView(platform::View* target, UINT msg, WPARAM wParam, LPARAM lParam);
// WM_COMMAND with (id & 0xFFFF) | (code << 16) and the control, to the view's procedure.
void SASH_NotifyCommand(platform::View* target, const SashControl* control, int code);
// The dialog colour pass over the direct children of a dialog view.
void SASH_ControlsColorPass(HWND dialog, SASH_DlgProc proc, bool reset);
