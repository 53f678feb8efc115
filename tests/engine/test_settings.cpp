// The instrument's settings file: created when missing, read at construction, written key by
// key and as a whole, surviving a restart of the instrument, and read safely when damaged.
// Failed writes are reported and leave the old file whole.
#include <sys/resource.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KIT/sash/sash-ini.h"
#include "test_state_fixture.h"

namespace {

using qmstate::MakeInstrument;
using qmstate::ReadFile;
using qmstate::ScopedConfigHome;
using qmstate::WriteFile;

// Every test of this binary that builds the instrument gets a private settings folder, so
// none of them reads or writes the settings of the user who runs the tests.
class PrivateSettingsEnvironment : public ::testing::Environment
{
public:
  // The environment object is constructed during static initialisation, but the folder is made
  // here, once the test run has begun and before the first test.
  void SetUp() override { mHome = std::make_unique<ScopedConfigHome>(); }
  void TearDown() override { mHome.reset(); }

private:
  std::unique_ptr<ScopedConfigHome> mHome;
};

// Runs AddGlobalTestEnvironment before main, which is the sole reason for the variable. GoogleTest
// takes ownership of the environment, so nothing here may delete it.
[[maybe_unused]] ::testing::Environment* const kPrivateSettings =
  ::testing::AddGlobalTestEnvironment(new PrivateSettingsEnvironment);

// The default "<missing>" tells an absent key from one that is present but empty, which gives "".
// Values longer than the 4096-byte buffer would come back cut short.
std::string Get(const std::string& file, const char* section, const char* key, const char* def = "<missing>")
{
  char buf[4096];
  GetPrivateProfileString(section, key, def, buf, (int)sizeof(buf), file.c_str());
  return buf;
}

// The key names of a section, blank-separated.
std::string Keys(const std::string& file, const char* section)
{
  // A null key asks for the names of the section's keys, with a NUL between them; the loop turns
  // each NUL within the returned count into a blank. A section with the one key File therefore
  // gives "File", and a section without keys gives "".
  char buf[4096];
  const DWORD n = GetPrivateProfileString(section, nullptr, "", buf, (int)sizeof(buf), file.c_str());
  std::string keys;
  for (DWORD i = 0; i < n; ++i) keys.push_back(buf[i] ? buf[i] : ' ');
  return keys;
}

bool HasSection(const std::string& file, const char* name)
{
  // A null section asks for the section names as a run of NUL-terminated strings. The loop steps
  // over one name and its terminator at a time, and strcmp wants the whole name in the same case.
  // Unlike Keys, this can tell an empty section from an absent one.
  char buf[4096];
  const DWORD n = GetPrivateProfileString(nullptr, nullptr, "", buf, (int)sizeof(buf), file.c_str());
  for (DWORD i = 0; i < n; i += (DWORD)strlen(buf + i) + 1)
    if (strcmp(buf + i, name) == 0) return true;
  return false;
}

// Holds the defaults in one place for the tests of missing, damaged and unreachable files. The
// program path falls back to the home path, not to an empty string, and -1 means that a controller
// is bound to nothing.
void ExpectDefaults(const Synth& plug)
{
  EXPECT_FALSE(plug.getMidiThru());
  EXPECT_FALSE(plug.getIgnoreProgramChange());
  EXPECT_FALSE(plug.getSynthAlwaysDisabled());
  EXPECT_FLOAT_EQ(plug.getEditorScale(), 0.5f);
  EXPECT_STREQ(plug.getStartupFxb(), "");
  EXPECT_STREQ(plug.getProgramPath(), plug.getHomePath());
  for (int c = 0; c < Synth::kNumControllers; ++c) EXPECT_EQ(plug.getControllerTarget(c), -1) << "CC" << c;
}

// Gives each test its own settings folder, since GoogleTest builds a new fixture object per test.
// The folder outlives the instruments that a test body holds as locals, because fixture members
// are destroyed after the body has returned.
class SettingsTest : public ::testing::Test
{
protected:
  // The instrument as the application starts it, over a settings file with these contents
  // (none when contents is null).
  std::unique_ptr<Quavermill> startWith(const char* contents)
  {
    // The file has to be in place before the instrument is built, because it is read during
    // construction. An empty string still writes a file, so it is a different case from null.
    if (contents) WriteFile(home.SettingsFile(), contents);
    return MakeInstrument();
  }

