// Routing of the sound libraries' own diagnostics (see IDeckAPP_diag.h). The ALSA library
// and the JACK client library print through handlers of their own that a program may
// replace. RtAudio and RtMidi write to std::cerr, some of it on their own threads (a JACK
// server going away), and throw what the host handles (IDeckAPP_guard.h passes that on):
// our own code never writes to std::cerr, so while the detail is off std::cerr discards.
#include "IDeck/APP/IDeckAPP_diag.h"

#include <fcntl.h>
#include <unistd.h>

#include <alsa/asoundlib.h>
#include <jack/jack.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <streambuf>

namespace ideck {

namespace {

std::atomic<bool> gDetail{false};

// Takes every character and keeps none; holds no state, so any thread may write to it.
class DiscardingBuffer : public std::streambuf
{
protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Never destroyed: std::cerr is flushed at exit, after the statics of this file are gone.
DiscardingBuffer* const gDiscard = new DiscardingBuffer();
std::streambuf* gStandardError = nullptr;  // std::cerr's own buffer, once replaced

// The ALSA library's error handler: a variadic C function.
void AlsaMessage(const char* file, int line, const char* function, int err, const char* fmt, ...)
{
  if (!gDetail.load(std::memory_order_relaxed)) return;
  char text[1024];
  va_list args;
  va_start(args, fmt);
  vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  fprintf(stderr, "ALSA: %s:%i:(%s) %s%s%s\n", file, line, function, text, err ? ": " : "",
          err ? snd_strerror(err) : "");
}

void JackMessage(const char* text)
{
  if (gDetail.load(std::memory_order_relaxed)) fprintf(stderr, "JACK: %s\n", text);
}

}  // namespace

void InitAudioDiagnostics()
{
  const char* v = getenv(kAudioDebugVariable);
  const bool detail = v && *v && strcmp(v, "0") != 0;
  gDetail.store(detail, std::memory_order_relaxed);
  if (!detail && !gStandardError)
    gStandardError = std::cerr.rdbuf(gDiscard);
  else if (detail && gStandardError)
  {
    std::cerr.rdbuf(gStandardError);
    gStandardError = nullptr;
  }
  snd_lib_error_set_handler(&AlsaMessage);
  jack_set_error_function(&JackMessage);
  jack_set_info_function(&JackMessage);
}

bool AudioDetailShown() { return gDetail.load(std::memory_order_relaxed); }

void AudioDetail(const char* format, ...)
{
  if (!AudioDetailShown()) return;
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  fputc('\n', stderr);
}

void AudioLibraryMessage(const std::string& text)
{
  if (!AudioDetailShown()) return;
  fprintf(stderr, "%s", text.c_str());
  if (text.empty() || text.back() != '\n') fputc('\n', stderr);
}

QuietStandardError::QuietStandardError()
{
  if (AudioDetailShown()) return;
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) return;
  fflush(stderr);
  mSaved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (mSaved >= 0 && dup2(null, STDERR_FILENO) < 0)
  {
    close(mSaved);
    mSaved = -1;
  }
  close(null);
}

QuietStandardError::~QuietStandardError()
{
  if (mSaved < 0) return;
  fflush(stderr);
  dup2(mSaved, STDERR_FILENO);
  close(mSaved);
}

}  // namespace ideck
