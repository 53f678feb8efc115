// The display text of a control's parameter with its unit label, as the vector controls
// show it in their value text. Empty when no parameter is bound.
#pragma once

#include <string>

#include "IDeck/IDeckParameter.h"
#include "KIT/KIT_String.h"

namespace ideck::icanvas {

inline std::string ParamDisplayWithLabel(const IParam* p)
{
  if (!p) return {};
  KIT_String s;
  p->GetDisplayWithLabel(s);
  return s.Get();
}

}  // namespace ideck::icanvas
