// The gallery's text section in a real window, driven by real input through XTEST: the
// toggle's clicks, the address text's hover, the caption's value menu in the drawn popup
// menu (by pointer and by keys), the drawn text entry's keys on the place holder (cursor,
// selection, clipboard, undo and redo, Return and Escape), and the file chooser over a
// folder of nested folders and other files, with sub-menus, scrolling and keyboard choice.
// Pictures of the section at rest (scale 1 and 2), hovered, with a menu open and editing.
#include <cstdlib>

#include "ICanvas/Controls/ICaptionControl.h"
#include "ICanvas/Controls/IDirBrowseControlBase.h"
#include "ICanvas/Controls/IPopupMenuControl.h"
#include "ICanvas/Controls/ITextEntryControl.h"
#include "ICanvas/Controls/ITextToggleControl.h"
#include "ICanvas/Controls/IURLControl.h"
#include "ICanvas/Controls/PlaceHolder.h"
#include "IDeck/IDeckParameter.h"
#include "common/temp_folders.h"
#include "controls/gallery_fixture.h"

namespace qmtest {
namespace {

using PM = IPopupMenuControl;

class GalleryText : public GalleryWindow
{
protected:
  void OpenSection(float scale = 1.f)
  {
    mScale = scale;
    Open("Text and files", scale);
  }
  template <class T>
  T* Find()
  {
    for (int i = 0; i < G()->NControls(); ++i)
      if (auto* c = dynamic_cast<T*>(G()->GetControl(i))) return c;
    return nullptr;
  }
  // Moves without --sync, which waits for a motion that never comes when the pointer is
  // there already; the server keeps the order of the requests, and the tests wait on what
  // the control does.
  std::string To(float x, float y)
  {
    return "mousemove --window " + Xid() + " " + std::to_string((int)(x * mScale)) + " " +
           std::to_string((int)(y * mScale));
  }
  bool MoveTo(const IRECT& r) { return XTest(To(r.MW(), r.MH())); }
  bool ClickOn(const IRECT& r) { return XTest(To(r.MW(), r.MH()) + " click 1"); }
  bool Keys(const std::string& keys) { return XTest("windowfocus --sync " + Xid() + " key --delay 20 " + keys); }
  PM* Menu() { return G()->GetPopupMenuControl(); }
  ITextEntryControl* Entry() { return G()->GetTextEntryControl(); }
  // The menu open and idle, and drawn so since.
  bool MenuIdle(int panels = 1)
  {
    if (!WaitFor([&] { return Menu()->GetState() == PM::kIdling && Menu()->NPanels() >= panels; })) return false;
    return Settled();
  }
  bool MenuClosed()
  {
    return WaitFor([&] { return Menu()->GetState() == PM::kCollapsed; });
  }
  // A whole frame drawn from now: what changed has reached the window.
  bool Settled()
  {
    const int frames = View()->FramesDrawn();
    G()->SetAllControlsDirty();
    return WaitFor([&] { return View()->FramesDrawn() > frames; });
  }
  bool HasAction(const std::string& name, double value)
  {
    for (const auto& e : plug->events)
      if (e.kind == qmgallery::GalleryEvent::kAction && e.control == name && e.value == value) return true;
    return false;
  }
  float mScale = 1.f;
};

TEST_F(GalleryText, SectionAtRestAtScaleOneAndTwo)
{
  QM_REQUIRE_DISPLAY();
  for (float scale : {1.f, 2.f})
  {
    OpenSection(scale);
    ASSERT_TRUE(XTest("mousemove 1900 1060"));  // nothing hovered
    const auto shot = Shot();
    ASSERT_TRUE(shot);
    EXPECT_TRUE(MatchesGolden(*shot, "controls", scale == 1.f ? "gallery_text_1x" : "gallery_text_2x", 8, 60));
    TearDown();
    plug.reset();
    window = platform::Ref<platform::Window>();
  }
}

TEST_F(GalleryText, ToggleAddressTextAndCaptionByPointerAndKeys)
{
  QM_REQUIRE_DISPLAY();
  OpenSection();
  auto* toggle = Find<ITextToggleControl>();
  ASSERT_TRUE(ClickOn(toggle->GetRECT()));
  ASSERT_TRUE(WaitFor([&] { return std::string(toggle->GetStr()) == "On"; }));
  EXPECT_TRUE(HasAction("toggle", 1.));
  ASSERT_TRUE(ClickOn(toggle->GetRECT()));
  ASSERT_TRUE(WaitFor([&] { return std::string(toggle->GetStr()) == "Off"; }));
  EXPECT_TRUE(HasAction("toggle", 0.));

  auto* url = Find<IURLControl>();
  ASSERT_TRUE(MoveTo(url->GetRECT()));
  ASSERT_TRUE(WaitFor([&] { return G()->GetCursorKind() == kHand && url->GetMouseIsOver(); }));
  ASSERT_TRUE(Settled());
  EXPECT_TRUE(MatchesGolden(*Shot(), "controls", "gallery_text_link_hovered", 8, 60));
  ASSERT_TRUE(MoveTo(toggle->GetRECT()));
  ASSERT_TRUE(WaitFor([&] { return G()->GetCursorKind() == kArrow; }));

  // The caption opens the wave parameter's values in the drawn menu; a click chooses one.
  auto* caption = Find<ICaptionControl>();
  const ideck::IParam* wave = plug->GetParam(qmgallery::kParamMenuChoice);
  ASSERT_TRUE(ClickOn(caption->GetRECT()));
  ASSERT_TRUE(MenuIdle());
  ASSERT_EQ(Menu()->GetPanel(0)->NCells(), 4);
  EXPECT_TRUE(MatchesGolden(*Shot(), "controls", "gallery_text_caption_menu", 8, 60));
  ASSERT_TRUE(ClickOn(*Menu()->GetPanel(0)->Cell(2)));
  ASSERT_TRUE(WaitFor([&] { return wave->Value() == 2.; }));
  EXPECT_TRUE(MenuClosed());
  bool sent = false;
  for (const auto& e : plug->events) sent |= e.kind == qmgallery::GalleryEvent::kValue && e.param == 0;
  EXPECT_TRUE(sent) << "the choice reaches the plug-in";

  // By keys: Down twice from no highlight is the second item; Return chooses it.
  ASSERT_TRUE(ClickOn(caption->GetRECT()));
  ASSERT_TRUE(MenuIdle());
  ASSERT_TRUE(Keys("Down Down Return"));
  ASSERT_TRUE(WaitFor([&] { return wave->Value() == 1.; }));
  ASSERT_TRUE(MenuClosed());
  // Escape closes it choosing nothing.
  ASSERT_TRUE(ClickOn(caption->GetRECT()));
  ASSERT_TRUE(MenuIdle());
  ASSERT_TRUE(Keys("Down Escape"));
  ASSERT_TRUE(MenuClosed());
  EXPECT_EQ(wave->Value(), 1.);
}

TEST_F(GalleryText, TextEntryKeysOnThePlaceHolder)
{
  QM_REQUIRE_DISPLAY();
  LongDoubleClickTime longClicks;
  OpenSection();
  auto* holder = Find<PlaceHolder>();
  const IRECT r = holder->GetRECT();
  auto open = [&] {
    return XTest(To(r.MW(), r.MH()) + " click 1 click 1") && WaitFor([&] { return Entry()->IsEditing(); });
  };
  auto text = [&](const std::string& want) { return WaitFor([&] { return Entry()->GetStr() == want; }); };
  ASSERT_TRUE(open());
  EXPECT_EQ(Entry()->GetStr(), "Knob");
  EXPECT_EQ(Entry()->SelectionEnd(), 4) << "the name opens selected";
  ASSERT_TRUE(Keys("C u t o f f"));
  ASSERT_TRUE(text("Cutoff")) << Entry()->GetStr();
  // Home, then Shift+Right twice selects "Cu"; Control+C copies it, End and Control+V paste.
  ASSERT_TRUE(Keys("Home shift+Right shift+Right"));
  ASSERT_TRUE(WaitFor([&] { return Entry()->SelectionStart() == 0 && Entry()->SelectionEnd() == 2; }));
  ASSERT_TRUE(Settled());
  EXPECT_TRUE(MatchesGolden(*Shot(), "controls", "gallery_text_entry", 8, 60));
  ASSERT_TRUE(Keys("ctrl+c End ctrl+v"));
  ASSERT_TRUE(text("CutoffCu"));
  ASSERT_TRUE(Keys("ctrl+z"));
  ASSERT_TRUE(text("Cutoff"));
  ASSERT_TRUE(Keys("ctrl+shift+z"));
  ASSERT_TRUE(text("CutoffCu"));
  ASSERT_TRUE(Keys("Left Left BackSpace ctrl+a x"));
  ASSERT_TRUE(text("x"));
  ASSERT_TRUE(Keys("Return"));
  ASSERT_TRUE(WaitFor([&] { return std::string(holder->GetStr()) == "x"; }));
  EXPECT_FALSE(Entry()->IsEditing());

  ASSERT_TRUE(open());
  ASSERT_TRUE(Keys("z z Escape"));
  ASSERT_TRUE(WaitFor([&] { return !Entry()->IsEditing(); }));
  EXPECT_STREQ(holder->GetStr(), "x") << "Escape leaves the name";
}

TEST_F(GalleryText, FileChooserOverAFolderWithSubMenusScrollingAndKeys)
{
  QM_REQUIRE_DISPLAY();
  TempFolder tmp("qm_gallery_files_");
  const std::string root = tmp.RealPath();
  ASSERT_FALSE(root.empty());
  ASSERT_EQ(
    system(("mkdir -p '" + root + "/Bank A' '" + root + "/Long' '" + root + "/empty' '" + root + "/art'").c_str()), 0);
  for (const char* f :
       {"/Bank A/a1.fxp", "/Bank A/a2.fxp", "/Bank A/notes.txt", "/init.fxp", "/readme.md", "/art/cover.png"})
    WriteAll(root + f, "x");
  for (int i = 0; i < 60; ++i)
  {
    char name[32];
    snprintf(name, sizeof(name), "/Long/l%02d.fxp", i);
    WriteAll(root + name, "x");
  }
  SavedEnvironment env;
  env.Save({"QM_GALLERY_FOLDER"}, false);
  setenv("QM_GALLERY_FOLDER", root.c_str(), 1);
  OpenSection();
  env.Restore();
  auto* chooser = Find<IDirBrowseControlBase>();
  ASSERT_NE(chooser, nullptr);
  auto chosen = [&] {
    KIT_String s;
    chooser->GetSelectedFile(s);
    return std::string(s.Get());
  };

  // A sub-menu opens while the pointer rests on its folder; a click in it chooses.
  ASSERT_TRUE(ClickOn(chooser->GetRECT()));
  ASSERT_TRUE(MenuIdle());
  PM::MenuPanel* rootPanel = Menu()->GetPanel(0);
  ASSERT_EQ(rootPanel->NCells(), 3) << "Bank A, init, Long: other files and empty folders are left out";
  ASSERT_TRUE(MoveTo(*rootPanel->Cell(0)));
  ASSERT_TRUE(MenuIdle(2));
  EXPECT_TRUE(MatchesGolden(*Shot(), "controls", "gallery_text_files_menu", 8, 60));
  ASSERT_TRUE(ClickOn(*Menu()->GetPanel(1)->Cell(1)));
  ASSERT_TRUE(WaitFor([&] { return chosen() == root + "/Bank A/a2.fxp"; })) << chosen();
  EXPECT_TRUE(HasAction(root + "/Bank A/a2.fxp", 1.));
  ASSERT_TRUE(MenuClosed());

  // Sixty files scroll: each move over the last cell shows one more, and a click chooses the
  // item the cell shows.
  ASSERT_TRUE(ClickOn(chooser->GetRECT()));
  ASSERT_TRUE(MenuIdle());
  ASSERT_TRUE(MoveTo(*Menu()->GetPanel(0)->Cell(2)));
  ASSERT_TRUE(MenuIdle(2));
  PM::MenuPanel* longPanel = Menu()->GetPanel(1);
  ASSERT_TRUE(MoveTo(*longPanel->Cell(0)));
  ASSERT_TRUE(WaitFor([&] { return Menu()->GetActivePanel() == longPanel; }));
  ASSERT_TRUE(longPanel->mScroller);
  const int n = longPanel->NCells();
  const IRECT last = *longPanel->Cell(n - 1);
  for (int i = 1; i <= 3; ++i)
  {
    ASSERT_TRUE(XTest(To(last.MW() + (float)(i % 2), last.MH())));
    ASSERT_TRUE(WaitFor([&] { return longPanel->mScrollItemOffset == i; })) << longPanel->mScrollItemOffset;
  }
  ASSERT_TRUE(ClickOn(*longPanel->Cell(2)));
  char want[64];
  snprintf(want, sizeof(want), "/Long/l%02d.fxp", 2 + 3);
  ASSERT_TRUE(WaitFor([&] { return chosen() == root + want; })) << chosen();
  ASSERT_TRUE(MenuClosed());

  // By keys: Down onto Bank A opens it; Right enters it, Return chooses its first file.
  ASSERT_TRUE(ClickOn(chooser->GetRECT()));
  ASSERT_TRUE(MenuIdle());
  ASSERT_TRUE(Keys("Down"));
  ASSERT_TRUE(MenuIdle(2));
  ASSERT_TRUE(Keys("Right Return"));
  ASSERT_TRUE(WaitFor([&] { return chosen() == root + "/Bank A/a1.fxp"; })) << chosen();
  ASSERT_TRUE(MenuClosed());
}

}  // namespace
}  // namespace qmtest
