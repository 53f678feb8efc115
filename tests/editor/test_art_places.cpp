// The art's table of places (tools/editor_art/places.py, which places the background's
// labels and draws every bitmap) against the controls the editor attaches: each bitmap a
// control draws has the table's frame size and count, each place with a bitmap is a control
// of that bitmap on exactly that rectangle bound to the place's index, and no bitmap control
// is missing from the table. The table is read by running it (Debian's python3). And the
// resource check (tools/editor_art/check.py) fails where its labels must be checked and a
// module it draws them with is missing.
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "ICanvas/IControlBases.h"
#include "editor_fixture.h"
#include "sources/IHMControls.h"

namespace editortest::artplaces {
namespace {

using namespace ideck::icanvas;

struct Frames
{
  int w = 0, h = 0, n = 0;
};
struct Place
{
  std::string kind, bitmap;
  float l, t, r, b;
  std::string index;  // "-" for none
};
struct ArtTable
{
  std::map<std::string, Frames> bitmaps;
  std::vector<Place> places;
};

bool ReadArtTable(ArtTable& table)
{
  const std::string cmd = "/usr/bin/python3 " + std::string(QM_SOURCE_DIR) + "/tools/editor_art/places.py";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
  if (!pipe) return false;
  char line[512];
  while (fgets(line, sizeof line, pipe.get()))
  {
    std::istringstream in(line);
    std::string what;
    in >> what;
    if (what == "bitmap")
    {
      std::string name;
      Frames f;
      in >> name >> f.w >> f.h >> f.n;
      table.bitmaps[name] = f;
    }
    else if (what == "place")
    {
      Place p;
      in >> p.kind >> p.bitmap >> p.l >> p.t >> p.r >> p.b >> p.index;
      table.places.push_back(p);
    }
  }
  return !table.bitmaps.empty() && !table.places.empty();
}

// The bitmap a control draws, by its file name ("" for none): its own, or a digits strip.
std::string BitmapOf(IControl* c, IBitmap& out)
{
  if (auto* base = dynamic_cast<IBitmapBase*>(c))
    out = base->GetBitmap();
  else if (auto* digits = dynamic_cast<IHMDigitsControl*>(c))
    out = digits->getDigits();
  if (!out.IsValid()) return "";
  const std::string name = out.GetResourceName();
  return name.substr(name.find_last_of('/') + 1);
}

// The control's parameter index or identifier as the table writes it ("-" for none).
std::string IndexOf(IControl* c)
{
  if (auto* k = dynamic_cast<IHMUtilityKick*>(c)) return std::to_string(k->GetIdentifier());
  return c->GetParamIdx(0) == -1 ? "-" : std::to_string(c->GetParamIdx(0));
}

bool SameRect(const IRECT& r, const Place& p) { return r.L == p.l && r.T == p.t && r.R == p.r && r.B == p.b; }

std::string Describe(const Place& p)
{
  std::ostringstream s;
  s << p.kind << " " << p.bitmap << " at " << p.l << " " << p.t << " " << p.r << " " << p.b << " index " << p.index;
  return s.str();
}

class ArtPlacesTest : public EditorTest
{
protected:
  void SetUp() override
  {
    EditorTest::SetUp();
    ASSERT_TRUE(ReadArtTable(art)) << "tools/editor_art/places.py did not print its table";
    Open();
  }
  // The attached control on exactly the place's rectangle drawing its bitmap, or null.
  IControl* ControlAt(const Place& p)
  {
    for (int i = 0; i < canvas->NControls(); ++i)
    {
      IControl* c = canvas->GetControl(i);
      IBitmap bitmap;
      const std::string name = BitmapOf(c, bitmap);
      if ((p.bitmap == "-" || name == p.bitmap) && SameRect(c->GetTargetRECT(), p)) return c;
    }
    return nullptr;
  }
  IControl* ControlAround(const Place& p)
  {
    for (int i = 1; i < canvas->NControls(); ++i)
    {
      IControl* c = canvas->GetControl(i);
      const IRECT r = c->GetTargetRECT();
      if (r.W() < canvas->Width() && r.L <= p.l && r.T <= p.t && r.R >= p.r && r.B >= p.b) return c;
    }
    return nullptr;
  }
  ArtTable art;
};

// The learn switch draws unlearn.png once a right click has swapped it: the bitmaps are
// taken as the editor opens and again after the swap.
TEST_F(ArtPlacesTest, EveryBitmapAControlDrawsHasTheTablesFrames)
{
  std::set<std::string> drawn;
  const auto check = [&] {
    for (int i = 0; i < canvas->NControls(); ++i)
    {
      IBitmap bitmap;
      const std::string name = BitmapOf(canvas->GetControl(i), bitmap);
      if (name.empty() || !drawn.insert(name).second) continue;
      SCOPED_TRACE("control " + std::to_string(i) + ", " + name);
      auto it = art.bitmaps.find(name);
      ASSERT_NE(it, art.bitmaps.end()) << "the art's table has no such bitmap";
      EXPECT_EQ(bitmap.FW(), it->second.w);
      EXPECT_EQ(bitmap.FH(), it->second.h);
      EXPECT_EQ(bitmap.N(), it->second.n) << "frame count";
    }
  };
  check();
  IControl* learn = Tag(kTagLearn);
  ASSERT_NE(learn, nullptr);
  learn->OnMouseDown(learn->GetRECT().MW(), learn->GetRECT().MH(), IMouseMod(false, true));
  check();
  EXPECT_EQ(drawn.size(), art.bitmaps.size()) << "bitmaps of the table that no control draws";
}

TEST_F(ArtPlacesTest, EveryPlaceIsAControlThereWithItsIndex)
{
  for (const Place& p : art.places)
  {
    IControl* c = ControlAt(p);
    // A text box of the table without an index is drawn by the control around it.
    if (!c && p.bitmap == "-" && p.index == "-") c = ControlAround(p);
    EXPECT_NE(c, nullptr) << "no control for the art's " << Describe(p);
    if (!c || p.index == "-") continue;
    // A step number's place names its tag, the others their parameter or identifier.
    const bool tagged = Tag(std::stoi(p.index)) == c;
    EXPECT_TRUE(IndexOf(c) == p.index || tagged)
      << "the control for the art's " << Describe(p) << " is bound to " << IndexOf(c);
  }
}

TEST_F(ArtPlacesTest, EveryControlWithABitmapHasItsPlace)
{
  for (int i = 0; i < canvas->NControls(); ++i)
  {
    IControl* c = canvas->GetControl(i);
    IBitmap bitmap;
    const std::string name = BitmapOf(c, bitmap);
    if (name.empty() || name == "back.jpg") continue;
    bool placed = false;
    for (const Place& p : art.places) placed = placed || (p.bitmap == name && SameRect(c->GetTargetRECT(), p));
    if (!placed && dynamic_cast<IHMDigitsControl*>(c))
      for (const Place& p : art.places) placed = placed || (p.bitmap == "-" && SameRect(c->GetTargetRECT(), p));
    const IRECT r = c->GetTargetRECT();
    EXPECT_TRUE(placed) << "control " << i << " (" << name << " at " << r.L << " " << r.T << " " << r.R << " " << r.B
                        << ") is not in the art's table";
  }
}

// The resource check run with one module made missing (its import fails), and the labels
// required or not: required, as the test command has them, it fails and says why; otherwise
// it passes and says the labels were not checked.
TEST(ArtCheckTest, AMissingModuleFailsTheCheckOnlyWhereLabelsAreRequired)
{
  struct Case
  {
    const char* missing;
    bool required;
    int exitCode;
    const char* says;
  };
  const Case cases[] = {
    {"cairo", false, 0, "labels not checked: "},
    {"cairo", true, 1, "labels cannot be checked: "},
    {"PIL", true, 1, "labels cannot be checked: "},
  };
  const std::string run = "import runpy, sys; sys.modules[sys.argv[1]] = None; sys.argv = sys.argv[2:]; "
                          "runpy.run_path(sys.argv[0], run_name='__main__')";
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.missing) + (c.required ? ", labels required" : ", labels not required"));
    const std::string cmd = std::string(c.required ? "QM_ART_LABELS=required" : "QM_ART_LABELS=") +
                            " /usr/bin/python3 -c \"" + run + "\" " + c.missing + " " + QM_SOURCE_DIR +
                            "/tools/editor_art/check.py " + QM_BINARY_DIR + "/share/quavermill 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char line[512];
    while (fgets(line, sizeof line, pipe)) out += line;
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << out;
    EXPECT_NE(out.find(std::string(c.says) + "import of " + c.missing + " halted"), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace editortest::artplaces
