// Step recording: played keys are written into the 16 steps of the shown bank, one key per
// step, while the sequencer is stopped. Each key sets the step's pitch, octave and velocity
// relative to the pivot key and sounds for one step period as an audition.
#include <algorithm>
#include <cmath>

#include "sources/quavermill.h"

void Quavermill::seqStartRecord()
{
  // The editor's record button: processing starts the recording at its next block.
  if (deferToProcessing(kSeqCmdStartRecord)) return;
  calculateStepStates();
  // The start position as a reset takes it, with all notes off.
  seqReset();
  mCurrentStep = mShownBank * kStepsPerBank;
  mRecording = true;
  mAuditionCountdown = 0;
}

void Quavermill::seqStopRecord()
{
  if (deferToProcessing(kSeqCmdStopRecord)) return;
  mRecording = false;
}

void Quavermill::seqRecordStep(int key, int velocity)
{
  if (!mRecording || mPlaying) return;
  if (mCurrentStep < 0 || mCurrentStep >= kNumSteps || velocity <= 0 || !sanityCheck()) return;
  key = std::clamp(key, 0, 127);
  velocity = std::min(velocity, 127);

  // The distance to the pivot key as a pitch of -12 .. 12 and whole octaves; a distance of
  // exactly an octave stays a pitch of 12.
  int pitch = key - mPivotKey.load();
  int octave = 0;
  while (pitch < -12)
  {
    pitch += 12;
    --octave;
  }
  while (pitch > 12)
  {
    pitch -= 12;
    ++octave;
  }

  const int s = mCurrentStep;
  mSteps[kRowPitch][s].Set(pitch);
  mSteps[kRowOctave][s].Set(octave);  // octaves beyond -4 .. 4 are clamped
  mSteps[kRowVelocity][s].Set(velocity);
  redrawParamControls();

  // The key sounds for one step period; processing ends it with all notes off.
  SeqNote audition;
  audition.note = key;
  audition.velocity = velocity;
  audition.startOffset = mEventOffset;
  audition.samplesLeft = -1;
  registerNoteOn(audition);
  const double period = std::max(mStepPeriods[0].load(), mStepPeriods[1].load());
  mAuditionCountdown = period >= 1.0 ? (int)std::min(std::floor(period), 2147483647.0) : 0;

  // The step after the last one of the bank ends the recording and takes the sequencer to
  // its start position, whose all-notes-off on this same sample cuts the last key short.
  ++mCurrentStep;
  if (mCurrentStep % kStepsPerBank == 0)
  {
    mRecording = false;
    seqReset();
  }
}
