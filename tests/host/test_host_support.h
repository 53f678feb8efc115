// A small plug-in that records what processing and the editor side receive, and a host that
// runs it and can capture its MIDI output.
#pragma once

#include <cstdint>
#include <vector>

#include "IDeck/APP/IDeckAPP.h"
#include "IDeck/APP/IDeckAPP_host.h"
#include "IDeck/IDeckMidi.h"

namespace hosttest {

struct PlugSetup
{
  const char* channelIO = "0-2";
  int plugType = ideck::kPlugTypeInstrument;
  bool midiOut = true;
};

// The setup the next factory call uses.
inline PlugSetup gSetup;

class RecordingPlug : public ideck::IDeckAPP
{
public:
  static ideck::Config MakeConfig(const PlugSetup& s)
  {
    ideck::Config c;
    c.nParams = 2;
    c.nPresets = 1;
    c.channelIOStr = s.channelIO;
    c.pluginName = c.productName = "Quavermill";
    c.makerName = "Tinderholm Ravir";
    c.midiIn = true;
    c.midiOut = s.midiOut;
    c.plugType = s.plugType;
    c.hasUI = true;
    c.editorWidth = 300;
    c.editorHeight = 200;
    c.minWidth = 100;
    c.maxWidth = 1000;
    c.minHeight = 100;
    c.maxHeight = 1000;
    return c;
  }

  explicit RecordingPlug(const ideck::InstanceInfo& info) : ideck::IDeckAPP(info, MakeConfig(gSetup)) {}

  static ideck::IDeckAPP* Make(const ideck::InstanceInfo& info) { return new RecordingPlug(info); }

  void ProcessMidiMsg(const ideck::IMidiMsg& msg) override { processed.push_back(msg); }
  void ProcessSysEx(const ideck::ISysEx& msg) override { sysex.emplace_back(msg.mData, msg.mData + msg.mSize); }
  void OnMidiMsgUI(const ideck::IMidiMsg& msg) override { echoed.push_back(msg); }
  void OnSysexMsgUI(const ideck::ISysEx& msg) override { echoedSysex.push_back(msg.mSize); }
  void ProcessBlock(double** inputs, double** outputs, int frames) override
  {
    ++blocks;
    lastFrames = frames;
    seenInputs.assign(inputs, inputs + NChannels(ideck::kInput));
    seenOutputs.assign(outputs, outputs + NChannels(ideck::kOutput));
    inputSum = 0;
    for (double* in : seenInputs)
      for (int i = 0; i < frames; ++i) inputSum += in[i];
    for (double* out : seenOutputs)
      for (int i = 0; i < frames; ++i) out[i] = 0.25;
  }

  // Runs the editor timer's drain once.
  void TimerTick() { OnTimer(*GetTimer()); }

  std::vector<ideck::IMidiMsg> processed;
  std::vector<std::vector<uint8_t>> sysex;
  std::vector<ideck::IMidiMsg> echoed;
  std::vector<int> echoedSysex;
  int blocks = 0;
  int lastFrames = 0;
  std::vector<double*> seenInputs, seenOutputs;
  double inputSum = 0;
};

class RecordingHost : public ideck::IDeckAPPHost
{
public:
  // MIDI input is taken before any stream, as while one runs, until a stream is closed.
  explicit RecordingHost(bool captureOutput) : ideck::IDeckAPPHost(&RecordingPlug::Make), mCapture(captureOutput)
  {
    SetMidiInputLive(true);
  }
  // The stream's thread calls the overrides below until the devices close.
  ~RecordingHost() override { CloseDevices(); }

  RecordingPlug& Plug() { return *static_cast<RecordingPlug*>(GetPlug()); }
  // Whether Init started the stream on JACK before the devices were listed.
  bool StartedEarly() const { return mJackEarlyStream; }

  bool SendMidiOutput(const ideck::IMidiMsg& msg) override
  {
    if (!mCapture) return ideck::IDeckAPPHost::SendMidiOutput(msg);
    sent.push_back(msg);
    return true;
  }
  bool SendSysExOutput(const ideck::ISysEx& msg) override
  {
    if (!mCapture) return ideck::IDeckAPPHost::SendSysExOutput(msg);
    sentSysex.emplace_back(msg.mData, msg.mData + msg.mSize);
    return true;
  }

  void SetExiting() { mExiting = true; }

  // Sends the output through the sending thread on JACK as well (it is always used on the
  // ALSA sequencer).
  bool outputThreadOnJack = false;
  bool WantsMidiOutputThread() const override
  {
    return outputThreadOnJack || ideck::IDeckAPPHost::WantsMidiOutputThread();
  }

  // One message through the MIDI input callback.
  void Receive(std::vector<unsigned char> bytes) { MIDICallback(0.0, &bytes, this); }

  std::vector<ideck::IMidiMsg> sent;
  std::vector<std::vector<uint8_t>> sentSysex;

private:
  bool mCapture;
};

}  // namespace hosttest
