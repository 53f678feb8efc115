// Settings files: parsing, reading, writing back, the cache and its validation, safe saves.
// Every test works in a temporary folder of its own, with HOME pointing into it.
//
// Sections: the fixture · parsing · size limits · reading · writing · outside changes and
// the cache · symbolic links, failed saves and file names · many threads · the written
// form.
#include "KIT/sash/sash-ini.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "KIT/sash/sash.h"

#include "tests/common/file_size_limit.h"
#include "tests/common/temp_folders.h"

namespace {

using qmtest::ReadAll;
using qmtest::WriteAll;

// Counts the names in a folder without "." and "..", so that a test can show that a save left no
// temporary file: 1 means that the settings file stands alone. A folder that cannot be opened
// gives 0.
size_t CountEntries(const std::string& folder)
{
  size_t n = 0;
  if (DIR* d = opendir(folder.c_str()))
  {
    while (dirent* e = readdir(d))
    {
      std::string name = e->d_name;
      if (name != "." && name != "..") ++n;
    }
    closedir(d);
  }
  return n;
}

// A change later than the window in which a file counts as just changed, so that the
// cache may keep it without reading it again.
void WaitOutChangeWindow() { std::this_thread::sleep_for(std::chrono::milliseconds(2100)); }

// Gives each test an empty folder and a settings path inside it. HOME points there too, so calls
// without a full path stay away from the user's own files.
class IniTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // HOME has to be saved before it is changed below, or TearDown could not bring back the real
    // one.
    mEnv.Save({"HOME"}, false);
    mDir = qmtest::MakeTempFolder("qm_ini_");
    ASSERT_FALSE(mDir.empty());
    setenv("HOME", mDir.c_str(), 1);
    mFile = mDir + "/settings.ini";
  }
  void TearDown() override
  {
    // The default settings path is shared by the process; without this reset a path set by one
    // test would carry over into the next.
    SASH_ExtendedAPI("INIFILE", nullptr);
    mEnv.Restore();
    EXPECT_EQ(qmtest::RemoveFolders({mDir}), 0);
  }

  // Reads one value through the public call. The default "<missing>" tells an absent key from an
  // empty value, and an empty file argument means the test's own file. Values longer than 4095
  // bytes would be cut.
  std::string Get(const char* section, const char* key, const char* def = "<missing>", const std::string& file = "")
  {
    char buf[4096];
    GetPrivateProfileString(section, key, def, buf, sizeof(buf), (file.empty() ? mFile : file).c_str());
    return buf;
  }
  // A name list with its NULs, as placed in the buffer (up to and including both NULs).
  std::string List(const char* section, int size = 4096)
  {
    // The filler shows which bytes the call wrote, and the 8 spare bytes keep the copy below
    // inside the vector. The count leaves out the two closing NULs: for "a" and "b" it is 3, and 5
    // bytes are returned.
    std::vector<char> buf(size + 8, 'X');
    DWORD n = GetPrivateProfileString(section, nullptr, nullptr, buf.data(), size, mFile.c_str());
    return std::string(buf.data(), n + 2);
  }

  qmtest::SavedEnvironment mEnv;
  std::string mDir;
  // A path and not yet a file: SetUp does not create it, which lets tests check what a first write
  // makes.
  std::string mFile;
};

TEST_F(IniTest, ParsingOfFileLines)
{
  struct Case
  {
    const char* name;
    std::string text;
    const char* section;
    const char* key;
    std::string expected;
  };
  // The text holds a NUL, which would end a string built from a plain pointer. The size is
  // therefore passed along, less the literal's own terminator.
  static const char binText[] = "[S]\nk=\x01\xff\x00zz\nj=2\n";
  const std::string bin(binText, sizeof(binText) - 1);
  // Values lose the blanks around them and then one matching pair of quotes, so k=""a"" reads as
  // "a" with its inner quotes. Keys under no usable header are dropped, and of two equal keys the
  // later one counts.
  const Case cases[] = {
    {"blank before '=' and after it", "[S]\nkey =  value \n", "S", "key", "value"},
    {"double quotes", "[S]\nk=\"abc\"\n", "S", "k", "abc"},
    {"single quotes inside blanks", "[S]\nk= 'x y' \n", "S", "k", "x y"},
    {"one quote is kept", "[S]\nk='a\n", "S", "k", "'a"},
    {"unmatched pair is kept", "[S]\nk=\"a'\n", "S", "k", "\"a'"},
    {"only one pair removed", "[S]\nk=\"\"a\"\"\n", "S", "k", "\"a\""},
    {"empty quotes", "[S]\nk=''\n", "S", "k", ""},
    {"value keeps '=' and later text", "[S]\nk=a=b ; c\n", "S", "k", "a=b ; c"},
    {"no comment syntax", "[S]\n;x=1\n", "S", ";x", "1"},
    {"CRLF line ends", "[S]\r\nk=v\r\n", "S", "k", "v"},
    {"a byte-order mark before the first header", "\xEF\xBB\xBF[S]\r\nk=v\r\n", "S", "k", "v"},
    {"a byte-order mark after the start is text", "[S]\n\xEF\xBB\xBFk=v\n", "S", "\xEF\xBB\xBFk", "v"},
    {"indented header and key", "  \t[S]  \n\t k=v\n", "S", "k", "v"},
    {"text after ']' dropped", "[S] trailing\nk=v\n", "S", "k", "v"},
    {"key before any header dropped", "k=v\n[S]\n", "S", "k", "<missing>"},
    {"line without '='", "[S]\nnothing here\nk=v\n", "S", "nothing here", "<missing>"},
    {"empty key dropped", "[S]\n=v\n", "S", "", "<missing>"},
    {"blank key dropped", "[S]\n  =v\n", "S", " ", "<missing>"},
    {"'[' without ']' keeps the section", "[S]\n[broken\nk=v\n", "S", "k", "v"},
    {"[] drops the keys up to the next header", "[S]\n[]\nk=v\n[T]\nj=1\n", "S", "k", "<missing>"},
    {"two headers: keys of both", "[A]\nx=1\ny=2\n[B]\n[A]\ny=3\n", "A", "x", "1"},
    {"two headers: later key", "[A]\nx=1\ny=2\n[B]\n[A]\ny=3\n", "A", "y", "3"},
    {"case-insensitive section and key", "[Sec]\nKey=v\n", "sEC", "kEY", "v"},
    {"a line with binary bytes and NUL gives nothing", bin, "S", "k", "<missing>"},
    {"line after binary", bin, "S", "j", "2"},
    {"no newline at the end", "[S]\nk=v", "S", "k", "v"},
    {"a bare CR ends a line", "[A]\rk=v\r", "A", "k", "v"},
    {"a key twice: the later value", "[A]\nk=1\nk=2\n", "A", "k", "2"},
  };
  int n = 0;
  for (const Case& c : cases)
  {
    // A file for each row keeps the rows apart: none depends on a rewrite of the same path being
    // noticed.
    std::string file = mDir + "/parse" + std::to_string(n++) + ".ini";
    WriteAll(file, c.text);
    EXPECT_EQ(Get(c.section, c.key, "<missing>", file), c.expected) << c.name;
  }
}