  ScopedConfigHome home;
};

// ---------------------------------------------------------------------------------------
// Creating and reading

TEST_F(SettingsTest, AMissingFileIsCreatedEmptyAndEverythingKeepsItsDefault)
{
  const auto plug = startWith(nullptr);
  EXPECT_STREQ(plug->getIniPath(), home.SettingsFile().c_str());
  ASSERT_TRUE(qmstate::fs::is_regular_file(home.SettingsFile()));
  EXPECT_EQ(ReadFile(home.SettingsFile()), "");
  EXPECT_STREQ(plug->getHomePath(), home.Root().c_str());
  ExpectDefaults(*plug);
  // Never world-writable.
  const auto perms = qmstate::fs::status(home.SettingsFolder()).permissions();
  EXPECT_EQ(perms & qmstate::fs::perms::others_write, qmstate::fs::perms::none);
  EXPECT_EQ(qmstate::fs::status(home.SettingsFile()).permissions() & qmstate::fs::perms::others_write,
            qmstate::fs::perms::none);
}

// The values differ from the defaults, so a key that was skipped would show. The three options are
// spelled in three different cases, and CC2, which has no line, must stay unbound although its
// neighbours are bound.
TEST_F(SettingsTest, EveryKeyIsRead)
{
  const auto plug =
    startWith("[Startup Bank]\nFile=/banks/live set.fxb\n"
              "[Editor]\nScale=0.7071\n"
              "[Global]\nPath to Program Files=/music/programs\n"
              "[MIDI Global]\nMIDI Thru=true\nIgnore Program Change=TRUE\nSynth is always disabled=True\n"
              "[MIDI Control]\nCC0=7\nCC1=2180\nCC74=-2103\nCC119=2093\n");
  // The startup bank does not exist: the factory bank loads, and the path stays as the file
  // names it.
  EXPECT_STREQ(plug->getStartupFxb(), "/banks/live set.fxb");
  EXPECT_FLOAT_EQ(plug->getEditorScale(), 0.7071f);
  EXPECT_STREQ(plug->getProgramPath(), "/music/programs");
  EXPECT_TRUE(plug->getMidiThru());
  EXPECT_TRUE(plug->getIgnoreProgramChange());
  EXPECT_TRUE(plug->getSynthAlwaysDisabled());
  EXPECT_EQ(plug->getControllerTarget(0), 7);
  EXPECT_EQ(plug->getControllerTarget(1), 2180);
  EXPECT_EQ(plug->getControllerTarget(74), -2103);
  EXPECT_EQ(plug->getControllerTarget(119), 2093);
  EXPECT_EQ(plug->getControllerTarget(2), -1);
}

// One text for the MIDI Thru key and its effect. The value held before reading matters because a
// text can do three things: switch on, switch off or leave the option alone.
struct OptionCase
{
  const char* value;  // nullptr: no key
  bool before;  // the option's value before reading
  bool want;
};

class OptionValues : public SettingsTest, public ::testing::WithParamInterface<OptionCase>
{};

TEST_P(OptionValues, OnlyTrueInAnyCaseSwitchesOn)
{
  const OptionCase c = GetParam();
  // The instrument starts without a file and loads the text later through loadConfig. Had the text
  // been read at construction, the option would have started from its default of false, and "kept"
  // could not be told from "switched off".
  const auto plug = startWith(nullptr);
  plug->setMidiThru(c.before);
  std::string text = "[MIDI Global]\n";
  if (c.value) text += std::string("MIDI Thru=") + c.value + "\n";
  WriteFile(home.SettingsFile(), text);
  plug->loadConfig();
  EXPECT_EQ(plug->getMidiThru(), c.want);
}

// "yes" and "1" start from true and end at false, so an unknown text switches the option off and
// does not just get ignored. An empty value and a missing key leave true as true. "truex" guards
// against matching only the first four letters.
INSTANTIATE_TEST_SUITE_P(Texts, OptionValues,
                         ::testing::Values(OptionCase{"true", false, true}, OptionCase{"TRUE", false, true},
                                           OptionCase{"True", false, true}, OptionCase{"yes", true, false},
                                           OptionCase{"1", true, false}, OptionCase{"false", true, false},
                                           OptionCase{"", true, true},  // an empty value keeps it
                                           OptionCase{"", false, false}, OptionCase{nullptr, true, true},
                                           OptionCase{"truex", true, false}));

// One text for the CC7 key and the target expected from it, -1 being unbound.
struct ControllerCase
{
  const char* value;  // nullptr: no key
  int want;
};

class ControllerValues : public SettingsTest, public ::testing::WithParamInterface<ControllerCase>
{};

TEST_P(ControllerValues, ANumberNamingATargetBinds)
{
  const ControllerCase c = GetParam();
  std::string text = "[MIDI Control]\n";
  if (c.value) text += std::string("CC7=") + c.value + "\n";
  const auto plug = startWith(text.c_str());
  EXPECT_EQ(plug->getControllerTarget(7), c.want);
}

// Surrounding blanks and trailing letters are tolerated, so "12abc" gives 12, but "abc" gives -1
// and not the 0 that a plain conversion would return, since 0 is a target itself. Several values
// sit on either side of an edge: 2093 binds and 2094 does not, likewise 2187 and 2188, and -2115
// and -2116. The twenty-digit numbers exceed 64 bits and must unbind, not wrap or saturate into a
// valid target.
INSTANTIATE_TEST_SUITE_P(
  Texts, ControllerValues,
  ::testing::Values(ControllerCase{"0", 0}, ControllerCase{"abc", -1}, ControllerCase{nullptr, -1},
                    ControllerCase{"00", 0}, ControllerCase{"12abc", 12}, ControllerCase{" 45 ", 45},
                    ControllerCase{"-1", -1}, ControllerCase{"2093", 2093}, ControllerCase{"2187", 2187},
                    ControllerCase{"-2115", -2115}, ControllerCase{"-2100", -2100},
                    // Numbers that name no target unbind.
                    ControllerCase{"2094", -1}, ControllerCase{"2179", -1}, ControllerCase{"2188", -1},
                    ControllerCase{"-2", -1}, ControllerCase{"-2116", -1}, ControllerCase{"99999999999999999999", -1},
                    ControllerCase{"-99999999999999999999", -1}));

// One text for the Scale key and the scale the instrument should hold after reading it.
struct ScaleCase
{
  const char* value;
  float want;
};

class ScaleValues : public SettingsTest, public ::testing::WithParamInterface<ScaleCase>
{};

TEST_P(ScaleValues, OnlyAScaleTheEditorCanBeDrawnAtIsTaken)
{
  const ScaleCase c = GetParam();
  const auto plug = startWith((std::string("[Editor]\nScale=") + c.value + "\n").c_str());
  EXPECT_FLOAT_EQ(plug->getEditorScale(), c.want);
}

// A refused scale becomes the default 0.5 and is not clamped to the nearest usable one: both -1
// and 1e9 end at 0.5. The nan case needs care in any range check, because comparisons with it are
// false, so a test for "too small or too large" alone would let it through.
INSTANTIATE_TEST_SUITE_P(Texts, ScaleValues,
                         ::testing::Values(ScaleCase{"1.000000", 1.0f}, ScaleCase{"0.25", 0.25f}, ScaleCase{"2", 2.0f},
                                           ScaleCase{"", 0.5f}, ScaleCase{"abc", 0.5f}, ScaleCase{"0", 0.5f},
                                           ScaleCase{"-1", 0.5f}, ScaleCase{"nan", 0.5f}, ScaleCase{"inf", 0.5f},
                                           ScaleCase{"1e9", 0.5f}));

TEST_F(SettingsTest, GarbageFilesGiveTheDefaults)
{
  // The fixed seed produces the same random files in every run, so a failure can be repeated. In
  // the trace, files 0 to 4 are the handwritten ones and 5 to 9 the random ones.
  std::mt19937 rng(99);
  // The first string is given its length of 10, because its leading NUL bytes would otherwise end
  // it at once. The others cover an unclosed section name, keys before any section, lines lacking
  // a name or an equals sign, and a very long line.
  std::vector<std::string> files = {
    std::string("\0\0\0\xff\xfe[MIDI", 10),
    "[MIDI Global\nMIDI Thru=true\n",  // no section: the key belongs to none
    "MIDI Thru=true\nCC7=7\n",
    "[MIDI Control]\nCC7\n=7\n[Editor]\nScale\n",
    std::string(100000, '['),
  };
  for (int i = 0; i < 5; ++i)
  {
    // Between 1000 and 4999 bytes, each of which may take any value, NUL and line breaks included.
    std::string bytes(1000 + rng() % 4000, '\0');
    for (char& b : bytes) b = (char)(rng() & 0xFF);
    files.push_back(bytes);
  }
  for (size_t i = 0; i < files.size(); ++i)
  {
    SCOPED_TRACE("file " + std::to_string(i));
    WriteFile(home.SettingsFile(), files[i]);
    const auto plug = MakeInstrument();
    ExpectDefaults(*plug);
  }
}

TEST_F(SettingsTest, ATruncatedFileKeepsOnlyWhatIsWhole)
{
  const std::string full = "[MIDI Global]\nMIDI Thru=true\n";
  // The length at which the value is complete: "true" starts at offset 24, so this is 28, while
  // the full text has 29 characters. At 27 the value reads "tru" and must not switch on; at 28 it
  // counts although the final line break is missing.
  const size_t whole = full.find("true") + 4;
  for (size_t n = 0; n <= full.size(); ++n)
  {
    WriteFile(home.SettingsFile(), full.substr(0, n));
    const auto plug = MakeInstrument();
    EXPECT_EQ(plug->getMidiThru(), n >= whole) << "length " << n;
    EXPECT_FALSE(plug->getIgnoreProgramChange());
  }
}

// A file saved by another editor (a byte-order mark, CRLF line ends) is read whole: its
// startup bank is the one started with. One read only in part is kept beside itself before
// the first save replaces it, and that is told as the instrument's errors are, once.
TEST_F(SettingsTest, AFileFromAnotherEditorIsReadWholeAndADamagedOneIsKeptBeforeItIsSaved)
{
  // The bank lies outside the settings folder, and its first preset is renamed "Live". Finding
  // that name after a start proves that the bank was loaded, which the stored path alone would
  // not.
  const std::string bank = home.Root() + "/live.fxb";
  const auto maker = MakeInstrument();
  maker->ModifyCurrentPreset("Live");
  ASSERT_TRUE(maker->SaveBankAsFXB(bank.c_str()));
  const std::string copy = home.SettingsFile() + ".damaged";
  // Both rounds share one settings folder, so the undamaged round has to come first: its check
  // that no copy exists would fail on the copy left by the other.
  for (const bool damaged : {false, true})
  {
    SCOPED_TRACE(damaged ? "damaged" : "from another editor");
    // The unreadable bytes form the third line, after the section header and the File key, which
    // is the line number the message must name. Good lines stand on both sides of it, so reading
    // has to go on past the damage.
    const std::string text = "\xEF\xBB\xBF[Startup Bank]\r\nFile=" + bank + "\r\n" + (damaged ? "\x01\x02\r\n" : "") +
                             "[MIDI Global]\r\nMIDI Thru=true\r\n";
    const auto plug = startWith(text.c_str());
    EXPECT_STREQ(plug->getStartupFxb(), bank.c_str());
    EXPECT_STREQ(plug->GetPresetName(0), "Live");
    EXPECT_TRUE(plug->getMidiThru());
    EXPECT_TRUE(plug->pendingErrors().empty()) << "nothing is written at the start";

    plug->setIgnoreProgramChange(true);
    // Saves a single option. The startup bank and MIDI Thru were only read, never set here, so
    // finding them afterwards shows that a save carries over the rest of the file.
    ASSERT_EQ(plug->saveConfig(Synth::kSaveIgnoreProgramChange), 0);
    EXPECT_EQ(Get(home.SettingsFile(), "Startup Bank", "File"), bank);
    EXPECT_EQ(Get(home.SettingsFile(), "MIDI Global", "MIDI Thru"), "true");
    EXPECT_EQ(Get(home.SettingsFile(), "MIDI Global", "Ignore Program Change"), "true");
    if (!damaged)
    {
      EXPECT_FALSE(qmstate::fs::exists(copy));
      EXPECT_TRUE(plug->pendingErrors().empty());
      continue;
    }
    // The copy must match the original byte for byte, with its byte-order mark, CRLF line ends and
    // unreadable bytes.
    EXPECT_EQ(ReadFile(copy), text);
    ASSERT_EQ(plug->pendingErrors().size(), 1u);
    EXPECT_EQ(plug->pendingErrors()[0], "The settings file \"" + home.SettingsFile() +
                                          "\" was damaged: 1 line cannot be read (line 3). It has been saved with what "
                                          "could be read; the file as it was is kept as \"" +
                                          copy + "\".");
    // The first save left a readable file, so this one has nothing to report. Calling
    // pendingErrors does not empty the list, which is why the count is still 1 and not 0.
    ASSERT_EQ(plug->saveConfig(Synth::kSaveAll), 0);
    EXPECT_EQ(plug->pendingErrors().size(), 1u) << "told once";
  }
}

// ---------------------------------------------------------------------------------------
// Writing

TEST_F(SettingsTest, SaveAllWritesEveryOptionAndTheLearnedControllers)
{
  const auto plug = startWith(nullptr);
  plug->setMidiThru(true);
  plug->setSynthAlwaysDisabled(true);
  // Learning is armed first, then takes a controller and a parameter; the pair binds controller 3
  // to target 558.
  plug->doMidiLearn(true);
  plug->setMidiLearnCC(3);
  plug->setMidiLearnParam(558);
  ASSERT_EQ(plug->saveConfig(Synth::kSaveAll), 0);

  const std::string f = home.SettingsFile();
  EXPECT_EQ(Get(f, "Startup Bank", "File"), "");  // present, empty
  EXPECT_EQ(Keys(f, "Startup Bank"), "File");
  EXPECT_EQ(Get(f, "Editor", "Scale"), "0.500000");
  EXPECT_EQ(Get(f, "MIDI Global", "MIDI Thru"), "true");
  EXPECT_EQ(Get(f, "MIDI Global", "Ignore Program Change"), "false");
  EXPECT_EQ(Get(f, "MIDI Global", "Synth is always disabled"), "true");
  // Unbound controllers get no key, so the section holds the one learned controller and no lines
  // with -1.
  EXPECT_EQ(Keys(f, "MIDI Control"), "CC3");
  EXPECT_EQ(Get(f, "MIDI Control", "CC3"), "558");
}

TEST_F(SettingsTest, SavingOneOptionWritesOnlyThatOne)
{
  const struct
  {
    int which;
    const char* key;
  } cases[] = {{Synth::kSaveMidiThru, "MIDI Thru"},
               {Synth::kSaveIgnoreProgramChange, "Ignore Program Change"},
               {Synth::kSaveSynthDisabled, "Synth is always disabled"}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.key);
    // Each round starts from an empty file, so whatever is found afterwards came from this one
    // save.
    WriteFile(home.SettingsFile(), "");
    const auto plug = MakeInstrument();
    // All three options are switched on, so a save that wrote more than the one asked for would
    // leave extra keys. Comparing the whole key list with a single name catches that.
    plug->setMidiThru(true);
    plug->setIgnoreProgramChange(true);
    plug->setSynthAlwaysDisabled(true);
    ASSERT_EQ(plug->saveConfig(c.which), 0);
    EXPECT_EQ(Keys(home.SettingsFile(), "MIDI Global"), c.key);
    EXPECT_EQ(Get(home.SettingsFile(), "MIDI Global", c.key), "true");
    EXPECT_FALSE(HasSection(home.SettingsFile(), "Editor"));
    EXPECT_TRUE(HasSection(home.SettingsFile(), "Startup Bank"));
  }
}

