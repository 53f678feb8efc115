// The drawn text entry, headless through the graphics context: opening over a prompt with the
// text selected, editing keys, the character filter of numeric parameters, pointer selection,
// the clipboard and its edit menu, the caret blink, and commit, click-outside and dismissal
// reaching the control that asked for the value.
#include "ICanvas/Controls/ITextEntryControl.h"
#include "icanvas/canvas_fixture.h"
#include "platform/Testing.h"

namespace qmtest {
namespace {

// Virtual-key codes of the window layer.
enum : int
{
  kBack = 0x08,
  kTab = 0x09,
  kReturn = 0x0D,
  kEscape = 0x1B,
  kEnd = 0x23,
  kHome = 0x24,
  kLeft = 0x25,
  kUp = 0x26,
  kRight = 0x27,
  kDown = 0x28,
  kInsert = 0x2D,
  kDelete = 0x2E,
  kNumpad7 = 0x67,
  kPlusKey = 0xBB,
  kMinusKey = 0xBD,
  kPeriodKey = 0xBE,
};

struct K
{
  int vk;
  const char* text = "";
  bool shift = false;
  bool ctrl = false;
};

class TextEntry : public CanvasTest
{
protected:
  TextEntry()
  {
    g->AttachTextEntryControl();
    entry = g->GetTextEntryControl();
    owner = Add("owner", IRECT(10, 10, 110, 30));
  }
  // Opens the field over (0, 0, 100, 20) for the owner's value slot (or none).
  void Open(const char* text, int valIdx = -1, IText style = DEFAULT_TEXT)
  {
    g->CreateTextEntry(*owner, style, IRECT(0, 0, 100, 20), text, valIdx);
  }
  bool Press(const K& k)
  {
    IKeyPress key(k.text, k.vk, k.shift, k.ctrl);
    return g->OnKeyDown(0, 0, key);
  }
  // Presses keys; a single character stands for its key unless spelt out as a K.
  void Type(const std::string& chars)
  {
    for (char c : chars)
    {
      const char text[2] = {c, 0};
      const int vk = c >= 'a' && c <= 'z' ? c - 'a' + 'A'
                     : c == '.'           ? (int)kPeriodKey
                     : c == '-'           ? (int)kMinusKey
                                          : (int)c;
      Press({vk, text});
    }
  }
  std::string Clipboard()
  {
    KIT_String s;
    g->GetTextFromClipboard(s);
    return s.Get();
  }
  ITextEntryControl* entry = nullptr;
  Probe* owner = nullptr;
};

TEST_F(TextEntry, OpeningSelectsTheTextAndTypingReplacesIt)
{
  Open("hello");
  EXPECT_TRUE(entry->IsEditing());
  EXPECT_EQ(g->GetControlInTextEntry(), owner);
  EXPECT_TRUE(g->Lines("textentry").empty()) << "the platform's field stays closed";
  EXPECT_EQ(entry->GetRECT(), IRECT(0, 0, 100, 20));
  EXPECT_EQ(entry->GetStr(), "hello");
  EXPECT_EQ(entry->SelectionStart(), 0);
  EXPECT_EQ(entry->SelectionEnd(), 5);
  EXPECT_EQ(entry->Cursor(), 0);
  EXPECT_TRUE(entry->CaretVisible());
  EXPECT_TRUE(Press({'X', "x"}));
  EXPECT_EQ(entry->GetStr(), "x");
  EXPECT_EQ(entry->Cursor(), 1);

  EXPECT_TRUE(Press({kReturn, "\r"}));
  EXPECT_EQ(events, std::vector<std::string>{"owner text x"});
  EXPECT_FALSE(entry->IsEditing());
  EXPECT_TRUE(entry->GetRECT().Empty());
  EXPECT_EQ(g->GetControlInTextEntry(), nullptr);
}

// Each row starts from "ab cd" with the cursor at its end.
TEST_F(TextEntry, EditingKeys)
{
  const struct
  {
    const char* what;
    std::vector<K> keys;
    const char* text;
    int cursor;
    int selStart, selEnd;
  } cases[] = {
    {"backspace", {{kBack}}, "ab c", 4, 4, 4},
    {"delete after the cursor", {{kLeft}, {kLeft}, {kDelete}}, "ab d", 3, 3, 3},
    {"home then type", {{kHome}, {'X', "x"}}, "xab cd", 1, 1, 1},
    {"up and down move like left and right", {{kUp}, {kUp}, {kDown}, {'X', "x"}}, "ab cxd", 5, 5, 5},
    {"shift extends the selection", {{kLeft, "", true}, {kLeft, "", true}}, "ab cd", 3, 3, 5},
    {"a selection is deleted as one", {{kLeft, "", true}, {kLeft, "", true}, {kBack}}, "ab ", 3, 3, 3},
    {"control+home is the start of the text", {{kHome, "", false, true}}, "ab cd", 0, 0, 0},
    {"control+left is the previous word", {{kLeft, "", false, true}}, "ab cd", 3, 3, 3},
    {"control+right is the next word", {{kHome}, {kRight, "", false, true}}, "ab cd", 3, 3, 3},
    {"insert toggles overwriting", {{kHome}, {kInsert}, {'X', "x"}, {'Y', "y"}}, "xy cd", 2, 2, 2},
    {"undo restores the previous text", {{'X', "x"}, {'Z', "z", false, true}}, "ab cd", 5, 5, 5},
    {"redo repeats it", {{'X', "x"}, {'Z', "z", false, true}, {'Z', "Z", true, true}}, "ab cdx", 6, 6, 6},
    {"control+a selects all, typing replaces", {{'A', "a", false, true}, {'Q', "q"}}, "q", 1, 1, 1},
    {"space", {{' ', " "}}, "ab cd ", 6, 6, 6},
    {"a control key with another letter types nothing", {{'B', "b", false, true}}, "ab cd", 5, 5, 5},
  };
  for (const auto& c : cases)
  {
    Open("ab cd");
    Press({kEnd});
    for (const K& k : c.keys) Press(k);
    EXPECT_EQ(entry->GetStr(), c.text) << c.what;
    EXPECT_EQ(entry->Cursor(), c.cursor) << c.what;
    if (c.selStart != c.selEnd)
    {
      EXPECT_EQ(entry->SelectionStart(), c.selStart) << c.what;
      EXPECT_EQ(entry->SelectionEnd(), c.selEnd) << c.what;
    }
    else
    {
      EXPECT_EQ(entry->SelectionStart(), entry->SelectionEnd()) << c.what << ": no selection";
    }
    entry->DismissEdit();
  }
}

TEST_F(TextEntry, UnhandledKeysAreLeftToTheCaller)
{
  Open("ab");
  Press({kEnd});
  EXPECT_FALSE(Press({kTab, "\t"}));
  EXPECT_FALSE(Press({kRight})) << "a key that changes nothing is not handled";
  EXPECT_TRUE(Press({kLeft})) << "a key that moves the cursor is";
}

// The character filter follows the kind of the edited control's first parameter: whole
// numbers take digits and signs, real numbers also the point, anything else every character.
TEST_F(TextEntry, NumericParametersTakeOnlyTheirCharacters)
{
  const K letter{'A', "a"}, digit{'5', "5"}, shiftedDigit{'1', "!", true}, numpad{kNumpad7, "7"}, minus{kMinusKey, "-"},
    plus{kPlusKey, "+", true}, point{kPeriodKey, "."};
  const struct
  {
    const char* what;
    int param;  // -1: the owner has none
    K key;
    bool taken;
  } cases[] = {
    {"letter, switch", 3, letter, false},
    {"digit, switch", 3, digit, true},
    {"shifted digit, switch", 3, shiftedDigit, false},
    {"keypad digit, switch", 3, numpad, true},
    {"minus, switch", 3, minus, true},
    {"plus, switch", 3, plus, true},
    {"point, switch", 3, point, false},
    {"point, list", 0, point, false},
    {"point, real", 2, point, true},
    {"letter, real", 2, letter, false},
    {"letter, no parameter", -1, letter, true},
    {"shifted digit, no parameter", -1, shiftedDigit, true},
  };
  for (const auto& c : cases)
  {
    owner->SetParamIdx(c.param);
    Open("", c.param >= 0 ? 0 : -1);
    EXPECT_EQ(Press(c.key), c.taken) << c.what;
    EXPECT_EQ(entry->GetStr(), c.taken ? std::string(c.key.text) : "") << c.what;
    entry->DismissEdit();
  }
  owner->SetParamIdx(2);
  Open("", 0);
  Press(point);
  EXPECT_TRUE(Press(point)) << "a second point is taken too";
  EXPECT_EQ(entry->GetStr(), "..");
}

TEST_F(TextEntry, CommitClickOutsideAndEscapeReachTheOwner)
{
  owner->SetParamIdx(2);  // Cutoff, 0..1
  owner->EnablePrompt();
  owner->PromptUserInput(0);
  ASSERT_TRUE(entry->IsEditing()) << "the prompt opens the drawn field";
  EXPECT_TRUE(owner->GetRECT().Contains(entry->GetRECT()));
  plug.log.clear();
  Type("0.25");
  Press({kReturn, "\r"});
  EXPECT_DOUBLE_EQ(owner->GetValue(), 0.25);
  EXPECT_EQ(plug.log, std::vector<std::string>{"value 2 0.25"});

  // Escape sends nothing and leaves the value.
  owner->PromptUserInput(0);
  Type("0.75");
  plug.log.clear();
  EXPECT_TRUE(Press({kEscape, "\x1b"}));
  EXPECT_DOUBLE_EQ(owner->GetValue(), 0.25);
  EXPECT_TRUE(plug.log.empty());
  EXPECT_EQ(g->GetControlInTextEntry(), nullptr);
  EXPECT_FALSE(entry->IsEditing());

  // A click outside the field commits, even an unchanged text; every pointer event goes to
  // the open field, so the control under the click sees nothing.
  owner->PromptUserInput(0);
  Add("other", IRECT(200, 200, 240, 240));
  events.clear();
  const std::string shown = entry->GetStr();  // the value as the parameter displays it
  plug.log.clear();
  Down(220, 220);
  Up(220, 220);
  EXPECT_FALSE(entry->IsEditing());
  EXPECT_EQ(g->GetControlInTextEntry(), nullptr);
  EXPECT_DOUBLE_EQ(owner->GetValue(), std::stod(shown));
  EXPECT_EQ(plug.log.size(), 1u) << "the unchanged text is sent";
  for (const std::string& e : events) EXPECT_EQ(e.rfind("other down", 0), std::string::npos) << e;
}

// "abcd" at 14 points is 28 wide in the recording canvas; centred in (0, 0, 100, 20) it
// runs from 36 to 64, 7 per character.
TEST_F(TextEntry, PointerPlacesTheCursorAndSelects)
{
  Open("abcd");
  EXPECT_FLOAT_EQ(entry->TextLeft(), 36.f) << "position 0 is the left end of the centred text";
  Down(51, 10);  // in the third character, nearer its left edge
  EXPECT_EQ(entry->Cursor(), 2);
  EXPECT_EQ(entry->SelectionStart(), entry->SelectionEnd());
  Drag(62, 10, 11, 0);
  Up(62, 10);
  EXPECT_EQ(entry->SelectionStart(), 2);
  EXPECT_EQ(entry->SelectionEnd(), 4);
  EXPECT_TRUE(entry->IsEditing());
  Down(20, 10);  // left of the text, inside the field
  EXPECT_EQ(entry->Cursor(), 0);
  Up(20, 10);
  g->OnMouseDblClick(40, 10, IMouseMod(true));
  EXPECT_EQ(entry->SelectionStart(), 0);
  EXPECT_EQ(entry->SelectionEnd(), 4);

  IText near = DEFAULT_TEXT;
  near.mAlign = kAlignNear;
  entry->DismissEdit();
  Open("abcd", -1, near);
  EXPECT_FLOAT_EQ(entry->TextLeft(), 0.f);
}

TEST_F(TextEntry, ClipboardKeysAndTheEditMenu)
{
  Open("hello world");
  Press({kHome});
  for (int i = 0; i < 5; ++i) Press({kRight, "", true});
  Press({'C', "c", false, true});
  EXPECT_EQ(Clipboard(), "hello");
  Press({'X', "x", false, true});
  EXPECT_EQ(entry->GetStr(), " world");
  Press({kEnd});
  Press({'V', "v", false, true});
  EXPECT_EQ(entry->GetStr(), " worldhello");
  EXPECT_EQ(entry->Cursor(), 11);

  // The right button opens Cut, Copy, Paste through the context's menu.
  g->SetTextInClipboard("");
  platform::testing::SetMenuAnswer(2);
  Down(50, 10, IMouseMod(false, true));
  EXPECT_EQ(g->Lines("menu"), std::vector<std::string>{"menu '' Cut|Copy|Paste at 50,10,50,10"});
  ASSERT_TRUE(g->WaitForCompletion());
  EXPECT_EQ(entry->GetStr(), " worldhello") << "pasting an empty clipboard changes nothing";
  EXPECT_TRUE(entry->IsEditing());

  Press({'A', "a", false, true});
  platform::testing::SetMenuAnswer(0);
  Down(50, 10, IMouseMod(false, true));
  ASSERT_TRUE(g->WaitForCompletion());
  EXPECT_EQ(entry->GetStr(), "");
  EXPECT_EQ(Clipboard(), " worldhello");
}

TEST_F(TextEntry, DrawsSelectionTextAndABlinkingCaret)
{
  IText style = DEFAULT_TEXT;
  style.mTextEntryBGColor = COLOR_WHITE;
  style.mTextEntryFGColor = COLOR_RED;
  Open("abcd", -1, style);
  g->log.clear();
  entry->Draw(*g);
  // Background, the selection band under all four characters at a fifth of the weight, text.
  EXPECT_EQ(g->Lines("fill"), (std::vector<std::string>{"fill (255,255,255,255) rule0", "fill (255,255,0,0) rule0"}));
  EXPECT_EQ(g->Lines("text"), std::vector<std::string>{"text 'abcd' 0,0,100,20"});

  Press({kEnd});
  ASSERT_TRUE(entry->CaretVisible());
  g->log.clear();
  entry->Draw(*g);
  EXPECT_EQ(g->Lines("fill").size(), 2u) << "background and a caret";
  // The caret is one pixel wide at the end of the text (x = 64).
  const std::string caret = "move " + Fmt(63.f) + "," + Fmt(4.4f);
  EXPECT_NE(std::find(g->log.begin(), g->log.end(), caret), g->log.end()) << ::testing::PrintToString(g->log);

  // The blink: each cycle's end starts the next while editing; after closing it stops.
  entry->OnEndAnimation();
  EXPECT_TRUE(entry->CaretVisible());
  EXPECT_TRUE(entry->GetAnimationFunction());
  entry->DismissEdit();
  entry->OnEndAnimation();
  EXPECT_FALSE(entry->GetAnimationFunction()) << "a closed field stops redrawing";
}

}  // namespace
}  // namespace qmtest

