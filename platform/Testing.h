// platform::testing: the answers that headless pop-up menus and text fields take. Without a
// display a menu or text field cannot wait for the user; it takes the answer a test set
// here (each answer is used once), or, with none set, the cancel answer. Any thread may set
// an answer; the main thread takes it.
#pragma once

#include <string>

namespace platform {

namespace testing {
// The next headless pop-up menu chooses this item (-1 dismisses it).
void SetMenuAnswer(int item);
// The next headless text field is ended with this text.
void SetTextAnswer(const std::string& text);
// Forgets answers that were not taken.
void ClearAnswers();
}  // namespace testing

// The item a headless pop-up menu chooses: the test's answer, or -1 (dismissed).
int TakeMenuAnswer();
// The text a headless text field ends with; false (cancelled) when no answer is set.
bool TakeTextAnswer(std::string& text);

}  // namespace platform
