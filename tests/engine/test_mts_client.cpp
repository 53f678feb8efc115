// The tuning client: equal temperament without the outside library, the master's tables through
// a stand-in library, and MIDI Tuning Standard SysEx into the client's own table.
//
// Sections: the stand-in library and the fixtures · equal temperament and fall-backs
// without the library · frequency to note · tuning SysEx (single notes, scale/octave, bulk
// dumps, several in one buffer, malformed data) · the master's tables through the library
// (registration, retuning, filtered notes, channel tables, reloading).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "sources/mts-esp/libMTSClient.h"
#include "tests/engine/fake_mts/fake_mts_control.h"

namespace {

using Bytes = std::vector<unsigned char>;

double et(double pitch) { return 440.0 * std::pow(2.0, (pitch - 69.0) / 12.0); }

// A client with no outside library behind it.
class MtsNoLibrary : public ::testing::Test
{
protected:
  void SetUp() override
  {
    MTS_LoadLibraryFrom("");
    client = MTS_RegisterClient();
    ASSERT_NE(client, nullptr);
  }
  void TearDown() override { MTS_DeregisterClient(client); }

  double freq(int note) { return MTS_NoteToFrequency(client, static_cast<char>(note), -1); }
  void parse(const Bytes& b) { MTS_ParseMIDIDataU(client, b.data(), static_cast<int>(b.size())); }

