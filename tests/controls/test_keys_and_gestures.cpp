// The computer-keyboard MIDI handler (notes, key repeat, octave shifts and the notes they
// release) and gesture regions beside controls that want gestures.
#include "IDeck/IDeckMidi.h"
#include "icanvas/canvas_fixture.h"

namespace qmtest {
namespace {

class Qwerty : public CanvasTest
{
protected:
  Qwerty()
  {
    g->SetQwertyMidiKeyHandlerFunc([this](const ideck::IMidiMsg& m) {
      sent.push_back(std::to_string(m.mStatus == 0x90   ? 1
                                    : m.mStatus == 0x80 ? 0
                                                        : -1) +
                     ":" + std::to_string(m.mData1) + ":" + std::to_string(m.mData2));
    });
    // The octave is shared by the whole process: bring it back to the start, 48.
    for (int i = 0; i < 7; ++i) Key('Z', false);
    Key('X', false);
    Key('X', false);
    sent.clear();
  }
  bool Key(int vk, bool up) { return up ? g->OnKeyUp(0, 0, IKeyPress("", vk)) : g->OnKeyDown(0, 0, IKeyPress("", vk)); }
  std::vector<std::string> sent;  // on/off:note:velocity
};

TEST_F(Qwerty, LettersPlayNotesAndTwoKeysShiftTheOctave)
{
  struct Step
  {
    char key;
    bool up;
    std::vector<std::string> sends;
  };
  const Step steps[] = {
    {'A', false, {"1:48:127"}},
    {'A', false, {}},  // key repeat
    {'A', true, {"0:48:0"}},
    {'A', true, {}},  // nothing is held
    {'W', false, {"1:49:127"}},
    {'L', false, {"1:62:127"}},
    {'X', false, {"0:49:0", "0:62:0"}},  // the held notes end, lowest first
    {'W', true, {}},  // held across the shift: nothing
    {'A', false, {"1:60:127"}},
    {'A', true, {"0:60:0"}},
    {'X', true, {}},
    {'Q', false, {}},
    {'B', false, {}},
    {'1', false, {}},
    {'Z', false, {}},
    {'Z', false, {}},
    {'Z', false, {}},
    {'Z', false, {}},  // 48, 36, 24, 24
    {'A', false, {"1:24:127"}},
    {'A', true, {"0:24:0"}},
    {'X', false, {}},
    {'X', false, {}},
    {'X', false, {}},
    {'X', false, {}},
    {'X', false, {}},
    {'X', false, {}},  // 96 and no further
    {'L', false, {"1:110:127"}},
    {'L', true, {"0:110:0"}},
  };
  for (const Step& s : steps)
  {
    sent.clear();
    EXPECT_TRUE(Key(s.key, s.up)) << "every key counts as handled";
    EXPECT_EQ(sent, s.sends) << s.key << (s.up ? " up" : " down");
  }
}

TEST_F(Qwerty, AControlThatTakesTheKeyComesFirst)
{
  Probe* background = Add("background", g->GetBounds());
  background->handlesKeys = true;  // never asked: keys over the background go to the handler
  Probe* p = Add("p", IRECT(0, 0, 10, 10));
  p->handlesKeys = true;
  EXPECT_TRUE(g->OnKeyDown(5, 5, IKeyPress("a", 'A')));
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(g->OnKeyDown(55, 55, IKeyPress("a", 'A')));
  EXPECT_EQ(sent, std::vector<std::string>{"1:48:127"});
  g->OnKeyUp(55, 55, IKeyPress("a", 'A'));
}

class Gestures : public CanvasTest
{
protected:
  IGestureInfo At(float x, float y, EGestureType type = kPinch)
  {
    IGestureInfo i;
    i.x = x, i.y = y, i.type = type;
    return i;
  }
  std::vector<std::string> calls;
};

TEST_F(Gestures, ControlsThatWantGesturesComeBeforeRegionsAndEarlierRegionsWin)
{
  Probe* p = Add("p", IRECT(0, 0, 50, 50));
  p->AttachGestureRecognizer(kPinch, [&](IControl*, const IGestureInfo&) { calls.push_back("control"); });
  p->AttachGestureRecognizer(kPinch, [&](IControl*, const IGestureInfo&) { calls.push_back("second handler"); });
  g->AttachGestureRecognizerToRegion(IRECT(0, 0, 100, 100), kPinch, [&](IControl* c, const IGestureInfo&) {
    calls.push_back(c ? "region 0 with a control" : "region 0");
  });
  g->AttachGestureRecognizerToRegion(IRECT(50, 50, 150, 150), kRotate,
                                     [&](IControl*, const IGestureInfo&) { calls.push_back("region 1"); });
  EXPECT_EQ(g->GetRegisteredGestures(), (std::vector<EGestureType>{kPinch, kRotate}));

  const struct
  {
    float x, y;
    bool responds;
    std::vector<std::string> calls;
  } cases[] = {
    {10, 10, true, {"control"}},  // over the control and region 0
    {75, 75, true, {"region 0"}},  // over both regions
    {120, 120, true, {"region 1"}},  //
    {300, 200, false, {}},  // nothing there
  };
  for (const auto& c : cases)
  {
    calls.clear();
    EXPECT_EQ(g->RespondsToGesture(c.x, c.y), c.responds) << c.x;
    g->OnGestureRecognized(At(c.x, c.y));
    EXPECT_EQ(calls, c.calls) << c.x;
  }

  // An animating control does not want gestures: the region takes it.
  p->SetAnimation([](IControl*) {}, 1000);
  calls.clear();
  g->OnGestureRecognized(At(10, 10));
  EXPECT_EQ(calls, std::vector<std::string>{"region 0"});

  g->ClearGestureRegions();
  calls.clear();
  EXPECT_FALSE(g->RespondsToGesture(75, 75));
  g->OnGestureRecognized(At(75, 75));
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(g->GetRegisteredGestures().size(), 2u) << "the registered types stay";
}

}  // namespace
}  // namespace qmtest
