// The message about the sound that goes away by itself (see IDeckAPP_soundnotice.h).
#include "IDeck/APP/IDeckAPP_soundnotice.h"

#include "KIT/sash/sash-msgbox.h"
#include "platform/Dialogs.h"
#include "platform/RunLoop.h"

extern HWND gHWND;

namespace ideck {

namespace {

struct SoundMessage
{
  std::string wanted;  // the text to show, "" for none
  std::string shown;  // the text in the box that shows now, "" while none shows
  bool posted = false;  // a call to show it is on its way
  platform::AlertCloser closer;
};
SoundMessage gSound;

// Shows the wanted text until the user answers it or the sound runs; a box ended for a
// newer text is followed by that text's.
void ShowWanted()
{
  gSound.posted = false;
  while (!gSound.wanted.empty() && gHWND && !platform::RunLoop::EndingAllNested())
  {
    gSound.shown = gSound.wanted;
    SASH_MessageBoxClosable(gHWND, gSound.shown.c_str(), "Error", MB_OK, &gSound.closer);
    if (gSound.wanted == gSound.shown) gSound.wanted.clear();
    gSound.shown.clear();
  }
}

}  // namespace

void SaySound(const std::string& text)
{
  gSound.wanted = text;
  if (!gSound.shown.empty())
  {
    if (gSound.shown != text && gSound.closer.end) gSound.closer.end();
    return;
  }
  // From the main loop: a message box runs a loop of its own.
  if (!gSound.posted) gSound.posted = platform::RunLoop::Post(ShowWanted);
}

void SoundIsBack()
{
  gSound.wanted.clear();
  if (!gSound.shown.empty() && gSound.closer.end) gSound.closer.end();
}

}  // namespace ideck