TEST_F(IniTest, SectionsMergeWithoutCaseAndKeepTheFirstName)
{
  WriteAll(mFile, "[b]\nx=1\n[a]\nk=1\n[A]\nj=2\n");
  // [A] reopens [a]: its keys join those read for it so far, the name stays "a".
  EXPECT_EQ(List(nullptr), std::string("a\0b\0\0", 5));
  EXPECT_EQ(Get("A", "k"), "1");
  EXPECT_EQ(Get("a", "j"), "2");
  char buf[16];
  // "a", NUL, "b" make 3: the NUL between the names counts, the closing ones do not.
  EXPECT_EQ(GetPrivateProfileString(nullptr, nullptr, nullptr, buf, 16, mFile.c_str()), 3u);
}

TEST_F(IniTest, BareCrEndsALine)
{
  WriteAll(mFile, "[A]\rk=v\r[B]\rj=w\r");
  EXPECT_EQ(List(nullptr), std::string("A\0B\0\0", 5));
  EXPECT_EQ(Get("B", "j"), "w");
}

// What a file of the given kind is, to check that it is still that afterwards.
std::string KindOf(const std::string& path)
{
  struct stat st;
  // lstat looks at the path itself, so a link is reported as a link and not as what it points to.
  if (lstat(path.c_str(), &st) != 0) return "missing";
  if (S_ISLNK(st.st_mode))
  {
    // readlink adds no terminator. The zeroed buffer and the one byte held back supply it.
    char target[PATH_MAX] = {};
    if (readlink(path.c_str(), target, sizeof(target) - 1) < 0) return "link";
    // Follows the chain one step at a time. A relative target would be looked up from the working
    // directory; the links described here hold absolute paths.
    return "link to " + KindOf(target);
  }
  if (S_ISFIFO(st.st_mode)) return "fifo";
  if (S_ISCHR(st.st_mode)) return "device";
  if (S_ISDIR(st.st_mode)) return "folder";
  return "file of " + std::to_string(st.st_size) + " bytes";
}

TEST_F(IniTest, FilesThatAreTooLargeOrNotRegularAreNeitherReadNorReplaced)
{
  // 4 << 20 is 4194304 bytes, the 4 MB named in the expected messages.
  const size_t limit = 4 << 20;
  std::string padding;
  while (padding.size() < limit) padding += "pad" + std::to_string(padding.size()) + "=some value\n";
  const std::string device = mDir + "/null";
  // Making a device node needs privileges. Without them a link to the machine's /dev/null takes
  // its place, and the case below becomes a link to a link that still ends at a device.
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
  {
    ASSERT_EQ(symlink("/dev/null", device.c_str()), 0) << "no node of our own: the machine's";
  }
  struct Case
  {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* reason;
  };
  // Each row builds one kind of path and names the words expected on stderr. The FIFO has no
  // writer, so a plain blocking open for reading would hang the test instead of failing it.
  const Case cases[] = {
    {"larger than the limit", [&](const std::string& f) { WriteAll(f, "[S]\nk=v\n" + padding); }, "larger than 4 MB"},
    {"a line over 32 MiB",
     [&](const std::string& f) { WriteAll(f, "[S]\nk=v\nlong=" + std::string(0x2000000 + 10, 'a') + "\nz=2\n"); },
     "larger than 4 MB"},
    {"fifo", [](const std::string& f) { ASSERT_EQ(mkfifo(f.c_str(), 0644), 0); }, "not a regular file"},
    {"link to a device", [&](const std::string& f) { ASSERT_EQ(symlink(device.c_str(), f.c_str()), 0); },
     "not a regular file"},
    {"folder", [](const std::string& f) { ASSERT_EQ(mkdir(f.c_str(), 0755), 0); }, "a folder"},
  };
  int n = 0;
  for (const Case& c : cases)
  {
    const std::string file = mDir + "/refused" + std::to_string(n++) + ".ini";
    c.make(file);
    // Recorded before any call, to be compared with what is there afterwards.
    const std::string kind = KindOf(file);
    // Contents are read for regular files alone; opening the FIFO here would block.
    const std::string bytes = kind.rfind("file", 0) == 0 ? ReadAll(file) : "";
    // The capture spans a read, a refused write and another read, because the check at the end
    // wants a single message for the three.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Get("S", "k", "<missing>", file), "<missing>") << c.name;
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "new", file.c_str())) << c.name;
    EXPECT_EQ(Get("S", "k", "<missing>", file), "<missing>") << c.name;
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(KindOf(file), kind) << c.name;
    if (!bytes.empty())
    {
      // Compared inside EXPECT_TRUE so that a failure does not print megabytes of text.
      EXPECT_TRUE(ReadAll(file) == bytes) << c.name << ": the file was changed";
    }
    EXPECT_NE(said.find(file), std::string::npos) << c.name << ": " << said;
    EXPECT_NE(said.find(c.reason), std::string::npos) << c.name << ": " << said;
    // The first and the last place of the path are the same when it occurs exactly once.
    EXPECT_EQ(said.find(file), said.rfind(file)) << c.name << ": said once: " << said;
  }
  // The device behind the link has to survive too, not just the link.
  EXPECT_NE(KindOf(device).find("device"), std::string::npos) << KindOf(device);
}

