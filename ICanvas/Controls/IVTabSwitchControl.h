// The one-click-per-state vector selectors: IVTabSwitchControl (a row or column of tab
// buttons, one per state) and IVRadioButtonControl (a list of small buttons with a text
// beside each). The stock control library; main thread only.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "ICanvas/IControlBases.h"
#include "ICanvas/IVectorBase.h"

namespace ideck::icanvas {

class IVTabSwitchControl : public ISwitchControlBase, public IVectorBase
{
public:
  // Where a tab sits in its row or column; a lone tab is the end.
  enum ETabSegment : int
  {
    Start = 0,
    Mid,
    End
  };

  IVTabSwitchControl(const IRECT& bounds, int paramIdx = -1, const std::vector<const char*>& options = {},
                     const char* label = "", const IVStyle& style = DEFAULT_STYLE, EVShape shape = kShapeRectangle,
                     EDirection direction = kHorizontal);
  IVTabSwitchControl(const IRECT& bounds, IControlActionFunc action, const std::vector<const char*>& options,
                     const char* label = "", const IVStyle& style = DEFAULT_STYLE, EVShape shape = kShapeRectangle,
                     EDirection direction = kHorizontal);

  void Draw(ICanvas& g) override;
  void DrawWidget(ICanvas& g) override;
  virtual void DrawButton(ICanvas& g, const IRECT& r, bool pressed, bool mouseOver, ETabSegment segment, bool disabled);
  virtual void DrawButtonText(ICanvas& g, const IRECT& r, bool pressed, bool mouseOver, ETabSegment segment,
                              bool disabled, const char* text);
  // The first button that contains the point, -1 when none.
  virtual int GetButtonForPoint(float x, float y) const;

  void OnInit() override;
  void OnResize() override;
  bool IsHit(float x, float y) const override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;

  // The selected state's label, empty when there is none.
  const char* GetSelectedLabelStr() const;
  const std::vector<IRECT>& GetButtons() const { return mButtons; }
  int GetMouseOverButton() const { return mMouseOverButton; }

protected:
  int SelectedIndex() const;

  int mMouseOverButton = -1;
  std::vector<IRECT> mButtons;
  std::vector<std::string> mTabLabels;
  EDirection mDirection;

private:
  void SetUp(const std::vector<const char*>& options, const char* label, EVShape shape);
};

class IVRadioButtonControl : public IVTabSwitchControl
{
public:
  IVRadioButtonControl(const IRECT& bounds, int paramIdx = -1, std::initializer_list<const char*> options = {},
                       const char* label = "", const IVStyle& style = DEFAULT_STYLE, EVShape shape = kShapeEllipse,
                       EDirection direction = kVertical, float buttonSize = 10.f);
  IVRadioButtonControl(const IRECT& bounds, IControlActionFunc action, std::initializer_list<const char*> options,
                       const char* label = "", const IVStyle& style = DEFAULT_STYLE, EVShape shape = kShapeEllipse,
                       EDirection direction = kVertical, float buttonSize = 10.f);

  // The button on the left of each cell, its text beside it; the whole cell, button and
  // text, takes the click.
  void DrawWidget(ICanvas& g) override;

protected:
  float mButtonSize;
  float mTextOffset;

private:
  void AlignNear();
};

}  // namespace ideck::icanvas