  MTSClient* client = nullptr;
};

// SysEx builders. Header: F0, universal (7E) or real time (7F), device 7F, tuning (08), sub-ID.
Bytes header(unsigned char subId, bool realTime = false)
{
  return {0xF0, static_cast<unsigned char>(realTime ? 0x7F : 0x7E), 0x7F, 0x08, subId};
}

void appendName(Bytes& b, const std::string& name)
{
  for (size_t i = 0; i < 16; i++) b.push_back(i < name.size() ? name[i] : ' ');
}

struct NoteTuning
{
  int semitone, fraction;  // fraction of 14 bits
};

Bytes singleNoteChange(const std::vector<std::pair<int, NoteTuning>>& changes, bool withBank = false)
{
  Bytes b = header(withBank ? 0x07 : 0x02, true);
  if (withBank) b.push_back(0);
  b.push_back(0);  // program
  b.push_back(static_cast<unsigned char>(changes.size()));
  for (const auto& [key, t] : changes)
  {
    b.push_back(static_cast<unsigned char>(key));
    b.push_back(static_cast<unsigned char>(t.semitone));
    b.push_back(static_cast<unsigned char>(t.fraction >> 7));
    b.push_back(static_cast<unsigned char>(t.fraction & 0x7F));
  }
  b.push_back(0xF7);
  return b;
}

// Bulk dump: every note n gets pitch(n) = {semitone, fraction}; {127, 0x3FFF} means no change.
template <typename F>
Bytes bulkDump(const std::string& name, F pitch, bool withBank = false)
{
  Bytes b = header(withBank ? 0x04 : 0x01);
  if (withBank) b.push_back(0);
  b.push_back(5);  // program
  appendName(b, name);
  for (int n = 0; n < 128; n++)
  {
    const NoteTuning t = pitch(n);
    b.push_back(static_cast<unsigned char>(t.semitone));
    b.push_back(static_cast<unsigned char>(t.fraction >> 7));
    b.push_back(static_cast<unsigned char>(t.fraction & 0x7F));
  }
  b.push_back(0x00);  // checksum (not checked)
  b.push_back(0xF7);
  return b;
}

// Scale/octave tuning, 1-byte form (real time, sub-ID 8): one cents byte per pitch class.
Bytes scaleOctave1(const std::vector<int>& cents)
{
  Bytes b = header(0x08, true);
  b.insert(b.end(), {0x03, 0x7F, 0x7F});  // channel mask
  for (int c : cents) b.push_back(static_cast<unsigned char>(c + 64));
  b.push_back(0xF7);
  return b;
}

// Scale/octave tuning, 2-byte form (sub-ID 9 real time, 6 as a dump): 14-bit offsets.
Bytes scaleOctave2(const std::vector<int>& values, bool dump = false)
{
  Bytes b = header(dump ? 0x06 : 0x09, !dump);
  if (dump)
  {
    b.insert(b.end(), {0x00, 0x01});  // bank, program
    appendName(b, "two byte");
  }
  else
  {
    b.insert(b.end(), {0x03, 0x7F, 0x7F});
  }
  for (int v : values)
  {
    b.push_back(static_cast<unsigned char>(v >> 7));
    b.push_back(static_cast<unsigned char>(v & 0x7F));
  }
  if (dump) b.push_back(0x00);
  b.push_back(0xF7);
  return b;
}

Bytes concat(std::initializer_list<Bytes> parts)
{
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST_F(MtsNoLibrary, AnswersInEqualTemperament)
{
  EXPECT_FALSE(MTS_HasMaster(client));
  EXPECT_DOUBLE_EQ(freq(69), 440.0);
  EXPECT_DOUBLE_EQ(freq(81), 880.0);
  EXPECT_DOUBLE_EQ(freq(57), 220.0);
  EXPECT_DOUBLE_EQ(MTS_NoteToFrequency(nullptr, 69, -1), 440.0);
  EXPECT_DOUBLE_EQ(MTS_NoteToFrequency(nullptr, 0, 3), et(0));
  EXPECT_STREQ(MTS_GetScaleName(client), "12-TET");
  EXPECT_FALSE(MTS_ShouldFilterNote(client, 60, -1));
  EXPECT_DOUBLE_EQ(MTS_RetuningAsRatio(client, 60, -1), 1.0);
  EXPECT_DOUBLE_EQ(MTS_RetuningInSemitones(client, 60, -1), 0.0);
}

TEST_F(MtsNoLibrary, NullClientAnswersItsFallBacks)
{
  EXPECT_FALSE(MTS_HasMaster(nullptr));
  EXPECT_FALSE(MTS_ShouldFilterNote(nullptr, 60, 0));
  EXPECT_DOUBLE_EQ(MTS_RetuningAsRatio(nullptr, 60, 0), 1.0);
  EXPECT_DOUBLE_EQ(MTS_RetuningInSemitones(nullptr, 60, 0), 0.0);
  EXPECT_STREQ(MTS_GetScaleName(nullptr), "");
  const Bytes b = singleNoteChange({{60, {61, 0}}});
  MTS_ParseMIDIData(nullptr, b.data(), static_cast<int>(b.size()));
  MTS_DeregisterClient(nullptr);
}

TEST_F(MtsNoLibrary, NotesAboveSevenBitsAreMasked)
{
  EXPECT_DOUBLE_EQ(MTS_NoteToFrequency(client, static_cast<char>(0x80 | 69), -1), 440.0);
  EXPECT_DOUBLE_EQ(MTS_NoteToFrequency(nullptr, static_cast<char>(0x80 | 81), -1), 880.0);
}

struct FreqToNoteCase
{
  double hz;
  int note;
};

class MtsFrequencyToNote : public MtsNoLibrary, public ::testing::WithParamInterface<FreqToNoteCase>
{};

TEST_P(MtsFrequencyToNote, NearestNoteByGeometricMean)
{
  const FreqToNoteCase c = GetParam();
  EXPECT_EQ(MTS_FrequencyToNote(nullptr, c.hz, -1), c.note) << "without a client";
  EXPECT_EQ(MTS_FrequencyToNote(client, c.hz, -1), c.note) << "with a client";
}

INSTANTIATE_TEST_SUITE_P(Cases, MtsFrequencyToNote,
                         ::testing::Values(FreqToNoteCase{440.0, 69}, FreqToNoteCase{880.0, 81},
                                           FreqToNoteCase{et(69.49), 69}, FreqToNoteCase{et(69.51), 70},
                                           FreqToNoteCase{et(59.6), 60}, FreqToNoteCase{1.0, 0},
                                           FreqToNoteCase{et(0), 0}, FreqToNoteCase{20000.0, 127},
                                           FreqToNoteCase{et(127), 127}, FreqToNoteCase{et(126.6), 127},
                                           FreqToNoteCase{-5.0, 0}, FreqToNoteCase{NAN, 0},
                                           FreqToNoteCase{INFINITY, 127}));

TEST_F(MtsNoLibrary, FrequencyToNoteFollowsTheLocalTuning)
{
  parse(singleNoteChange({{60, {62, 0}}}));  // note 60 sounds as 62
  EXPECT_EQ(MTS_FrequencyToNote(client, et(62), -1), 60);
}

TEST_F(MtsNoLibrary, SingleNoteChangeSetsOneKey)
{
  parse(singleNoteChange({{60, {60, 0x2000}}}));
  EXPECT_DOUBLE_EQ(freq(60), et(60 + 8192.0 / 16383.0));
  EXPECT_DOUBLE_EQ(freq(61), et(61));
  EXPECT_DOUBLE_EQ(freq(72), et(72));
  EXPECT_NEAR(MTS_RetuningAsRatio(client, 60, -1), et(60 + 8192.0 / 16383.0) / et(60), 1e-12);
  EXPECT_NEAR(MTS_RetuningInSemitones(client, 60, -1), 8192.0 / 16383.0, 1e-9);
  EXPECT_DOUBLE_EQ(MTS_RetuningAsRatio(client, 61, -1), 1.0);
}

TEST_F(MtsNoLibrary, SingleNoteChangeWithBankAndSeveralKeys)
{
  parse(singleNoteChange({{10, {20, 0}}, {11, {21, 0x3FFF}}, {12, {0x7F, 0x3FFF}}}, true));
  EXPECT_DOUBLE_EQ(freq(10), et(20));
  EXPECT_DOUBLE_EQ(freq(11), et(22));
  EXPECT_DOUBLE_EQ(freq(12), et(12)) << "7F 7F 7F changes nothing";
}

TEST_F(MtsNoLibrary, ScaleOctaveOneByteForm)
{
  parse(scaleOctave1(std::vector<int>(12, 0)));
  for (int n = 0; n < 128; n++) EXPECT_DOUBLE_EQ(freq(n), et(n)) << n;

  std::vector<int> cents(12, 0);
  cents[0] = 63;  // byte 0x7F
  cents[4] = -64;
  parse(scaleOctave1(cents));
  for (int n = 0; n < 128; n++)
  {
    const double expected = n % 12 == 0 ? n + 0.63 : n % 12 == 4 ? n - 0.64 : n;
    EXPECT_NEAR(freq(n), et(expected), 1e-9 * et(expected)) << n;
  }
}

TEST_F(MtsNoLibrary, ScaleOctaveTwoByteFormCoversPlusMinusOneSemitone)
{
  std::vector<int> values(12, 8192);
  values[0] = 0;  // -1 semitone
  values[1] = 16383;  // +1 semitone
  values[2] = 12288;  // +4096/8191
  values[3] = 4096;  // -0.5
  parse(scaleOctave2(values));
  EXPECT_NEAR(freq(60), et(59), 1e-9);
  EXPECT_NEAR(freq(61), et(62), 1e-9);
  EXPECT_NEAR(freq(62), et(62 + 4096.0 / 8191.0), 1e-9);
  EXPECT_NEAR(freq(63), et(62.5), 1e-9);
  EXPECT_NEAR(freq(64), et(64), 1e-9);
  EXPECT_NEAR(freq(1), et(2), 1e-9);
  EXPECT_NEAR(freq(121), et(122), 1e-9);
}

TEST_F(MtsNoLibrary, BulkDumpSetsEveryNoteAndTheName)
{
  parse(bulkDump("Quarter sharp", [](int n) {
    if (n == 70) return NoteTuning{0x7F, 0x3FFF};  // no change
    return NoteTuning{n, 0x2000};
  }));
  EXPECT_STREQ(MTS_GetScaleName(client), "Quarter sharp   ");
  for (int n = 0; n < 128; n++)
  {
    const double expected = n == 70 ? n : n + 8192.0 / 16383.0;
    EXPECT_DOUBLE_EQ(freq(n), et(expected)) << n;
  }
}

TEST_F(MtsNoLibrary, BulkDumpRequestClearsTheFirstNameCharacterOnly)
{
  parse(concat({header(0x00), {0x00, 0xF7}}));
  EXPECT_STREQ(MTS_GetScaleName(client), "");
  // The rest of the name is still there behind the cleared first byte.
  EXPECT_STREQ(MTS_GetScaleName(client) + 1, "2-TET");
  for (int n = 0; n < 128; n++) EXPECT_DOUBLE_EQ(freq(n), et(n));
}

// Several messages in one buffer: each one's data starts at its own first note or pitch class.
TEST_F(MtsNoLibrary, TwoBulkDumpsInOneBuffer)
{
  parse(concat({bulkDump("first",
                         [](int n) {
                           return NoteTuning{n, 0x1000};
                         }),
                bulkDump(
                  "second",
                  [](int n) {
                    return NoteTuning{n < 127 ? n + 1 : n, 0};
                  },
                  true)}));
  EXPECT_STREQ(MTS_GetScaleName(client), "second          ");
  for (int n = 0; n < 127; n++) EXPECT_DOUBLE_EQ(freq(n), et(n + 1)) << n;
}

TEST_F(MtsNoLibrary, TwoScaleOctaveMessagesInOneBuffer)
{
  std::vector<int> up(12, 8192 + 4096), down(12, 8192);
  down[5] = 0;
  parse(concat({scaleOctave2(up), scaleOctave2(down, true)}));
  for (int n = 0; n < 128; n++)
  {
    const double expected = n % 12 == 5 ? n - 1 : n;
    EXPECT_NEAR(freq(n), et(expected), 1e-9 * et(expected)) << n;
  }
}

TEST_F(MtsNoLibrary, TwoSingleNoteChangesInOneBuffer)
{
  parse(concat({singleNoteChange({{60, {61, 0}}, {62, {63, 0}}}), singleNoteChange({{64, {65, 0}}, {66, {67, 0}}})}));
  EXPECT_DOUBLE_EQ(freq(60), et(61));
  EXPECT_DOUBLE_EQ(freq(62), et(63));
  EXPECT_DOUBLE_EQ(freq(64), et(65));
  EXPECT_DOUBLE_EQ(freq(66), et(67));
}

TEST_F(MtsNoLibrary, MessagesAcrossCallsAndAfterATruncatedOne)
{
  // A message cut short without F7, then a whole one: the new F0 starts afresh.
  const Bytes full = scaleOctave1(std::vector<int>(12, 50));
  const Bytes cut(full.begin(), full.end() - 6);
  parse(concat({cut, singleNoteChange({{60, {61, 0}}})}));
  EXPECT_DOUBLE_EQ(freq(60), et(61));
  EXPECT_NEAR(freq(0), et(0.5), 1e-9) << "the cut message's first classes were applied";
  EXPECT_NEAR(freq(11), et(11), 1e-9) << "its missing classes were not";

  // A message split over two calls is not joined: each call starts outside a message.
  const Bytes whole = singleNoteChange({{70, {72, 0}}});
  parse(Bytes(whole.begin(), whole.begin() + 6));
  parse(Bytes(whole.begin() + 6, whole.end()));
  EXPECT_DOUBLE_EQ(freq(70), et(70));
}

TEST_F(MtsNoLibrary, OtherSysExIsIgnored)
{
  // A maker's message whose data holds 7E 00 08 02 must not be read as a tuning change.
  parse({0xF0, 0x43, 0x10, 0x7E, 0x00, 0x08, 0x02, 0x00, 0x01, 60, 70, 0, 0, 0xF7});
  // Universal messages other than tunings: a device inquiry.
  parse({0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7});
  // Unknown tuning sub-ID.
  parse(concat({header(0x0C), {60, 70, 0, 0, 0xF7}}));
  for (int n = 0; n < 128; n++) EXPECT_DOUBLE_EQ(freq(n), et(n));
  EXPECT_STREQ(MTS_GetScaleName(client), "12-TET");
}

TEST_F(MtsNoLibrary, MalformedDataNeverBreaksTheTable)
{
  parse({});
  MTS_ParseMIDIDataU(client, nullptr, 10);
  const Bytes one = singleNoteChange({{60, {61, 0}}});
  MTS_ParseMIDIDataU(client, one.data(), -3);
  // Each prefix of every kind of message, then random bytes with many F0s and F7s in them.
  const std::vector<Bytes> messages = {
    singleNoteChange({{60, {61, 0}}}),
    bulkDump("x",
             [](int n) {
               return NoteTuning{n, 1};
             }),
    scaleOctave1(std::vector<int>(12, 10)),
    scaleOctave2(std::vector<int>(12, 9000)),
    scaleOctave2(std::vector<int>(12, 100), true),
    concat({header(0x02, true), {0x00, 0x00, 0xF7}}),
  };
  for (const Bytes& m : messages)
    for (size_t len = 0; len <= m.size(); len++) MTS_ParseMIDIDataU(client, m.data(), static_cast<int>(len));
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<unsigned char>(seed >> 24);
  };
  for (int round = 0; round < 2000; round++)
  {
    Bytes b = header(static_cast<unsigned char>(round % 11), round % 2);
    const int len = 1 + round % 500;
    for (int i = 0; i < len; i++)
    {
      unsigned char c = next();
      if (c > 0xF8) c = 0xF0;  // more message starts than chance would give
      b.push_back(c);
    }
    MTS_ParseMIDIDataU(client, b.data(), static_cast<int>(b.size()));
  }
  for (int n = 0; n < 128; n++)
  {
    const double f = freq(n);
    EXPECT_TRUE(std::isfinite(f) && f > 0.0) << n;
  }
  const std::string name = MTS_GetScaleName(client);
  EXPECT_LE(name.size(), 16u);
}

// The stand-in library plays the master.
class MtsWithLibrary : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fake.load());
    client = MTS_RegisterClient();
    ASSERT_NE(client, nullptr);
  }
  void TearDown() override
  {
    MTS_DeregisterClient(client);
    fake.unload();
  }
  double freq(int note, int channel = -1)
  {
    return MTS_NoteToFrequency(client, static_cast<char>(note), static_cast<char>(channel));
  }

  FakeMts fake;
  MTSClient* client = nullptr;
};

