// IVGroupControl: a framed box with its caption sitting in a gap of the top edge. It either
// holds children that its attach and resize functions make and lay out, or sizes itself
// around the controls of a named group when attached. Never takes the mouse. The stock
// control library; main thread only.
#pragma once

#include <string>

#include "ICanvas/IControlBases.h"
#include "ICanvas/IVectorBase.h"

namespace ideck::icanvas {

class IVGroupControl : public IContainerBase, public IVectorBase
{
public:
  IVGroupControl(const IRECT& bounds, const char* label = "", float labelOffset = 10.f,
                 const IVStyle& style = DEFAULT_STYLE, AttachFunc attachFunc = nullptr,
                 ResizeFunc resizeFunc = nullptr);
  // Encloses the controls of groupName, widened by the pads, once attached.
  IVGroupControl(const char* label, const char* groupName, float padL = 0.f, float padT = 0.f, float padR = 0.f,
                 float padB = 0.f, const IVStyle& style = DEFAULT_STYLE);

  void Draw(ICanvas& g) override;
  void DrawWidget(ICanvas& g) override;
  void OnInit() override;
  void OnResize() override;
  void SetBoundsBasedOnGroup(const char* groupName, float padL, float padT, float padR, float padB);

private:
  float CornerRadius() const;

  std::string mGroupName;
  float mPadL = 0.f;
  float mPadT = 0.f;
  float mPadR = 0.f;
  float mPadB = 0.f;
  float mLabelOffset;
  float mLabelPadding = 10.f;
};

}  // namespace ideck::icanvas
