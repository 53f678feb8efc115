// Client side of the MTS-ESP micro-tuning library: loads the library, answers tuning queries from
// the master's tables or from the client's own table, and parses MIDI Tuning Standard SysEx.
//
// Sections: the outside library · equal temperament · the client and its MIDI Tuning
// Standard parser · the calls of the API.
#include "sources/mts-esp/libMTSClient.h"

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <new>

namespace {

typedef void (*mts_void)();
typedef bool (*mts_bool)();
typedef bool (*mts_bool_char_char)(char, char);
typedef const double* (*mts_cd)();
typedef const double* (*mts_cd_char)(char);
typedef bool (*mts_bool_char)(char);
typedef const char* (*mts_pcc)();

const char* const kLibraryPaths[] = {
  "/Library/Application Support/MTS-ESP/libMTS.dylib",
  "/usr/local/lib/libMTS.so",
};

double equalTempered(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

bool channelValid(char channel) { return static_cast<unsigned char>(channel) < 16; }

// The process-wide view of the outside library.
struct mtsclientglobal
{
  mts_void RegisterClient = nullptr;
  mts_void DeregisterClient = nullptr;
  mts_bool HasMaster = nullptr;
  mts_bool_char_char ShouldFilterNote = nullptr;
  mts_bool_char_char ShouldFilterNoteMultiChannel = nullptr;
  mts_cd GetTuningTable = nullptr;
  mts_cd_char GetMultiChannelTuningTable = nullptr;
  mts_bool_char UseMultiChannelTuning = nullptr;
  mts_pcc GetScaleName = nullptr;
  double iet[128];
  const double* esp_retuning = nullptr;
  const double* multi_channel_esp_retuning[16] = {};
  void* handle = nullptr;

  mtsclientglobal()
  {
    for (int i = 0; i < 128; i++) iet[i] = 1.0 / equalTempered(i);
    load_lib(nullptr);
  }
  mtsclientglobal(const mtsclientglobal&) = delete;
  mtsclientglobal& operator=(const mtsclientglobal&) = delete;
  virtual ~mtsclientglobal() { unload(); }

  virtual bool isOnline() const { return esp_retuning && HasMaster && HasMaster(); }

  void unload()
  {
    RegisterClient = DeregisterClient = nullptr;
    HasMaster = nullptr;
    ShouldFilterNote = ShouldFilterNoteMultiChannel = nullptr;
    GetTuningTable = nullptr;
    GetMultiChannelTuningTable = nullptr;
    UseMultiChannelTuning = nullptr;
    GetScaleName = nullptr;
    esp_retuning = nullptr;
    for (auto& t : multi_channel_esp_retuning) t = nullptr;
    if (handle) dlclose(handle);
    handle = nullptr;
  }

  template <typename F>
  F symbol(const char* name)
  {
    return reinterpret_cast<F>(dlsym(handle, name));
  }

  // path NULL: the standard places; "": none.
  virtual bool load_lib(const char* path)
  {
    if (path)
    {
      if (*path) handle = dlopen(path, RTLD_NOW);
    }
    else
    {
      for (const char* p : kLibraryPaths)
      {
        handle = dlopen(p, RTLD_NOW);
        if (handle) break;
      }
    }
    if (!handle) return false;
    RegisterClient = symbol<mts_void>("MTS_RegisterClient");
    DeregisterClient = symbol<mts_void>("MTS_DeregisterClient");
    HasMaster = symbol<mts_bool>("MTS_HasMaster");
    ShouldFilterNote = symbol<mts_bool_char_char>("MTS_ShouldFilterNote");
    ShouldFilterNoteMultiChannel = symbol<mts_bool_char_char>("MTS_ShouldFilterNoteMultiChannel");
    GetTuningTable = symbol<mts_cd>("MTS_GetTuningTable");
    GetMultiChannelTuningTable = symbol<mts_cd_char>("MTS_GetMultiChannelTuningTable");
    UseMultiChannelTuning = symbol<mts_bool_char>("MTS_UseMultiChannelTuning");
    GetScaleName = symbol<mts_pcc>("MTS_GetScaleName");
    if (GetTuningTable) esp_retuning = GetTuningTable();
    if (GetMultiChannelTuningTable)
    {
      for (int i = 0; i < 16; i++) multi_channel_esp_retuning[i] = GetMultiChannelTuningTable(static_cast<char>(i));
    }
    return true;
  }
};

mtsclientglobal& global()
{
  static mtsclientglobal g;
  return g;
}

// Opens the library before main, as every client of the process expects.
[[maybe_unused]] const mtsclientglobal& g_loadedAtStart = global();

// Equal-tempered frequencies for the client-less frequency-to-note search.
const double* freqToNoteET_table()
{
  struct Table
  {
    double freqs[128];
    Table()
    {
      for (int i = 0; i < 128; i++) freqs[i] = equalTempered(i);
    }
  };
  static const Table t;
  return t.freqs;
}

// Between two notes the geometric mean of their frequencies decides.
char nearerOf(double freq, int lower, double lowerFreq, int upper, double upperFreq)
{
  return static_cast<char>(freq < std::sqrt(lowerFreq * upperFreq) ? lower : upper);
}

char freqToNoteET(double freq)
{
  const double* freqs = freqToNoteET_table();
  if (!(freq > freqs[0])) return 0;  // NaN too
  if (freq >= freqs[127]) return 127;
  int lo = 0, hi = 127;  // freqs[lo] < freq < freqs[hi]
  while (hi - lo > 1)
  {
    int mid = (lo + hi) / 2;
    if (freqs[mid] == freq) return static_cast<char>(mid);
    if (freqs[mid] < freq)
      lo = mid;
    else
      hi = mid;
  }
  return nearerOf(freq, lo, freqs[lo], hi, freqs[hi]);
}

// Bytes of a MIDI Tuning Standard message as they arrive: state, format and counters.
enum ParseState
{
  kOutside = 0,
  kAfterF0 = 1,
  kHeader = 2,
  kSubId = 3,
  kBank = 4,
  kProgram = 5,
  kChannelMask = 6,
  kName = 7,
  kCount = 8,
  kData = 9,
  kChecksum = 10,
};

}  // namespace

struct MTSClient
{
  double retuning[128];
  char tuningName[17];
  bool supportsMultiChannelNoteFiltering = false;
  bool supportsMultiChannelTuning = false;
  bool hasReceivedFrequencyQuery = false;  // a frequency, ratio or semitone query came
  bool hasReceivedLocalTuning = false;

