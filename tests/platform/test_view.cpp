// The view tree and model windows: conversion through flipped and unflipped views, hit
// tests, the draw cycle (parent first, clipped to each view), drawing outside the cycle,
// the window list, and the live-object registry.
#include "platform/Event.h"
#include "platform/Graphics.h"
#include "platform/View.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::Point;
using platform::Rect;
using platform::Ref;
using platform::View;
using platform::Window;

namespace {

std::vector<std::string> g_drawn;

// A view that fills its whole dirty area, and a little beyond, with its colour.
struct Painter : View
{
  Painter(const Rect& f, bool flipped, platform::Color c, std::string name)
      : View(f), mFlipped(flipped), mColor(c), mName(std::move(name))
  {}
  bool IsFlipped() const override { return mFlipped; }
  void Draw(platform::Graphics& g, const Rect& dirty) override
  {
    g_drawn.push_back(mName);
    g.SetFillColor(mColor);
    g.FillRect({dirty.x - 50, dirty.y - 50, dirty.w + 100, dirty.h + 100});  // the clip keeps it inside
    g.SetFillColor({0, 0, 0, 1});
    g.FillRect({0, 0, 2, 2});  // marks the view's origin corner
  }
  void MouseDown(const platform::Event&) override { clicks++; }
  bool AcceptsFirstResponder() const override { return true; }
  bool mFlipped;
  platform::Color mColor;
  std::string mName;
  int clicks = 0;
};

struct Scene
{
  Ref<Window> w{new Window({50, 60, 200, 100}, 0)};
  Ref<Painter> root{new Painter({}, true, {1, 1, 1, 1}, "root")};
  Ref<Painter> up{new Painter({10, 10, 40, 30}, false, {1, 0, 0, 1}, "up")};  // unflipped
  Ref<Painter> down{new Painter({5, 5, 10, 10}, true, {0, 0, 1, 1}, "down")};  // inside up
  Scene()
  {
    w->SetContentView(root.get());
    root->AddSubview(up.get());
    up->AddSubview(down.get());
    w->OrderFront();
  }
  ~Scene() { w->Close(); }
};

TEST(PlatformView, ConversionThroughFlippedAndUnflippedViews)
{
  Scene s;
  struct Case
  {
    const View* v;
    Point local, base;
  };
  const Case cases[] = {
    {s.root.get(), {0, 0}, {0, 100}},  // flipped content: top left
    {s.up.get(), {0, 0}, {10, 60}},  // unflipped in flipped: its bottom left
    {s.up.get(), {0, 30}, {10, 90}},
    {s.down.get(), {0, 0}, {15, 75}},  // flipped in unflipped: its top left at y 5 + 10 from up's bottom
    {s.down.get(), {10, 10}, {25, 65}},
  };
  for (const Case& c : cases)
  {
    const Point b = c.v->ConvertPointToView(c.local, nullptr);
    EXPECT_DOUBLE_EQ(b.x, c.base.x);
    EXPECT_DOUBLE_EQ(b.y, c.base.y);
    const Point back = c.v->ConvertPointFromView(b, nullptr);
    EXPECT_DOUBLE_EQ(back.x, c.local.x);
    EXPECT_DOUBLE_EQ(back.y, c.local.y);
  }
  const Point screen = s.w->ConvertBaseToScreen({0, 0});
  EXPECT_EQ(screen.x, 50);
  EXPECT_EQ(screen.y, 60);
}

TEST(PlatformView, BoundsOriginShiftsConversionDrawingAndHits)
{
  Scene s;
  s.down->SetBoundsOrigin({3, 4});  // down's own (3, 4) is now its top left
  EXPECT_EQ(s.down->Bounds().x, 3);
  EXPECT_EQ(s.down->Bounds().y, 4);
  const Point corner = s.down->ConvertPointToView({3, 4}, nullptr);
  EXPECT_DOUBLE_EQ(corner.x, 15);
  EXPECT_DOUBLE_EQ(corner.y, 75);
  const Point back = s.down->ConvertPointFromView({15, 75}, nullptr);
  EXPECT_DOUBLE_EQ(back.x, 3);
  EXPECT_DOUBLE_EQ(back.y, 4);
  EXPECT_EQ(s.root->HitTest({16, 74}), s.down.get());  // hits still go by the frame
  s.w->Display();
  auto px = [&](int x, int y) { return s.w->BackingPixel(x, y) & 0xFFFFFF; };
  EXPECT_EQ(px(15, 25), 0x0000FFu);  // the origin mark at down's (0, 0) is outside its bounds now
  auto g = s.down->LockFocus();
  ASSERT_TRUE(g);
  g->SetFillColor({0, 1, 0, 1});
  g->FillRect({3, 4, 1, 1});
  g.reset();
  EXPECT_EQ(px(15, 25), 0x00FF00u);
  EXPECT_EQ(px(16, 26), 0x0000FFu);
}

TEST(PlatformView, DrawCycleIsParentFirstAndClipped)
{
  Scene s;
  g_drawn.clear();
  s.w->Display();
  EXPECT_EQ(g_drawn, (std::vector<std::string>{"root", "up", "down"}));
  auto px = [&](int x, int y) { return s.w->BackingPixel(x, y) & 0xFFFFFF; };
  // up covers backing x 10..50, y 10..40 (top-down); down covers x 15..25, y 25..35.
  EXPECT_EQ(px(12, 20), 0xFF0000u);
  EXPECT_EQ(px(60, 20), 0xFFFFFFu);  // up's overdraw was clipped
  EXPECT_EQ(px(20, 30), 0x0000FFu);
  EXPECT_EQ(px(11, 39), 0x000000u);  // up is unflipped: its origin mark sits at its bottom left
  EXPECT_EQ(px(15, 25), 0x000000u);  // down is flipped: at its top left
  g_drawn.clear();
  s.down->SetNeedsDisplay(true);
  s.w->DisplayIfNeeded();
  EXPECT_EQ(g_drawn, (std::vector<std::string>{"root", "up", "down"}));  // those under the area
  g_drawn.clear();
  s.w->DisplayIfNeeded();
  EXPECT_TRUE(g_drawn.empty());  // nothing dirty
  s.up->SetHidden(true);
  g_drawn.clear();
  s.w->DisplayIfNeeded();
  EXPECT_EQ(g_drawn, (std::vector<std::string>{"root"}));
  EXPECT_EQ(px(20, 30), 0xFFFFFFu);
}

TEST(PlatformView, DrawingOutsideTheCycleAndHitTests)
{
  Scene s;
  s.w->Display();
  auto g = s.down->LockFocus();
  ASSERT_TRUE(g);
  g->SetFillColor({0, 1, 0, 1});
  g->FillRect({0, 0, 100, 100});  // clipped to down
  g.reset();
  EXPECT_EQ(s.w->BackingPixel(20, 30) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(s.w->BackingPixel(30, 30) & 0xFFFFFF, 0xFF0000u);
  Ref<View> loose(new View({0, 0, 5, 5}));
  EXPECT_FALSE(loose->LockFocus());  // in no window
  EXPECT_EQ(s.root->HitTest({20, 70}), s.down.get());  // base (20, 70) is inside down
  EXPECT_EQ(s.root->HitTest({45, 70}), s.up.get());
  EXPECT_EQ(s.root->HitTest({150, 50}), s.root.get());
  EXPECT_EQ(s.root->HitTest({500, 50}), nullptr);
  platform::Event click;
  click.type = platform::Event::Type::MouseDown;
  click.location = {20, 70};
  s.w->SendEvent(click);
  EXPECT_EQ(s.down->clicks, 1);
  EXPECT_EQ(s.w->FirstResponder(), s.down.get());
  s.down->RemoveFromSuperview();
  EXPECT_EQ(s.w->FirstResponder(), nullptr);  // the focus leaves with the view
}

TEST(PlatformView, RegistryAndWindowList)
{
  const void* address;
  {
    Ref<View> v(new View(Rect{}));
    address = v.get();
    EXPECT_TRUE(View::IsLive(address));
  }
  EXPECT_FALSE(View::IsLive(address));
  int foreign = 0;
  EXPECT_FALSE(View::IsLive(&foreign));
  EXPECT_FALSE(Window::IsLive(nullptr));
  Window* raw;
  {
    Ref<Window> w(new Window({0, 0, 10, 10}, 0));
    raw = w.get();
  }
  EXPECT_TRUE(Window::IsLive(raw));  // the window list holds it until it is closed
  EXPECT_EQ(Window::Windows().back(), raw);
  raw->Close();
  EXPECT_FALSE(Window::IsLive(raw));
}

}  // namespace

namespace {

// A view that says whether a click activating its window reaches it, and counts what does.
struct FirstMouse : View
{
  FirstMouse(const Rect& f, bool accepts) : View(f), mAccepts(accepts) {}
  bool AcceptsFirstMouse(const platform::Event&) override
  {
    asked++;
    return mAccepts;
  }
  void MouseDown(const platform::Event&) override { got.push_back("down"); }
  void MouseDragged(const platform::Event&) override { got.push_back("drag"); }
  void MouseUp(const platform::Event&) override { got.push_back("up"); }
  bool mAccepts;
  int asked = 0;
  std::vector<std::string> got;
};

platform::Event Mouse(platform::Event::Type t)
{
  platform::Event e;
  e.type = t;
  e.location = {20, 20};
  e.clickCount = 1;
  return e;
}

}  // namespace

// A click on a shown window that is not key makes it key; it reaches the view under it
// only when the view accepts the first click, and a refused click's drag and release go
// nowhere. Clicks on the key window are not asked about.
TEST(PlatformView, FirstClickActivatesAndReachesOnlyViewsThatAcceptIt)
{
  using T = platform::Event::Type;
  const std::vector<std::string> click = {"down", "drag", "up"};
  struct Case
  {
    bool accepts;
    std::vector<std::string> first, second;
  } cases[] = {{true, click, click}, {false, {}, click}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.accepts);
    Ref<Window> other(new Window({0, 0, 50, 50}, 0)), w(new Window({100, 100, 80, 60}, 0));
    Ref<FirstMouse> v(new FirstMouse({0, 0, 80, 60}, c.accepts));
    w->ContentView()->AddSubview(v.get());
    w->OrderFront();
    other->MakeKeyAndOrderFront();
    ASSERT_FALSE(w->IsKey());
    for (T t : {T::MouseDown, T::MouseDragged, T::MouseUp}) w->SendEvent(Mouse(t));
    EXPECT_TRUE(w->IsKey());
    EXPECT_EQ(v->got, c.first);
    EXPECT_EQ(v->asked, 1);
    v->got.clear();
    for (T t : {T::MouseDown, T::MouseDragged, T::MouseUp}) w->SendEvent(Mouse(t));
    EXPECT_EQ(v->got, c.second);
    EXPECT_EQ(v->asked, 1);
    other->Close();
    w->Close();
  }
  // A hidden window (only a test can click one) is not activated by it.
  Ref<Window> hidden(new Window({0, 0, 50, 50}, 0));
  Ref<FirstMouse> v(new FirstMouse({0, 0, 50, 50}, false));
  hidden->ContentView()->AddSubview(v.get());
  hidden->SendEvent(Mouse(T::MouseDown));
  EXPECT_FALSE(hidden->IsKey());
  EXPECT_EQ(v->got, std::vector<std::string>{"down"});
  hidden->Close();
}