TEST_F(IniTest, FilesUpToTheLimitAreReadAndNoWriteGrowsOnePast)
{
  const size_t limit = 4 << 20;
  std::string text = "[S]\nk=v\nbig=";
  // The text so far is 12 bytes. With limit - 13 letters and the newline it comes to exactly the
  // limit.
  text += std::string(limit - text.size() - 1, 'b') + "\n";
  ASSERT_EQ(text.size(), limit);
  WriteAll(mFile, text);
  EXPECT_EQ(Get("S", "k"), "v");
  // Rewritten, the file gains the blank line after the section: one byte too many.
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "w", mFile.c_str()));
  EXPECT_TRUE(ReadAll(mFile) == text) << "the file was changed";
  // The refused value must not stay in memory either: the read gives the value that is on disk.
  EXPECT_EQ(Get("S", "k"), "v");
  // With a shorter value the file fits: "[S]\nbig=" + value + "\nk=v\n\n" is 2 bytes short.
  ASSERT_TRUE(WritePrivateProfileString("S", "big", std::string(limit - 16, 'b').c_str(), mFile.c_str()));
  EXPECT_EQ(ReadAll(mFile).size(), limit - 2);
  // The line "more=" with 64 letters and its newline needs 70 bytes, and 2 are free.
  EXPECT_FALSE(WritePrivateProfileString("S", "more", std::string(64, 'm').c_str(), mFile.c_str()));
  EXPECT_EQ(Get("S", "more"), "<missing>");
}

TEST_F(IniTest, ManySectionHeadersUpToTheLimitAreAllRead)
{
  // Section names in falling order, each inserted before all the others.
  std::string text;
  int count = 0;
  // Stopping 64 bytes early leaves room for the last entry, which is far shorter than that.
  while (text.size() < (4 << 20) - 64)
  {
    char name[32];
    snprintf(name, sizeof(name), "[s%07d]\nk=%d\n", 9999999 - count, count);
    text += name;
    ++count;
  }
  WriteAll(mFile, text);
  char first[16], last[16];
  // The counter has already moved past the last entry, so the lowest name is 9999999 - (count -
  // 1).
  snprintf(first, sizeof(first), "s%07d", 9999999 - count + 1);
  snprintf(last, sizeof(last), "s%07d", 9999999);
  EXPECT_EQ(Get(first, "k"), std::to_string(count - 1));
  EXPECT_EQ(Get(last, "k"), "0");
  // A name takes 8 letters and a NUL. Ten bytes for each, and some to spare, make sure that the
  // listing is not cut.
  std::vector<char> names((size_t)count * 10 + 16);
  const DWORD n = GetPrivateProfileString(nullptr, nullptr, nullptr, names.data(), (int)names.size(), mFile.c_str());
  // Nine bytes a name, less the last NUL, which is not counted.
  EXPECT_EQ(n, (DWORD)count * 9 - 1) << "every section listed";
  // The string ends at the first NUL and so holds just the first name. That name came last in the
  // file, so it shows the sorting.
  EXPECT_EQ(std::string(names.data()), first) << "in sorted order";
}

TEST_F(IniTest, TooMuchTextBeforeTheFirstHeaderEndsTheParse)
{
  // Just over 0x40000 (262144) bytes without a header, after which the parser gives up and the
  // section behind them is not seen.
  std::string junk;
  while (junk.size() < 0x40000 + 100) junk += "just some text without any header at all\n";
  WriteAll(mFile, junk + "[S]\nk=v\n");
  EXPECT_EQ(Get("S", "k"), "<missing>");
  std::string file2 = mDir + "/short.ini";
  // Cut 200 bytes short, so the header starts 199 bytes before the bound and is found.
  WriteAll(file2, junk.substr(0, 0x40000 - 200) + "\n[S]\nk=v\n");
  EXPECT_EQ(Get("S", "k", "<missing>", file2), "v");
}

TEST_F(IniTest, ReadingIntoSmallBuffersAndDefaults)
{
  WriteAll(mFile, "[S]\nk=hello\n");
  char buf[8];
  memset(buf, 'X', sizeof(buf));
  // One byte has room for the terminator alone, so nothing of the value is copied.
  EXPECT_EQ(GetPrivateProfileString("S", "k", "d", buf, 1, mFile.c_str()), 0u);
  EXPECT_EQ(buf[0], 0);
  // Of "hello", 3 letters and the NUL fit into 4 bytes, and the result counts the letters that
  // were copied.
  EXPECT_EQ(GetPrivateProfileString("S", "k", "d", buf, 4, mFile.c_str()), 3u);
  EXPECT_STREQ(buf, "hel");
  EXPECT_EQ(GetPrivateProfileString("S", "missing", "default", buf, 5, mFile.c_str()), 4u);
  EXPECT_STREQ(buf, "defa");
  // A null default reads as an empty string.
  EXPECT_EQ(GetPrivateProfileString("S", "missing", nullptr, buf, 8, mFile.c_str()), 0u);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(GetPrivateProfileString("Nope", "k", "d", buf, 8, mFile.c_str()), 1u);
  EXPECT_STREQ(buf, "d");
  EXPECT_EQ(GetPrivateProfileString("S", "k", "d", buf, 0, mFile.c_str()), 0u) << "not served";
  EXPECT_EQ(GetPrivateProfileString("S", "k", "d", nullptr, 8, mFile.c_str()), 0u);
  // A missing file reads as an empty one.
  EXPECT_EQ(Get("S", "k", "dflt", mDir + "/none.ini"), "dflt");
}

