// The incoming-MIDI tests' case: a session of the instrument with helpers to learn a
// controller and to read what it sent. Shared by test_midi_input.cpp and
// test_midi_input_floods.cpp.
#pragma once

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "sources/quavermill.h"
#include "test_session_fixture.h"
#include "tools/render_lib.h"

namespace midiinput {

using ideck::IMidiMsg;
using qmrender::MidiEvent;
using sessiontest::Bytes;

class MidiInputTest : public sessiontest::SessionTest
{
protected:
  // Binds a controller to a target as the learn switch and a controller do.
  void learn(int controller, int target)
  {
    plug().doMidiLearn(true);
    plug().setMidiLearnParam(target);
    plug().ProcessMidiMsg(IMidiMsg::ControlChange(controller, 0));
    ASSERT_EQ(plug().getControllerTarget(controller), target);
  }

  // How many output messages begin with these bytes.
  int countOut(const Bytes& prefix)
  {
    int n = 0;
    for (const MidiEvent& e : session.Output())
      if (e.bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), e.bytes.begin())) ++n;
    return n;
  }

  // The note numbers of the note-ons sent, in order.
  std::vector<int> notesOut()
  {
    std::vector<int> notes;
    for (const MidiEvent& e : session.Output())
      if (e.bytes.size() == 3 && (e.bytes[0] & 0xF0) == 0x90 && e.bytes[2] > 0) notes.push_back(e.bytes[1]);
    return notes;
  }
};

// The keys (channel * 128 + key) that a stream of messages leaves held.
inline std::set<int> HeldAfter(const std::vector<MidiEvent>& stream)
{
  std::set<int> held;
  for (const MidiEvent& e : stream)
  {
    const Bytes& b = e.bytes;
    if (b.size() < 3) continue;
    const int kind = b[0] >> 4, ch = b[0] & 0x0F;
    if (kind == 9 && b[2] > 0) held.insert(ch * 128 + b[1]);
    if (kind == 8 || (kind == 9 && b[2] == 0)) held.erase(ch * 128 + b[1]);
    if (kind == 0xB && (b[1] == 120 || b[1] == 123))
      for (int k = 0; k < 128; ++k) held.erase(ch * 128 + k);
  }
  return held;
}

// Where a stream of messages leaves the pedals that hold notes (channel * 128 + controller:
// sustain 64, sostenuto 66, hold 2 69): each at its last value, Reset All Controllers putting
// all on its channel back to 0. Those at 0 are left out: a pedal never moved is up too.
inline std::map<int, int> PedalValuesAfter(const std::vector<Bytes>& stream)
{
  std::map<int, int> values;
  for (const Bytes& b : stream)
  {
    if (b.size() < 3 || (b[0] >> 4) != 0xB) continue;
    const int ch = b[0] & 0x0F;
    if (b[1] == 64 || b[1] == 66 || b[1] == 69) values[ch * 128 + b[1]] = b[2];
    if (b[1] == 121)
      for (int c : {64, 66, 69}) values[ch * 128 + c] = 0;
  }
  std::erase_if(values, [](const auto& v) { return v.second == 0; });
  return values;
}

}  // namespace midiinput
