// The editor delegate: opening and closing the editor, values, messages, MIDI and keys
// for the controls, and the editor's size and state. The graphics context is a stand-in
// is the tests' recording canvas, laid out with a few probe controls.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ICanvas/ICanvasEditorDelegate.h"
#include "IDeck/IDeckByteChunk.h"
#include "IDeck/IDeckMidi.h"
#include "common/recording_canvas.h"
#include "test_preset_plugin.h"

namespace {

using namespace qmtest;
using ideck::icanvas::ICanvas;
using ideck::icanvas::ICEditorDelegate;
using ideck::icanvas::IControl;
using ideck::icanvas::IRECT;

// A control that records what the delegate hands it: values, messages, MIDI and keys.
class ProbeControl : public IControl
{
public:
  ProbeControl(const IRECT& r, const std::vector<int>& params, bool wantsMidi, std::vector<std::string>* log)
      : IControl(r, params), mLog(log)
  {
    SetWantsMidi(wantsMidi);
  }
  void Draw(ICanvas&) override {}
  // The arguments are recorded before the base class handles them, so the tests see exactly what
  // the delegate passed.
  void SetValueFromDelegate(double value, int valIdx) override
  {
    values.push_back({value, valIdx});
    IControl::SetValueFromDelegate(value, valIdx);
  }
  void OnMsgFromDelegate(int msgTag, int, const void*) override { msgs.push_back(msgTag); }
  void OnMidi(const IMidiMsg& m) override { midiNotes.push_back(m.mData1); }
  // Key down answers true and key up false, so a test can tell that the delegate returns the
  // control's own answer.
  bool OnKeyDown(float x, float y, const IKeyPress& key) override
  {
    mLog->push_back("keydown " + std::to_string((int)x) + "," + std::to_string((int)y) + " " + key.utf8);
    return true;
  }
  bool OnKeyUp(float, float, const IKeyPress&) override
  {
    mLog->push_back("keyup");
    return false;
  }

  std::vector<std::pair<double, int>> values;
  std::vector<int> msgs;
  std::vector<int> midiNotes;

private:
  // Shared with the canvas and the plug-in and not owned, so one list shows the order of events
  // across all of them.
  std::vector<std::string>* mLog;
};

// The stand-in platform class: opening lays the controls out and tells the delegate, as
// the platform's does; size changes are written to the test's log.
class EditorCanvas : public RecordingCanvas
{
public:
  EditorCanvas(ICEditorDelegate& d, std::vector<std::string>* testLog) : RecordingCanvas(d, 884, 670), mLog(testLog)
  {
    // The controls must be laid out before OnUIOpen, because opening sends them the parameter
    // values.
    onOpen = [this] {
      mLog->push_back("open");
      GetDelegate()->LayoutUI(this);
      GetDelegate()->OnUIOpen();
    };
    onClose = [this] {
      mLog->push_back("close");
      if (reenterClose) GetDelegate()->CloseWindow();  // a message sent while closing
    };
  }
  // std::to_string prints six decimals, so a scale of 1.5 appears in the log as 1.500000.
  void DrawResize() override
  {
    mLog->push_back("resize " + std::to_string(Width()) + "x" + std::to_string(Height()) + "@" +
                    std::to_string(GetDrawScale()) + " screen " + std::to_string(GetScreenScale()));
  }
  // The cast is unchecked; it holds because the layout function attaches nothing but
  // ProbeControls. The index is the order of attachment, not the tag.
  ProbeControl* Probe(int i) const { return static_cast<ProbeControl*>(GetControl(i)); }
  bool reenterClose = false;

private:
  std::vector<std::string>* mLog;
};

// A plug-in whose editor is the stand-in: three controls, the second bound to parameter 1
// in slot 0 and parameter 2 in slot 1, the first to parameter 2, the third unbound; the
// pointer rests over the third.
class Editor : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The canvas reports its deletion through a static pointer, which lets a test count deletions
    // after the object is gone.
    RecordingCanvas::sDeleted = &deleted;
    plug = std::make_unique<Plug>();
    plug->log = &log;
    plug->SetMakeGraphicsFunc([this]() -> ICanvas* {
      // Counted before the failure check, so a refused request for a context shows up in made as
      // well.
      ++made;
      if (failMake) return nullptr;
      // The delegate deletes the canvas on closing or on its own destruction; last is a plain
      // observer and dangles from then on.
      last = new EditorCanvas(*plug, &log);
      // The point 12, 34 lies inside the third control's 50 by 50 rectangle, so keys go to that
      // control.
      last->mouseX = 12.f;
      last->mouseY = 34.f;
      return last;
    });
    plug->SetLayoutFunc([this](ICanvas* g) {
      log.push_back("layout");
      // Laid out again when the open editor is opened again: a tag taken leaves the control
      // with the caller.
      auto attach = [g](ProbeControl* c, int tag) {
        // AttachControl takes ownership when it succeeds; without this delete, a second layout
        // would leak its three controls.
        if (!g->AttachControl(c, tag)) delete c;
      };
      attach(new ProbeControl(IRECT(100, 100, 110, 110), {2}, true, &log), 100);
      attach(new ProbeControl(IRECT(200, 100, 210, 110), {1, 2}, false, &log), 101);
      attach(new ProbeControl(IRECT(0, 0, 50, 50), {}, true, &log), 102);
    });
  }
  void TearDown() override
  {
    // The plug-in goes first, while the counter and the log it may still write to are alive; then
    // the static pointer is turned away from this fixture's member.
    plug.reset();
    RecordingCanvas::sDeleted = &RecordingCanvas::sDeletedDefault;
  }

  class Plug : public TestPlug
  {
  public:
    // Logged ahead of the base call, so the entry precedes whatever closing the window adds.
    void OnUIClose() override
    {
      log->push_back("uiclose");
      TestPlug::OnUIClose();
    }
    std::vector<std::string>* log = nullptr;
  };

  int Count(const std::string& what) const
  {
    int n = 0;
    for (const std::string& s : log) n += s == what;
    return n;
  }

  // Members are destroyed in reverse order, which would end log before plug although plug holds a
  // pointer to it. TearDown avoids this by resetting plug explicitly.
  std::unique_ptr<Plug> plug;
  std::vector<std::string> log;
  EditorCanvas* last = nullptr;
  int made = 0;
  int deleted = 0;
  bool failMake = false;
};