TEST_F(SettingsTest, SavingTheScaleWithTheEditorClosedWritesTheScaleItWillOpenAt)
{
  const auto plug = startWith(nullptr);
  // No editor is open here, so the new size has to be remembered by the instrument itself. The
  // 0.7071 scale is written with six decimals.
  plug->resizeUI(GUI::kSizeSeventyPercent);
  ASSERT_EQ(plug->saveConfig(Synth::kSaveScale), 0);
  EXPECT_EQ(Get(home.SettingsFile(), "Editor", "Scale"), "0.707100");
  EXPECT_EQ(Keys(home.SettingsFile(), "MIDI Global"), "");
}

TEST_F(SettingsTest, StartupBankCommands)
{
  const auto plug = startWith(nullptr);
  ASSERT_TRUE(plug->setStartupFxb("/some/bank.fxb"));
  EXPECT_EQ(Get(home.SettingsFile(), "Startup Bank", "File"), "/some/bank.fxb");
  // A null path keeps the File key and empties it, whereas unsetStartupFxb below removes the key
  // and leaves the section. Another path is stored in between so that there is something to
  // remove.
  ASSERT_TRUE(plug->setStartupFxb(nullptr));
  EXPECT_EQ(Get(home.SettingsFile(), "Startup Bank", "File"), "");
  ASSERT_TRUE(plug->setStartupFxb("/other.fxb"));
  ASSERT_TRUE(plug->unsetStartupFxb());
  EXPECT_STREQ(plug->getStartupFxb(), "");
  EXPECT_TRUE(HasSection(home.SettingsFile(), "Startup Bank"));
  EXPECT_EQ(Keys(home.SettingsFile(), "Startup Bank"), "");  // an empty section
}

