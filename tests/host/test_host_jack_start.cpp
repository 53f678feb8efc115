// Start-up on JACK, on a server of the test's own: the stream plays as soon as the host's
// client has its ports, before the devices are listed, and the same stream is connected
// once the stored device (or the default one, when it is gone) is chosen, and the settings
// file holds what runs. Also the client's own ports turned on and off while the server's
// ports are listed.
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <jack/jack.h>

#include "IDeck/APP/IDeckAPP_jackclient.h"
#include "common/jack_open.h"
#include "common/jack_server.h"
#include "common/run_loop_wait.h"
#include "common/temp_folders.h"
#include "test_host_support.h"

using ideck::IDeckAPPHost;

namespace {

class JackStartTest : public qmtest::JackServerSuite
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(ServerStarted()) << "the JACK server did not start";
    mEnv.Save({"XDG_CONFIG_HOME"}, false);
    mConfig = qmtest::MakeTempFolder("qm-jack-start-");
    ASSERT_FALSE(mConfig.empty());
    setenv("XDG_CONFIG_HOME", mConfig.c_str(), 1);
    hosttest::gSetup = hosttest::PlugSetup();
  }

  void TearDown() override
  {
    IDeckAPPHost::sInstance.reset();
    if (mPatchbay) jack_client_close(mPatchbay);
    mEnv.Restore();
    qmtest::RemoveFolders({mConfig});
    JackServerSuite::TearDown();
  }

  std::string Settings() const { return qmtest::ReadAll(mConfig + "/Quavermill/settings.ini"); }

  void WriteSettings(const std::string& outdev)
  {
    mkdir((mConfig + "/Quavermill").c_str(), 0755);
    qmtest::WriteAll(mConfig + "/Quavermill/settings.ini", "[audio]\ndriver=1\noutdev=" + outdev +
                                                             "\nbuffer=256\nsr=48000\n" +
                                                             "[midi]\nindev=off\noutdev=virtual output\n");
  }

  // Whether our port is connected to the other (full names).
  bool Connected(const std::string& ours, const std::string& other) const
  {
    jack_port_t* p = jack_port_by_name(mPatchbay, ours.c_str());
    return p && jack_port_connected_to(p, other.c_str());
  }
  int Connections(const std::string& ours) const
  {
    jack_port_t* p = jack_port_by_name(mPatchbay, ours.c_str());
    return p ? jack_port_connected(p) : -1;
  }

  qmtest::SavedEnvironment mEnv;
  std::string mConfig;
  jack_client_t* mPatchbay = nullptr;
};

TEST_F(JackStartTest, TheStreamPlaysBeforeItsDeviceIsChosenAndIsThenConnected)
{
  constexpr int kStartAttempts = 5;
  struct Case
  {
    const char* stored;
    const char* runs;  // the device played on, and stored
  };
  const Case cases[] = {
    {"system", "system"},
    {"USB Card That Was Unplugged", "system"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.stored);
    WriteSettings(c.stored);
    // A server that takes longer than the host waits (a loaded machine, a sanitizer build)
    // gets the stream the usual way, after the devices: that start is tried again.
    hosttest::RecordingHost* early = nullptr;
    for (int attempt = 0; attempt < kStartAttempts && !early; ++attempt)
    {
      IDeckAPPHost::sInstance.reset();
      IDeckAPPHost::sInstance = std::make_unique<hosttest::RecordingHost>(false);
      auto* h = static_cast<hosttest::RecordingHost*>(IDeckAPPHost::sInstance.get());
      h->Init();
      if (h->StartedEarly()) early = h;
    }
    ASSERT_NE(early, nullptr) << "no early start in " << kStartAttempts << " attempts";
    IDeckAPPHost& host = *early;
    ASSERT_NE(host.GetJackClient(), nullptr);
    // Looks at the server's connections (made after the host's client, as in a session).
    if (!mPatchbay) mPatchbay = qmtest::OpenJackClient("patchbay");
    ASSERT_NE(mPatchbay, nullptr);
    const std::string self = host.GetJackClient()->Name();
    // Played before the stream's device is chosen: its ports are not connected yet.
    ASSERT_TRUE(qmtest::WaitOnRunLoop([&] { return host.GetFirstCallbackTime() != 0; }, 60000));
    const int64_t first = host.GetFirstCallbackTime();
    EXPECT_EQ(Connections(self + ":outport 0"), 0);
    // The devices and ports are listed as ever.
    EXPECT_EQ(host.GetAudioDeviceIdx("system"), 0);
    // The MIDI output's port may be on its way still on a slow server.
    EXPECT_TRUE(qmtest::WaitOnRunLoop(
      [&] { return jack_port_by_name(mPatchbay, (self + ":From Quavermill").c_str()) != nullptr; }, 60000));

    ASSERT_TRUE(host.TryToChangeAudio());
    // A slow server takes the connections after TryToChangeAudio has returned.
    EXPECT_TRUE(qmtest::WaitOnRunLoop(
      [&] {
        return Connected(self + ":outport 0", "system:playback_1") &&
               Connected(self + ":outport 1", "system:playback_2");
      },
      60000));
    // The same stream plays on: it was not started again.
    EXPECT_EQ(host.GetFirstCallbackTime(), first);
    EXPECT_TRUE(host.IsAudioRunning());
    EXPECT_STREQ(host.GetActiveState().mAudioOutDev.Get(), c.runs);
    EXPECT_NE(Settings().find(std::string("outdev=") + c.runs + "\n"), std::string::npos) << Settings();
    IDeckAPPHost::sInstance.reset();
  }
}

