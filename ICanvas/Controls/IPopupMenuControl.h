// IPopupMenuControl: a popup menu that the graphics context draws itself, in place of the
// platform's menu, once the context has one (ICanvas::AttachPopupMenuControl). Each open menu
// level is a panel of cells placed beside, below or above the rectangle that asked for it;
// sub-menu panels open while the pointer rests on their item, a panel that does not fit
// scrolls, and panels fade in and out. A click closes the menu and hands the menu that holds
// the choice back through ICanvas::SetControlValueAfterPopupMenu. The drawing of panels and
// cells (IPopupMenuControlDraw.cpp) goes through virtual hooks. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "ICanvas/IControl.h"

namespace ideck::icanvas {

class IPopupMenuControl : public IControl
{
public:
  enum EPopupState
  {
    kCollapsed = 0,
    kExpanding,
    kIdling,
    kCollapsing,
    kFlickering,
    kSubMenuAppearing,
    kClosing
  };

  // One open menu level: its cells (top to bottom, column by column), body and shadow area.
  class MenuPanel
  {
  public:
    MenuPanel(IPopupMenuControl& control, IPopupMenu& menu, float x, float y, int parentIdx);
    // The first cell holding the point whose item is enabled; null when none.
    IRECT* HitTestCells(float x, float y) const;
    int NCells() const { return (int)mCellBounds.size(); }
    IRECT* Cell(int i) const { return i >= 0 && i < NCells() ? mCellBounds[(size_t)i].get() : nullptr; }
    int CellIdx(const IRECT* cell) const;
    IPopupMenu::Item* ItemOfCell(int i) const { return mMenu.GetItem(i + mScrollItemOffset); }

    IPopupMenu& mMenu;
    std::vector<std::unique_ptr<IRECT>> mCellBounds;  // cells are known by their address
    IRECT mRECT;  // the body plus the shadow margin: what the panel draws into
    IRECT mTargetRECT;  // the body
    int mScrollMaxRows = 0;
    bool mShouldDraw = true;
    IBlend mBlend{kBlendDefault, 0.f};
    IRECT mSingleCellBounds;
    IRECT* mHighlightedCell = nullptr;  // the cell whose sub-menu is open
    IRECT* mClickedCell = nullptr;
    int mParentIdx;
    bool mScroller = false;
    int mScrollItemOffset = 0;

  private:
    void LayCells(IPopupMenuControl& c, float x, float y);
    void LayScrolling(IPopupMenuControl& c, float x, float y);
    IRECT* AddCell(float l, float t, float w, float h);
  };

  IPopupMenuControl(int paramIdx = -1, IText text = DEFAULT_TEXT, IRECT collapsedBounds = IRECT(),
                    IRECT expandedBounds = IRECT());
  ~IPopupMenuControl() override;

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseWheel(float, float, const IMouseMod&, float) override {}
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;
  // While open: Up and Down move the highlight over the enabled items (scrolling as needed),
  // Right (or Return on an item with a sub-menu) enters its sub-menu, Left goes back to the
  // parent panel, Return or Space chooses the highlighted item, Escape closes choosing nothing.
  bool OnKeyDown(float x, float y, const IKeyPress& key) override;
  void Draw(ICanvas& g) override;
  void OnEndAnimation() override;

  // Drawing hooks.
  virtual void DrawCalloutArrow(ICanvas& g, const IRECT& bounds, IBlend* blend);
  virtual void DrawSubMenuCalloutArrow(ICanvas& g, const IRECT& bounds, IBlend* blend);
  virtual void DrawPanelBackground(ICanvas& g, MenuPanel* panel);
  virtual void DrawPanelShadow(ICanvas& g, MenuPanel* panel);
  virtual void DrawCellBackground(ICanvas& g, const IRECT& bounds, const IPopupMenu::Item* item, bool sel,
                                  IBlend* blend);
  virtual void DrawCellText(ICanvas& g, const IRECT& bounds, const IPopupMenu::Item* item, bool sel, IBlend* blend);
  virtual void DrawTick(ICanvas& g, const IRECT& bounds, const IPopupMenu::Item* item, bool sel, IBlend* blend);
  virtual void DrawSubMenuArrow(ICanvas& g, const IRECT& bounds, const IPopupMenu::Item* item, bool sel, IBlend* blend);
  virtual void DrawUpArrow(ICanvas& g, const IRECT& bounds, bool sel, IBlend* blend);
  virtual void DrawDownArrow(ICanvas& g, const IRECT& bounds, bool sel, IBlend* blend);
  virtual void DrawSeparator(ICanvas& g, const IRECT& bounds, IBlend* blend);
  // Ends the menu with the item under the mouse cell, or with none.
  virtual void CollapseEverything();

