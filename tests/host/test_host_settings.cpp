// The host's settings file: first run, stored values, files that cannot be used, and the
// fall-back from a stored device that is not there to the default device.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "IDeck/APP/IDeckAPP.h"
#include "IDeck/APP/IDeckAPP_host.h"
#include "KIT/sash/sash-ini.h"

using ideck::IDeckAPPHost;

namespace {

// A plug-in with two outputs and nothing else, so the tests run without the instrument.
class QuietPlug : public ideck::IDeckAPP
{
public:
  // Static, because the constructor calls it to build an argument for the base class, before any
  // QuietPlug object exists.
  static ideck::Config MakeConfig()
  {
    ideck::Config c;
    c.nParams = 1;
    c.nPresets = 1;
    c.channelIOStr = "0-2";
    c.pluginName = c.productName = "Quavermill";
    c.makerName = "Tinderholm Ravir";
    c.plugType = ideck::kPlugTypeInstrument;
    return c;
  }
  explicit QuietPlug(const ideck::InstanceInfo& info) : ideck::IDeckAPP(info, MakeConfig()) {}
  // Its address is what the hosts in these tests are constructed with. It has to be a static
  // function, since a member function would need a plug-in that does not exist yet.
  static ideck::IDeckAPP* Make(const ideck::InstanceInfo& info) { return new QuietPlug(info); }
};

// A host whose device list is set by the test instead of probed from a driver.
class ListHost : public IDeckAPPHost
{
public:
  ListHost() : IDeckAPPHost(&QuietPlug::Make) {}
  // This body runs before the base class is destroyed, so the base's members, the device list of
  // SetDevices among them, still exist while the devices are closed.
  ~ListHost() override { CloseDevices(); }

  struct Device
  {
    const char* name;
    bool in, out;
  };
  // A device's number is its position in the list, and the defaults use the same numbers, with -1
  // for no default. For example {Mic in, Speakers out, Card both}, 0, 2 gives the names Mic,
  // Speakers, Card, the inputs {0, 2} and the outputs {1, 2}, with Mic the default input and Card
  // the default output.
  void SetDevices(std::initializer_list<Device> devices, int defaultIn, int defaultOut)
  {
    // The list hands out untyped pointers, so the cast is needed for the string's destructor to
    // run. Emptying everything first lets a test call SetDevices again without mixing two
    // numberings.
    mAudioIDDevNames.Empty(true, [](void* p) { delete (KIT_String*)p; });
    mInputDevIndices.clear();
    mOutputDevIndices.clear();
    uint32_t i = 0;
    for (const Device& d : devices)
    {
      mAudioIDDevNames.Add(new KIT_String(d.name));
      if (d.in) mInputDevIndices.push_back(i);
      if (d.out) mOutputDevIndices.push_back(i);
      ++i;
    }
    mDefaultInputDevice = defaultIn;
    mDefaultOutputDevice = defaultOut;
  }
};

// Gives each test a settings root of its own below /tmp, so the user's real settings are neither
// read nor written. SetUp names the config folder but does not make it: a test starts from a first
// run unless it calls WriteFile or puts something else in the way.
class SettingsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // mkdtemp replaces the six X in place, so this has to be a writable array and not a pointer to
    // a literal.
    char tmpl[] = "/tmp/qm-host-settings-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    mRoot = tmpl;
    mConfig = mRoot + "/config";
    // Both variables have to point into the temporary folder before a test makes its host, as the
    // tests expect the host's settings file at File().
    setenv("HOME", mRoot.c_str(), 1);
    setenv("XDG_CONFIG_HOME", mConfig.c_str(), 1);
  }
  void TearDown() override
  {
    // Removing the tree also removes links made by a test without following them. A clean-up that
    // fails also fails the test.
    std::string cmd = "rm -rf '" + mRoot + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }

  std::string Folder() const { return mConfig + "/Quavermill"; }
  std::string File() const { return Folder() + "/settings.ini"; }

  // Replaces the whole file with exactly these bytes: binary mode leaves line ends alone. The
  // results of mkdir are ignored because the folders may exist from an earlier case of the same
  // test. The stream closes on return, so a host made afterwards sees the complete file.
  void WriteFile(const std::string& text)
  {
    mkdir(mConfig.c_str(), 0755);
    mkdir(Folder().c_str(), 0755);
    std::ofstream f(File(), std::ios::binary);
    f << text;
  }

  // Looks a value up through the INI functions and not in the host's state, so a test can tell
  // what is stored from what is in use. A key that is absent gives "<missing>", which differs from
  // a key stored with an empty value.
  std::string Read(const char* section, const char* key)
  {
    char buf[256];
    GetPrivateProfileString(section, key, "<missing>", buf, sizeof(buf), File().c_str());
    return buf;
  }

  std::string mRoot, mConfig;
};

