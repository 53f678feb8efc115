// The host's message about the sound that goes away by itself: that no sound could start,
// that the sound stopped, or that it waits for a server that holds a close. It shows in a
// message box (title "Error", one OK button) over the main window, one at a time: a newer
// text replaces the one shown, and the box closes once the sound runs. Called by the restart timers
// (IDeckAPP_main.cpp) and by the host for the message said before the window existed
// (IDeckAPP_audio.cpp). Main thread.
#pragma once

#include <string>

namespace ideck {

// Shows text over the main window from the main loop, unless it shows already. Nothing
// without a main window: the terminal has said it.
void SaySound(const std::string& text);
// The sound runs: the box shown closes, and a text not shown yet is dropped.
void SoundIsBack();

}  // namespace ideck
