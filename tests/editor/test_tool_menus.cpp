// The step row tool menus, driven by presses on their buttons: their items, and each tool's
// effect on the shown bank's row and on nothing else.
#include <algorithm>
#include <cstdio>

#include "menu_rig.h"

namespace qmmenu {
namespace {

// Presses on the step row tool buttons are checked two ways here: the menu each button holds, and
// the step values a chosen item leaves behind. The fixture finds a button by its identifier and
// reads or writes steps straight through the instrument's parameters, so results are compared
// without going through the drawn controls. These numbers are offsets from identifier -2188, kSkip
// being -2188 and kMute -2193; they are not the Quavermill::kRow constants, so the tables below
// carry both.
constexpr int kSkip = 0, kPitch = 1, kOctave = 2, kVelocity = 3, kGate = 4, kMute = 5;

class ToolMenus : public MenuRig
{
protected:
  // The identifier has to match as well as the type, since the options button is an IHMOptionMenu
  // too. Gives null when no control matches.
  IHMOptionMenu* Button(int row) const
  {
    for (int i = 0; i < canvas->NControls(); ++i)
      if (auto* c = dynamic_cast<IHMOptionMenu*>(canvas->GetControl(i)); c && c->GetIdentifier() == -2188 - row)
        return c;
    return nullptr;
  }
  // A row's steps lie bank after bank, 16 to a bank: bank 2, step 3 is at rowIndex(row) + 35.
  // Banks and steps count from 0, while the menu texts count steps from 1.
  double Step(int row, int bank, int s) const
  {
    return plug->getParameter(Quavermill::rowIndex(row) + 16 * bank + s)->Value();
  }
  // Sets the parameter's value without calling OnParamChange.
  void SetStep(int row, int bank, int s, double v)
  {
    plug->getParameter(Quavermill::rowIndex(row) + 16 * bank + s)->Set(v);
  }
  // One row of a bank as text, for compact expectations.
  std::string Row(int row, int bank) const
  {
    std::string out;
    for (int s = 0; s < 16; ++s)
    {
      char v[16];
      // %g drops trailing zeros and rounds to six significant digits, so 0.99 compares as text
      // without floating point noise.
      snprintf(v, sizeof(v), "%s%g", s ? " " : "", Step(row, bank, s));
      out += v;
    }
    return out;
  }
};

TEST_F(ToolMenus, EachButtonHasItsMenu)
{
  const struct
  {
    int row;
    int items;
    // Separators count as items, so they shift the numbers after them: in the pitch menu the
    // transposition is the item number minus 14, with the separator at 14 itself.
    std::vector<int> separators;
    std::vector<std::pair<int, const char*>> texts;
  } cases[] = {
    {kSkip,
     14,
     {5, 11},
     {{0, "Enable all steps"},
      {4, "Enable steps 9 - 16"},
      {8, "Disable all even steps"},
      {12, "Invert"},
      {13, "Randomize"}}},
    {kPitch,
     26,
     {2, 14},
     {{0, "Set to 0"}, {3, "Transpose -11"}, {13, "Transpose -1"}, {15, "Transpose +1"}, {25, "Transpose +11"}}},
    {kOctave, 8, {2, 5}, {{3, "Transpose -2 Octaves"}, {7, "Transpose +2 Octaves"}}},
    {kVelocity, 10, {2, 6}, {{0, "Set to 100"}, {3, "Minus 50"}, {9, "Plus 50"}}},
    {kGate, 13, {5, 9}, {{3, "Set to Tie"}, {4, "Randomize"}, {6, "Minus 0.50"}, {12, "Plus 0.50"}}},
    {kMute, 14, {5, 11}, {{0, "Mute all steps"}, {10, "Unmute steps 9 - 16"}, {12, "Invert"}}},
  };
  for (const auto& c : cases)
  {
    IHMOptionMenu* b = Button(c.row);
    // Must end the test here, as the button is dereferenced next.
    ASSERT_NE(b, nullptr) << c.row;
    const IPopupMenu& m = b->GetMenu();
    EXPECT_EQ(m.NItems(), c.items) << c.row;
    for (int i = 0; i < m.NItems(); ++i)
    {
      const bool separator = std::find(c.separators.begin(), c.separators.end(), i) != c.separators.end();
      EXPECT_EQ(m.GetItem(i)->GetIsSeparator(), separator) << c.row << " item " << i;
      EXPECT_EQ(*m.GetItemText(i) == 0, separator) << c.row << " item " << i;
    }
    for (const auto& [i, text] : c.texts) EXPECT_STREQ(m.GetItemText(i), text) << c.row << " item " << i;
  }
  // Another identifier has an empty menu.
  EXPECT_EQ(IHMOptionMenu(IRECT(0, 0, 1, 1), -2194).GetMenu().NItems(), 0);
}

TEST_F(ToolMenus, ToolsChangeTheShownBanksRowAndNothingElse)
{
  const std::string zeros = "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0";
  // The order of the cases matters: only the skip and mute rows are reset before each one, the
  // other rows carry on from the previous result. Pitch goes from 0 to -1 with item 13, then to 10
  // with item 25 (+11).
  const struct
  {
    int row;  // the button
    int item;
    int changed;  // the step row that changes
    std::string result;
  } cases[] = {
    {kSkip, 1, Quavermill::kRowSkip, "0 0 0 1 0 0 0 1 0 0 0 1 0 0 0 1"},  // enable the odd: 1, 3, ..
    {kSkip, 12, Quavermill::kRowSkip, "1 1 0 0 1 1 0 0 1 1 0 0 1 1 0 0"},  // invert
    {kSkip, 9, Quavermill::kRowSkip, "1 1 1 1 1 1 1 1 0 0 1 1 0 0 1 1"},  // disable 1 - 8
    {kMute, 7, Quavermill::kRowMute, "0 1 0 0 0 1 0 0 0 1 0 0 0 1 0 0"},  // unmute the odd
    {kMute, 12, Quavermill::kRowMute, "0 0 1 1 0 0 1 1 0 0 1 1 0 0 1 1"},  // invert
    {kPitch, 0, Quavermill::kRowPitch, zeros},
    {kPitch, 13, Quavermill::kRowPitch, "-1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1"},
    {kPitch, 25, Quavermill::kRowPitch, "10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10"},
    {kOctave, 7, Quavermill::kRowOctave, "2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2"},
    {kOctave, 3, Quavermill::kRowOctave, zeros},  // back from +2
    {kVelocity, 0, Quavermill::kRowVelocity, "100 100 100 100 100 100 100 100 100 100 100 100 100 100 100 100"},
    {kVelocity, 3, Quavermill::kRowVelocity, "50 50 50 50 50 50 50 50 50 50 50 50 50 50 50 50"},
    {kGate, 3, Quavermill::kRowGate, "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1"},
    {kGate, 8, Quavermill::kRowGate, "0.99 0.99 0.99 0.99 0.99 0.99 0.99 0.99 0.99 0.99 0.99 0.99 0.99 0.99 0.99 0.99"},
    {kGate, 0, Quavermill::kRowGate, "0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1 0.1"},
  };
  plug->setBank(2);
  for (const auto& c : cases)
  {
    // Bank 2 is shown (also while another would play); its steps start from a pattern.
    for (int s = 0; s < 16; ++s)
    {
      // Skip starts as 0 0 1 1 repeated and mute as its inverse, so both values occur at odd and
      // even steps. Enabling writes 0: with the odd steps enabled, 0 0 1 1 becomes 0 0 0 1.
      SetStep(Quavermill::kRowSkip, 2, s, (s / 2) % 2);
      SetStep(Quavermill::kRowMute, 2, s, (s / 2) % 2 == 0);
    }
    std::string rows[Quavermill::kNumRows], others[Quavermill::kNumRows];
    for (int r = 0; r < Quavermill::kNumRows; ++r)
    {
      rows[r] = Row(r, 2);
      // The banks on either side of the shown one, where a wrong bank offset would land.
      others[r] = Row(r, 1) + "|" + Row(r, 3);
    }
    Tool(c.row, c.item);
    for (int r = 0; r < Quavermill::kNumRows; ++r)
    {
      EXPECT_EQ(Row(r, 1) + "|" + Row(r, 3), others[r]) << "button " << c.row << " item " << c.item;
      EXPECT_EQ(Row(r, 2), r == c.changed ? c.result : rows[r])
        << "button " << c.row << " item " << c.item << " row " << r;
    }
  }
}

TEST_F(ToolMenus, SeparatorsAndDismissedMenusDoNothing)
{
  const std::vector<uint8_t> before = qmstate::Snapshot(*plug);
  // All but the last two are separators; -1 is a dismissed menu and 99 lies past the mute menu's
  // 14 items.
  const std::pair<int, int> presses[] = {{kSkip, 5}, {kPitch, 2}, {kPitch, 14}, {kOctave, 5}, {kVelocity, 6},
                                         {kGate, 9}, {kMute, 11}, {kPitch, -1}, {kMute, 99}};
  for (const auto& [row, item] : presses) Tool(row, item);
  EXPECT_EQ(qmstate::Snapshot(*plug), before);
}

TEST_F(ToolMenus, OpeningAMenuRedrawsTheWholeEditor)
{
  for (int i = 0; i < canvas->NControls(); ++i) canvas->GetControl(i)->SetClean();
  // Dismissed on purpose: the redraw has to come from opening the menu, not from a tool changing
  // steps.
  Tool(kVelocity, -1);
  for (int i = 0; i < canvas->NControls(); ++i) EXPECT_TRUE(canvas->GetControl(i)->IsDirty()) << i;
}

}  // namespace
}  // namespace qmmenu