TEST_F(IniTest, ListingNames)
{
  WriteAll(mFile, "[b]\n[a]\nk2=1\nK1=2\n[c]\n");
  EXPECT_EQ(List(nullptr), std::string("a\0b\0c\0\0", 7));
  // Names are ordered without regard to case: by byte value too "K1" comes first, but the section
  // "[a]" is found here as "A".
  EXPECT_EQ(List("A"), std::string("K1\0k2\0\0", 7));
  EXPECT_EQ(List("b"), std::string("\0\0", 2)) << "a section without keys";
  EXPECT_EQ(List("none"), std::string("\0\0", 2));
  // Cut listings may end inside a name.
  EXPECT_EQ(List(nullptr, 4), std::string("a\0\0\0", 4));
  // Two bytes are kept for the closing NULs. Size 5 leaves 3, enough for "a", NUL, "b"; size 4
  // leaves 2 and loses the "b".
  EXPECT_EQ(List(nullptr, 5), std::string("a\0b\0\0", 5));
  EXPECT_EQ(List(nullptr, 2), std::string("\0\0", 2));
  // A single variable as the buffer: a second closing NUL would already be written outside it.
  char one = 'X';
  EXPECT_EQ(GetPrivateProfileString(nullptr, nullptr, nullptr, &one, 1, mFile.c_str()), 0u);
  EXPECT_EQ(one, 0);
}

TEST_F(IniTest, IntegerValues)
{
  WriteAll(mFile, "[N]\nabc=abc\nzero=0\nmixed=12abc\nnegzero=-0\nempty=\nblank=  7  \nneg=-5\nhuge=99999999999\n"
                  "quoted=\"42\"\n");
  // The default is -1, so a -1 means that no number was taken. That holds for "-0" as well, while
  // "0" gives 0. "12abc" stops at the first letter, and a number too large for an int becomes
  // INT_MAX.
  const std::pair<const char*, int> cases[] = {
    {"abc", -1},  {"zero", 0}, {"mixed", 12},   {"negzero", -1},   {"empty", -1},
    {"blank", 7}, {"neg", -5}, {"missing", -1}, {"huge", INT_MAX}, {"quoted", 42},
  };
  for (const auto& c : cases) EXPECT_EQ(GetPrivateProfileInt("N", c.first, -1, mFile.c_str()), c.second) << c.first;
}

TEST_F(IniTest, SectionEntries)
{
  WriteAll(mFile, "[S]\nb= \"two\" \na=1\n[E]\n");
  char buf[64];
  memset(buf, 'X', sizeof(buf));
  // Here the NUL after each entry counts, unlike in the name lists: "a=1" with its NUL is 4 and
  // "b=two" with its NUL is 6. The values come without their blanks and quotes.
  EXPECT_EQ(GetPrivateProfileSection("S", buf, sizeof(buf), mFile.c_str()), 10u);
  // Eleven bytes belong to the result. The X in the twelfth shows that nothing was written past
  // the second closing NUL.
  EXPECT_EQ(std::string(buf, 12), std::string("a=1\0b=two\0\0", 11) + "X");
  EXPECT_EQ(GetPrivateProfileSection("E", buf, sizeof(buf), mFile.c_str()), 0u);
  EXPECT_EQ(std::string(buf, 2), std::string("\0\0", 2));
  EXPECT_EQ(GetPrivateProfileSection("none", buf, sizeof(buf), mFile.c_str()), 0u);
  EXPECT_EQ(GetPrivateProfileSection(nullptr, buf, sizeof(buf), mFile.c_str()), 0u);
  // Cut: the result is size - 2 and the buffer ends in NUL.
  memset(buf, 'X', sizeof(buf));
  EXPECT_EQ(GetPrivateProfileSection("S", buf, 6, mFile.c_str()), 4u);
  // Each part is cut so that two bytes stay free: nothing of the second key fits.
  EXPECT_EQ(std::string(buf, 7), std::string("a=1\0\0\0X", 7));
  memset(buf, 'X', sizeof(buf));
  // Size 5 leaves 3 bytes for text, so "a=1" fits but its own NUL is no longer counted.
  EXPECT_EQ(GetPrivateProfileSection("S", buf, 5, mFile.c_str()), 3u);
  EXPECT_EQ(buf[4], 0);
  buf[0] = 'X';
  EXPECT_EQ(GetPrivateProfileSection("S", buf, 1, mFile.c_str()), 0u);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(GetPrivateProfileSection("S", buf, 0, mFile.c_str()), 0u);
}

TEST_F(IniTest, StructsRoundTripWithChecksum)
{
  const unsigned char bytes[] = {0x01, 0x02};
  ASSERT_TRUE(WritePrivateProfileStruct("S", "st", bytes, 2, mFile.c_str()));
  // Each byte becomes two hex digits, followed by the low byte of their sum: 01 + 02 = 03.
  EXPECT_EQ(Get("S", "st"), "010203");
  unsigned char out[4] = {0, 0, 0, 0};
  EXPECT_TRUE(GetPrivateProfileStruct("S", "st", out, 2, mFile.c_str()));
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1], 2);
  // Three bytes would need 8 digits with the checksum, and 6 are stored.
  EXPECT_FALSE(GetPrivateProfileStruct("S", "st", out, 3, mFile.c_str())) << "wrong length";
  EXPECT_FALSE(GetPrivateProfileStruct("S", "st", out, 1, mFile.c_str()));

  const unsigned char big[] = {0xFF, 0xFF, 0x10};
  ASSERT_TRUE(WritePrivateProfileStruct("S", "big", big, 3, mFile.c_str()));
  // FF + FF + 10 is 20E, of which 0E is kept.
  EXPECT_EQ(Get("S", "big"), "FFFF100E");
  ASSERT_TRUE(WritePrivateProfileStruct("S", "none", bytes, 0, mFile.c_str()));
  // No bytes sum to 0, so the checksum stands alone and still reads back as a valid struct of
  // length 0.
  EXPECT_EQ(Get("S", "none"), "00");
  EXPECT_TRUE(GetPrivateProfileStruct("S", "none", out, 0, mFile.c_str()));

  // Digits in lower case are read as well, and FF + 01 = 100 leaves the checksum 00.
  ASSERT_TRUE(WritePrivateProfileString("S", "lower", "ff0100", mFile.c_str()));
  EXPECT_TRUE(GetPrivateProfileStruct("S", "lower", out, 2, mFile.c_str()));
  // The bytes sum to 03, not 04, so the value is refused even though its length fits.
  ASSERT_TRUE(WritePrivateProfileString("S", "badsum", "010204", mFile.c_str()));
  EXPECT_FALSE(GetPrivateProfileStruct("S", "badsum", out, 2, mFile.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("S", "baddigit", "01g203", mFile.c_str()));
  EXPECT_FALSE(GetPrivateProfileStruct("S", "baddigit", out, 2, mFile.c_str()));
  EXPECT_FALSE(GetPrivateProfileStruct("S", "st", out, -1, mFile.c_str()));
  EXPECT_FALSE(GetPrivateProfileStruct(nullptr, "st", out, 2, mFile.c_str()));
  EXPECT_FALSE(GetPrivateProfileStruct("S", nullptr, out, 2, mFile.c_str()));
  // Twice this length does not fit in an int, and out has 4 bytes: the call must refuse on the
  // length before it writes anything.
  EXPECT_FALSE(GetPrivateProfileStruct("S", "st", out, INT_MAX, mFile.c_str()));
  EXPECT_FALSE(WritePrivateProfileStruct("S", "neg", bytes, -1, mFile.c_str()));

  // A NULL source removes the key; a NULL key the section.
  ASSERT_TRUE(WritePrivateProfileStruct("S", "st", nullptr, 2, mFile.c_str()));
  EXPECT_EQ(Get("S", "st"), "<missing>");
  ASSERT_TRUE(WritePrivateProfileStruct("S", nullptr, bytes, 2, mFile.c_str()));
  EXPECT_EQ(List(nullptr), std::string("\0\0", 2));
}

