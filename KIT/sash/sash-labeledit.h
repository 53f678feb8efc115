// In-place label editing for list and tree views: an edit control laid over the label and
// edited in the desktop's field editor. Return, Tab or a click elsewhere commits, Escape
// cancels. The views send their begin and end notifications around it and take the new
// text when the owner accepts it. ListView_EditLabel and TreeView_EditLabel and their
// messages live in sash-labeledit.cpp; the views' input starts an edit by F2 when their
// edit-labels style is set. Main thread only.
#pragma once

#include "KIT/sash/sash-ctrl.h"

#include <functional>
#include <string>

#define LVN_BEGINLABELEDIT (-105)
#define LVN_ENDLABELEDIT (-106)
#define LVM_EDITLABEL 0x1017
#define LVM_GETEDITCONTROL 0x1018
#define LVM_CANCELEDITLABEL 0x10B3
#define LVS_EDITLABELS 0x200
#define TVN_BEGINLABELEDIT (-410)
#define TVN_ENDLABELEDIT (-411)
#define TVM_EDITLABEL 0x110E
#define TVM_GETEDITCONTROL 0x110F
#define TVM_ENDEDITLABELNOW 0x1116
#define TVS_EDITLABELS 0x8

class SashLabelEditField;

// The one label being edited in a list or tree view. The field lives until the next edit or
// the view's end, so that an edit may end from inside the field's own key handling.
class SashLabelEdit
{
public:
  // Called once when the edit ends: committed with the field's text, or cancelled.
  using Done = std::function<void(bool commit, const std::string& text)>;

  SashLabelEdit();
  SashLabelEdit(const SashLabelEdit&) = delete;
  SashLabelEdit& operator=(const SashLabelEdit&) = delete;
  // Takes the field away without reporting (the view is going).
  ~SashLabelEdit();

  // Ends any edit in progress (committing it), then lays a field holding text over frame
  // (in owner's coordinates) and gives it the keyboard. Returns the field's handle.
  HWND Begin(SashControl* owner, const platform::Rect& frame, const std::string& text, Done done);
  // Ends the edit in progress, if any; the keyboard goes back to the owner.
  void End(bool commit);
  bool IsEditing() const;
  // The field's handle while editing, else null.
  HWND Field() const;

private:
  platform::Ref<SashLabelEditField> m_field;
};

HWND ListView_EditLabel(HWND h, int item);
void ListView_CancelEditLabel(HWND h);
HWND ListView_GetEditControl(HWND h);
HWND TreeView_EditLabel(HWND h, HTREEITEM item);
bool TreeView_EndEditLabelNow(HWND h, bool cancel);
HWND TreeView_GetEditControl(HWND h);
// The tree view's messages (TVM_EDITLABEL, TVM_GETEDITCONTROL, TVM_ENDEDITLABELNOW); false
// for other messages and other windows.
bool SASH_TreeViewMessage(HWND h, UINT msg, WPARAM w, LPARAM l, LRESULT* result);