TEST_F(SettingsTest, LongPathsAreWrittenAndReadBackInFull)
{
  // The loop stops at 2008 characters, 6 plus 77 times 26, and the bank path adds 9 more. Both
  // stay below the 4096-byte buffer that Get reads into.
  std::string folder = "/music";
  while (folder.size() < 2000) folder += "/a rather long folder name";
  std::string bank = folder + "/bank.fxb";
  {
    // The inner block ends the first instrument's life before the second is built, so the second
    // can know the paths only from what was stored.
    const auto plug = startWith(nullptr);
    KIT_String f(folder.c_str());
    ASSERT_TRUE(plug->storeProgramPath(&f));
    ASSERT_TRUE(plug->setStartupFxb(bank.c_str()));
  }
  const auto plug = MakeInstrument();
  EXPECT_EQ(plug->getProgramPath(), folder);
  EXPECT_EQ(Get(home.SettingsFile(), "Startup Bank", "File"), bank);
}

TEST_F(SettingsTest, StoreProgramPathWithoutAFolderWritesTheCurrentOne)
{
  const auto plug = startWith(nullptr);
  // Nothing has changed the program path yet, so the current one is the home folder, and it is
  // written out explicitly.
  ASSERT_TRUE(plug->storeProgramPath(nullptr));
  EXPECT_EQ(Get(home.SettingsFile(), "Global", "Path to Program Files"), home.Root());
}