TEST_F(IniTest, WrittenFilesAreSortedAndCanonical)
{
  WriteAll(mFile, "; a comment\n[Zeta]\nb=2\n  a =  spaced\n\n[alpha]\nX=1\n");
  ASSERT_TRUE(WritePrivateProfileString("Mid", "key", "value", mFile.c_str()));
  // A write puts the whole file into one form: sections and keys sorted without regard to case
  // (alpha before Mid, where byte order would put Mid first), blanks before a key dropped and a
  // blank line after each section. The blanks after '=' stay in the file, although a read strips
  // them.
  EXPECT_EQ(ReadAll(mFile), "[alpha]\nX=1\n\n[Mid]\nkey=value\n\n[Zeta]\na=  spaced\nb=2\n\n");
  // Replacing through another letter case keeps the stored names.
  ASSERT_TRUE(WritePrivateProfileString("ZETA", "A", "new", mFile.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("zeta", "B", nullptr, mFile.c_str()));
  EXPECT_EQ(ReadAll(mFile), "[alpha]\nX=1\n\n[Mid]\nkey=value\n\n[Zeta]\na=new\n\n");
  ASSERT_TRUE(WritePrivateProfileString("mid", nullptr, nullptr, mFile.c_str()));
  EXPECT_EQ(ReadAll(mFile), "[alpha]\nX=1\n\n[Zeta]\na=new\n\n");
  // Removing what does not exist succeeds and writes nothing new.
  ASSERT_TRUE(WritePrivateProfileString("nope", nullptr, nullptr, mFile.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("alpha", "nope", nullptr, mFile.c_str()));
  EXPECT_EQ(ReadAll(mFile), "[alpha]\nX=1\n\n[Zeta]\na=new\n\n");
}

TEST_F(IniTest, FirstWriteCreatesTheFileUnderTheUmask)
{
  // Fixed for this one call, so that the expected mode does not depend on who runs the test: 0666
  // without the bits of 022 is 0644. It is put back at once because it belongs to the whole
  // process.
  mode_t old = umask(022);
  EXPECT_TRUE(WritePrivateProfileString("S", "k", "v", mFile.c_str()));
  umask(old);
  struct stat st;
  ASSERT_EQ(stat(mFile.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(ReadAll(mFile), "[S]\nk=v\n\n");
  EXPECT_EQ(CountEntries(mDir), 1u) << "no temporary file left";
}

TEST_F(IniTest, WritingAnEqualValueLeavesTheFileUntouched)
{
  ASSERT_TRUE(WritePrivateProfileString("S", "k", "v", mFile.c_str()));
  struct stat before;
  ASSERT_EQ(stat(mFile.c_str(), &before), 0);
  // Section and key differ in case but the value is equal, so this still counts as no change.
  EXPECT_TRUE(WritePrivateProfileString("s", "K", "v", mFile.c_str()));
  struct stat after;
  ASSERT_EQ(stat(mFile.c_str(), &after), 0);
  // A save that replaces the file by a rename would give it a new inode, so an equal inode shows
  // that it was left alone.
  EXPECT_EQ(before.st_ino, after.st_ino) << "no rename happened";
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
  // A value differing only in case is a change.
  EXPECT_TRUE(WritePrivateProfileString("S", "k", "V", mFile.c_str()));
  EXPECT_EQ(Get("S", "k"), "V");
}

TEST_F(IniTest, WriteSection)
{
  // An empty list for a missing section: TRUE and no file.
  EXPECT_TRUE(WritePrivateProfileSection("S", "\0", mFile.c_str()));
  EXPECT_TRUE(WritePrivateProfileSection("S", nullptr, mFile.c_str()));
  struct stat st;
  EXPECT_NE(stat(mFile.c_str(), &st), 0);

  // "noequals" has no '=' and "=empty" has no key, so both are skipped. "B=3" meets "b=2" and
  // replaces its value under the first name, and the blank in "a= 1" is kept.
  const char entries[] = "b=2\0noequals\0a= 1\0B=3\0=empty\0\0";
  ASSERT_TRUE(WritePrivateProfileSection("S", entries, mFile.c_str()));
  EXPECT_EQ(ReadAll(mFile), "[S]\na= 1\nb=3\n\n");
  // An existing section with an empty list keeps its header only.
  ASSERT_TRUE(WritePrivateProfileSection("s", "\0", mFile.c_str()));
  EXPECT_EQ(ReadAll(mFile), "[S]\n\n");
  EXPECT_FALSE(WritePrivateProfileSection(nullptr, entries, mFile.c_str()));
  // Entries that would break lines are skipped.
  ASSERT_TRUE(WritePrivateProfileSection("S", "k=v\nx=y\0ok=1\0\0", mFile.c_str()));
  EXPECT_EQ(ReadAll(mFile), "[S]\nok=1\n\n");
}

TEST_F(IniTest, WritesThatTheFileCouldNotHoldAreRefused)
{
  ASSERT_TRUE(WritePrivateProfileString("S", "k", "v", mFile.c_str()));
  const std::string before = ReadAll(mFile);
  struct Case
  {
    const char* section;
    const char* key;
    const char* value;
  };
  // Text that would not read back as what was written is refused. A line break in a value could
  // open a section of its own, '=' in a key would move the split, a key starting with '[' would
  // pass for a header, and ']' would cut a section name short. Control bytes are refused in names
  // and values, and an empty section name even for a removal.
  const Case cases[] = {
    {nullptr, "k", "v"}, {"", "k", "v"},         {"S", "", "v"},      {"S", "k", "a\n[X]\nk=v"}, {"S", "k", "a\rb"},
    {"S", "a=b", "v"},   {"S", "[X]", "v"},      {"S", " [X", "v"},   {"S]x", "k", "v"},         {"S\n", "k", "v"},
    {"S", "k\n", "v"},   {"", nullptr, nullptr}, {"S", "k", "a\x01"}, {"S", "k\x1b", "v"},       {"S\x7f", "k", "v"},
  };
  for (const Case& c : cases)
  {
    EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, mFile.c_str()))
      << (c.section ? c.section : "(null)") << " / " << (c.key ? c.key : "(null)");
  }
  // One comparison after the whole table: a single row that got through would show here.
  EXPECT_EQ(ReadAll(mFile), before);
}

TEST_F(IniTest, OutsideChangesArePickedUp)
{
  WriteAll(mFile, "[S]\nk=1\n");
  EXPECT_EQ(Get("S", "k"), "1");
  // Same size, same file, at once: only the time stamps could tell, and they may not.
  WriteAll(mFile, "[S]\nk=2\n");
  EXPECT_EQ(Get("S", "k"), "2");
  // Replaced by rename.
  std::string other = mDir + "/other";
  // The new file has the same size under the same name, but it is a different inode.
  WriteAll(other, "[S]\nk=3\n");
  ASSERT_EQ(rename(other.c_str(), mFile.c_str()), 0);
  EXPECT_EQ(Get("S", "k"), "3");
  // Removed.
  ASSERT_EQ(unlink(mFile.c_str()), 0);
  EXPECT_EQ(Get("S", "k"), "<missing>");
  // Our own write followed by an outside one.
  ASSERT_TRUE(WritePrivateProfileString("S", "k", "4", mFile.c_str()));
  // The cache has just been filled by the process's own write, so this checks that a saved state
  // is not trusted beyond the next change on disk.
  WriteAll(mFile, "[S]\nk=5\n");
  EXPECT_EQ(Get("S", "k"), "5");
  // A write after an outside change keeps that change.
  ASSERT_TRUE(WritePrivateProfileString("S", "j", "6", mFile.c_str()));
  EXPECT_EQ(ReadAll(mFile), "[S]\nj=6\nk=5\n\n");
}

TEST_F(IniTest, SettledFilesAreParsedOnceAndTheLeastRecentlyUsedIsDropped)
{
  std::vector<std::string> files;
  // One file more than the cache holds: with f1 to f32 in its 32 slots, f0 has to go.
  for (int i = 0; i < 33; ++i)
  {
    files.push_back(mDir + "/f" + std::to_string(i) + ".ini");
    WriteAll(files.back(), "[S]\nk=" + std::to_string(i) + "\nj=x\n");
  }
  // While the files count as just changed they would be read again on each call, and the test is
  // about the settled case.
  WaitOutChangeWindow();

  // The counter runs on for the whole process, so differences are compared and not totals.
  unsigned long long loads = SASH_Ini_LoadCount();
  for (int round = 0; round < 3; ++round)
  {
    EXPECT_EQ(Get("S", "k", "", files[0]), "0");
    EXPECT_EQ(Get("S", "j", "", files[0]), "x");
  }
  EXPECT_EQ(SASH_Ini_LoadCount() - loads, 1u) << "many reads, one parse";

  // Fill the other slots; file 0 is then the least recently used and gets dropped when
  // the 33rd file comes in.
  for (int i = 1; i < 33; ++i) EXPECT_EQ(Get("S", "k", "", files[i]), std::to_string(i));
  loads = SASH_Ini_LoadCount();
  // Checked before f0 is read again, since that read brings f0 back into the cache and pushes out
  // another file.
  EXPECT_EQ(Get("S", "k", "", files[32]), "32");
  EXPECT_EQ(SASH_Ini_LoadCount() - loads, 0u) << "still cached";
  EXPECT_EQ(Get("S", "k", "", files[0]), "0");
  EXPECT_EQ(SASH_Ini_LoadCount() - loads, 1u) << "read again from disk";
}

// A file written just now (by anyone) is read again on every call, since another change
// within the same time-stamp tick would not show in its stat; it is parsed again only when
// its bytes changed. A batch checks the file once and writes its changes once.
TEST_F(IniTest, RecentFilesAreParsedOnlyWhenChangedAndABatchWritesOnce)
{
  std::string big = "[Other]\n";
  for (int i = 0; i < 20000; ++i) big += "key" + std::to_string(i) + "=some value\n";  // 400 KB
  WriteAll(mFile, big);
  const unsigned long long loads = SASH_Ini_LoadCount(), writes = SASH_Ini_WriteCount();
  for (int i = 0; i < 20; ++i) EXPECT_EQ(Get("Other", "key5"), "some value");
  // The reads may fetch the bytes again, but equal bytes are not parsed a second time.
  EXPECT_EQ(SASH_Ini_LoadCount() - loads, 1u) << "20 reads of a file made just now";

  const char* keys[] = {"driver", "indev", "outdev", "in1", "in2", "out1", "out2", "buffer", "sr"};
  {
    // From here on, writes to this file change the copy in memory, and reads see them there. The
    // file itself is written by Commit, so nine writes cost one save.
    SASH_IniBatch batch(mFile.c_str());
    for (const char* key : keys) EXPECT_TRUE(WritePrivateProfileString("audio", key, key, mFile.c_str()));
    EXPECT_EQ(Get("audio", "sr"), "sr") << "the batch reads its own changes";
    EXPECT_EQ(SASH_Ini_WriteCount() - writes, 0u);
    EXPECT_TRUE(batch.Commit());
  }
  EXPECT_EQ(SASH_Ini_WriteCount() - writes, 1u);
  for (const char* key : keys) EXPECT_EQ(Get("audio", key), key);
  EXPECT_EQ(SASH_Ini_LoadCount() - loads, 1u) << "the process's own write is not parsed again";
  // "audio" sorts before "Other", and its keys are stored in sorted order, not in the order of the
  // calls.
  EXPECT_NE(ReadAll(mFile).find("[audio]\nbuffer=buffer\ndriver=driver\n"), std::string::npos);

  // Another writer's change within the same tick is still seen, with the same size too.
  std::string changed = ReadAll(mFile);
  // Both texts have 5 letters, so the file keeps its size and the size alone cannot give the
  // change away.
  changed.replace(changed.find("sr=sr"), 5, "sr=SR");
  WriteAll(mFile, changed);
  EXPECT_EQ(Get("audio", "sr"), "SR");
  EXPECT_EQ(SASH_Ini_LoadCount() - loads, 2u);

  // A batch over a file that cannot be written fails at its end and leaves nothing cached.
  const std::string nowhere = mDir + "/missing/x.ini";
  {
    SASH_IniBatch batch(nowhere.c_str());
    // Succeeds although the folder is missing, because nothing has touched the disk yet; the error
    // comes from Commit.
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "v", nowhere.c_str()));
    EXPECT_FALSE(batch.Commit());
    EXPECT_EQ(errno, ENOENT);
  }
  // The value was readable inside the batch. After the failed Commit it must be gone, as no file
  // holds it.
  EXPECT_EQ(Get("S", "k", "<missing>", nowhere), "<missing>");
}

