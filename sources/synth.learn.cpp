// MIDI learn: binding incoming controllers to parameters and to the editor's buttons.
//
// The controller map and the learn state are changed on the main thread only. Processing
// (a controller arriving while learning, a parameter changed by MIDI) queues its half of a
// binding, and the main thread's timer completes it, so the editor's controls and the
// settings file are never touched from the audio thread and the two threads never write the
// map at once.
#include <cstdio>
#include <string>

#include "ICanvas/ICanvasEditorDelegate.h"
#include "KIT/sash/sash-ini.h"
#include "sources/synth.h"

namespace {

constexpr int kLastParamIndex = 2093;
constexpr int kFirstButtonTag = 2180;  // play, reset, record, the five run modes
constexpr int kLastButtonTag = 2187;
constexpr int kFirstBankTarget = -2115;  // bank buttons: -2100 - bank
constexpr int kLastBankTarget = -2100;
// The editor's learn switch.
constexpr int kTagLearnSwitch = 2099;

}  // namespace

bool Synth::isLearnTarget(int target)
{
  return target == -1 || (target >= 0 && target <= kLastParamIndex) ||
         (target >= kFirstButtonTag && target <= kLastButtonTag) ||
         (target >= kFirstBankTarget && target <= kLastBankTarget);
}

void Synth::doMidiLearn(bool on)
{
  mUnlearn = false;
  mLearnActive = on;
  mPendingController = -1;
  mPendingTarget = -1;
}

void Synth::doMidiUnlearn(bool on)
{
  mUnlearn = true;
  mLearnActive = on;
  mPendingController = -1;
  mPendingTarget = -1;
}

void Synth::setMidiLearnCC(int controller)
{
  if (!OnMainThread())
  {
    LearnEvent e;
    e.kind = LearnEvent::kController;
    e.value = controller;
    mLearnEvents.Push(e);
    return;
  }
  mPendingController = controller;
  applyMidiLearn();
}

void Synth::setMidiLearnParam(int target)
{
  if (!OnMainThread())
  {
    LearnEvent e;
    e.kind = LearnEvent::kTarget;
    e.value = target;
    mLearnEvents.Push(e);
    return;
  }
  mPendingTarget = target;
  applyMidiLearn();
}

void Synth::applyMidiLearn()
{
  bool changed = false;
  if (mLearnActive)
  {
    const int controller = mPendingController;
    const int target = mPendingTarget;
    const bool controllerOk = controller >= 0 && controller < kNumControllers;
    if (mUnlearn)
    {
      if (controllerOk)
      {
        changed = mControllerMap[controller] != -1;
        mControllerMap[controller] = -1;
      }
      else if (target != -1)
      {
        for (std::atomic<int>& t : mControllerMap)
        {
          if (t == target)
          {
            t = -1;
            changed = true;
          }
        }
      }
      else
      {
        return;  // nothing named yet: the switch stays on
      }
      mUnlearn = false;
      mLearnActive = false;
    }
    else
    {
      // Only values that the map can hold complete a learn.
      if (!controllerOk || target == -1 || !isLearnTarget(target)) return;
      for (std::atomic<int>& t : mControllerMap)
        if (t == target) t = -1;
      mControllerMap[controller] = target;
      mLearnActive = false;
      changed = true;
    }
  }

  // A binding persists once it is made; the editor's "Save settings" writes it too.
  if (changed) saveControllerMap();

  // The learn switch shows off again (without an editor there is none to reset).
  if (EditorWindowIsOpen()) SendControlValueFromDelegate(kTagLearnSwitch, 0.0);
}

int Synth::getControllerTarget(int controller) const
{
  if (controller < 0 || controller >= kNumControllers) return -1;
  return mControllerMap[controller];
}

bool Synth::saveControllerMap()
{
  // The whole section in one write: the file holds either the old bindings or the new.
  std::string entries;
  for (int n = 0; n < kNumControllers; ++n)
  {
    // Every binding, the bank buttons' negative targets included.
    const int target = mControllerMap[n];
    if (target == -1 || !isLearnTarget(target)) continue;
    char entry[40];
    snprintf(entry, sizeof(entry), "CC%i=%i", n, target);
    entries.append(entry).push_back('\0');
  }
  entries.push_back('\0');
  return WritePrivateProfileSection("MIDI Control", entries.c_str(), mIniPath.Get()) != FALSE;
}

void Synth::drainLearnEvents()
{
  if (!OnMainThread()) return;
  LearnEvent e;
  while (mLearnEvents.Pop(e))
  {
    if (e.kind == LearnEvent::kController)
      setMidiLearnCC(e.value);
    else
      setMidiLearnParam(e.value);
  }
}
