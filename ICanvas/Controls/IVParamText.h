// The display text of a control's parameter with its unit label, as the vector controls
// show it in their value text. Empty when no parameter is bound.
#pragma once

#include <string>

#include "ICanvas/IVectorBase.h"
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

namespace ideck::icanvas {

// What a knob or slider shows of its parameter once attached: its display text with label
// as the value text, and its name as the label when the control has none.
inline void ShowParamNameAndValue(IVectorBase& v, const IParam* p)
{
  if (!p) return;
  v.SetValueStr(ParamDisplayWithLabel(p).c_str());
  if (!*v.GetLabelStr()) v.SetLabelStr(p->GetName());
}

}  // namespace ideck::icanvas
