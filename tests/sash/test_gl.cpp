// The OpenGL contexts of layer window views on the headless GPU (EGL on Mesa): made once,
// current when asked and around WM_PAINT, gone when no longer wanted; other windows have
// none. Skipped when the machine has no OpenGL ES 3.
#include "KIT/sash/sash-ctrl.h"
#include "KIT/sash/sash-gl.h"
#include "wnd_fixture.h"

#include <gtest/gtest.h>

using namespace sashtest;

namespace {

TEST(SashGL, AViewsContextIsMadeOnceAndGoesWhenNotWanted)
{
  TopLevel top{0, 0, 200, 100};
  auto view = MakeView(top.Content());
  HWND h = H(view);
  SASH_SetViewGL(h, 1);
  if (!SASH_GetViewGL(h)) GTEST_SKIP() << "no OpenGL ES 3 on this machine";
  platform::gpu::GLContext* context = view->SashGetGLContext();
  SASH_SetViewGL(h, 2);  // already has one
  EXPECT_EQ(view->SashGetGLContext(), context);
  EXPECT_TRUE(SASH_SetGLContextToView(h));
  EXPECT_TRUE(context->IsCurrent());
  EXPECT_FALSE(SASH_SetGLContextToView(nullptr));
  EXPECT_FALSE(context->IsCurrent());
  // Two views, two contexts: making one current makes the other not.
  auto other = MakeView(top.Content());
  SASH_SetViewGL(H(other), 1);
  ASSERT_TRUE(SASH_GetViewGL(H(other)));
  EXPECT_NE(other->SashGetGLContext(), context);
  EXPECT_TRUE(SASH_SetGLContextToView(h));
  EXPECT_TRUE(SASH_SetGLContextToView(H(other)));
  EXPECT_FALSE(context->IsCurrent());
  SASH_SetViewGL(H(other), 0);
  EXPECT_FALSE(SASH_GetViewGL(H(other)));
  EXPECT_FALSE(SASH_SetGLContextToView(H(other)));

  // Windows that are not layer window views have none and get none.
  platform::Ref<Sash_vQuavermill_button> button(new Sash_vQuavermill_button({0, 0, 50, 20}));
  top.content->AddSubview(button.get());
  for (HWND w : {(HWND) nullptr, SASH_HandleOf(button.get())})
  {
    SASH_SetViewGL(w, 1);
    EXPECT_FALSE(SASH_GetViewGL(w));
    EXPECT_FALSE(SASH_SetGLContextToView(w));
  }
}

TEST(SashGL, WindowProcedurePaintsWithTheContextCurrent)
{
  Recorder rec;
  TopLevel top{0, 0, 200, 100};
  auto view = MakeView(top.Content());
  SetWindowPos(H(view), nullptr, 10, 10, 50, 40, SWP_NOZORDER);
  SASH_SetViewGL(H(view), 1);
  if (!SASH_GetViewGL(H(view))) GTEST_SKIP() << "no OpenGL ES 3 on this machine";
  int paints = 0, currentInPaint = 0;
  rec.answer = [&](HWND h, UINT msg, WPARAM, LPARAM) -> LRESULT {
    if (msg == WM_PAINT && h == H(view))
    {
      paints++;
      currentInPaint += view->SashGetGLContext()->IsCurrent();
    }
    return 0;
  };
  top.window->OrderFront();
  ShowWindow(top.Content(), SW_SHOW);
  ShowWindow(H(view), SW_SHOW);
  InvalidateRect(H(view), nullptr, 0);
  top.window->DisplayIfNeeded();
  EXPECT_GE(paints, 1);
  EXPECT_EQ(currentInPaint, paints);
  EXPECT_FALSE(view->SashGetGLContext()->IsCurrent());
}

}  // namespace