TEST_F(Editor, ReopenedEditorKeepsTheSizeAndZoomItWasClosedWith)
{
  int parent = 0;
  EXPECT_EQ(plug->OpenWindow(&parent), &parent);
  EXPECT_TRUE(plug->EditorWindowIsOpen());
  EXPECT_EQ(log, (std::vector<std::string>{"open", "layout"}));  // no remembered size yet
  // 1326 by 1005 is 884 by 670 times 1.5, so size and scale agree with each other.
  plug->GetUI()->Resize(1326, 1005, 1.5f, false);  // the user zooms
  plug->CloseWindow();
  EXPECT_EQ(plug->GetUI(), nullptr);
  EXPECT_FALSE(plug->EditorWindowIsOpen());
  EXPECT_EQ(deleted, 1);
  // The size was taken from the canvas before it was deleted; these getters answer without an open
  // editor.
  EXPECT_EQ(plug->GetLastWidth(), 1326);
  EXPECT_EQ(plug->GetLastHeight(), 1005);
  EXPECT_FLOAT_EQ(plug->GetLastScale(), 1.5f);

  log.clear();
  plug->OpenWindow(&parent);
  // A minimum, not an exact size, since the layout and other entries follow the two checked below.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0], "resize 1326x1005@1.500000 screen 1.000000");  // before the window opens
  EXPECT_EQ(log[1], "open");
  EXPECT_EQ(made, 2);

  // Opening again while open only opens the existing context's window.
  plug->OpenWindow(&parent);
  // Still 2: no third canvas was created.
  EXPECT_EQ(made, 2);
}

TEST_F(Editor, CloseArrivingDuringCloseIsIgnored)
{
  plug->OpenWindow(nullptr);
  // The canvas now calls CloseWindow again from inside its own closing. Without a guard that call
  // would recurse or delete the canvas twice.
  last->reenterClose = true;
  plug->CloseWindow();
  // One entry shows that the inner call returned before it reached OnUIClose.
  EXPECT_EQ(Count("uiclose"), 1);
  EXPECT_EQ(Count("close"), 1);
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(plug->GetUI(), nullptr);
  plug->CloseWindow();  // closed: only OnUIClose
  EXPECT_EQ(Count("uiclose"), 2);
  EXPECT_EQ(deleted, 1);
}

