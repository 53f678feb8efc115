// Top-level frames of the window layer: owners and owned windows (the owner window long,
// the tree walks through owners, owned windows destroyed with their owner), destroying a
// window by its own handle or its content view's, and rebuilding a window when its caption
// style changes.
#include "KIT/sash/sash-wnd.h"
#include "wnd_fixture.h"

#include <gtest/gtest.h>

using namespace sashtest;
using platform::Ref;
using platform::Window;

namespace {

// A layer top-level window around a fresh recording view, owned by owner (a view or NULL).
struct Frame
{
  Ref<Sash_vQuavermill_hwnd> content;
  HWND win = nullptr;
  Ref<Window> keep;  // the test looks at the window after it closed
  Frame(HWND owner, unsigned mask = 0, const char* title = nullptr)
  {
    content = MakeView(nullptr, 10, 10, 200, 100);
    if (title) content->OnSashSetText(title);
    win = SASH_CreateModelessFrameForWindow(H(content), owner, mask);
    keep = SASH_WindowOf(win);
  }
  ~Frame()
  {
    if (Window* w = SASH_WindowOf(win); w && !w->IsClosed()) w->Close();
  }
  HWND C() const { return H(content); }
  Sash_vQuavermill_modelesswindow* W() const { return SASH_OwnerWindowOf(win); }
};

}  // namespace

TEST(SashOwners, OwnerLongAndWalks)
{
  Recorder rec;
  Frame a(nullptr), c(nullptr);
  Frame b(a.C());
  ASSERT_NE(b.W(), nullptr);
  EXPECT_EQ(b.W()->SashGetOwner(), a.W());
  EXPECT_EQ(GetWindowLong(b.C(), GWL_OWNERWINDOW), (LONG_PTR)a.C());
  EXPECT_EQ(GetWindowLong(b.win, GWL_OWNERWINDOW), (LONG_PTR)a.C());
  EXPECT_EQ(GetWindowLong(a.C(), GWL_OWNERWINDOW), 0);
  EXPECT_EQ(GetParent(b.win), a.C());
  EXPECT_EQ(GetWindow(b.C(), GW_OWNER), a.win);

  // Moving to another owner answers the old one; the old owner lets go of the window.
  EXPECT_EQ(SetWindowLong(b.C(), GWL_OWNERWINDOW, (LONG_PTR)c.C()), (LONG_PTR)a.C());
  EXPECT_TRUE(a.W()->SashGetOwnerWindowHead().empty());
  ASSERT_EQ(c.W()->SashGetOwnerWindowHead().size(), 1u);
  EXPECT_EQ(GetWindow(b.C(), GW_OWNER), c.win);
  // Only a view names an owner: a window handle or a stranger clears it.
  EXPECT_EQ(SetWindowLong(b.C(), GWL_OWNERWINDOW, (LONG_PTR)a.win), (LONG_PTR)c.C());
  EXPECT_EQ(GetWindowLong(b.C(), GWL_OWNERWINDOW), 0);
  EXPECT_TRUE(c.W()->SashGetOwnerWindowHead().empty());
  EXPECT_EQ(GetParent(b.win), nullptr);

  // A window that is not the layer's own has no owner to change.
  TopLevel plain(0, 0, 100, 100);
  EXPECT_EQ(SetWindowLong(plain.Content(), GWL_OWNERWINDOW, (LONG_PTR)a.C()), 0);
  EXPECT_EQ(GetWindowLong(plain.Content(), GWL_OWNERWINDOW), 0);
  EXPECT_TRUE(a.W()->SashGetOwnerWindowHead().empty());
}

TEST(SashOwners, OwnedWindowsGoWithTheirOwner)
{
  Recorder rec;
  Frame a(nullptr);
  Frame b(a.C()), d(a.C());
  Frame e(b.C());  // owned by an owned window
  EXPECT_EQ(a.W()->SashGetOwnerWindowHead().front(), d.W());  // the newest first

  // However the owner goes, every window below it is destroyed exactly once, between the
  // owner's WM_DESTROY and WM_NCDESTROY.
  DestroyWindow(a.C());
  for (const Frame* f : {&b, &d, &e})
  {
    EXPECT_EQ(rec.Count(f->C(), WM_DESTROY), 1);
    EXPECT_TRUE(SASH_WindowOf(f->win)->IsClosed());
    EXPECT_EQ(f->W()->SashGetOwner(), nullptr);
  }
  EXPECT_TRUE(SASH_WindowOf(a.win)->IsClosed());
  size_t ownerDestroy = 0, ownerNc = 0, ownedDestroy = 0;
  for (size_t i = 0; i < rec.log.size(); i++)
  {
    const Msg& m = rec.log[i];
    if (m.hwnd == a.C() && m.msg == WM_DESTROY) ownerDestroy = i;
    if (m.hwnd == a.C() && m.msg == WM_NCDESTROY) ownerNc = i;
    if (m.hwnd == b.C() && m.msg == WM_DESTROY) ownedDestroy = i;
  }
  EXPECT_LT(ownerDestroy, ownedDestroy);
  EXPECT_LT(ownedDestroy, ownerNc);
}

