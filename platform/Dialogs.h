// Modal dialogs of the desktop: alerts (GtkMessageDialog), file and folder choosers
// (GtkFileChooserDialog), the colour chooser and the font chooser. Each blocks until it is
// answered. Without a display none blocks: each takes the answer a test set through
// platform::testing, or else writes its text to standard error and gives the cancel answer.
//
// Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

class Window;

struct AlertButton
{
  std::string title;
  int answer;  // what RunAlert returns when this button is pressed
};

// Whether an alert or a chooser runs now.
bool DesktopDialogRunning();

// Ends an alert from code (a timer of the main thread, say) while it runs: RunAlert sets
// end while its alert shows and clears it when the alert is gone. Calling end answers the
// alert as a quit would.
struct AlertCloser
{
  std::function<void()> end;
};

// Shows an alert with buttons (left to right; the last is the default), modal over and
// centred on owner (the modal window running now comes first; null: the active window).
// Escape, and closing the alert, answer cancelAnswer; a cancelAnswer of 0 keeps the alert
// open. A quit, or closer's end, ends it with cancelAnswer, else the default button's
// answer.
int RunAlert(const std::string& caption, const std::string& text, const std::vector<AlertButton>& buttons,
             int cancelAnswer, Window* owner = nullptr, AlertCloser* closer = nullptr);

struct FileFilter
{
  std::string name;
  // Without dots, matched against the file name's bytes without regard to case, so that
  // a name that is not valid UTF-8 is listed too.
  std::vector<std::string> extensions;
};

struct FileRequest
{
  enum class Kind
  {
    Save,
    Open,
    Folder,
  };
  Kind kind = Kind::Open;
  std::string title;
  std::string folder;  // where the chooser starts (empty: its own choice)
  std::string name;  // the name shown for saving
  bool multiple = false;
  std::vector<FileFilter> filters;  // none: every file
  int selectedFilter = 0;
  // A window whose content the chooser shows under its own controls while it runs (the
  // application's extra controls); the window itself stays hidden. Null: none.
  Window* accessory = nullptr;
  // Saving: the path that will be written for the path chosen and the filter selected (an
  // extension added, say); null: the path chosen.
  std::function<std::string(const std::string& chosen, int filter)> savedPath;
  // Saving: whether the chooser asks before the file it answers, when that exists, is
  // replaced. False for a save whose file is not written (only its folder is used).
  bool asksReplace = true;
};

// The answers of the question asked before a save replaces a file, for tests' alert answers.
constexpr int kReplaceAnswer = 1;
constexpr int kKeepAnswer = 2;

// The chosen paths (empty when cancelled) and the filter that was selected. Paths are the
// file system's bytes, which need not be UTF-8. A save answers the path as it will be
// written; when that file exists the chooser asks whether to replace it first (unless the
// request says otherwise), and a No keeps the chooser open (without a display: the answer
// is cancelled).
std::vector<std::string> RunFileChooser(const FileRequest& request, int* selectedFilter);

// The colour chooser starting at rgb (0xRRGGBB); true with the chosen colour on OK. With
// alpha (0-255) it also offers opacity; a headless answer leaves alpha as it was.
bool RunColorChooser(int* rgb, int* alpha = nullptr);

struct FontChoice
{
  std::string family;
  double size = 0;
  bool bold = false;
  bool italic = false;
};
// The font chooser starting at a font; true with the chosen one on OK.
bool RunFontChooser(FontChoice* font);

}  // namespace platform