// ---------------------------------------------------------------------------------------
// Failures

TEST_F(SettingsTest, AValueTheFileCannotHoldIsRefusedAndTheFileStaysAsItWas)
{
  const auto plug = startWith(nullptr);
  // Valid values are stored first, so that a refused write has something it could damage.
  KIT_String good("/music/programs");
  ASSERT_TRUE(plug->storeProgramPath(&good));
  ASSERT_TRUE(plug->setStartupFxb("/banks/a.fxb"));
  const std::string before = ReadFile(home.SettingsFile());

  KIT_String bad("/music/two\nlines");
  EXPECT_FALSE(plug->storeProgramPath(&bad));
  // A bare carriage return is refused just as the line feed above is, and the error text checked
  // next was left by this call.
  EXPECT_FALSE(plug->setStartupFxb("/banks/b\r.fxb"));
  EXPECT_EQ(plug->lastSettingsError(), "a line break or control character cannot be stored in a settings file");
  EXPECT_EQ(ReadFile(home.SettingsFile()), before);
  // The startup bank stays the one the file names, and saving everything keeps it.
  EXPECT_STREQ(plug->getStartupFxb(), "/banks/a.fxb");
  EXPECT_EQ(plug->saveConfig(Synth::kSaveAll), 0);
  EXPECT_EQ(Get(home.SettingsFile(), "Global", "Path to Program Files"), "/music/programs");
  EXPECT_EQ(Get(home.SettingsFile(), "Startup Bank", "File"), "/banks/a.fxb");
}