TEST_F(MtsWithLibrary, ClientsRegisterWithTheLibrary)
{
  EXPECT_EQ(fake.clientCount(), 1);
  MTSClient* second = MTS_RegisterClient();
  EXPECT_EQ(fake.clientCount(), 2);
  MTS_DeregisterClient(second);
  EXPECT_EQ(fake.clientCount(), 1);
}

TEST_F(MtsWithLibrary, WithoutAMasterTheClientKeepsItsOwnTuning)
{
  fake.table()[69] = 300.0;
  EXPECT_FALSE(MTS_HasMaster(client));
  EXPECT_DOUBLE_EQ(freq(69), 440.0);
  EXPECT_STREQ(MTS_GetScaleName(client), "12-TET");
  fake.setFilter(60, true, false);
  EXPECT_FALSE(MTS_ShouldFilterNote(client, 60, -1));
}

TEST_F(MtsWithLibrary, AMasterRetunesAndNamesTheScale)
{
  fake.setMaster(true);
  EXPECT_TRUE(MTS_HasMaster(client));
  EXPECT_STREQ(MTS_GetScaleName(client), "Fake Scale");
  EXPECT_DOUBLE_EQ(freq(69), 440.0);
  // The master changes its table in place; the client reads it at every query.
  fake.table()[69] = 450.0;
  EXPECT_DOUBLE_EQ(freq(69), 450.0);
  EXPECT_DOUBLE_EQ(MTS_RetuningAsRatio(client, 69, -1), 450.0 / 440.0);
  EXPECT_NEAR(MTS_RetuningInSemitones(client, 69, -1), 12 * std::log2(450.0 / 440.0), 1e-9);
  // Local SysEx is received but the master's table wins while it is connected.
  const Bytes b = singleNoteChange({{69, {70, 0}}});
  MTS_ParseMIDIDataU(client, b.data(), static_cast<int>(b.size()));
  EXPECT_DOUBLE_EQ(freq(69), 450.0);
  fake.setMaster(false);
  EXPECT_DOUBLE_EQ(freq(69), et(70));
}

