// Hosting views for foreign plug-in editors, as far as Linux allows: no embedded view, and a
// hosting view that is an ordinary child view whose hosted window is always NULL. The live
// hosting views are remembered so SASH_IsCarbonHostingView can answer for them; a view
// leaves the list when it is destroyed (checked against the live views on each use).
#include "KIT/sash/sash-hostview.h"

#include "KIT/sash/sash-misc.h"

#include <algorithm>
#include <vector>

using platform::View;

namespace {

std::vector<const View*>& HostingViews()
{
  static std::vector<const View*> views;
  // Forget the views that are gone.
  std::erase_if(views, [](const View* v) { return !View::IsLive(v); });
  return views;
}

}  // namespace

void* SASH_GetAudioUnitCocoaView(HWND, void*, const SASH_AudioUnitCocoaViewInfo*, RECT*) { return nullptr; }

HWND SASH_CreateCarbonWindowView(HWND parent, void** windowRef, const RECT*, bool)
{
  platform::Ref<Sash_vQuavermill_hwnd> v = Sash_vQuavermill_hwnd::InitChild(nullptr, parent, nullptr, 0);
  if (windowRef) *windowRef = nullptr;
  // The hosted window never exists, so its timer (id 1) never runs either.
  KillTimer(SASH_HandleOf(v.get()), 1);
  HostingViews().push_back(v.get());
  return SASH_HandleOf(v.get());
}

void* SASH_GetWindowFromCarbonWindowView(HWND) { return nullptr; }

bool SASH_IsCarbonHostingView(HWND view)
{
  const View* v = SASH_ViewOf(view);
  const auto& views = HostingViews();
  return v && std::find(views.begin(), views.end(), v) != views.end();
}