TEST_F(SettingsTest, SavesIntoAVanishedFolderReportFailure)
{
  const auto plug = startWith(nullptr);
  // The folder is removed after the instrument has started, since starting creates it. The last
  // check of this test requires that the failing saves do not quietly make it again.
  qmstate::fs::remove_all(home.SettingsFolder());
  EXPECT_EQ(plug->saveConfig(Synth::kSaveAll), -1);
  EXPECT_EQ(plug->lastSettingsError(), "No such file or directory");
  EXPECT_EQ(plug->saveConfig(Synth::kSaveMidiThru), -1);
  EXPECT_FALSE(plug->setStartupFxb("/x.fxb"));
  EXPECT_FALSE(plug->unsetStartupFxb() && plug->saveStartupFxb());
  KIT_String f("/y");
  EXPECT_FALSE(plug->storeProgramPath(&f));
  EXPECT_FALSE(qmstate::fs::exists(home.SettingsFolder()));
}

// A save that fails names the reason of the write that failed, whatever errno held before
// it; a failure that sets no errno names none. Each write fails for root too.
TEST_F(SettingsTest, AFailedSaveNamesTheReasonOfItsOwnFailure)
{
  // One way of making writes fail. Calling fail puts the obstacle in place and returns the
  // function that removes it, so the two stay together and the loop below needs no knowledge of
  // the kind.
  struct Case
  {
    const char* name;
    std::function<std::function<void()>()> fail;  // makes the writes fail; answers the undo
    const char* reason;
  };
  const Case cases[] = {
    {"the folder replaced by a file",
     [&] {
       // With a plain file at the folder's path, opening anything beneath it fails with ENOTDIR,
       // which file permissions have no part in and root cannot bypass.
       qmstate::fs::remove_all(home.SettingsFolder());
       WriteFile(home.SettingsFolder(), "in the way");
       return [&] {
         qmstate::fs::remove(home.SettingsFolder());
         qmstate::fs::create_directories(home.SettingsFolder());
       };
     },
     "Not a directory"},
    {"a file size limit",
     [] {
       // Static, because the returned undo function uses it after this lambda has ended.
       static rlimit old;
       getrlimit(RLIMIT_FSIZE, &old);
       // Only the soft limit is lowered to 16 bytes. The hard limit is kept, so the process may
       // raise the soft one again without privileges.
       const rlimit small = {16, old.rlim_max};
       signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the process
       setrlimit(RLIMIT_FSIZE, &small);
       return [] {
         // The limit goes back before the signal's default action does; in the other order, a
         // write in between could end the process.
         setrlimit(RLIMIT_FSIZE, &old);
         signal(SIGXFSZ, SIG_DFL);
       };
     },
     "File too large"},
    {"more files held by others than the ini layer holds at once (no errno)",
     [&] {
       // Shared ownership makes the undo function copyable, which std::function requires and a
       // vector of unique_ptr is not. It also keeps the 40 batches open after this lambda returns,
       // until undo clears them.
       auto held = std::make_shared<std::vector<std::unique_ptr<SASH_IniBatch>>>();
       for (int i = 0; i < 40; ++i)
         held->push_back(
           std::make_unique<SASH_IniBatch>((home.Root() + "/other" + std::to_string(i) + ".ini").c_str()));
       return [held] { held->clear(); };
     },
     "it could not be written"},
  };
  const auto plug = startWith(nullptr);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    plug->setMidiThru(true);
    std::vector<std::pair<int, std::string>> saves;  // looked at once the writes work again
    // Between this call and undo nothing may leave the loop early, or the obstacle would remain
    // for later tests. The results are therefore only collected here. Under the file size limit,
    // even a failure message written to a log file could be cut off.
    const auto undo = c.fail();
    for (int which : {Synth::kSaveAll, Synth::kSaveMidiThru})
    {
      // If a save reported this leftover value, its reason would read "Permission denied", which
      // none of the cases expects.
      errno = EACCES;  // what an earlier call left
      const int result = plug->saveConfig(which);
      saves.emplace_back(result, plug->lastSettingsError());
    }
    undo();
    for (const auto& [result, reason] : saves)
    {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(reason, c.reason);
    }
    // Changes the option so that the following save has a new value to write, and proves that the
    // instrument recovers once the obstacle is gone. After the first case the settings file itself
    // has to be created again.
    plug->setMidiThru(false);
    EXPECT_EQ(plug->saveConfig(Synth::kSaveAll), 0);
  }
}

