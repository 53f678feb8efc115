// The API base: values from the editor, messages deferred for processing, host
// identification and the host-facing defaults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_preset_plugin.h"

namespace {

using namespace qmtest;

TEST(APIBase, ConfigurationIsCopied)
{
  TestPlug p;
  EXPECT_STREQ(p.GetProductName(), "Testplug");
  EXPECT_STREQ(p.GetMfrName(), "Tinderholm Ravir");
  EXPECT_EQ(p.GetMfrID(), FourCC("TiHo"));
  EXPECT_EQ(p.GetAPI(), kAPIApp);
  EXPECT_TRUE(p.HasUI());
  EXPECT_FALSE(p.GetHostResizeEnabled());
  EXPECT_STREQ(p.GetBundleID(), "org.example.testplug");
  EXPECT_EQ(p.GetEditorWidth(), 884);
  EXPECT_EQ(p.GetEditorHeight(), 670);
  EXPECT_EQ(p.GetMinWidth(), 294);
  EXPECT_EQ(p.GetMaxHeight(), 2010);
  // The constructor must leave the timer alone; starting it is a separate step.
  EXPECT_EQ(p.GetTimer(), nullptr);  // not started by the constructor

  // Limits given the wrong way round are put in order.
  Config c = TestConfig(true);
  c.minWidth = 3000;
  c.maxWidth = 100;
  IDeckAPIBase q(c, kAPIApp);
  EXPECT_EQ(q.GetMinWidth(), 100);
  EXPECT_EQ(q.GetMaxWidth(), 3000);
}

TEST(APIBase, HostIdentification)
{
  struct Case
  {
    const char* name;
    int code;
  };
  // Declared outside the table because a row keeps its c_str pointer. The known name starts at
  // index 260, behind the part that is read.
  const std::string longName = std::string(260, 'x') + "reaper";
  // Matching ignores case and finds a name inside longer text, so the order of the tries matters:
  // "wavelab elements" has to come before "wavelab", or the first would give 31.
  const Case cases[] = {
    {"standalone", 24},
    {"StandAlone", 24},
    {"QUAVERMILL STANDALONE", 24},
    {"Cubase", 3},
    {"WaveLab Elements 11", 32},
    {"wavelab 11", 31},
    {"Ableton Live standalone", 9},  // "live" comes first
    {"Bitwig Studio", 34},
    {"Blue Cat's VST Host", 44},
    {"www.example.org", 35},
    {"Mixbus", 45},
    {"unknown host", 0},
    {"", 0},
    {nullptr, 0},
    {longName.c_str(), 0},  // names are read up to 255 characters
  };
  for (const Case& c : cases)
  {
    // A new plug-in for each row, so the counters below start from zero.
    TestPlug p;
    p.SetHost(c.name, 0x00020000);
    EXPECT_EQ(p.GetHost(), c.code) << (c.name ? c.name : "(null)");
    EXPECT_EQ(p.GetHostVersion(false), 0x00020000);
    // The same version in decimal form: the 2 in the upper 16 bits becomes 2 times 10000.
    EXPECT_EQ(p.GetHostVersion(true), 20000);
    // An unknown, empty or null name still counts as identification, and the hooks run once.
    EXPECT_EQ(p.hostInits, 1);
    EXPECT_EQ(p.hostIdentified, 1);
  }
}

TEST(APIBase, ValueFromTheEditor)
{
  TestPlug p;
  p.SendParameterValueFromUI(2, 0.5);  // 1..16: 8.5 rounds to 9
  EXPECT_DOUBLE_EQ(p.GetParam(2)->Value(), 9);
  EXPECT_EQ(p.paramChanges, std::vector<int>{2});
  ASSERT_EQ(p.uiChanges.size(), 1u);
  EXPECT_EQ(p.uiChanges[0], (std::pair<int, EParamSource>{2, kUI}));
  ASSERT_EQ(p.hostInforms.size(), 1u);
  // The host gets the editor's 0.5 as sent, not the stepped value, which would be 8 / 15.
  EXPECT_EQ(p.hostInforms[0], (std::pair<int, double>{2, 0.5}));

  p.SendParameterValueFromUI(99, 0.5);  // no such parameter
  p.SetParameterValue(-1, 0.5);
  EXPECT_EQ(p.paramChanges.size(), 1u);

  p.DirtyParametersFromUI();
  // One more report for each of the four parameters, changed or not.
  EXPECT_EQ(p.hostInforms.size(), 1u + 4u);
}

TEST(APIBase, ValueFromTheHostSideIsOnlyQueued)
{
  TestPlug p;
  p.GetParam(2)->Set(5);
  p.SendParameterValueFromAPI(2, 1.0, true);
  p.SendParameterValueFromAPI(0, 0.25, false);
  // The parameter keeps its 5 until processing takes the queued value.
  EXPECT_DOUBLE_EQ(p.GetParam(2)->Value(), 5);
  ParamTuple t;
  ASSERT_TRUE(p.ParamQueue().Pop(t));
  EXPECT_EQ(t.idx, 2);
  // The flag says that 1.0 is normalised; it is converted before it is queued, so the reader of
  // the queue finds plain values.
  EXPECT_DOUBLE_EQ(t.value, 16);  // the plain value
  ASSERT_TRUE(p.ParamQueue().Pop(t));
  EXPECT_DOUBLE_EQ(t.value, 0.25);
  for (int i = 0; i < 600; ++i) p.SendParameterValueFromAPI(0, 0.5, false);
  // The queue was empty again, so 512 of the 600 fit and the other 88 are dropped without
  // blocking.
  EXPECT_EQ(p.ParamQueue().ElementsAvailable(), 512u);
}

TEST(APIBase, MessagesFromTheEditorAreDeferred)
{
  TestPlug p;
  for (int i = 0; i < 33; ++i) p.SendMidiMsgFromUI(IMidiMsg::NoteOn(i, 1));
  EXPECT_EQ(p.MidiFromEditor().ElementsAvailable(), 32u);
  IMidiMsg m;
  ASSERT_TRUE(p.MidiFromEditor().Pop(m));
  // The oldest message is still in front: a full queue refuses the newcomer and overwrites
  // nothing.
  EXPECT_EQ(m.mData1, 0);

  std::vector<uint8_t> big(600, 0x42);
  p.DeferSysexMsg(ISysEx(0, big.data(), 600));
  // 600 bytes exceed the 512 that an entry holds; the message is dropped whole, since a shortened
  // one would be malformed.
  EXPECT_EQ(p.SysExFromEditor().ElementsAvailable(), 0u);
  p.DeferSysexMsg(ISysEx(0, big.data(), -1));
  p.DeferSysexMsg(ISysEx(0, nullptr, 10));
  EXPECT_EQ(p.SysExFromEditor().ElementsAvailable(), 0u);
  // Exactly 512 bytes is the largest message that fits, and the offset travels with it.
  p.SendSysexMsgFromUI(ISysEx(3, big.data(), 512));
  SysExData d;
  ASSERT_TRUE(p.SysExFromEditor().Pop(d));
  EXPECT_EQ(d.mOffset, 3);
  EXPECT_EQ(d.mSize, 512);
  EXPECT_EQ(d.mData[511], 0x42);
  for (int i = 0; i < 5; ++i) p.DeferSysexMsg(ISysEx(0, big.data(), 10));
  // Four entries are the capacity; the fifth message is dropped.
  EXPECT_EQ(p.SysExFromEditor().ElementsAvailable(), 4u);
}

TEST(APIBase, HostFacingDefaults)
{
  TestPlug p;
  EXPECT_TRUE(p.EditorResizeFromUI(1000, 800, false));
  EXPECT_FALSE(p.EditorResizeFromUI(1000, 800, true));
  EXPECT_EQ(p.GetEditorWidth(), 884);

  KIT_TypedBuf<int> list;
  // A request for none, for all four parameters or for a negative number adds nothing to the list.
  p.OnHostRequestingImportantParameters(0, list);
  p.OnHostRequestingImportantParameters(4, list);
  p.OnHostRequestingImportantParameters(-3, list);
  EXPECT_EQ(list.GetSize(), 0);
  // A smaller number than the plug-in has yields the first indices in order.
  p.OnHostRequestingImportantParameters(2, list);
  ASSERT_EQ(list.GetSize(), 2);
  EXPECT_EQ(list.Get()[0], 0);
  EXPECT_EQ(list.Get()[1], 1);

  EXPECT_TRUE(p.OnHostRequestingSupportedViewConfiguration(30, -30));
  EXPECT_FALSE(p.OnHostRequestingSupportedViewConfiguration(30, 30));
  char text[8] = "xyz";
  EXPECT_FALSE(p.GetMidiNoteText(60, text));
  // The buffer is emptied even though the answer is false, so a caller that ignores the result
  // does not show old text.
  EXPECT_STREQ(text, "");
  int r = 1, g = 2, b = 3;
  p.GetTrackColor(r, g, b);
  EXPECT_EQ(r + g + b, 0);
  EXPECT_EQ(p.GetAAXViewInterface(), nullptr);
  EXPECT_FALSE(p.OnHostRequestingAboutBox());
}

TEST(APIBase, CompareStateAgainstDoubles)
{
  TestPlug p;
  p.GetParam(0)->Set(0.1);
  const double values[5] = {99, 0.1000001, 0, 16, 1};
  // The start counts doubles, so 1 skips the 99. The difference of 1e-7 in the first value is
  // tolerated, the 1e-4 below is not.
  EXPECT_TRUE(p.CompareState((const uint8_t*)values, 1));
  const double off[5] = {99, 0.1001, 0, 16, 1};
  EXPECT_FALSE(p.CompareState((const uint8_t*)off, 1));
}

TEST(APIBase, RestoreStateSendsEveryValueToTheEditor)
{
  TestPlug p;
  p.OnRestoreState();
  ASSERT_EQ(p.uiChanges.size(), 4u);
  // The source is kDelegate, which keeps these changes apart from ones the user makes in the
  // editor.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(p.uiChanges[(size_t)i], (std::pair<int, EParamSource>{i, kDelegate}));
}

}  // namespace
