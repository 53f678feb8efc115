// The directory browser's scan over folders made for each test: which files are listed and
// how they are labelled, folders as sorted sub-menus, several paths, the selection by file
// name, and what it meets in the wild: unreadable folders, links that loop, names that are
// not UTF-8 and a folder of ten thousand files.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "ICanvas/Controls/IDirBrowseControlBase.h"
#include "common/temp_folders.h"
#include "common/unprivileged.h"
#include "icanvas/canvas_fixture.h"

namespace qmtest {
namespace {

class Browser : public IDirBrowseControlBase
{
public:
  Browser(const char* ext, bool showExt, bool recursive = true, bool showEmpty = false)
      : IDirBrowseControlBase(IRECT(0, 0, 100, 20), ext, showExt, recursive, showEmpty)
  {}
};

// The menu as text: items separated by '|', a sub-menu as "name[...]", checked items with '*'.
std::string Shape(const IPopupMenu& m)
{
  std::string s;
  for (int i = 0; i < m.NItems(); ++i)
  {
    const IPopupMenu::Item* item = m.GetItem(i);
    s += std::string(i ? "|" : "") + item->GetText() + (item->GetChecked() ? "*" : "");
    if (item->GetSubmenu()) s += "[" + Shape(*item->GetSubmenu()) + "]";
  }
  return s;
}

class DirBrowse : public CanvasTest
{
protected:
  void SetUp() override
  {
    root = tmp.RealPath();
    ASSERT_FALSE(root.empty());
    ASSERT_EQ(chmod(root.c_str(), 0755), 0);
  }
  void Files(std::initializer_list<std::string> rels)
  {
    for (const std::string& rel : rels)
    {
      const size_t slash = rel.rfind('/');
      if (slash != std::string::npos) Dirs({rel.substr(0, slash)});
      WriteAll(root + "/" + rel, "x");
    }
  }
  void Dirs(std::initializer_list<std::string> rels)
  {
    for (const std::string& rel : rels) ASSERT_EQ(system(("mkdir -p '" + root + "/" + rel + "'").c_str()), 0);
  }
  void Link(const std::string& target, const std::string& rel)
  {
    ASSERT_EQ(symlink(target.c_str(), (root + "/" + rel).c_str()), 0) << rel;
  }
  std::string Scan(Browser& b, const std::string& sub = "")
  {
    b.ClearPathList();
    b.AddPath((root + sub).c_str(), "");
    b.SetupMenu();
    return Shape(b.GetMainMenu());
  }
  // The listed files in item order, relative to the root.
  std::vector<std::string> Listed(const Browser& b)
  {
    std::vector<std::string> out;
    for (int i = 0; i < b.NItems(); ++i)
      out.push_back(std::string(b.GetFile(b.GetItem(i)->GetTag())).substr(root.size()));
    return out;
  }