TEST_F(SettingsTest, AFolderThatCannotBeMadeLeavesTheDefaults)
{
  // A file where the settings folder should be.
  WriteFile(home.Root() + "/config/TinderholmRavir", "in the way");
  // Construction has to succeed without a settings folder; only the later save reports the
  // failure.
  const auto plug = MakeInstrument();
  ExpectDefaults(*plug);
  EXPECT_EQ(plug->saveConfig(Synth::kSaveAll), -1);
}

// ---------------------------------------------------------------------------------------
// Across a restart

TEST_F(SettingsTest, EverythingSurvivesARestartOfTheInstrument)
{
  const std::string bank = home.Root() + "/startup.fxb";
  const std::string programs = home.Root() + "/my programs";
  {
    const auto plug = startWith(nullptr);
    // A program worth loading at start.
    plug->GetParam(Quavermill::kTempo)->Set(97);
    // The tempo, this step's pitch and the preset name are set before the bank is saved, and are
    // what the restarted instrument is checked against at the end.
    plug->getStepParam(Quavermill::kRowPitch, 9)->Set(-7);
    plug->ModifyCurrentPreset("Live");
    ASSERT_TRUE(plug->SaveBankAsFXB(bank.c_str()));
    ASSERT_TRUE(plug->setStartupFxb(bank.c_str()));

    // Two bindings learned, one learned and unlearned again; nothing saved by hand.
    plug->doMidiLearn(true);
    // The first binding gives the controller and then the parameter, the second the other way
    // round, and both must bind. Learning is armed anew for each pair.
    plug->setMidiLearnCC(74);
    plug->setMidiLearnParam(Quavermill::kSynthCutoff);
    plug->doMidiLearn(true);
    plug->setMidiLearnParam(-2104);
    plug->setMidiLearnCC(20);
    plug->doMidiLearn(true);
    plug->setMidiLearnCC(21);
    plug->setMidiLearnParam(2180);
    plug->doMidiUnlearn(true);
    // Unlearning needs just the controller number, and it removes the binding to 2180 made a
    // moment ago.
    plug->setMidiLearnCC(21);

    // The options as the editor's commands set them.
    plug->setMidiThru(true);
    EXPECT_EQ(plug->saveConfig(Synth::kSaveMidiThru), 0);
    plug->setIgnoreProgramChange(true);
    EXPECT_EQ(plug->saveConfig(Synth::kSaveIgnoreProgramChange), 0);
    plug->setSynthAlwaysDisabled(true);
    EXPECT_EQ(plug->saveConfig(Synth::kSaveSynthDisabled), 0);
    plug->resizeUI(GUI::kSizeFull);
    EXPECT_EQ(plug->saveConfig(Synth::kSaveScale), 0);
    KIT_String folder(programs.c_str());
    EXPECT_TRUE(plug->storeProgramPath(&folder));
  }

  // On disk, not only in the ini layer's cache.
  const std::string text = ReadFile(home.SettingsFile());
  // Each line is searched for on its own, so the order in the file is free. The closing line break
  // makes the match cover the value to its end: "CC74=7" alone would also be found in "CC74=70".
  const std::vector<std::string> lines = {
    "[MIDI Control]\n",
    "CC74=7\n",
    "CC20=-2104\n",
    "[MIDI Global]\n",
    "MIDI Thru=true\n",
    "Ignore Program Change=true\n",
    "Synth is always disabled=true\n",
    "Scale=1.000000\n",
    "Path to Program Files=" + programs + "\n",
    "File=" + bank + "\n",
  };
  for (const std::string& line : lines) EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  // The unlearned controller must have no line at all, not one that says -1.
  EXPECT_EQ(text.find("CC21="), std::string::npos);

  const auto plug = MakeInstrument();
  EXPECT_EQ(plug->getControllerTarget(74), Quavermill::kSynthCutoff);
  EXPECT_EQ(plug->getControllerTarget(20), -2104);
  EXPECT_EQ(plug->getControllerTarget(21), -1);
  EXPECT_TRUE(plug->getMidiThru());
  EXPECT_TRUE(plug->getIgnoreProgramChange());
  EXPECT_TRUE(plug->getSynthAlwaysDisabled());
  EXPECT_FLOAT_EQ(plug->getEditorScale(), 1.0f);
  EXPECT_EQ(plug->getProgramPath(), programs);
  EXPECT_EQ(plug->getStartupFxb(), bank);
  // These last values live in the bank, not in the settings file, so they show that the stored
  // path was followed and the bank loaded at start.
  EXPECT_STREQ(plug->GetPresetName(0), "Live");
  EXPECT_EQ(plug->GetParam(Quavermill::kTempo)->Value(), 97);
  EXPECT_EQ(plug->getStepParam(Quavermill::kRowPitch, 9)->Value(), -7);
}

}  // namespace