TEST(SashOwners, ATopLevelGoesOnceByItsWindowOrItsContent)
{
  struct Case
  {
    const char* what;
    bool byContent;
  };
  for (const Case& c : {Case{"the window's handle", false}, Case{"the content view's handle", true}})
  {
    Recorder rec;
    Frame f(nullptr);
    Frame owned(f.C());
    auto child = MakeView(f.C());
    rec.log.clear();
    DestroyWindow(c.byContent ? f.C() : f.win);
    for (HWND h : {f.C(), H(child), owned.C()})
    {
      EXPECT_EQ(rec.Count(h, WM_DESTROY), 1) << c.what;
      EXPECT_EQ(rec.Count(h, WM_NCDESTROY), 1) << c.what;
    }
    EXPECT_TRUE(f.keep->IsClosed()) << c.what;
    EXPECT_TRUE(owned.keep->IsClosed()) << c.what;
    EXPECT_FALSE(IsWindow(f.win)) << c.what;
  }
}

TEST(SashOwners, AnOwnedWindowDestroyedFirstLeavesItsOwner)
{
  Recorder rec;
  Frame a(nullptr), b(a.C());
  DestroyWindow(b.win);
  EXPECT_TRUE(a.W()->SashGetOwnerWindowHead().empty());
  DestroyWindow(a.win);
  EXPECT_EQ(rec.Count(b.C(), WM_DESTROY), 1);
  EXPECT_EQ(rec.Count(a.C(), WM_DESTROY), 1);
}

TEST(SashRebuild, CaptionStyleChangesRebuildTheWindowAroundTheSameContent)
{
  Recorder rec;
  Frame owner(nullptr);
  Frame w(owner.C(), 0, "Mixer");
  Frame owned(w.C());
  Ref<Window> child(new Window({0, 0, 50, 50}, 0));
  SASH_WindowOf(w.win)->AddChildWindow(child.get());
  SASH_WindowOf(w.win)->SetFrame({40, 50, 320, 240}, false);
  SASH_WindowOf(w.win)->SetLevel(3);
  ShowWindow(w.C(), SW_SHOW);

  struct Case
  {
    LONG_PTR style;
    unsigned mask;
    bool rebuilt;
  };
  const Case cases[] = {
    {WS_CAPTION, Window::kTitled, true},
    {WS_CAPTION | WS_VISIBLE, Window::kTitled, false},  // same caption bits: left alone
    {WS_CAPTION | WS_THICKFRAME, 15, true},
    {0x400000 | WS_THICKFRAME, 15, true},  // half a caption differs, yet makes the same kind of frame
    {0, 0, true},
  };
  for (const Case& c : cases)
  {
    Window* before = w.content->GetWindow();
    EXPECT_EQ(SetWindowLong(w.C(), GWL_STYLE, c.style), 0);
    Window* now = w.content->GetWindow();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now != before, c.rebuilt) << std::hex << c.style;
    EXPECT_EQ(now->StyleMask(), c.mask) << std::hex << c.style;
    EXPECT_EQ(now->Title(), "Mixer");
    EXPECT_EQ(now->Frame().x, 40);
    EXPECT_EQ(now->Frame().w, 320);
    EXPECT_EQ(now->Level(), 3);
    EXPECT_TRUE(now->IsVisible());
    EXPECT_EQ(GetWindowLong(w.C(), GWL_OWNERWINDOW), (LONG_PTR)owner.C());
    EXPECT_EQ(owner.W()->SashGetOwnerWindowHead(), std::vector<Window*>{now});  // the old one left
    EXPECT_EQ(GetWindowLong(owned.C(), GWL_OWNERWINDOW), (LONG_PTR)w.C());
    EXPECT_EQ(child->ParentWindow(), now);
    EXPECT_EQ(before->IsClosed(), c.rebuilt);
    Ref<Window> keep(now);
    w.keep = keep;
  }
  EXPECT_EQ(GetWindowLong(w.C(), GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME), 0);
  EXPECT_EQ(rec.Count(w.C(), WM_DESTROY), 0);  // the content lives on
  EXPECT_FALSE(SASH_WindowOf(owned.win)->IsClosed());
  w.win = SASH_HandleOf(w.content->GetWindow());
  child->Close();
}