TEST_F(Editor, OpeningSendsEveryValueToItsControls)
{
  plug->GetParam(1)->Set(2);  // enum 0..2
  plug->GetParam(2)->Set(16);  // int 1..16
  plug->OpenWindow(nullptr);
  ProbeControl* a = last->Probe(0);
  ProbeControl* b = last->Probe(1);
  // Both parameters are at their upper limit, 2 on 0 .. 2 and 16 on 1 .. 16, so each arrives as
  // 1.0 normalised.
  EXPECT_EQ(a->values, (std::vector<std::pair<double, int>>{{1.0, 0}}));
  // The control bound to two parameters gets one call per slot, with the slot number telling them
  // apart.
  EXPECT_EQ(b->values, (std::vector<std::pair<double, int>>{{1.0, 0}, {1.0, 1}}));
  EXPECT_TRUE(last->Probe(2)->values.empty());
}

TEST_F(Editor, PlainValueOfASteppedParameterReachesEveryBoundSlot)
{
  plug->OpenWindow(nullptr);
  // Opening has already sent values to the bound controls; clearing leaves just those of the call
  // under test.
  for (int i = 0; i < 3; ++i) last->Probe(i)->values.clear();
  plug->uiChanges.clear();
  // 3.6 on 1..16 is stepped to 4, which is (4 - 1) / 15 normalised.
  plug->SendParameterValueFromDelegate(2, 3.6, false);
  EXPECT_EQ(last->Probe(0)->values, (std::vector<std::pair<double, int>>{{0.2, 0}}));
  // The same value arrives under slot 1 here, because parameter 2 is the second in this control's
  // list.
  EXPECT_EQ(last->Probe(1)->values, (std::vector<std::pair<double, int>>{{0.2, 1}}));
  EXPECT_TRUE(last->Probe(2)->values.empty());
  ASSERT_EQ(plug->uiChanges.size(), 1u);
  EXPECT_EQ(plug->uiChanges[0], (std::pair<int, EParamSource>{2, kDelegate}));

  // A normalised value goes through unchanged.
  plug->SendParameterValueFromDelegate(1, 0.5, true);
  EXPECT_EQ(last->Probe(1)->values.back(), (std::pair<double, int>{0.5, 0}));
}

TEST_F(Editor, ClosedEditorOnlyReportsTheChange)
{
  plug->SendParameterValueFromDelegate(2, 3.6, false);
  plug->SendControlValueFromDelegate(100, 0.5);
  plug->SendControlMsgFromDelegate(100, 7);
  plug->SetScreenScale(2.f);
  // With no editor there is no control to take the key, so the host is told it was not used.
  EXPECT_FALSE(plug->OnKeyDown(IKeyPress("a", 0)));
  EXPECT_FALSE(plug->OnKeyUp(IKeyPress("a", 0)));
  plug->SendMidiMsgFromDelegate(IMidiMsg::NoteOn(60, 1));
  // The hooks for the parameter change and for MIDI run even without an editor, and none of the
  // calls creates a canvas.
  EXPECT_EQ(plug->uiChanges.size(), 1u);
  EXPECT_EQ(plug->midiToEditor.size(), 1u);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(made, 0);
}

TEST_F(Editor, TaggedMessagesMidiAndKeys)
{
  plug->OpenWindow(nullptr);
  for (int i = 0; i < 3; ++i) last->Probe(i)->values.clear();
  plug->SendControlValueFromDelegate(101, 0.75);
  plug->SendControlValueFromDelegate(999, 0.75);  // no such tag
  plug->SendControlMsgFromDelegate(102, 5);
  // The value sent by tag reaches slot 0 alone, although this control has two slots; the unknown
  // tag 999 changed nothing.
  EXPECT_EQ(last->Probe(1)->values, (std::vector<std::pair<double, int>>{{0.75, 0}}));
  EXPECT_EQ(last->Probe(2)->msgs, std::vector<int>{5});

  plug->SendMidiMsgFromDelegate(IMidiMsg::NoteOn(61, 100));
  EXPECT_EQ(last->Probe(0)->midiNotes, std::vector<int>{61});
  // This control was built with wantsMidi false, so the note passes it by while its neighbours
  // receive it.
  EXPECT_TRUE(last->Probe(1)->midiNotes.empty());
  EXPECT_EQ(last->Probe(2)->midiNotes, std::vector<int>{61});
  // The plug-in's own hook sees the message once, however many controls took it.
  EXPECT_EQ(plug->midiToEditor.size(), 1u);

  log.clear();
  EXPECT_TRUE(plug->OnKeyDown(IKeyPress("q", 12)));
  EXPECT_FALSE(plug->OnKeyUp(IKeyPress("q", 12)));
  // A new screen scale triggers a resize, yet width, height and draw scale stay as they were.
  plug->SetScreenScale(2.f);
  EXPECT_EQ(log, (std::vector<std::string>{"keydown 12,34 q", "keyup", "resize 884x670@1.000000 screen 2.000000"}));
}