  MTSClient()
  {
    for (int i = 0; i < 128; i++) retuning[i] = equalTempered(i);
    std::memset(tuningName, 0, sizeof tuningName);
    std::strcpy(tuningName, "12-TET");
  }

  // The table that frequency, ratio and semitone queries read while a master is present.
  const double* masterTable(char channel) const
  {
    const mtsclientglobal& g = global();
    if (supportsMultiChannelNoteFiltering && g.UseMultiChannelTuning && supportsMultiChannelTuning &&
        g.UseMultiChannelTuning(channel))
    {
      const double* t = g.multi_channel_esp_retuning[channel & 15];
      if (t) return t;
    }
    return g.esp_retuning;
  }

  void noteFrequencyQuery(char channel)
  {
    hasReceivedFrequencyQuery = true;
    supportsMultiChannelTuning = channelValid(channel);
  }

  bool shouldFilterNote(char note, char channel)
  {
    supportsMultiChannelNoteFiltering = channelValid(channel);
    if (!hasReceivedFrequencyQuery) supportsMultiChannelTuning = channelValid(channel);
    const mtsclientglobal& g = global();
    if (!g.isOnline()) return false;
    mts_bool_char_char ask = g.ShouldFilterNote;
    if (supportsMultiChannelNoteFiltering && g.UseMultiChannelTuning && supportsMultiChannelTuning &&
        g.UseMultiChannelTuning(channel))
      ask = g.ShouldFilterNoteMultiChannel;
    if (!ask) return false;
    return ask(static_cast<char>(note & 0x7F), channel);
  }

  double noteToFrequency(char note, char channel)
  {
    noteFrequencyQuery(channel);
    if (global().isOnline()) return masterTable(channel)[note & 0x7F];
    return retuning[note & 0x7F];
  }

  double retuningAsRatio(char note, char channel)
  {
    noteFrequencyQuery(channel);
    const mtsclientglobal& g = global();
    if (g.isOnline()) return masterTable(channel)[note & 0x7F] * g.iet[note & 0x7F];
    if (!hasReceivedLocalTuning) return 1.0;
    return retuning[note & 0x7F] * g.iet[note & 0x7F];
  }