// Nothing exists below the temporary root here, so InitState has to make both the config folder
// and the one inside it before it can write the file.
TEST_F(SettingsTest, FirstRunCreatesTheFolderAndEveryKeyWithItsDefault)
{
  IDeckAPPHost host(&QuietPlug::Make);
  ASSERT_TRUE(host.InitState());
  EXPECT_EQ(std::string(host.GetSettingsPath()), File());

  struct stat st;
  ASSERT_EQ(stat(Folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0002, 0u) << "the folder must not be world-writable";

  // The values are compared as text, as they stand in the file. The MIDI devices are "off" on a
  // first run, whereas a file that exists without a [midi] section reads as "no input" and "no
  // output" (see MissingMidiSectionReadsAsNoPort).
  const struct
  {
    const char *section, *key, *value;
  } want[] = {
    {"audio", "driver", "0"},
    {"audio", "indev", "Built-in Input"},
    {"audio", "outdev", "Built-in Output"},
    {"audio", "in1", "1"},
    {"audio", "in2", "2"},
    {"audio", "out1", "1"},
    {"audio", "out2", "2"},
    {"audio", "buffer", "512"},
    {"audio", "sr", "44100"},
    {"midi", "indev", "off"},
    {"midi", "outdev", "off"},
    {"midi", "inchan", "0"},
    {"midi", "outchan", "0"},
  };
  for (const auto& w : want) EXPECT_EQ(Read(w.section, w.key), w.value) << w.section << "/" << w.key;
}

// A large file without the keys (a settings file grown by hand or by other programs): start-up
// reads it once and writes what is missing in one save.
TEST_F(SettingsTest, LargeFileMissingItsKeysIsParsedOnceAndWrittenOnce)
{
  // Made by hand because opening an ofstream creates a file but no folders.
  ASSERT_EQ(mkdir(mConfig.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(Folder().c_str(), 0755), 0);
  // Each key carries the text's length so far, which grows with each line, so no key occurs twice.
  // "[other]\n" is 8 characters long, which makes the first key "key8", the one looked up below.
  std::string big = "[other]\n";
  while (big.size() < 3900000) big += "key" + std::to_string(big.size()) + "=a value that is kept\n";
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before the counters are read and the host starts.
  std::ofstream(File()) << big;
  // The counters keep running across tests in the process, so only the differences from these two
  // values mean anything.
  const unsigned long long loads = SASH_Ini_LoadCount(), writes = SASH_Ini_WriteCount();
  IDeckAPPHost host(&QuietPlug::Make);
  ASSERT_TRUE(host.InitState());
  // One write for all the missing keys together. Saving key by key would rewrite almost 4 MB for
  // each of them.
  EXPECT_EQ(SASH_Ini_WriteCount() - writes, 1u);
  EXPECT_EQ(SASH_Ini_LoadCount() - loads, 1u);
  EXPECT_EQ(Read("audio", "sr"), "44100");
  EXPECT_EQ(Read("other", "key8"), "a value that is kept");
  // Nothing changed: nothing is written.
  EXPECT_TRUE(host.UpdateINI());
  // Compared with the same starting values as above, so the totals are still 1: neither the two
  // lookups nor the UpdateINI with an unchanged state may add a load or a write.
  EXPECT_EQ(SASH_Ini_WriteCount() - writes, 1u);
  EXPECT_EQ(SASH_Ini_LoadCount() - loads, 1u);
}

TEST_F(SettingsTest, StoredValuesAreReadBack)
{
  // Each value differs from the default that a first run stores, and the four audio channels
  // differ from one another, so a field that is not read, or is swapped with its neighbour, shows
  // up.
  WriteFile("[audio]\ndriver=3\nindev=Mic\noutdev=Speakers\nin1=3\nin2=4\nout1=5\nout2=6\nbuffer=128\nsr=96000\n"
            "[midi]\nindev=virtual input\noutdev=Port B\ninchan=2\noutchan=16\n");
  IDeckAPPHost host(&QuietPlug::Make);
  ASSERT_TRUE(host.InitState());
  const IDeckAPPHost::AppState& s = host.GetState();
  EXPECT_EQ(s.mAudioDriverType, IDeckAPPHost::kDriverALSA);
  EXPECT_STREQ(s.mAudioInDev.Get(), "Mic");
  EXPECT_STREQ(s.mAudioOutDev.Get(), "Speakers");
  EXPECT_EQ(s.mAudioInChanL, 3);
  EXPECT_EQ(s.mAudioInChanR, 4);
  EXPECT_EQ(s.mAudioOutChanL, 5);
  EXPECT_EQ(s.mAudioOutChanR, 6);
  EXPECT_EQ(s.mBufferSize, 128);
  EXPECT_EQ(s.mAudioSR, 96000);
  EXPECT_STREQ(s.mMidiInDev.Get(), "virtual input");
  EXPECT_STREQ(s.mMidiOutDev.Get(), "Port B");
  EXPECT_EQ(s.mMidiInChan, 2);
  EXPECT_EQ(s.mMidiOutChan, 16);
  // Nothing changed, so the file says the same.
  EXPECT_EQ(Read("audio", "outdev"), "Speakers");
  EXPECT_EQ(Read("audio", "sr"), "96000");
}

// A file saved by another editor (a byte-order mark, CRLF line ends) is read whole. One read
// only in part gives what can be read, in use and in the file that start-up writes, and its
// bytes as they were are kept beside it, which is told once.
TEST_F(SettingsTest, DamagedFilesKeepWhatCanBeReadAndACopyOfThemselves)
{
  // The settings most cases below are built from. It leaves out keys such as out2 on purpose of
  // the check further down that start-up adds what is missing.
  const std::string settings = "[audio]\ndriver=1\nbuffer=256\nsr=48000\n[midi]\nindev=virtual input\ninchan=3\n";
  std::string crlf;
  std::string cr;
  // Turns "a\nb" into "a\r\nb" in one string and into "a\rb" in the other.
  for (char c : settings)
  {
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    cr += c == '\n' ? '\r' : c;
  }
  // 0x40000 is 262144 bytes, or 256 KiB. The loop stops once the text is longer than that, so the
  // first section header starts beyond it.
  std::string junk;
  while (junk.size() <= 0x40000) junk += "a line that is no setting\n";
  // Where a case repeats or spoils a key, the expected value tells which one counts. substr(8)
  // drops "[audio]\n", so that case reads buffer=1024 and later buffer=256 in one section, and the
  // later 256 is used. The sr=44100 behind a header is not taken, but the sr=48000 on its own line
  // is. The binary case gives its string a length of 3 because it starts with a NUL.
  const struct
  {
    const char* what;
    std::string text;
    // Two separate questions: readWhole means no copy is kept and nothing is told, valuesRead
    // means the settings above are in use afterwards. A line of garbage gives false and true: the
    // copy is made, yet the values count.
    bool readWhole, valuesRead;
  } cases[] = {
    {"a byte-order mark and CRLF", "\xEF\xBB\xBF" + crlf, true, true},
    {"a line of garbage",
     "[audio]\ndriver=1\nbuffer=256\nthis is not a setting\nsr=48000\n[midi]\n"
     "indev=virtual input\ninchan=3\n",
     false, true},
    {"binary garbage",
     "[audio]\ndriver=1\n" + std::string("\0\xff\n", 3) +
       "buffer=256\n\x01\x02\x03\nsr=48000\n[midi]\nindev=virtual input\ninchan=3\n",
     false, true},
    {"a byte-order mark, CRLF and garbage", "\xEF\xBB\xBF" + crlf + "\x7f\x7f\r\n", false, true},
    {"CR-only line ends", cr, true, true},
    {"a section written twice, in another case",
     "[audio]\ndriver=1\nbuffer=256\n[midi]\nindev=virtual input\n[AUDIO]\nsr=48000\n[Midi]\ninchan=3\n", true, true},
    {"text after a header", "[audio] sr=44100\ndriver=1\nbuffer=256\nsr=48000\n[midi]\nindev=virtual input\ninchan=3\n",
     false, true},
    {"a key written twice with two values", "[audio]\nbuffer=1024\n" + settings.substr(8), false, true},
    {"a line of control bytes with '='",
     "[audio]\ndriver=1\nbuffer=256\nsr\x1b=\x02\nsr=48000\n" + settings.substr(settings.find("[midi]")), false, true},
    {"more than 256 KiB before the first section", junk + settings, false, false},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    WriteFile(c.text);
    const std::string copy = File() + ".damaged";
    // A copy left by the case before would break the check that a file read whole leaves none, and
    // the message below is expected to name exactly this path.
    unlink(copy.c_str());
    std::vector<std::string> told;
    // The handler writes to a vector local to this round, so it has to be removed before the round
    // ends, on the path that continues early as well.
    const int handler = SASH_Ini_AddNoticeHandler([&told](const std::string& text) { told.push_back(text); });
    testing::internal::CaptureStderr();
    {
      // The host lives in a scope of its own, so that anything it prints or saves while it is
      // destroyed is included in what is checked below.
      IDeckAPPHost host(&QuietPlug::Make);
      ASSERT_TRUE(host.InitState());
      const IDeckAPPHost::AppState& s = host.GetState();
      const IDeckAPPHost::AppState defaults;
      EXPECT_EQ(s.mAudioDriverType, c.valuesRead ? (int)IDeckAPPHost::kDriverJACK : defaults.mAudioDriverType);
      EXPECT_EQ(s.mBufferSize, c.valuesRead ? 256 : defaults.mBufferSize);
      EXPECT_EQ(s.mAudioSR, c.valuesRead ? 48000 : defaults.mAudioSR);
      // "no input" is what an existing file without a readable [midi] section gives, and not the
      // "off" of a first run.
      EXPECT_STREQ(s.mMidiInDev.Get(), c.valuesRead ? "virtual input" : "no input");
      EXPECT_EQ(s.mMidiInChan, c.valuesRead ? 3 : 0);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    SASH_Ini_RemoveNoticeHandler(handler);
    EXPECT_EQ(Read("audio", "buffer"), c.valuesRead ? "256" : "512");
    EXPECT_EQ(Read("midi", "inchan"), c.valuesRead ? "3" : "0");
    // None of the cases contains out2, so finding it shows that start-up completed the file and
    // did not just leave it in place.
    EXPECT_EQ(Read("audio", "out2"), "2") << "every key is written";
    struct stat st;
    if (c.readWhole)
    {
      EXPECT_NE(stat(copy.c_str(), &st), 0) << "no copy of a file read whole";
      EXPECT_TRUE(told.empty());
      EXPECT_EQ(err, "");
      continue;
    }
    // Read in binary and compared as a plain condition, so a mismatch does not print more than 256
    // KiB of text.
    std::ifstream in(copy, std::ios::binary);
    std::stringstream kept;
    kept << in.rdbuf();
    EXPECT_TRUE(kept.str() == c.text) << "the copy holds the file as it was";
    ASSERT_EQ(told.size(), 1u);
    // rfind with position 0 can match at the very start only, so this checks that the message
    // begins with these words.
    EXPECT_EQ(told[0].rfind("The settings file \"" + File() + "\" was damaged: ", 0), 0u) << told[0];
    EXPECT_NE(told[0].find("kept as \"" + copy + "\""), std::string::npos) << told[0];
    EXPECT_NE(err.find(File() + " is damaged: "), std::string::npos) << err;
  }
}

// A damaged file of which no copy can be kept (the nine names hold earlier ones) is not
// replaced, and the message says so and which files to move away, not "File exists".
TEST_F(SettingsTest, ASaveRefusedForWantOfACopySaysWhichFilesToMove)
{
  // Setting text behind the second header is what makes this file count as read in part, like
  // "text after a header" in the test above.
  const std::string damaged = "[audio]\ndriver=1\n[audio] buffer=256\n";
  WriteFile(damaged);
  // Occupies ".damaged" for n = 1 and ".damaged-2" to ".damaged-9" for the rest, so that no name
  // for a copy is free.
  for (int n = 1; n <= 9; ++n)
    std::ofstream(File() + ".damaged" + (n == 1 ? "" : "-" + std::to_string(n)), std::ios::binary) << "earlier";
  testing::internal::CaptureStderr();
  {
    IDeckAPPHost host(&QuietPlug::Make);
    ASSERT_TRUE(host.InitState());
    EXPECT_EQ(host.GetState().mAudioDriverType, (int)IDeckAPPHost::kDriverJACK) << "what can be read is used";
  }
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string copy = File() + ".damaged";
  // The whole message is compared as one piece, so a change to its wording, its quotes or its
  // final line break has to be made here too.
  EXPECT_NE(err.find("Error: The settings could not be saved to \"" + File() +
                     "\": it was read only in part, and no copy of it as it is can be kept beside it: \"" + copy +
                     "\" and \"" + copy + "-2\" to \"" + copy +
                     "-9\" all hold earlier damaged files. Move them away (or delete those no longer needed), and the "
                     "next change saves it. They stay in use until Quavermill quits.\n"),
            std::string::npos)
    << err;
  EXPECT_EQ(err.find("File exists"), std::string::npos) << err;
  // The refused save must leave the file byte for byte as it was, since no other copy of it
  // exists.
  std::ifstream in(File(), std::ios::binary);
  std::stringstream now;
  now << in.rdbuf();
  EXPECT_EQ(now.str(), damaged);
}

// Files that hold nothing usable give the defaults; the file is then rewritten with them.
TEST_F(SettingsTest, GarbageGivesDefaults)
{
  // Starts with a NUL, so the text is built with an explicit length; converted as a C string it
  // would be empty. The length leaves out the terminator the compiler adds.
  static const char kBinary[] = "\x00\xff\xfe[\x01\n=\n[[]]\x7f\x80garbage\r\n==";
  const IDeckAPPHost::AppState defaults;
  // The huge numbers are those that go wrong when squeezed into a 32-bit int: 4294967295 would
  // wrap to -1, 2147483648 is one more than the largest int, and 99999999999 does not fit at all.
  // Each has to give the default and not a wrapped value.
  const struct
  {
    const char* name;
    std::string text;
  } cases[] = {
    {"empty", ""},
    {"binary", std::string(kBinary, sizeof(kBinary) - 1)},
    {"numbers out of range",
     "[audio]\ndriver=9\nbuffer=-5\nsr=abc\nin1=0\nin2=-1\nout1=99999\n[midi]\ninchan=99\noutchan=-3\n"},
    {"huge numbers", "[audio]\ndriver=4294967295\nbuffer=99999999999\nsr=2147483648\n"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    WriteFile(c.text);
    IDeckAPPHost host(&QuietPlug::Make);
    ASSERT_TRUE(host.InitState());
    const IDeckAPPHost::AppState& s = host.GetState();
    EXPECT_EQ(s.mAudioDriverType, defaults.mAudioDriverType);
    EXPECT_EQ(s.mBufferSize, defaults.mBufferSize);
    EXPECT_EQ(s.mAudioSR, defaults.mAudioSR);
    EXPECT_EQ(s.mAudioInChanL, defaults.mAudioInChanL);
    EXPECT_EQ(s.mAudioInChanR, defaults.mAudioInChanR);
    EXPECT_EQ(s.mAudioOutChanL, defaults.mAudioOutChanL);
    EXPECT_EQ(s.mMidiInChan, 0);
    EXPECT_EQ(s.mMidiOutChan, 0);
    EXPECT_STREQ(s.mAudioOutDev.Get(), "Built-in Output");
    // The file is checked as well as the state: a bad number must be replaced there, or it would
    // be met again at the next start.
    EXPECT_EQ(Read("audio", "buffer"), "512");
    EXPECT_EQ(Read("audio", "sr"), "44100");
    EXPECT_EQ(Read("audio", "driver"), "0");
  }
}

TEST_F(SettingsTest, MissingMidiSectionReadsAsNoPort)
{
  WriteFile("[audio]\noutdev=Speakers\n");
  IDeckAPPHost host(&QuietPlug::Make);
  ASSERT_TRUE(host.InitState());
  EXPECT_STREQ(host.GetState().mMidiInDev.Get(), "no input");
  EXPECT_STREQ(host.GetState().mMidiOutDev.Get(), "no output");
  // Selecting them finds no port, so "off" is stored (here without any MIDI object).
  EXPECT_FALSE(host.SelectMIDIDevice(ideck::kInput, "no input"));
  EXPECT_FALSE(host.SelectMIDIDevice(ideck::kOutput, "no output"));
  EXPECT_EQ(Read("midi", "indev"), "off");
  EXPECT_EQ(Read("midi", "outdev"), "off");
}

TEST_F(SettingsTest, LongNamesComeBackCutTo99Characters)
{
  const std::string longName(150, 'x');
  WriteFile("[audio]\noutdev=" + longName + "\n");
  IDeckAPPHost host(&QuietPlug::Make);
  ASSERT_TRUE(host.InitState());
  // The state holds the first 99 of the 150 characters. The value in the file is not looked at
  // here.
  EXPECT_EQ(std::string(host.GetState().mAudioOutDev.Get()), longName.substr(0, 99));
}

TEST_F(SettingsTest, UnreadableFileGivesDefaultsAndDoesNotCrash)
{
  // A folder where the file should be: it can be neither read nor replaced.
  mkdir(mConfig.c_str(), 0755);
  // The folder itself can be made, so InitState still succeeds. It fails when the folder is what
  // cannot be had, as in the next test.
  mkdir(Folder().c_str(), 0755);
  mkdir(File().c_str(), 0755);
  IDeckAPPHost host(&QuietPlug::Make);
  EXPECT_TRUE(host.InitState());
  EXPECT_TRUE(host.GetState() == IDeckAPPHost::AppState());
}

TEST_F(SettingsTest, FolderThatCannotBeMadeFailsInit)
{
  // The settings root is a file, so no folder can be made below it.
  std::ofstream(mConfig) << "not a folder";
  IDeckAPPHost host(&QuietPlug::Make);
  EXPECT_FALSE(host.InitState());
  EXPECT_FALSE(host.Init());
}

// Each way the settings cannot be kept is reported once, naming the path and the reason,
// and the host runs on its defaults.
TEST_F(SettingsTest, SettingsProblemsAreReportedOnceNamingThePath)
{
  // No JACK server is reached or started by the start-up below.
  setenv("JACK_NO_START_SERVER", "1", 1);
  setenv("JACK_DEFAULT_SERVER", "quavermill-test-no-server", 1);
  const struct
  {
    const char* name;
    // Called after SetUp has run again for the case. The lambdas reach the paths through the
    // fixture, so they use the folder of the current round and not the one that existed when the
    // table was built.
    std::function<void()> make;  // the broken setup
    bool namesFile;  // the message names the file, else the folder
    const char* reason;
    // False where the settings folder cannot be had, true where the folder is fine and only the
    // file is unusable.
    bool initOk;
  } cases[] = {
    {"the settings root is a file", [&] { std::ofstream(mConfig) << "not a folder"; }, false, "Not a directory", false},
    {"the settings folder's name is taken by a file",
     [&] {
       mkdir(mConfig.c_str(), 0755);
       std::ofstream(Folder()) << "not a folder";
     },
     false, "a file of that name is in the way", false},
    {"settings.ini is a folder",
     [&] {
       mkdir(mConfig.c_str(), 0755);
       mkdir(Folder().c_str(), 0755);
       mkdir(File().c_str(), 0755);
     },
     true, "is a folder", true},
    {"settings.ini leads into a folder that is not there",
     [&] {
       mkdir(mConfig.c_str(), 0755);
       mkdir(Folder().c_str(), 0755);
       // The link's target lies in a folder that does not exist, so opening the file through it
       // fails even for creation.
       symlink((mRoot + "/gone/settings.ini").c_str(), File().c_str());
     },
     true, "No such file or directory", true},
    {"settings.ini is a loop of links",
     [&] {
       mkdir(mConfig.c_str(), 0755);
       mkdir(Folder().c_str(), 0755);
       // Relative targets are resolved from the link's own folder, so settings.ini leads to
       // link2.ini and that one back to settings.ini.
       symlink("link2.ini", File().c_str());
       symlink("settings.ini", (Folder() + "/link2.ini").c_str());
     },
     true, "Too many levels of symbolic links", true},
  };
  for (const auto& c : cases)
  {
    // Gives each case a fresh root. The calls stay paired: the first TearDown ends the SetUp that
    // gtest ran before the body, and the last SetUp is ended by gtest's own TearDown.
    TearDown();
    SetUp();
    c.make();
    IDeckAPPHost host(&QuietPlug::Make);
    // Capturing starts before Init and ends after UpdateINI, so a message from either of the two
    // failed saves is counted.
    testing::internal::CaptureStderr();
    const bool initOk = host.Init();
    // A later change that cannot be saved either is not reported again.
    host.GetState().mBufferSize = 256;
    // The buffer size was just changed from its default, as UpdateINI with an unchanged state
    // would not try to write and so could not show a repeated report.
    host.UpdateINI();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(initOk, c.initOk) << c.name;
    // With the closing quote, the folder's path does not match inside the path of a file below it.
    const std::string named = "\"" + (c.namesFile ? File() : Folder()) + "\"";
    size_t count = 0;
    for (size_t at = err.find(named); at != std::string::npos; at = err.find(named, at + 1)) ++count;
    EXPECT_EQ(count, 1u) << c.name << ": " << err;
    std::istringstream lines(err);
    size_t lineCount = 0;
    // Searched without quotes, so a second line that mentions the path in another form is caught
    // too, which the count above would miss.
    for (std::string line; std::getline(lines, line);)
      if (line.find(c.namesFile ? File() : Folder()) != std::string::npos) ++lineCount;
    EXPECT_EQ(lineCount, 1u) << c.name << ": one line names it: " << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << c.name << ": " << err;
    EXPECT_EQ(err.find("soundcard"), std::string::npos) << c.name << ": " << err;
    // Start-up went on with the defaults: the audio driver was made and probed.
    EXPECT_TRUE(host.HasAudioDriver()) << c.name;
    EXPECT_STREQ(host.GetState().mMidiInDev.Get(), "off") << c.name;
  }
}

TEST_F(SettingsTest, EqualityLooksAtEveryField)
{
  using S = IDeckAPPHost::AppState;
  // Each change must set a value other than the default, or the two states stay equal and the
  // check fails. For "driver", the full and the audio comparison must see a difference while the
  // MIDI comparison sees none. A field added to AppState needs a row here to be covered.
  const struct
  {
    const char* field;
    void (*change)(S&);
    bool audio, midi;  // whether the audio / MIDI comparison must notice
  } changes[] = {
    {"driver", [](S& s) { s.mAudioDriverType = 1; }, true, false},
    {"audio in", [](S& s) { s.mAudioInDev.Set("x"); }, true, false},
    {"audio out", [](S& s) { s.mAudioOutDev.Set("x"); }, true, false},
    {"rate", [](S& s) { s.mAudioSR = 48000; }, true, false},
    {"buffer", [](S& s) { s.mBufferSize = 64; }, true, false},
    {"in1", [](S& s) { s.mAudioInChanL = 3; }, true, false},
    {"in2", [](S& s) { s.mAudioInChanR = 3; }, true, false},
    {"out1", [](S& s) { s.mAudioOutChanL = 3; }, true, false},
    {"out2", [](S& s) { s.mAudioOutChanR = 3; }, true, false},
    {"midi in", [](S& s) { s.mMidiInDev.Set("x"); }, false, true},
    {"midi out", [](S& s) { s.mMidiOutDev.Set("x"); }, false, true},
    {"midi in channel", [](S& s) { s.mMidiInChan = 1; }, false, true},
    {"midi out channel", [](S& s) { s.mMidiOutChan = 1; }, false, true},
  };
  for (const auto& c : changes)
  {
    SCOPED_TRACE(c.field);
    S a, b;
    EXPECT_TRUE(a == b);
    c.change(b);
    EXPECT_FALSE(a == b);
    EXPECT_EQ(IDeckAPPHost::AudioSettingsInStateAreEqual(a, b), !c.audio);
    EXPECT_EQ(IDeckAPPHost::MIDISettingsInStateAreEqual(a, b), !c.midi);
    // The copy starts with defaults, so an assignment that forgets the changed field leaves it
    // different from b.
    S copy;
    copy = b;
    EXPECT_TRUE(copy == b);
  }
}

// A stored device that is not there: the default device of that direction takes its place
// and its name is stored; without a default the stream is not attempted and the names stay.
TEST_F(SettingsTest, MissingDeviceFallsBackToTheDefault)
{
  WriteFile("[audio]\nindev=Gone In\noutdev=Gone Out\n");
  ListHost host;
  ASSERT_TRUE(host.InitState());
  // The defaults are numbers in this list: 0 is Mic and 2 is Card. Speakers comes first among the
  // outputs, so ending up with Card shows that the default is taken and not simply the first
  // output.
  host.SetDevices({{"Mic", true, false}, {"Speakers", false, true}, {"Card", true, true}}, 0, 2);
  // No driver here, so opening fails; the names were resolved before that.
  EXPECT_FALSE(host.TryToChangeAudio());
  EXPECT_STREQ(host.GetState().mAudioInDev.Get(), "Mic");
  EXPECT_STREQ(host.GetState().mAudioOutDev.Get(), "Card");
  EXPECT_EQ(Read("audio", "indev"), "Mic");
  EXPECT_EQ(Read("audio", "outdev"), "Card");
}

TEST_F(SettingsTest, PresentDeviceIsKept)
{
  WriteFile("[audio]\nindev=Mic\noutdev=Speakers\n");
  ListHost host;
  ASSERT_TRUE(host.InitState());
  // The same list, with Card again the default output, so a name that stays Speakers was kept in
  // preference to the default.
  host.SetDevices({{"Mic", true, false}, {"Speakers", false, true}, {"Card", true, true}}, 0, 2);
  EXPECT_FALSE(host.TryToChangeAudio());
  EXPECT_STREQ(host.GetState().mAudioOutDev.Get(), "Speakers");
  EXPECT_EQ(Read("audio", "outdev"), "Speakers");
}

TEST_F(SettingsTest, NoDefaultDeviceKeepsTheStoredNames)
{
  WriteFile("[audio]\nindev=Gone In\noutdev=Gone Out\n");
  ListHost host;
  ASSERT_TRUE(host.InitState());
  // -1 means there is no default output, although Mic is there as the default input. The output's
  // stored name must survive both in the state and in the file.
  host.SetDevices({{"Mic", true, false}}, 0, -1);
  EXPECT_FALSE(host.TryToChangeAudio());
  EXPECT_STREQ(host.GetState().mAudioOutDev.Get(), "Gone Out");
  EXPECT_EQ(Read("audio", "outdev"), "Gone Out");
}

TEST_F(SettingsTest, DeviceNamesAreFoundExactly)
{
  ListHost host;
  // One name is the beginning of the other, so a lookup that compares prefixes would return 0 for
  // "Speakers 2". The comparison also respects case, a null name gives -1, and a number past the
  // end of the list gives an empty name.
  host.SetDevices({{"Speakers", false, true}, {"Speakers 2", false, true}}, -1, 0);
  EXPECT_EQ(host.GetAudioDeviceIdx("Speakers 2"), 1);
  EXPECT_EQ(host.GetAudioDeviceIdx("speakers"), -1);
  EXPECT_EQ(host.GetAudioDeviceIdx(nullptr), -1);
  EXPECT_STREQ(host.GetAudioDeviceName(1).Get(), "Speakers 2");
  EXPECT_STREQ(host.GetAudioDeviceName(5).Get(), "");
}

}  // namespace
