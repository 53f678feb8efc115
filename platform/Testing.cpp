// The headless answers of pop-up menus and text fields, kept in two one-shot queues.
#include "platform/Testing.h"

#include <deque>
#include <mutex>

namespace platform {

namespace {
// Holds the answers that tests prepare for menus, text fields and dialogs, in one first-in,
// first-out queue per kind. The setters append at the back and the Take functions remove from the
// front, so each answer is used once, in the order set within its kind. One lock guards all the
// queues, because answers may be set on a thread other than the one that takes them.
std::mutex gLock;
std::deque<int> gMenuAnswers;
std::deque<std::string> gTextAnswers;
std::deque<int> gAlertAnswers;
std::deque<std::pair<std::vector<std::string>, int>> gFileAnswers;
std::deque<int> gColorAnswers;
std::deque<std::string> gFontAnswers;

// Takes the front of a queue under the lock; false when it is empty.
template <class T>
bool TakeFront(std::deque<T>& q, T* out)
{
  std::lock_guard<std::mutex> lock(gLock);
  // On false the output is left as it was.
  if (q.empty()) return false;
  *out = std::move(q.front());
  q.pop_front();
  return true;
}

template <class T>
void PushBack(std::deque<T>& q, T v)
{
  std::lock_guard<std::mutex> lock(gLock);
  q.push_back(std::move(v));
}
}  // namespace

void testing::SetMenuAnswer(int item)
{
  std::lock_guard<std::mutex> lock(gLock);
  gMenuAnswers.push_back(item);
}

void testing::SetTextAnswer(const std::string& text)
{
  std::lock_guard<std::mutex> lock(gLock);
  gTextAnswers.push_back(text);
}

void testing::ClearAnswers()
{
  // One lock for all the queues, so no other thread sees them half cleared.
  std::lock_guard<std::mutex> lock(gLock);
  gMenuAnswers.clear();
  gTextAnswers.clear();
  gAlertAnswers.clear();
  gFileAnswers.clear();
  gColorAnswers.clear();
  gFontAnswers.clear();
}

int TakeMenuAnswer()
{
  std::lock_guard<std::mutex> lock(gLock);
  // The same value as a queued -1, so the caller sees no difference between no answer and a
  // dismissal.
  if (gMenuAnswers.empty()) return -1;
  const int item = gMenuAnswers.front();
  gMenuAnswers.pop_front();
  return item;
}

bool TakeTextAnswer(std::string& text)
{
  std::lock_guard<std::mutex> lock(gLock);
  if (gTextAnswers.empty()) return false;
  text = gTextAnswers.front();
  gTextAnswers.pop_front();
  return true;
}

void testing::SetAlertAnswer(int answer) { PushBack(gAlertAnswers, answer); }

void testing::SetFileAnswer(const std::vector<std::string>& paths, int filter)
{
  PushBack(gFileAnswers, std::make_pair(paths, filter));
}

void testing::SetColorAnswer(int rgb) { PushBack(gColorAnswers, rgb); }

void testing::SetFontAnswer(const std::string& description) { PushBack(gFontAnswers, description); }

bool TakeAlertAnswer(int* answer) { return TakeFront(gAlertAnswers, answer); }

bool TakeFileAnswer(std::vector<std::string>* paths, int* filter)
{
  std::pair<std::vector<std::string>, int> a;
  if (!TakeFront(gFileAnswers, &a)) return false;
  *paths = a.first;
  // A negative filter leaves the caller's value in place, so the chooser keeps the filter it
  // started with. The pointer may be null.
  if (filter && a.second >= 0) *filter = a.second;
  return true;
}

bool TakeColorAnswer(int* rgb) { return TakeFront(gColorAnswers, rgb); }

bool TakeFontAnswer(std::string* description) { return TakeFront(gFontAnswers, description); }

}  // namespace platform
