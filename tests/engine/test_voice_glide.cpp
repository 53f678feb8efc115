// Glide between notes: its time in control ticks, the pitch heard on the way, and the legato
// mode that glides only between overlapping notes.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/test_voice_rig.h"

using voicetest::Rig;

namespace {

constexpr double kGlideRate = 48000;

TEST(VoiceGlide, PortamentoGlidesLinearlyInPitchOverItsTime)
{
  Rig rig(kGlideRate);
  rig.param(3, 0.1);  // 100 ms: 100 control ticks
  rig.noteOn(48);
  rig.skip(9600);
  rig.noteOff();
  rig.noteOn(60);  // the note-on runs one tick at once
  EXPECT_EQ(rig.voice->glideTicksLeft(), 99);
  EXPECT_NEAR(rig.voice->getGlidePitch(), 6144 + 15.36, 1e-9);

  const auto x = rig.render(static_cast<int>(kGlideRate * 0.2));
  EXPECT_EQ(rig.voice->glideTicksLeft(), 0);
  EXPECT_EQ(rig.voice->getGlidePitch(), 7680.0);
  EXPECT_EQ(rig.voice->getTotalPitch(), 7680);

  auto hz = [&](double fromMs, double toMs) {
    return voicetest::zeroCrossingFrequency(
      voicetest::slice(x, static_cast<size_t>(fromMs * 48), static_cast<size_t>((toMs - fromMs) * 48)), kGlideRate);
  };
  // Halfway through, the pitch is halfway in semitones: note 54.
  EXPECT_NEAR(hz(35, 65), Voice::convert2Hz(54 * 128), Voice::convert2Hz(54 * 128) * 0.03);
  EXPECT_LT(hz(5, 25), hz(35, 65));
  EXPECT_NEAR(hz(110, 200), Voice::convert2Hz(60 * 128), 0.1);
}

TEST(VoiceGlide, GlidesDownAsWell)
{
  Rig rig(kGlideRate);
  rig.param(3, 0.05);
  rig.noteOn(72);  // glides up from the voice's first pitch, note 48
  rig.skip(4800);
  rig.noteOn(60);
  rig.skip(25 * 48);
  EXPECT_NEAR(rig.voice->getTotalPitch(), 66 * 128, 128);
  rig.skip(30 * 48);
  EXPECT_EQ(rig.voice->getTotalPitch(), 60 * 128);
}

struct JumpCase
{
  double portamento;
  bool legato;
  bool overlap;  // the second note starts while the first is held
  bool glides;
};

class VoiceGlideOrJump : public ::testing::TestWithParam<JumpCase>
{};

TEST_P(VoiceGlideOrJump, SecondNote)
{
  const JumpCase c = GetParam();
  Rig rig(kGlideRate);
  rig.param(3, c.portamento);
  rig.param(4, c.legato ? 1.0 : 0.0);
  rig.noteOn(48);
  rig.skip(4800);
  if (!c.overlap) rig.noteOff();
  rig.noteOn(60);
  if (c.glides)
  {
    EXPECT_GT(rig.voice->glideTicksLeft(), 0);
    EXPECT_LT(rig.voice->getTotalPitch(), 60 * 128);
  }
  else
  {
    EXPECT_EQ(rig.voice->glideTicksLeft(), 0);
    EXPECT_EQ(rig.voice->getTotalPitch(), 60 * 128);
    rig.skip(480);
    EXPECT_NEAR(voicetest::zeroCrossingFrequency(rig.render(48000), kGlideRate), Voice::convert2Hz(60 * 128), 0.1);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, VoiceGlideOrJump,
                         ::testing::Values(JumpCase{0.1, false, false, true},  // glide on every note
                                           JumpCase{0.1, false, true, true},  //
                                           JumpCase{0.1, true, true, true},  // legato: overlapping notes glide
                                           JumpCase{0.1, true, false, false},  // detached notes jump
                                           JumpCase{0.0, false, true, false},  // no portamento
                                           JumpCase{0.0004, false, true, false}  // shorter than a tick
                                           ));

TEST(VoiceGlide, LegatoLineKeepsOneEnvelopeAndGlides)
{
  Rig rig(kGlideRate);
  rig.param(3, 0.05);
  rig.param(4, 1.0);
  rig.param(14, 0.0);  // the level follows envelope 1
  rig.noteOn(48);
  rig.skip(9600);
  const double level = rig.voice->envelope1();
  rig.noteOn(55);
  rig.skip(1);
  EXPECT_LT(rig.voice->envelope1(), level) << "no new attack";
  EXPECT_GT(rig.voice->glideTicksLeft(), 0);
  rig.noteOff();
  EXPECT_FALSE(rig.voice->isGateOn());
}

TEST(VoiceGlide, PitchChangesOnlyOnControlTicks)
{
  Rig rig(kGlideRate);
  rig.param(3, 0.1);
  rig.noteOn(48);
  rig.skip(480);
  rig.noteOn(60);
  const int before = rig.voice->getTotalPitch();
  // Rendering without ticks leaves the glide where it is.
  for (int i = 0; i < 480; i++) rig.voice->process();
  EXPECT_EQ(rig.voice->getTotalPitch(), before);
  rig.voice->update(false);
  EXPECT_GT(rig.voice->getTotalPitch(), before);
}

}  // namespace
