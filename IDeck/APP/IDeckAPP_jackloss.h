// ideck::TakeJackLossNotice: the host's own notice that the JACK server of the audio stream
// went away, in place of the audio library's.
//
// On that notice RtAudio 5 starts a thread that closes the stream's JACK client while the
// JACK thread that brought the notice still runs the library's handler (it writes to
// std::cerr). Closing the client cancels that thread asynchronously, and a cancel that lands
// in the C++ runtime's no-throw code (a stream sentry's destructor) ends the process with
// "terminate called without an active exception". With the notice taken here, the handler
// only sets a flag; the host's main thread sees it and closes the stream itself, after the
// JACK thread has left the handler. Called by the host's audio side.
#pragma once

#include <atomic>

class RtAudio;

namespace ideck {

// For an open JACK stream of dac that has not been started yet: replaces the library's
// server-loss handler of the stream's client by one that sets gone (from a JACK thread).
// False, with the library's handler kept, when the stream is not an open JACK stream or
// the library is not a version whose stream this knows how to reach.
bool TakeJackLossNotice(RtAudio& dac, std::atomic<bool>& gone);

}  // namespace ideck
