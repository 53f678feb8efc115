// The audio and MIDI libraries report failures by throwing; the host reports them by return
// value and passes the library's message on as detail (IDeckAPP_diag.h). Guarded runs one
// call into a library that way, so the host's code holds one try block instead of one per
// call.
#pragma once

#include <type_traits>
#include <utility>

#include "IDeck/APP/IDeckAPP_diag.h"

namespace ideck {

// Runs f(); when it throws Error, passes its message on. True when it did not throw.
template <class Error, class F>
bool Guarded(F&& f)
{
  try
  {
    std::forward<F>(f)();
    return true;
  }
  catch (Error& e)
  {
    AudioLibraryMessage(e.getMessage());
    return false;
  }
}

// Runs f() and gives its result; when it throws Error, passes its message on and gives
// fallback.
template <class Error, class F, class R = std::invoke_result_t<F>>
R Guarded(F&& f, R fallback)
{
  try
  {
    return std::forward<F>(f)();
  }
  catch (Error& e)
  {
    AudioLibraryMessage(e.getMessage());
    return fallback;
  }
}

}  // namespace ideck