namespace qmtest {
namespace {

// Text from outside is never lost on its way through the field: malformed UTF-8 shows as
// everywhere (each bad byte as its Latin-1 character), a character beyond one UTF-16 unit goes in whole (as its pair), and a Backspace
// that leaves half of a pair behind keeps the rest of the text.
TEST_F(TextEntry, TextThatIsNotPlainSurvivesEditing)
{
  const struct
  {
    const char* open;
    std::vector<K> keys;
    const char* committed;
  } cases[] = {
    {"ab\xff"
     "cd",
     {},
     "ab\xC3\xBF"
     "cd"},
    {"x", {{kEnd}, {'E', "\xF0\x9F\x98\x80"}}, "x\xF0\x9F\x98\x80"},
    {"x", {{kEnd}, {'E', "\xF0\x9F\x98\x80"}, {kBack}}, "x\xEF\xBF\xBD"},
    {"x", {{kEnd}, {'E', "\xED\xA0\x80"}}, "x\xC3\xAD"},  // a surrogate in UTF-8 is malformed: its first byte
    {"\xF0\x9F\x8E\xB9z", {{kEnd}, {kLeft}, {kBack}, {kBack}}, "z"},
  };
  for (const auto& c : cases)
  {
    Open(c.open);
    for (const K& k : c.keys) Press(k);
    events.clear();
    Press({kReturn, "\r"});
    EXPECT_EQ(events, std::vector<std::string>{std::string("owner text ") + c.committed}) << c.open;
  }
  // Each opening starts a new history: undo never reaches into the last edit's text.
  Open("a long name");
  Type("zz");
  Press({kEscape});
  Open("");
  EXPECT_FALSE(Press({'Z', "z", false, true}) && !entry->GetStr().empty());
  EXPECT_EQ(entry->GetStr(), "");
  // Undo keeps the selection within the text it restores.
  Open("ab");
  Type("x");
  Press({'A', "a", false, true});
  Press({'Z', "z", false, true});
  EXPECT_LE(entry->SelectionEnd(), (int)entry->GetStr().size());
  Press({kEscape});
  Open("x");
  Press({kEnd});
  Press({'E', "\xF0\x9F\x98\x80"});
  Press({'Z', "z", false, true});
  EXPECT_EQ(entry->GetStr(), "x") << "one undo takes the whole character back";
  Press({kEscape});
}

}  // namespace
}  // namespace qmtest
