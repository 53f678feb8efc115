/*
 * Queues incoming MIDI in two fixed rings, one for entries in arrival order and one for SysEx
 * data, and turns the client's MIDI ports on and off through JackClient. A port that cannot be
 * opened ends in an RtMidiError.
 */
#include "IDeck/APP/IDeckAPP_jackmidiin.h"

namespace ideck {

namespace {

// The longest a port request waits for the server before the main thread goes on.
constexpr int kPortWaitMs = 500;

}  // namespace

void JackMidiInput::Clear()
{
  mHead = mCount = mCarried = 0;
  mSysExHead = mSysExCount = 0;
  mMarks.TakeAll([](const IMidiMsg&) { return true; });
}

bool JackMidiInput::Hold(const Entry& e)
{
  if (mCount >= kCapacity) return false;
  // The free slot wraps round: with a capacity of 8, head 6 and count 3, it is (6 + 3) % 8 = 1.
  mEntries[(size_t)((mHead + mCount) % kCapacity)] = e;
  ++mCount;
  return true;
}

bool JackMidiInput::Add(uint32_t frame, const IMidiMsg& msg)
{
  return mMarks.PutBehindMarks(msg, [&](const IMidiMsg& m) { return Hold(Entry{frame, m, false}); });
}

bool JackMidiInput::Add(uint32_t frame, const SysExData& data)
{
  const auto hold = [&](const IMidiMsg& m) { return Hold(Entry{frame, m, false}); };
  if (mSysExCount >= kSysExCapacity || !mMarks.PutMarks(hold)) return false;
  // The entry only flags a SysEx; its data goes into the other ring once the entry is held, so
  // both rings keep the same order.
  if (!Hold(Entry{frame, IMidiMsg(), true})) return false;
  mSysEx[(mSysExHead + mSysExCount) % kSysExCapacity] = data;
  ++mSysExCount;
  return true;
}

JackMidiPort::~JackMidiPort() { closePort(); }

void JackMidiPort::Open(const std::string& peer)
{
  if (!mClient.IsConnected())
    throw RtMidiError("JackMidiPort: the JACK server is not running", RtMidiError::DRIVER_ERROR);
  if (!mClient.SetMidiPort(mPort, true, peer, kPortWaitMs))
  {
    // mOpen is still false, so closePort would not withdraw the request later.
    mClient.SetMidiPort(mPort, false, "", kPortWaitMs);
    throw RtMidiError("JackMidiPort: JACK could not make the port", RtMidiError::DRIVER_ERROR);
  }
  mOpen = true;
}

void JackMidiPort::openPort(unsigned int portNumber, const std::string&)
{
  const std::string peer = getPortName(portNumber);
  if (peer.empty())
    throw RtMidiError("JackMidiPort: no MIDI port number " + std::to_string(portNumber),
                      RtMidiError::INVALID_PARAMETER);
  Open(peer);
}

void JackMidiPort::openVirtualPort(const std::string&) { Open(""); }

unsigned int JackMidiPort::getPortCount()
{
  return (unsigned int)mClient.ListMidiPorts(mPort == JackClient::Port::kMidiIn).size();
}

std::string JackMidiPort::getPortName(unsigned int portNumber)
{
  // Listed anew on each call, so a number can shift as ports come and go; without a server each
  // number gives an empty name.
  const std::vector<std::string> ports = mClient.ListMidiPorts(mPort == JackClient::Port::kMidiIn);
  return portNumber < ports.size() ? ports[portNumber] : std::string();
}

void JackMidiPort::closePort()
{
  if (!mOpen) return;
  mOpen = false;
  mClient.SetMidiPort(mPort, false, "", kPortWaitMs);
}

}  // namespace ideck
