// The headless answers of pop-up menus and text fields, kept in two one-shot queues.
#include "platform/Testing.h"

#include <deque>
#include <mutex>

namespace platform {

namespace {
std::mutex gLock;
std::deque<int> gMenuAnswers;
std::deque<std::string> gTextAnswers;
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
  std::lock_guard<std::mutex> lock(gLock);
  gMenuAnswers.clear();
  gTextAnswers.clear();
}

int TakeMenuAnswer()
{
  std::lock_guard<std::mutex> lock(gLock);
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

}  // namespace platform
