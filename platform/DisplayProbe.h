// platform::DisplayProbe: whether the X server a display name names answers, found on a
// thread of its own that can always be ended. A stopped server accepts a connection and never
// answers it, so the probe waits beside the main loop: it connects to the server's socket where
// the X library would (the local socket, abstract first, else TCP port 6000 + the display's
// number) and sends a connection's opening; any reply is an answer, a refusal of the
// credentials it leaves out included (the real connection brings them). The probe calls no X
// library, whose state would be shared with the main thread. OpenDisplay's wait uses it; main
// thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace platform {

class DisplayProbe
{
public:
  enum class Result
  {
    kWaiting,  // no answer yet
    kAnswers,
    kRefused,  // no server there, or a name that names no display
  };

  // Starts probing name ([protocol/][host]:number[.screen], as DISPLAY has it); settled is
  // called once, on the probe's thread, when the result is known.
  DisplayProbe(const std::string& name, std::function<void()> settled);
  // Ends the probe. Every wait of its thread also watches for this end, so the thread ends at
  // once and is joined; only a host name's lookup (a TCP display) cannot be cut short, and a
  // thread still in one after kEndMs is left to finish it alone: it touches nothing but the
  // probe's own state, which it keeps alive.
  ~DisplayProbe();
  DisplayProbe(const DisplayProbe&) = delete;
  DisplayProbe& operator=(const DisplayProbe&) = delete;

  Result Get() const;

  static constexpr unsigned kEndMs = 1000;

private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace platform