// A file with lines that give nothing is damaged: what can be read is used, and one line on
// the terminal names the file and the lines that cannot be read. Blank lines and comments
// are no damage (test_ini_damaged.cpp has what a save of such a file keeps).
TEST_F(IniTest, DamagedFilesAreReportedInOneLine)
{
  // Each row keeps k=v readable, so the loop can check that damage elsewhere does not cost the
  // good lines.
  const struct
  {
    const char* what;
    std::string text;
    const char* said;  // "" for nothing
  } cases[] = {
    {"clean, with comments", "; mine\n\n[S]\n# note\nk=v\n", ""},
    {"binary", std::string("[S]\nk=v\n\x01\x02\0\xff=\n", 14), "1 line cannot be read (line 3)"},
    {"a line without '='", "[S]\nk=v\njust words\n", "1 line cannot be read (line 3)"},
    {"keys before any header", "a=1\nb=2\n[S]\nk=v\n", "2 lines cannot be read (lines 1 and 2)"},
    {"a cut header", "[S]\nk=v\n[Oth", "1 line cannot be read (line 3)"},
    {"an empty key", "[S]\nk=v\n=x\n", "1 line cannot be read (line 3)"},
  };
  for (const auto& c : cases)
  {
    // The same path is used for each row, so a row also relies on the rewrite being noticed at
    // once.
    WriteAll(mFile, c.text);
    testing::internal::CaptureStderr();
    // This first read of the new text makes the message, so it has to lie inside the capture.
    EXPECT_EQ(Get("S", "k"), "v") << c.what;
    const std::string err = testing::internal::GetCapturedStderr();
    if (!c.said[0])
    {
      EXPECT_EQ(err, "") << c.what;
      continue;
    }
    // The count of newlines shows that the damage is told in one line, even for two bad lines.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.what << ": " << err;
    EXPECT_NE(err.find(mFile + " is damaged: " + c.said), std::string::npos) << c.what << ": " << err;
  }
}