  // Opens menu at anchor unless a menu is open or closing.
  void CreatePopupMenu(IPopupMenu& menu, const IRECT& anchor);
  void Expand(const IRECT& anchor);
  void CalculateMenuPanels(float x, float y);
  void GetPanelDimensions(IPopupMenu& menu, float& width, float& height) const;
  IRECT GetLargestCellRectForMenu(IPopupMenu& menu, float x, float y) const;

  // ---- state and settings ----
  EPopupState GetState() const { return mState; }
  bool GetExpanded() const { return mState == kIdling; }
  int NPanels() const { return (int)mMenuPanels.size(); }
  MenuPanel* GetPanel(int i) const { return i >= 0 && i < NPanels() ? mMenuPanels[(size_t)i].get() : nullptr; }
  MenuPanel* GetActivePanel() const { return mActiveMenuPanel; }
  IRECT* GetMouseCell() const { return mMouseCellBounds; }
  IPopupMenu* GetMenu() const { return mMenu; }
  const IRECT& GetCalloutRECT() const { return mCalloutArrowBounds; }
  const IRECT& GetSubMenuCalloutRECT() const { return mSubMenuCalloutArrowBounds; }
  int GetCalloutDirection() const { return mCalloutArrowDir; }
  bool GetSubMenusOpenRight() const { return mSubMenuOpensRight; }
  // The area panels stay in; with none given (zero width), the GUI's bounds at each opening.
  void SetMaxBounds(const IRECT& r) { mMaxBounds = mGivenMaxBounds = r; }
  const IRECT& GetMaxBounds() const { return mMaxBounds; }
  void SetCallout(bool on) { mCallOut = on; }
  void SetScrollIfTooBig(bool on) { mScrollIfTooBig = on; }
  void SetMaxColumnItems(int n) { mMaxColumnItems = n; }
  void SetPreferBelow(bool on) { mPreferBelow = on; }
  float Padding() const { return mPadding; }
  float CellGap() const { return mCellGap; }
  float DropShadowSize() const { return mDropShadowSize; }

private:
  friend class MenuPanel;
  struct Placement
  {
    float x, y;
  };
  Placement PlaceRootPanel(const IRECT& anchor, float w, float h);
  void PlaceBeside(const IRECT& a, float w, float& x);
  void PlaceBelow(const IRECT& a);
  void PlaceAbove(const IRECT& a);
  void OpenSubMenu(IRECT* cell, int cellIdx, IPopupMenu* sub);
  void CloseSubMenusOf(int panelIdx);
  // Keyboard choice: the highlight moved by step over items that can take it, the scroll
  // offset that shows item i in a cell that is no scroll arrow, and entering a sub-menu.
  void StepMouseCell(int step);
  static void ScrollToShow(MenuPanel& panel, int i);
  bool EnterSubMenu();
  int PanelIdx(const MenuPanel* panel) const;
  bool IsHighlighted(const MenuPanel& panel, const IRECT* cell) const;
  void DrawPanel(ICanvas& g, MenuPanel& panel);
  void StartAnimation();
  void AnimationTick();
  void SetAllPanelWeights(float w);

  std::vector<std::unique_ptr<MenuPanel>> mMenuPanels;
  MenuPanel* mActiveMenuPanel = nullptr;
  MenuPanel* mAppearingMenuPanel = nullptr;
  EPopupState mState = kCollapsed;
  IRECT* mMouseCellBounds = nullptr;
  IPopupMenu* mMenu = nullptr;
  int mMaxColumnItems = 0;
  bool mScrollIfTooBig = true;
  bool mCallOut = false;
  bool mMenuHasSubmenu = false;
  bool mPreferBelow = true;
  bool mSubMenuOpensRight = true;
  bool mShowSubMenuCallout = false;
  float mCellGap = 2.f;
  float mSeparatorSize = 2.f;
  float mRoundness = 5.f;
  float mDropShadowSize = 10.f;
  float mOpacity = 0.95f;
  float mMenuShift = 0.f;
  float mTextXPad = 5.f;
  float mTickWidth = 10.f;
  float mArrowIconWidth = 8.f;
  float mPadding = 5.f;
  float mCalloutSize = 8.f;
  IRECT mAnchorArea;
  int mCalloutArrowDir = 1;
  IRECT mCalloutArrowBounds;
  IRECT mSubMenuCalloutArrowBounds;
  IRECT mMaxBounds;
  IRECT mGivenMaxBounds;
  IColor mPanelBackgroundColor = COLOR_WHITE;
  IColor mCellBackGroundColor = COLOR_BLUE;
  IColor mItemMouseoverColor = COLOR_WHITE;
  IColor mItemColor = COLOR_BLACK;
  IColor mDisabledItemColor = COLOR_GRAY;
  IColor mSeparatorColor = COLOR_MID_GRAY;
  IRECT mCollapsedBounds;
  IRECT mSpecifiedExpandedBounds;
};

}  // namespace ideck::icanvas