TEST_F(MtsWithLibrary, MasterTableThatIsNotUsableGivesNoSemitones)
{
  fake.setMaster(true);
  fake.table()[10] = 0.0;
  fake.table()[11] = NAN;
  EXPECT_DOUBLE_EQ(MTS_RetuningInSemitones(client, 10, -1), 0.0);
  EXPECT_DOUBLE_EQ(MTS_RetuningInSemitones(client, 11, -1), 0.0);
}

TEST_F(MtsWithLibrary, FilteredNotesComeFromTheMaster)
{
  fake.setMaster(true);
  fake.setFilter(61, true, false);
  EXPECT_TRUE(MTS_ShouldFilterNote(client, 61, -1));
  EXPECT_FALSE(MTS_ShouldFilterNote(client, 60, -1));
  EXPECT_TRUE(MTS_ShouldFilterNote(client, static_cast<char>(0x80 | 61), -1));
}

TEST_F(MtsWithLibrary, FrequencyToNoteSkipsFilteredNotes)
{
  fake.setMaster(true);
  EXPECT_EQ(MTS_FrequencyToNote(client, 440.0, -1), 69);
  fake.setFilter(69, true, false);
  EXPECT_EQ(MTS_FrequencyToNote(client, 441.0, -1), 70);
  EXPECT_EQ(MTS_FrequencyToNote(client, 439.0, -1), 68);
  fake.table()[80] = 445.0;  // a retuned note nearer than any other
  EXPECT_EQ(MTS_FrequencyToNote(client, 444.0, -1), 80);
}