// The client's thread turns our audio and MIDI ports on and off (requests not waited for,
// as after a wait that ran out) while the lists walk the server's port table and JACK's library tells
// the client of each change: nothing reads a port half gone, every list comes out whole,
// and the ports asked for last are what stays on.
TEST_F(JackStartTest, OurPortsTurnOnAndOffWhileTheServersPortsAreListed)
{
  ideck::JackClient client("Quavermill");
  ASSERT_TRUE(client.WaitConnected(60000));
  const std::string self = client.Name();
  for (int round = 0; round < 200; ++round)
  {
    const bool open = round % 2 == 0;
    client.SetMidiPort(ideck::JackClient::Port::kMidiIn, open, "", 0);
    client.SetMidiPort(ideck::JackClient::Port::kMidiOut, !open, "", 0);
    client.SetAudio(0, open ? 2 : 0, {}, {}, 0);
    const auto devices = client.ListDevices();
    ASSERT_EQ(devices.size(), 1u) << round;
    EXPECT_EQ(devices[0].name, "system");
    EXPECT_EQ(devices[0].outputChannels, 2u);
    EXPECT_EQ(client.DevicePorts("system", true), (std::vector<std::string>{"system:playback_1", "system:playback_2"}));
    for (bool sources : {true, false})
      for (const std::string& port : client.ListMidiPorts(sources))
        ASSERT_EQ(port.rfind(self + ":", 0), std::string::npos) << port;
  }
  // The last requests: the input open, the output closed. A port once made stays while
  // the client lives; the one turned off is connected to nothing, whoever connected to it.
  const std::string in = self + ":To Quavermill", out = self + ":From Quavermill";
  mPatchbay = qmtest::OpenJackClient("patchbay");
  ASSERT_NE(mPatchbay, nullptr);
  jack_port_t* listener = jack_port_register(mPatchbay, "listener", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  ASSERT_NE(listener, nullptr);
  ASSERT_EQ(jack_activate(mPatchbay), 0);
  ASSERT_TRUE(qmtest::WaitOnRunLoop([&] { return !client.IsBusy(); }, 60000));
  ASSERT_TRUE(client.SetMidiPort(ideck::JackClient::Port::kMidiOut, true, "", 60000));
  ASSERT_EQ(jack_connect(mPatchbay, out.c_str(), "patchbay:listener"), 0);
  ASSERT_TRUE(client.SetMidiPort(ideck::JackClient::Port::kMidiIn, true, "", 60000));
  ASSERT_TRUE(client.SetMidiPort(ideck::JackClient::Port::kMidiOut, false, "", 60000));
  ASSERT_TRUE(qmtest::WaitOnRunLoop([&] { return !client.IsBusy(); }, 60000));
  EXPECT_NE(jack_port_by_name(mPatchbay, in.c_str()), nullptr);
  ASSERT_NE(jack_port_by_name(mPatchbay, out.c_str()), nullptr);
  // The server shows a change of connections from its next cycle on.
  EXPECT_TRUE(qmtest::WaitOnRunLoop([&] { return Connections(out) == 0; }, 60000)) << Connections(out);
  // So with the audio outputs: fewer channels leave the last one there, connected to
  // nothing, and out of the stream's count.
  const std::string second = self + ":outport 1";
  ASSERT_TRUE(client.SetAudio(0, 2, {}, {"system:playback_1", "system:playback_2"}, 60000));
  ASSERT_TRUE(qmtest::WaitOnRunLoop([&] { return Connections(second) == 1; }, 60000));
  ASSERT_TRUE(client.SetAudio(0, 1, {}, {"system:playback_1"}, 60000));
  EXPECT_EQ(client.AudioOutChannels(), 1);
  ASSERT_NE(jack_port_by_name(mPatchbay, second.c_str()), nullptr);
  EXPECT_TRUE(qmtest::WaitOnRunLoop([&] { return Connections(second) == 0; }, 60000)) << Connections(second);
  // Nothing goes out of the port turned off.
  const uint8_t note[] = {0x90, 60, 100};
  EXPECT_FALSE(client.QueueMidi(note, sizeof note));
}

}  // namespace
