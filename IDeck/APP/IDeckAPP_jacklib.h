// The host's dealings with the JACK client library as a whole: for the threads of its JACK
// clients (IDeckAPP_jackclient.cpp), and for every lookup in the server's shared memory.
//
// The library lets one open or close run at a time by itself, but two of its habits still
// hurt a process whose clients come and go with their server:
// - An open first closes and frees, by itself, every client of the process whose server went
//   away, and with the last of them the shared memory of the server's tables: a close of one
//   of those from our side afterwards frees it a second time, whatever came to live at its
//   address, and a lookup through it meanwhile reads memory that is gone.
// - A close cancels the library's own threads of that client at any instruction. Its
//   notification thread takes a lock of the library for every client that comes or goes on
//   the server (a server that stops tells ours it goes, then that its own clients leave):
//   cancelled while it holds that lock, it leaves the lock taken for good, and every later
//   open and close of the process waits on it.
// So one client at a time holds the library (LibraryTurn), for its whole life: its thread
// takes the turn before the open and gives it back once the close has returned, and no other
// client's open comes between to free it. A client whose server went away is closed only once
// the library's threads of it that came into our code have ended (ThreadEndWatch). A close
// that has not returned within a few seconds is stuck: no client can be opened in this
// process until it returns.
//
// Lookups (LibraryLookup: the port table, the rate, the period) read that shared memory from
// any thread, take no turn and never wait for the server. An open or a close, which map and
// unmap it, waits for the lookups already inside the library (each one short pass over the
// memory) and refuses those that would begin meanwhile: they answer as for a server that is
// not there.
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

  // Run the client's open, or its close (timed for Stuck), with no lookup inside the library.
  void Open(const std::function<void()>& open);
  void Close(const std::function<void()>& close);

private:
  LibraryTurn() = default;
};

// One lookup in the library's shared memory, for as long as it lives: admitted unless an
// open or a close runs, which it then does not wait for. Never on a library thread, which a
// close may cancel at any instruction.
class LibraryLookup
{
public:
  LibraryLookup();
  ~LibraryLookup();
  LibraryLookup(const LibraryLookup&) = delete;
  LibraryLookup& operator=(const LibraryLookup&) = delete;

  // Whether the lookup may go into the library.
  explicit operator bool() const { return mAdmitted; }

private:
  bool mAdmitted = false;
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