TEST_F(MtsWithLibrary, ChannelMinusOneNeverSelectsAChannelTable)
{
  fake.setMaster(true);
  for (int c = 0; c < 16; c++)
  {
    fake.setMultiChannel(c, true);
    fake.channelTable(c)[60] = 100.0 + c;
  }
  EXPECT_FALSE(MTS_ShouldFilterNote(client, 60, -1));
  EXPECT_DOUBLE_EQ(freq(60), et(60));
  EXPECT_DOUBLE_EQ(MTS_RetuningAsRatio(client, 60, -1), 1.0);
}

TEST_F(MtsWithLibrary, ChannelTablesNeedAChannelAwareClient)
{
  fake.setMaster(true);
  fake.setMultiChannel(3, true);
  fake.channelTable(3)[60] = 250.0;
  // Before a note-filter query with a channel the client is not taken as channel aware.
  EXPECT_DOUBLE_EQ(freq(60, 3), et(60));
  fake.setFilter(60, true, true);  // only the channel-aware filter says so
  EXPECT_TRUE(MTS_ShouldFilterNote(client, 60, 3));
  EXPECT_DOUBLE_EQ(freq(60, 3), 250.0);
  EXPECT_DOUBLE_EQ(freq(60, 4), et(60)) << "channel 4 does not use its own table";
  EXPECT_DOUBLE_EQ(freq(60, -1), et(60));
}

TEST_F(MtsWithLibrary, ReloadingWithoutTheLibraryFallsBack)
{
  fake.setMaster(true);
  fake.table()[69] = 450.0;
  MTS_DeregisterClient(client);
  client = nullptr;
  EXPECT_FALSE(MTS_LoadLibraryFrom("/nonexistent/libMTS.so"));
  MTSClient* c = MTS_RegisterClient();
  EXPECT_FALSE(MTS_HasMaster(c));
  EXPECT_DOUBLE_EQ(MTS_NoteToFrequency(c, 69, -1), 440.0);
  MTS_DeregisterClient(c);
}

}  // namespace
