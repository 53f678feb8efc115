// The host's dealings with the JACK client library as a whole, for the threads of its
// JACK clients (IDeckAPP_jackclient.cpp).
//
// The library cannot have a client opened in a process while another one there is closed:
// an open first closes, by itself, every client whose server went away, so a close of one
// of those from our side afterwards closes whatever client came to live at its address.
// And a close cancels the library's own threads of that client at any instruction: one
// cancelled while it held a lock of the library (its notification thread takes one for
// every client that comes or goes on the server, which a server that stops does for its
// own clients after telling ours it goes) leaves that lock taken for good, and every later
// close and open of the process waits on it.
//
// So the clients take turns (LibraryTurn): a client's thread holds the library from before
// its open until its close has returned, and a close of a client whose server went away
// waits first until the library's threads of that client have ended (ThreadEndWatch). A
// close that has not returned within a few seconds is stuck for good: no client can be
// opened in this process any more.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace ideck {

// The library, held by one client's thread at a time.
class LibraryTurn
{
public:
  // How long a close may take before it counts as stuck.
  static constexpr int kStuckMs = 5000;

  // Waits until no other client holds the library, and takes it. Null when stop() says so
  // first; WakeWaiters makes the waits look at it again.
  static std::unique_ptr<LibraryTurn> Take(const std::function<bool()>& stop);
  static void WakeWaiters();
  // Whether a close has run for longer than kStuckMs (and still runs).
  static bool Stuck();

  // Gives the library back.
  ~LibraryTurn();
  LibraryTurn(const LibraryTurn&) = delete;
  LibraryTurn& operator=(const LibraryTurn&) = delete;

  // Around the close: its start is timed for Stuck.
  void CloseBegins();
  void CloseEnded();

private:
  LibraryTurn() = default;
};

// Library threads of one client, each watched from a call it makes into our code until it
// ends (its thread-local notice is destroyed at its end, however it ends).
class ThreadEndWatch : public std::enable_shared_from_this<ThreadEndWatch>
{
public:
  // On a library thread: watches the calling thread until it ends. A thread is watched for
  // one client only; calls after the first do nothing.
  void WatchCallingThread();
  // Waits at most timeoutMs until every watched thread has ended; true when they have.
  bool WaitAllEnded(int timeoutMs);

private:
  friend struct ThreadEndNotice;
  void Ended();

  std::mutex mMutex;
  std::condition_variable mEnded;
  int mRunning = 0;
};

}  // namespace ideck