  char freqToNote(double freq, char channel)
  {
    if (std::isnan(freq)) return 0;
    const mtsclientglobal& g = global();
    const bool online = g.isOnline();
    const double* table = online ? g.esp_retuning : retuning;
    const bool filter = online && g.ShouldFilterNote;
    // The nearest note below has the highest frequency under freq, the nearest above the lowest
    // over it; of notes at the same frequency the first counts.
    int below = -1, above = -1;
    for (int n = 0; n < 128; n++)
    {
      if (filter && g.ShouldFilterNote(static_cast<char>(n), channel)) continue;
      const double f = table[n];
      if (f == freq) return static_cast<char>(n);
      if (f < freq)
      {
        if (below < 0 || f > table[below]) below = n;
      }
      else if (f > freq)
      {
        if (above < 0 || f < table[above]) above = n;
      }
    }
    if (below < 0 && above < 0) return freqToNoteET(freq);  // every note filtered
    if (below < 0) return static_cast<char>(above);
    if (above < 0 || below == above) return static_cast<char>(below);
    return nearerOf(freq, below, table[below], above, table[above]);
  }

  void setPitch(int note, double semitones)
  {
    retuning[note & 0x7F] = 440.0 * std::pow(2.0, (semitones - 69.0) / 12.0);
  }

  // Applies a change to every note of a pitch class.
  void setPitchClass(int pitchClass, double offset)
  {
    for (int k = pitchClass; k < 128; k += 12) setPitch(k, k + offset);
  }