TEST_F(Editor, EditorStateWhileClosedAndOpen)
{
  // Only a width: -1, and a closed editor remembers width, 0 and 0, so the next opening
  // is not resized.
  IByteChunk onlyWidth;
  const int32_t w = 1000;
  onlyWidth.Put(&w);
  // The 4 bytes hold the width; the height at offset 4 is missing, which ends the read with -1.
  EXPECT_EQ(plug->UnserializeEditorState(onlyWidth, 0), -1);
  EXPECT_EQ(plug->GetLastWidth(), 1000);
  EXPECT_EQ(plug->GetLastHeight(), 0);
  EXPECT_EQ(plug->GetLastScale(), 0.f);
  plug->OpenWindow(nullptr);
  EXPECT_EQ(log.front(), "open");

  // While open a complete state resizes the context at once.
  IByteChunk full;
  // One byte in front makes the start position 1, so the result of 13 is 1 plus the 12 bytes of
  // state and not just a length.
  const uint8_t lead = 0;
  full.Put(&lead);
  const int32_t h = 800;
  const float s = 0.5f;
  full.Put(&w);
  full.Put(&h);
  full.Put(&s);
  EXPECT_EQ(plug->UnserializeEditorState(full, 1), 13);
  EXPECT_EQ(log.back(), "resize 1000x800@0.500000 screen 1.000000");

  IByteChunk out;
  ASSERT_TRUE(plug->SerializeEditorState(out));
  ASSERT_EQ(out.Size(), 12);
  int32_t rw = 0, rh = 0;
  float rs = 0;
  // Evaluated from the inside out: each Get returns the position behind what it read, giving width
  // at 0, height at 4 and scale at 8.
  out.Get(&rs, out.Get(&rh, out.Get(&rw, 0)));
  EXPECT_EQ(rw, 1000);
  EXPECT_EQ(rh, 800);
  EXPECT_EQ(rs, 0.5f);

  // A state with a zero scale changes nothing while open.
  IByteChunk zero;
  const float z = 0.f;
  zero.Put(&w);
  zero.Put(&h);
  zero.Put(&z);
  const size_t n = log.size();
  // The state is read to its end and the position moves on as usual; the zero scale just keeps it
  // from being applied.
  EXPECT_EQ(plug->UnserializeEditorState(zero, 0), 12);
  EXPECT_EQ(log.size(), n);

  // Closed: the state read becomes what the next opening uses.
  plug->CloseWindow();
  EXPECT_EQ(plug->UnserializeEditorState(full, 1), 13);
  // Cleared after the state was read, so the resize checked below belongs to the opening.
  log.clear();
  plug->OpenWindow(nullptr);
  EXPECT_EQ(log.front(), "resize 1000x800@0.500000 screen 1.000000");
}

TEST_F(Editor, NoContextMeansNoEditor)
{
  failMake = true;
  EXPECT_EQ(plug->OpenWindow(nullptr), nullptr);
  EXPECT_EQ(plug->GetUI(), nullptr);
  // The factory was asked once and returned null; the delegate is left without a context and does
  // not try again.
  EXPECT_EQ(made, 1);

  failMake = false;
  // With no factory to call, CreateGraphics gives null, and opening fails in the same way as with
  // a factory that returns null.
  ICEditorDelegate::MakeGraphicsFunc none;
  plug->SetMakeGraphicsFunc(none);
  EXPECT_EQ(plug->CreateGraphics(), nullptr);
  EXPECT_EQ(plug->OpenWindow(nullptr), nullptr);
}

TEST_F(Editor, DestroyingThePluginDeletesAnOpenEditorWithoutClosingIt)
{
  plug->OpenWindow(nullptr);
  // The log belongs to the fixture and outlives the plug-in, so it can still be searched
  // afterwards.
  plug.reset();
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(Count("uiclose"), 0);
}

// ---- the delegate's own defaults, without an editor

class LogDelegate : public ICEditorDelegate
{
public:
  explicit LogDelegate(int n) : ICEditorDelegate(n) {}
  void BeginInformHostOfParamChangeFromUI(int) override {}
  void EndInformHostOfParamChangeFromUI(int) override {}
  void OnParamChange(int idx, EParamSource source, int offset) override
  {
    // The entries carry the enum's number: kPresetRecall prints as 2. An offset of -1 marks a
    // change without a sample position.
    log.push_back("change " + std::to_string(idx) + " " + std::to_string(source) + " " + std::to_string(offset));
  }
  void OnParamChangeUI(int idx, EParamSource source) override
  {
    log.push_back("ui " + std::to_string(idx) + " " + std::to_string(source));
  }
  bool OnMessage(int msgTag, int ctrlTag, int, const void*) override
  {
    log.push_back("msg " + std::to_string(msgTag) + " " + std::to_string(ctrlTag));
    // Answering true tells the sender that the message was handled.
    return true;
  }
  std::vector<std::string> log;
};