  TempFolder tmp{"qm_dirbrowse_"};
  std::string root;
};

TEST_F(DirBrowse, ListsFilesWithTheExtensionOnly)
{
  Files({"a.qmp", "qmp", "b.qmpx", "two.dots.qmp", ".hidden.qmp", "notes.txt", "Zed.qmp", "xqmp"});
  const struct
  {
    bool showExt;
    const char* menu;
  } cases[] = {
    // Sorted case-blind; the label is cut before the character that precedes the extension.
    {false, "|a|two.dots|Zed"},
    {true, "a.qmp|two.dots.qmp|xqmp|Zed.qmp"},
  };
  for (const auto& c : cases)
  {
    Browser b("qmp", c.showExt);
    EXPECT_EQ(Scan(b), c.menu) << c.showExt;
    EXPECT_EQ(b.NItems(), 4);
  }
  Browser none("", true);
  EXPECT_EQ(Scan(none), "") << "no extension lists nothing";
}

TEST_F(DirBrowse, FoldersBecomeSortedSubMenusAndEmptyOnesGo)
{
  Files({"top.qmp", "banks/b2.qmp", "banks/b1.qmp", "banks/deep/d.qmp", "art/cover.png", "Alpha/x.qmp"});
  Dirs({"empty", "banks/empty_too"});
  const struct
  {
    bool recursive, showEmpty;
    const char* menu;
  } cases[] = {
    {true, false, "Alpha[x]|banks[b1|b2|deep[d]]|top"},
    {true, true, "Alpha[x]|art[]|banks[b1|b2|deep[d]|empty_too[]]|empty[]|top"},
    {false, false, "top"},
  };
  for (const auto& c : cases)
  {
    Browser b("qmp", false, c.recursive, c.showEmpty);
    EXPECT_EQ(Scan(b), c.menu) << c.recursive << c.showEmpty;
  }
  Browser b("qmp", false);
  Scan(b);
  EXPECT_EQ(Listed(b), (std::vector<std::string>{"/Alpha/x.qmp", "/banks/b1.qmp", "/banks/b2.qmp", "/banks/deep/d.qmp",
                                                 "/top.qmp"}))
    << "items in menu order, depth first";

  b.SetSelectedFile((root + "/banks/deep/d.qmp").c_str());
  EXPECT_EQ(b.GetSelectedItemIdx(), 3);
  KIT_String sel;
  b.GetSelectedFile(sel);
  EXPECT_EQ(std::string(sel.Get()), root + "/banks/deep/d.qmp");
  b.CheckSelectedItem();
  EXPECT_EQ(Shape(b.GetMainMenu()), "Alpha[x]|banks[b1|b2|deep[d*]]|top");
  b.SetSelectedFile((root + "/banks/../top.qmp").c_str());
  EXPECT_EQ(b.GetSelectedItemIdx(), -1) << "names are compared byte for byte";
  b.GetSelectedFile(sel);
  EXPECT_STREQ(sel.Get(), "");
  b.SetupMenu();
  EXPECT_EQ(Shape(b.GetMainMenu()), "Alpha[x]|banks[b1|b2|deep[d]]|top") << "a new scan checks nothing";
}

TEST_F(DirBrowse, SeveralPathsKeepOneSubMenuEach)
{
  Files({"one/a.qmp", "one/sub/b.qmp"});
  Dirs({"two"});
  Browser b("qmp", false);
  b.AddPath((root + "/one").c_str(), "Mine");
  b.AddPath((root + "/two/").c_str(), "Factory");
  b.AddPath((root + "/missing").c_str(), "Gone");
  b.SetupMenu();
  EXPECT_EQ(Shape(b.GetMainMenu()), "Mine[a|sub[b]]|Factory[]|Gone[]") << "the top level is never pruned";
  EXPECT_EQ(b.NItems(), 2);
}

TEST_F(DirBrowse, UnreadableFoldersAddNothing)
{
  Files({"open/a.qmp", "locked/b.qmp", "locked/inner/c.qmp"});
  ASSERT_EQ(chmod((root + "/locked").c_str(), 0), 0);
  Browser b("qmp", false, true, true);
  std::string menu;
  {
    Unprivileged nobody;
    ASSERT_TRUE(nobody.Ok());
    menu = Scan(b);
  }
  ASSERT_EQ(chmod((root + "/locked").c_str(), 0755), 0);
  EXPECT_EQ(menu, "locked[]|open[a]");
  EXPECT_EQ(Listed(b), std::vector<std::string>{"/open/a.qmp"});
}

TEST_F(DirBrowse, LinksThatLoopAreNotFollowedForever)
{
  Files({"a/x.qmp", "b/y.qmp", "outside/z.qmp"});
  Link(root, "a/to_root");
  Link("..", "a/up");
  Link(root + "/b", "a/to_b");
  Link(root + "/a", "b/to_a");
  Link("self", "b/self");  // a link to itself resolves to nothing
  Link(root + "/outside", "a/to_outside");
  Browser b("qmp", false);
  // From a: b is entered through its link and lists y; b's link back to a is not entered.
  EXPECT_EQ(Scan(b, "/a"), "to_b[y]|to_outside[z]|x");
  EXPECT_EQ(Scan(b), "a[to_b[y]|to_outside[z]|x]|b[to_a[to_outside[z]|x]|y]|outside[z]");
}

// The labels keep the names' bytes; where they are shown (a menu, drawn text) bytes that are
// not UTF-8 are shown whole, by one rule.
TEST_F(DirBrowse, NamesThatAreNotUtf8KeepTheirBytesAndOpenAsTheyAre)
{
  const std::string raw = "bad\xff\xfe";
  const std::string overlong = "over\xc0\xaf";
  Files({raw + ".qmp", overlong + ".qmp", "caf\xc3\xa9.qmp", "dir\x80/in.qmp"});
  Browser b("qmp", false);
  EXPECT_EQ(Scan(b), raw + "|caf\xc3\xa9|dir\x80[in]|" + overlong);
  std::vector<std::string> listed = Listed(b);
  EXPECT_EQ(listed, (std::vector<std::string>{"/" + raw + ".qmp", "/caf\xc3\xa9.qmp", "/dir\x80/in.qmp",
                                              "/" + overlong + ".qmp"}));
  b.SetSelectedFile((root + "/" + raw + ".qmp").c_str());
  EXPECT_EQ(b.GetSelectedItemIdx(), 0) << "the file list keeps the bytes the folder gave";
}

TEST_F(DirBrowse, TenThousandFilesAreAllListedInOrder)
{
  constexpr int kFiles = 10000;
  for (int i = 0; i < kFiles; ++i)
  {
    char name[32];
    snprintf(name, sizeof(name), "/p%05d.qmp", (i * 7919) % kFiles);  // created out of order
    FILE* f = fopen((root + name).c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
  }
  Browser b("qmp", false);
  Scan(b);
  ASSERT_EQ(b.NItems(), kFiles);
  const IPopupMenu& m = b.GetMainMenu();
  for (int i = 1; i < m.NItems(); ++i) ASSERT_LT(std::string(m.GetItemText(i - 1)), std::string(m.GetItemText(i))) << i;
  EXPECT_STREQ(m.GetItemText(1234), "p01234");
  b.SetSelectedFile((root + "/p09999.qmp").c_str());
  EXPECT_EQ(b.GetSelectedItemIdx(), kFiles - 1);
}

}  // namespace
}  // namespace qmtest
