// A stand-in for the outside tuning library, for the tuning client's tests: the nine entry points
// the client looks up, plus fake_mts_* controls through which a test plays the master.
#include <cmath>
#include <cstring>

namespace {

// Frequencies in Hz, indexed by MIDI note. Callers receive a pointer to this array, so a value
// written through fake_mts_table shows in MTS_GetTuningTable with no further call.
double g_table[128];
double g_channelTables[16][128];
bool g_master = false;
bool g_filter[128];
bool g_filterMulti[128];
bool g_multiChannel[16];
bool g_noChannelTable[16];
int g_clients = 0;
char g_name[64] = "Fake Scale";

// Leaves g_clients alone, so a client registered across a reset still balances its later
// deregistration.
void resetState()
{
  for (int i = 0; i < 128; i++)
  {
    // Equal temperament around note 69 at 440 Hz: note 81 gives 880, note 57 gives 220.
    g_table[i] = 440.0 * std::pow(2.0, (i - 69) / 12.0);
    g_filter[i] = false;
    g_filterMulti[i] = false;
  }
  for (int c = 0; c < 16; c++)
  {
    for (int i = 0; i < 128; i++) g_channelTables[c][i] = g_table[i];
    g_multiChannel[c] = false;
    g_noChannelTable[c] = false;
  }
  g_master = false;
  std::strcpy(g_name, "Fake Scale");
}

struct Init
{
  // Runs as the library is loaded, so the tables are filled before an entry point can be called.
  Init() { resetState(); }
} g_init;

}  // namespace

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_EXPORT void MTS_RegisterClient() { g_clients++; }
FAKE_EXPORT void MTS_DeregisterClient() { g_clients--; }
FAKE_EXPORT bool MTS_HasMaster() { return g_master; }
// The mask keeps the index within 0 to 127 even for a negative char; the channel is ignored.
FAKE_EXPORT bool MTS_ShouldFilterNote(char note, char) { return g_filter[note & 0x7F]; }
FAKE_EXPORT bool MTS_ShouldFilterNoteMultiChannel(char note, char) { return g_filterMulti[note & 0x7F]; }
FAKE_EXPORT const double* MTS_GetTuningTable() { return g_table; }
FAKE_EXPORT const double* MTS_GetMultiChannelTuningTable(char channel)
{
  // Going through unsigned char turns -1 into 255, which the range check refuses instead of
  // indexing before the array.
  const int c = static_cast<unsigned char>(channel);
  if (c > 15 || g_noChannelTable[c]) return nullptr;
  return g_channelTables[c];
}
FAKE_EXPORT bool MTS_UseMultiChannelTuning(char channel)
{
  const int c = static_cast<unsigned char>(channel);
  return c < 16 && g_multiChannel[c];
}
FAKE_EXPORT const char* MTS_GetScaleName() { return g_name; }

// Controls for the tests.
FAKE_EXPORT void fake_mts_reset() { resetState(); }
FAKE_EXPORT void fake_mts_set_master(bool on) { g_master = on; }
FAKE_EXPORT double* fake_mts_table() { return g_table; }
FAKE_EXPORT double* fake_mts_channel_table(int channel) { return g_channelTables[channel & 15]; }
FAKE_EXPORT void fake_mts_set_filter(int note, bool filter, bool multiChannel)
{
  (multiChannel ? g_filterMulti : g_filter)[note & 0x7F] = filter;
}
FAKE_EXPORT void fake_mts_set_multi_channel(int channel, bool on) { g_multiChannel[channel & 15] = on; }
FAKE_EXPORT void fake_mts_set_name(const char* name)
{
  // strncpy writes no terminator when the name has 63 or more characters, so the last byte is set
  // by hand.
  std::strncpy(g_name, name, sizeof g_name - 1);
  g_name[sizeof g_name - 1] = 0;
}
FAKE_EXPORT int fake_mts_client_count() { return g_clients; }