TEST(EditorDelegate, ParamResetTellsEachParameterInTurn)
{
  LogDelegate d(2);
  d.OnParamReset(kPresetRecall);
  // A parameter gets both calls, processing side first and editor side second, before the next one
  // has its turn.
  EXPECT_EQ(d.log, (std::vector<std::string>{"change 0 2 -1", "ui 0 2", "change 1 2 -1", "ui 1 2"}));
}

TEST(EditorDelegate, DefaultsOfTheBaseLayer)
{
  LogDelegate d(3);
  EXPECT_EQ(d.NParams(), 3);
  // An index one past the last gives null instead of reading outside the list.
  EXPECT_EQ(d.GetParam(3), nullptr);
  EXPECT_EQ(d.GetMinWidth(), 10);
  EXPECT_EQ(d.GetMaxHeight(), 100000);
  d.SendArbitraryMsgFromDelegate(9);
  // The qualified name bypasses the override in ICEditorDelegate. The base version has no controls
  // and hands the message to OnMessage with the control's tag.
  d.IEditorDelegate::SendControlMsgFromDelegate(4, 8);
  d.IEditorDelegate::SendParameterValueFromUI(1, 1.0);
  EXPECT_EQ(d.GetParam(1)->Value(), 1.0);
  // A message for no particular control carries the tag -1. The value from the editor logs just
  // "ui 1 3", without an OnParamChange.
  EXPECT_EQ(d.log, (std::vector<std::string>{"msg 9 -1", "msg 8 4", "ui 1 3"}));
  EXPECT_FALSE(d.EditorResizeFromUI(1, 1, true));
  IByteChunk c;
  EXPECT_TRUE(d.IEditorDelegate::SerializeEditorState(c));
  EXPECT_EQ(c.Size(), 0);
  // The base layer stores nothing and so reads nothing: the start position comes back unchanged.
  EXPECT_EQ(d.IEditorDelegate::UnserializeEditorState(c, 5), 5);
}

TEST(EditorDelegate, ConstrainEditorResize)
{
  TestPlug p;  // 294 .. 2652 by 223 .. 2010
  struct Case
  {
    int w, h, ew, eh;
    bool ok;
  };
  // Each side is limited by itself: 5000 by 100 becomes 2652 by 223. The result is false as soon
  // as one side had to move; values exactly on a limit are accepted.
  const Case cases[] = {{5000, 100, 2652, 223, false},
                        {884, 670, 884, 670, true},
                        {294, 2010, 294, 2010, true},
                        {293, 700, 294, 700, false},
                        {900, 2011, 900, 2010, false}};
  for (const Case& c : cases)
  {
    int w = c.w, h = c.h;
    EXPECT_EQ(p.ConstrainEditorResize(w, h), c.ok) << c.w << "x" << c.h;
    EXPECT_EQ(w, c.ew);
    EXPECT_EQ(h, c.eh);
  }
}

TEST(EditorDelegate, SizeLimitsAreOrdered)
{
  LogDelegate d(0);
  // Both pairs are given with the larger value first and come back swapped into order.
  d.SetSizeConstraints(2652, 294, 2010, 223);
  EXPECT_EQ(d.GetMinWidth(), 294);
  EXPECT_EQ(d.GetMaxWidth(), 2652);
  EXPECT_EQ(d.GetMinHeight(), 223);
  EXPECT_EQ(d.GetMaxHeight(), 2010);
}

TEST(EditorDelegate, KeyPressTextIsBoundedAndTerminated)
{
  // Four bytes of text are kept, followed by the terminator; longer input is cut, not refused.
  IKeyPress k("abcdefg", 4, true, false, true);
  EXPECT_STREQ(k.utf8, "abcd");
  EXPECT_EQ(k.VK, 4);
  EXPECT_TRUE(k.S);
  EXPECT_FALSE(k.C);
  EXPECT_TRUE(k.A);
  // A null text is taken as an empty one.
  IKeyPress none(nullptr, 1);
  EXPECT_STREQ(none.utf8, "");
}

}  // namespace
