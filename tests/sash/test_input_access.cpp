// What assistive technology is told about window views, without a display: the element a
// window procedure supplies through WM_GETOBJECT answers the hit test and the focus, joins
// the children and stands in for a view without subviews; without one the views answer.
#include "KIT/sash/sash-wnd.h"
#include "platform/Accessible.h"
#include "wnd_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::AccessibleElement;
using platform::AccessibleObject;
using sashtest::H;
using sashtest::Recorder;
using sashtest::TopLevel;

// An element with one part; it can be left out, and its focus can sit on the part.
struct Element : AccessibleElement
{
  struct Part : AccessibleElement
  {
  } part;
  bool ignored = false, partFocused = false, hitsPart = true;
  AccessibleObject AccessibilityHitTest(platform::Point) override
  {
    return hitsPart ? AccessibleObject{nullptr, &part} : AccessibleObject{nullptr, this};
  }
  AccessibleObject AccessibilityFocusedElement() override
  {
    return partFocused ? AccessibleObject{nullptr, &part} : AccessibleObject{nullptr, this};
  }
  bool AccessibilityIsIgnored() const override { return ignored; }
};

AccessibleObject V(platform::View* v) { return {v, nullptr}; }
AccessibleObject E(AccessibleElement* e) { return {nullptr, e}; }

TEST(SashAccess, ElementFromTheWindowProcedureAnswersForTheView)
{
  Recorder rec;
  TopLevel top(100, 100, 200, 100);
  auto view = sashtest::MakeView(top.Content(), 0, 0, 120, 100);
  auto inner = sashtest::MakeView(H(view), 10, 10, 40, 40);
  ShowWindow(H(view), SW_SHOW);
  ShowWindow(H(inner), SW_SHOW);
  Element el;
  Element* supplied = nullptr;
  std::vector<LPARAM> slots;
  rec.answer = [&](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    if (msg != WM_GETOBJECT || h != H(view)) return DefWindowProc(h, msg, w, l);
    EXPECT_EQ(w, 0x1001u);
    EXPECT_EQ(*reinterpret_cast<void**>(l), nullptr);  // the slot starts empty
    *reinterpret_cast<void**>(l) = supplied;
    return 0;
  };
  const platform::Point overInner = top.window->ConvertBaseToScreen({20, 70});

  // Without an element the views answer.
  EXPECT_EQ(view->AccessibilityHitTest(overInner), V(inner.get()));
  EXPECT_EQ(view->AccessibilityFocusedElement(), V(view.get()));
  EXPECT_EQ(view->AccessibilityChildren(), std::vector<AccessibleObject>{V(inner.get())});
  EXPECT_FALSE(view->AccessibilityIsIgnored());
  EXPECT_GT(rec.Count(H(view), WM_GETOBJECT), 0);

  supplied = &el;
  struct Case
  {
    const char* name;
    bool ignored, partFocused, hitsPart;
    AccessibleObject hit, focused;
    std::vector<AccessibleObject> children;
  } cases[] = {
    {"the element's part", false, true, true, E(&el.part), E(&el.part), {V(inner.get()), E(&el)}},
    {"the element itself", false, false, false, E(&el), V(view.get()), {V(inner.get()), E(&el)}},
    {"an element left out", true, false, false, V(inner.get()), V(view.get()), {V(inner.get())}},
    {"a left-out element's part", true, false, true, E(&el.part), V(view.get()), {V(inner.get())}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    el.ignored = c.ignored;
    el.partFocused = c.partFocused;
    el.hitsPart = c.hitsPart;
    EXPECT_EQ(view->AccessibilityHitTest(overInner), c.hit);
    EXPECT_EQ(view->AccessibilityFocusedElement(), c.focused);
    EXPECT_EQ(view->AccessibilityChildren(), c.children);
  }
  // The element stands in for a view without subviews.
  EXPECT_FALSE(view->AccessibilityIsIgnored());
  DestroyWindow(H(inner));
  EXPECT_TRUE(view->AccessibilityIsIgnored());
  EXPECT_EQ(top.content->AccessibilityChildren(), std::vector<AccessibleObject>{});
  // The element of a view left out is reached through the view's parent.
  el.ignored = false;
  EXPECT_EQ(top.content->AccessibilityChildren(), std::vector<AccessibleObject>{E(&el)});
}

}  // namespace