TEST_F(IniTest, WritingThroughASymbolicLinkRewritesItsTarget)
{
  std::string target = mDir + "/real.ini";
  std::string link = mDir + "/link.ini";
  WriteAll(target, "[S]\nk=1\n");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  ASSERT_TRUE(WritePrivateProfileString("S", "k", "2", link.c_str()));
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  // Renaming a new file onto the link's own path would have replaced the link with a plain file.
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadAll(target), "[S]\nk=2\n\n");
  EXPECT_EQ(Get("S", "k", "", link), "2");
}

TEST_F(IniTest, WritingThroughAChainOfLinksCreatesItsEndAndKeepsTheLinks)
{
  // settings.ini -> link2.ini -> a file that does not exist yet.
  ASSERT_EQ(symlink("link2.ini", mFile.c_str()), 0);
  ASSERT_EQ(symlink("real.ini", (mDir + "/link2.ini").c_str()), 0);
  ASSERT_TRUE(WritePrivateProfileString("S", "k", "1", mFile.c_str()));
  // The first write finds the end of the chain missing and creates it; this one goes through the
  // same links to a file that exists.
  ASSERT_TRUE(WritePrivateProfileString("S", "j", "2", mFile.c_str()));
  struct stat st;
  for (const char* link : {"/settings.ini", "/link2.ini"})
  {
    ASSERT_EQ(lstat((mDir + link).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << link;
  }
  EXPECT_EQ(ReadAll(mDir + "/real.ini"), "[S]\nj=2\nk=1\n\n");

  // A loop is refused and stays a loop.
  const std::string loop = mDir + "/loop.ini";
  // Each of the two links names the other, so following them reaches no file.
  ASSERT_EQ(symlink("loop2.ini", loop.c_str()), 0);
  ASSERT_EQ(symlink("loop.ini", (mDir + "/loop2.ini").c_str()), 0);
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "1", loop.c_str()));
  EXPECT_EQ(errno, ELOOP);
  ASSERT_EQ(lstat(loop.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(IniTest, FailedSaveReportsFailureAndLeavesTheOldFileWhole)
{
  // No folder for the file.
  std::string nowhere = mDir + "/missing/x.ini";
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", nowhere.c_str()));
  EXPECT_EQ(Get("S", "k", "<missing>", nowhere), "<missing>") << "the cache holds what the disk holds";

  // A write that fails midway, as on a full disk (a file size limit in a child process).
  std::string old = "[S]\nk=old\n" + std::string(3000, '#') + "\n";
  WriteAll(mFile, old);
  EXPECT_EQ(qmtest::ExitCodeWithFileSizeLimit(1024,
                                              [&] {
                                                // The checks run in a child process, so they come
                                                // back as an exit code with one bit each: 1 for the
                                                // first read, 2 for a write that wrongly succeeded,
                                                // 4 for a new value still visible, 8 for a lost old
                                                // one. A code of 6 would mean that the write went
                                                // through and was seen.
                                                int code = 0;
                                                if (Get("S", "k") != "old") code |= 1;
                                                if (WritePrivateProfileString(
                                                      "S", "big", std::string(4000, 'b').c_str(), mFile.c_str()))
                                                  code |= 2;
                                                if (Get("S", "big") != "<missing>") code |= 4;
                                                if (Get("S", "k") != "old") code |= 8;
                                                return code;
                                              }),
            0);
  // The parent looks at the disk itself: the old text must be complete, not cut at the limit.
  EXPECT_EQ(ReadAll(mFile), old);
  EXPECT_EQ(CountEntries(mDir), 1u) << "no temporary file left";
}

TEST_F(IniTest, FileNamesWithoutFolderGoBesideTheDefaultFile)
{
  struct Case
  {
    const char* name;
    std::string expected;
  };
  // A bare name is added to the default file's name in HOME. An ending .ini in any case is kept
  // and another ending gets .ini after it, while an empty name means the default file itself.
  const Case cases[] = {
    {"prefs", mDir + "/.libSash_prefs.ini"},
    {"prefs.INI", mDir + "/.libSash_prefs.INI"},
    {"prefs.cfg", mDir + "/.libSash_prefs.cfg.ini"},
    {"", mDir + "/.libSash.ini"},
  };
  for (const Case& c : cases)
  {
    ASSERT_TRUE(WritePrivateProfileString("S", "k", c.name, c.name));
    EXPECT_EQ(ReadAll(c.expected), std::string("[S]\nk=") + c.name + "\n\n") << c.name;
  }
  // A null name leads to the same file as the empty one, so this replaces the value that the last
  // row wrote.
  ASSERT_TRUE(WritePrivateProfileString("S", "k", "null", nullptr));
  EXPECT_EQ(ReadAll(mDir + "/.libSash.ini"), "[S]\nk=null\n\n");

  // With a default path set, bare names follow it: app.cfg loses its ending, and "prefs" becomes
  // app_prefs.ini in the same folder. The default file itself keeps its ending.
  std::string custom = mDir + "/app.d/app.cfg";
  SASH_ExtendedAPI("INIFILE", (void*)custom.c_str());
  ASSERT_EQ(mkdir((mDir + "/app.d").c_str(), 0755), 0);
  ASSERT_TRUE(WritePrivateProfileString("S", "k", "x", "prefs"));
  EXPECT_EQ(ReadAll(mDir + "/app.d/app_prefs.ini"), "[S]\nk=x\n\n");
  ASSERT_TRUE(WritePrivateProfileString("S", "k", "y", nullptr));
  EXPECT_EQ(ReadAll(custom), "[S]\nk=y\n\n");
}

TEST_F(IniTest, PathsDifferingOnlyInCaseAreDifferentFiles)
{
  std::string lower = mDir + "/case.ini";
  std::string upper = mDir + "/CASE.ini";
  ASSERT_TRUE(WritePrivateProfileString("S", "k", "lower", lower.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("S", "k", "upper", upper.c_str()));
  // Read after the other file was written: a cache that compared paths without case would answer
  // "upper" here. The test needs a file system that tells the two names apart.
  EXPECT_EQ(Get("S", "k", "", lower), "lower");
  EXPECT_EQ(ReadAll(lower), "[S]\nk=lower\n\n");
  EXPECT_EQ(ReadAll(upper), "[S]\nk=upper\n\n");
}

// A suite of its own, with a thread per caller: the thread-checking build runs it and leaves
// out the single-threaded rest.
using IniThreadTest = IniTest;

// Four threads write 25 keys each into one section. Every save writes the whole file, so two saves
// that started from the same old state would lose a key.
TEST_F(IniThreadTest, CallsFromManyThreadsLoseNoWrite)
{
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
  {
    threads.emplace_back([this, t] {
      for (int i = 0; i < 25; ++i)
      {
        std::string key = "t" + std::to_string(t) + "k" + std::to_string(i);
        WritePrivateProfileString("S", key.c_str(), std::to_string(i).c_str(), mFile.c_str());
        char buf[16];
        // Mixes reads with the other threads' writes, so that both paths run at the same time.
        GetPrivateProfileString("S", key.c_str(), "", buf, sizeof(buf), mFile.c_str());
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t)
    for (int i = 0; i < 25; ++i)
    {
      std::string key = "t" + std::to_string(t) + "k" + std::to_string(i);
      // Checked after the joins, when all 100 keys have to be there with their own values.
      EXPECT_EQ(GetPrivateProfileInt("S", key.c_str(), -1, mFile.c_str()), i) << key;
    }
  // Saves that ran side by side must not have left a temporary file either.
  EXPECT_EQ(CountEntries(mDir), 1u);
}

TEST_F(IniTest, NormalizeGivesTheWrittenForm)
{
  const std::string text = "junk\n[b]\nz=1\n[a]\n k = v \n[b]\ny=2\n";
  // "junk" has no header above it and is dropped, and the two [b] parts are merged and sorted. In
  // " k = v " the blanks around the key and at the end of the line go, while the one after '='
  // stays.
  EXPECT_EQ(SASH_Ini_Normalize(text.data(), text.size()), "[a]\nk= v\n\n[b]\ny=2\nz=1\n\n");
  EXPECT_EQ(SASH_Ini_Normalize("", 0), "");
  // Parsing the written form gives it back unchanged.
  std::string once = SASH_Ini_Normalize(text.data(), text.size());
  EXPECT_EQ(SASH_Ini_Normalize(once.data(), once.size()), once);
}

}  // namespace