  void parseMIDIData(const unsigned char* buffer, int len);
};

// The state machine keeps one message's progress; every 0xF0 starts a new message, and the
// running index, byte counter and accumulated value start again with each message's data, so
// several messages in one buffer are each read from their own first note.
void MTSClient::parseMIDIData(const unsigned char* buffer, int len)
{
  hasReceivedLocalTuning = true;
  if (!buffer || len <= 0) return;
  int state = kOutside;
  int format = 1;
  int counter = 0;
  int value = 0;
  int index = 0;
  int changes = 0;
  int key = 0;
  for (int i = 0; i < len; i++)
  {
    const unsigned char b = buffer[i];
    if (b == 0xF7)
    {
      state = kOutside;
      continue;
    }
    if (b == 0xF0)
    {
      state = kAfterF0;
      continue;
    }
    switch (state)
    {
      case kOutside: break;
      case kAfterF0:
        // Only universal messages (real time or not) carry tunings; others are skipped whole.
        state = (b == 0x7E || b == 0x7F) ? kHeader : kOutside;
        counter = 0;
        break;
      case kHeader:
        if (counter == 1 || counter == 3)
        {
          if (b == 0x08) state = kSubId;
        }
        else if (counter >= 4)
        {
          state = kOutside;
        }
        counter++;
        break;
      case kSubId:
        counter = 0;
        value = 0;
        index = 0;
        changes = 0;
        switch (b)
        {
          case 0x00: format = 0, state = kProgram; break;
          case 0x01: format = 1, state = kProgram; break;
          case 0x02: format = 2, state = kProgram; break;
          case 0x03: format = 0, state = kBank; break;
          case 0x04: format = 1, state = kBank; break;
          case 0x05: format = 3, state = kBank; break;
          case 0x06: format = 4, state = kBank; break;
          case 0x07: format = 2, state = kBank; break;
          case 0x08: format = 5, state = kChannelMask; break;
          case 0x09: format = 6, state = kChannelMask; break;
          default: state = kOutside; break;
        }
        break;
      case kBank: state = kProgram; break;
      case kProgram:
        if (format == 2)
        {
          state = kCount;
        }
        else
        {
          tuningName[0] = 0;
          state = kName;
        }
        break;
      case kChannelMask:
        if (++counter >= 3)
        {
          state = kData;
          counter = 0;
        }
        break;
      case kName:
        tuningName[counter] = static_cast<char>(b);
        if (++counter >= 16)
        {
          tuningName[16] = 0;
          counter = 0;
          state = kData;
        }
        break;
      case kCount:
        changes = b & 0x7F;
        counter = 0;
        // A change list of no entries has no data.
        state = changes > 0 ? kData : kOutside;
        break;
      case kData:
        switch (format)
        {
          case 0: state = kOutside; break;
          case 1:  // semitone, fraction high, fraction low per note
            value = value * 128 + (b & 0x7F);
            if (++counter == 3)
            {
              if (index <= 127 && value != 0x1FFFFF) setPitch(index, (value >> 14) + (value & 0x3FFF) / 16383.0);
              index++;
              if (index > 127) state = kChecksum;
              counter = 0;
              value = 0;
            }
            break;
          case 2:  // key, semitone, fraction high, fraction low per change
            if (counter == 0)
            {
              key = b & 0x7F;
              value = 0;
            }
            else
            {
              value = value * 128 + (b & 0x7F);
            }
            if (++counter == 4)
            {
              if (value != 0x1FFFFF) setPitch(key, (value >> 14) + (value & 0x3FFF) / 16383.0);
              if (++index >= changes) state = kOutside;
              counter = 0;
              value = 0;
            }
            break;
          case 3:
          case 5:  // one byte per pitch class: cents from -64 to +63
            setPitchClass(counter, ((b & 0x7F) - 64) / 100.0);
            if (++counter >= 12) state = format == 3 ? kChecksum : kOutside;
            break;
          case 4:
          case 6:
          {  // two bytes per pitch class: 14 bits from -1 to +1 semitone
            value = value * 128 + (b & 0x7F);
            if (++counter == 2)
            {
              const int v = value & 0x3FFF;
              const double offset = v > 8192 ? (v - 8192) / 8191.0 : (v - 8192) / 8192.0;
              setPitchClass(index, offset);
              counter = 0;
              value = 0;
              if (++index >= 12) state = format == 4 ? kChecksum : kOutside;
            }
            break;
          }
          default: state = kOutside; break;
        }
        break;
      case kChecksum: state = kOutside; break;
      default: state = kOutside; break;
    }
  }
}

extern "C" {

MTSClient* MTS_RegisterClient()
{
  MTSClient* client = new (std::nothrow) MTSClient;
  if (client && global().RegisterClient) global().RegisterClient();
  return client;
}

void MTS_DeregisterClient(MTSClient* client)
{
  if (!client) return;
  if (global().DeregisterClient) global().DeregisterClient();
  delete client;
}

bool MTS_HasMaster(MTSClient* client) { return client && global().isOnline(); }

bool MTS_ShouldFilterNote(MTSClient* client, char midinote, char midichannel)
{
  return client && client->shouldFilterNote(midinote, midichannel);
}

double MTS_NoteToFrequency(MTSClient* client, char midinote, char midichannel)
{
  if (!client) return 1.0 / global().iet[midinote & 0x7F];
  return client->noteToFrequency(midinote, midichannel);
}

double MTS_RetuningAsRatio(MTSClient* client, char midinote, char midichannel)
{
  if (!client) return 1.0;
  return client->retuningAsRatio(midinote, midichannel);
}

double MTS_RetuningInSemitones(MTSClient* client, char midinote, char midichannel)
{
  if (!client) return 0.0;
  const double ratio = client->retuningAsRatio(midinote, midichannel);
  // A master's table may hold anything; a ratio that has no logarithm is no retuning.
  if (!(ratio > 0.0) || !std::isfinite(ratio)) return 0.0;
  return 17.312340490667562 * std::log(ratio);
}

char MTS_FrequencyToNote(MTSClient* client, double freq, char midichannel)
{
  if (!client) return freqToNoteET(freq);
  return client->freqToNote(freq, midichannel);
}

const char* MTS_GetScaleName(MTSClient* client)
{
  if (!client) return "";
  const mtsclientglobal& g = global();
  if (g.isOnline() && g.GetScaleName)
  {
    const char* name = g.GetScaleName();
    return name ? name : "";
  }
  return client->tuningName;
}

void MTS_ParseMIDIDataU(MTSClient* client, const unsigned char* buffer, int len)
{
  if (client) client->parseMIDIData(buffer, len);
}

void MTS_ParseMIDIData(MTSClient* client, const unsigned char* buffer, int len)
{
  MTS_ParseMIDIDataU(client, buffer, len);
}

bool MTS_LoadLibraryFrom(const char* path)
{
  mtsclientglobal& g = global();
  g.unload();
  return g.load_lib(path);
}

}  // extern "C"
