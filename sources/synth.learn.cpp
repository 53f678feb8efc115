// MIDI learn: binding incoming controllers to parameters and to the editor's buttons.
//
// The controller map and the learn state are changed on the main thread only. Processing
// (a controller arriving while learning, a parameter changed by MIDI) queues its half of a
// binding, and the main thread's timer completes it, so the editor's controls and the
// settings file are never touched from the audio thread and the two threads never write the
// map at once.
#include <string>

#include "ICanvas/ICanvasEditorDelegate.h"
#include "sources/synth.h"

namespace {

// The editor's learn switch.
constexpr int kTagLearnSwitch = 2099;

}  // namespace

bool Synth::isLearnTarget(int target)
{
  return target == -1 || (target >= 0 && target <= kLastParamIndex) ||
         (target >= kTargetPlay && target <= kTargetRunMode4) || (target >= kTargetBank16 && target <= kTargetBank1);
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

bool Synth::queueLearnEvent(LearnEvent::Kind kind, int value)
{
  if (!mThreads.MustPostToMain()) return false;
  LearnEvent e;
  e.kind = kind;
  e.value = value;
  mLearnEvents.Push(e);
  OnMainWorkQueued();
  return true;
}

void Synth::setMidiLearnCC(int controller)
{
  if (queueLearnEvent(LearnEvent::kController, controller)) return;
  mPendingController = controller;
  applyMidiLearn();
}

void Synth::setMidiLearnParam(int target)
{
  if (queueLearnEvent(LearnEvent::kTarget, target)) return;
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
  if (changed) saveLearnedControllers();

  // The learn switch shows off again (without an editor there is none to reset).
  if (EditorWindowIsOpen()) SendControlValueFromDelegate(kTagLearnSwitch, 0.0);
}

void Synth::saveLearnedControllers()
{
  if (saveControllerMap())
  {
    mLearnSaveReported = false;
    return;
  }
  if (mLearnSaveReported) return;
  mLearnSaveReported = true;
  // Said on the terminal and, after the learn that made it, over the editor.
  tellError(std::string("The learned controllers could not be saved to \"") + mIniPath.Get() +
            "\": " + lastSettingsError() + ". They hold until Quavermill quits.");
}

int Synth::getControllerTarget(int controller) const
{
  if (controller < 0 || controller >= kNumControllers) return -1;
  return mControllerMap[controller];
}

void Synth::drainLearnEvents()
{
  QM_ASSERT_ROLE(kit::ThreadRole::kMain, "learn events are applied by the main thread's timer");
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
