// FXP program files and FXB bank files: byte layout, round trips, and refusal of damaged
// files without a change of state.
//
// Sections: the test plug-ins · byte layouts of programs and banks · round trips · damaged
// files refused without a change · saving.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/temp_folders.h"
#include "test_preset_plugin.h"

namespace {

using namespace qmtest;

std::vector<uint8_t> MakeFXP(const TestPlug& p)
{
  IByteChunk c;
  // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
  // function that has a result.
  EXPECT_TRUE(p.MakeFXP(c));
  return Bytes(c);
}

std::vector<uint8_t> MakeFXB(const TestPlug& p)
{
  IByteChunk c;
  EXPECT_TRUE(p.MakeFXB(c));
  return Bytes(c);
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
  const std::string bytes = qmtest::ReadAll(path);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& b)
{
  qmtest::WriteAll(path, std::string(b.begin(), b.end()));
}

// ---- byte layout

TEST(FXPLayout, StateChunkProgram)
{
  TestPlug p;
  p.Scramble(3);
  p.ModifyCurrentPreset("A program name that is forty characters!");
  ASSERT_EQ(strlen(p.GetPresetName(0)), 40u);
  const std::vector<uint8_t> f = MakeFXP(p);
  const uint8_t* b = f.data();
  // The payload is an 8-byte version header followed by the serialised state.
  const int payload = 8 + p.StateSize();
  ASSERT_EQ((int)f.size(), 60 + payload);
  EXPECT_EQ(memcmp(b, "CcnK", 4), 0);
  EXPECT_EQ(BE32(b, 4), (int32_t)f.size());  // byte size: the whole file
  EXPECT_EQ(memcmp(b + 8, "FPCh", 4), 0);
  EXPECT_EQ(BE32(b, 12), 1);
  EXPECT_EQ(memcmp(b + 16, "thQm", 4), 0);
  EXPECT_EQ(BE32(b, 20), 10201);
  EXPECT_EQ(BE32(b, 24), 4);
  // The name field covers bytes 28 to 55: 27 characters and the zero at 55. The 40-character name
  // is cut to fit, and the string built here ends at that zero.
  EXPECT_EQ(std::string((const char*)b + 28), std::string("A program name that is fort"));
  EXPECT_EQ(b[55], 0);
  EXPECT_EQ(BE32(b, 56), payload);
  // The version header is little-endian, unlike the big-endian fields around it: the bytes read as
  // 0x70666674 and 0x00010000.
  const uint8_t header[8] = {0x74, 0x66, 0x66, 0x70, 0x00, 0x00, 0x01, 0x00};
  EXPECT_EQ(memcmp(b + 60, header, 8), 0);
  IByteChunk state;
  p.SerializeState(state);
  // The state starts at 68, behind the 60 bytes of file header and the 8 of version header.
  EXPECT_EQ(memcmp(b + 68, state.GetData(), (size_t)state.Size()), 0);
}

TEST(FXPLayout, ParameterProgram)
{
  TestPlug p(false);
  p.Scramble(2);
  p.ModifyCurrentPreset("Short");
  const std::vector<uint8_t> f = MakeFXP(p);
  const uint8_t* b = f.data();
  // The header ends at 56 because this form has no payload size; four parameters of 4 bytes each
  // make 72 bytes.
  ASSERT_EQ(f.size(), 56u + 4 * 4);
  EXPECT_EQ(memcmp(b, "CcnK", 4), 0);
  // The parameter form leaves the byte size at zero, where the state form writes the length of the
  // whole file.
  EXPECT_EQ(BE32(b, 4), 0);
  EXPECT_EQ(memcmp(b + 8, "FxCk", 4), 0);
  EXPECT_EQ(BE32(b, 12), 1);
  EXPECT_EQ(BE32(b, 24), 4);
  EXPECT_STREQ((const char*)b + 28, "Short");
  // "Short" ends at byte 32. The rest of the field has to be zero, so that no leftover memory gets
  // into the file and equal programs give equal bytes.
  for (int i = 27 + 6; i < 56; ++i) EXPECT_EQ(b[i], 0) << i;
  // These are normalised values in single precision, not the plain doubles of the state.
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(BEFloat(b, 56 + 4 * i), (float)p.GetParam(i)->GetNormalized());
}

TEST(FXBLayout, StateChunkBank)
{
  TestPlug p;
  FillBank(p, true);
  // The index 9 shows up again in the field at byte 28 below.
  p.RestorePreset(9);
  const std::vector<uint8_t> f = MakeFXB(p);
  const uint8_t* b = f.data();
  IByteChunk bank;
  p.SerializePresets(bank);
  const int payload = 8 + bank.Size();
  // 156 bytes of bank header and 4 of payload size come before the payload.
  ASSERT_EQ((int)f.size(), 160 + payload);
  EXPECT_EQ(memcmp(b, "CcnK", 4), 0);
  EXPECT_EQ(BE32(b, 4), (int32_t)f.size());
  EXPECT_EQ(memcmp(b + 8, "FBCh", 4), 0);
  // Banks carry version 2 and name a current program; program files carry version 1.
  EXPECT_EQ(BE32(b, 12), 2);
  EXPECT_EQ(memcmp(b + 16, "thQm", 4), 0);
  EXPECT_EQ(BE32(b, 20), 10201);
  EXPECT_EQ(BE32(b, 24), 64);
  EXPECT_EQ(BE32(b, 28), 9);
  // The reserved stretch between the current program and the payload size is written as zeros.
  for (int i = 32; i < 156; ++i) EXPECT_EQ(b[i], 0) << i;
  EXPECT_EQ(BE32(b, 156), payload);
  EXPECT_EQ(BE32(b, 160), 0x74666670);  // little-endian 0x70666674
  EXPECT_EQ(memcmp(b + 168, bank.GetData(), (size_t)bank.Size()), 0);
}

TEST(FXBLayout, ParameterBank)
{
  TestPlug p(false, 4, 3);
  FillBank(p, true);
  const std::vector<uint8_t> f = MakeFXB(p);
  const uint8_t* b = f.data();
  // A record is a complete program file of the parameter form, 72 bytes here, so the bank has 156
  // + 3 * 72 = 372 bytes.
  const size_t rec = 56 + 4 * 4;
  ASSERT_EQ(f.size(), 156 + 3 * rec);
  EXPECT_EQ(BE32(b, 4), 0);
  EXPECT_EQ(memcmp(b + 8, "FxBk", 4), 0);
  EXPECT_EQ(BE32(b, 24), 3);
  EXPECT_EQ(BE32(b, 28), 0);
  for (int i = 0; i < 3; ++i)
  {
    const size_t r = 156 + i * rec;
    EXPECT_EQ(memcmp(b + r, "CcnK", 4), 0);
    EXPECT_EQ(BE32(b, r + 4), 0);
    EXPECT_EQ(memcmp(b + r + 8, "FxCk", 4), 0);
    EXPECT_EQ(BE32(b, r + 12), 1);
    EXPECT_EQ(BE32(b, r + 24), 4);
    // The name comes from the slot, so programs other than the current one are written without
    // being restored first.
    EXPECT_EQ(std::string((const char*)b + r + 28), "Program " + std::to_string(i));
    // Floats come from the slot's chunk read as doubles from its start.
    for (int k = 0; k < 4; ++k)
    {
      double v = 0;
      p.GetPreset(i)->mChunk.Get(&v, 8 * k);
      EXPECT_FLOAT_EQ(BEFloat(b, r + 56 + 4 * k), (float)p.GetParam(k)->ToNormalized(v));
    }
  }
}

// ---- round trips

TEST(FXPRoundTrip, BothForms)
{
  for (bool chunks : {true, false})
  {
    SCOPED_TRACE(chunks ? "state chunks" : "parameters");
    TempFolder dir("qm_fxp_");
    TestPlug a(chunks);
    FillBank(a, true);
    // Scramble(n) sets steps[i] to 100 * n + i, which makes steps[2] the 1102 expected further
    // down.
    a.Scramble(11);
    a.ModifyCurrentPreset("Saved one");
    ASSERT_TRUE(a.SavePresetAsFXP(dir.File("p.fxp").c_str()));
    // The file on disk must match the image built in memory byte for byte.
    EXPECT_EQ(ReadFile(dir.File("p.fxp")), MakeFXP(a));

    TestPlug b(chunks);
    FillBank(b, true);
    b.RestorePreset(3);
    // Reset after RestorePreset, so the count at the end belongs to the load alone.
    b.presetChanges = 0;
    ASSERT_TRUE(b.LoadPresetFromFXP(dir.File("p.fxp").c_str()));
    EXPECT_EQ(b.GetCurrentPresetIdx(), 3);
    EXPECT_STREQ(b.GetPresetName(3), "Saved one");
    // The parameter form goes through normalised single-precision floats, so the values come back
    // close but not bit for bit.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(b.GetParam(i)->Value(), a.GetParam(i)->Value(), 1e-6) << i;
    if (chunks)
    {
      // Only the state form carries what is not a parameter.
      EXPECT_DOUBLE_EQ(b.steps[2], 1102);
      EXPECT_EQ(b.follow, a.follow);
    }
    IByteChunk live;
    b.SerializeState(live);
    // The load stores the new state in the slot too; otherwise the next change of program would
    // lose it.
    EXPECT_EQ(Bytes(b.GetPreset(3)->mChunk), Bytes(live));
    EXPECT_EQ(b.presetChanges, 1);
    // The slot next to the target is untouched.
    EXPECT_STREQ(b.GetPresetName(2), "Program 2");
  }
}

TEST(FXBRoundTrip, BothForms)
{
  for (bool chunks : {true, false})
  {
    SCOPED_TRACE(chunks ? "state chunks" : "parameters");
    TempFolder dir("qm_fxp_");
    TestPlug a(chunks);
    FillBank(a, true);
    a.RestorePreset(20);
    ASSERT_TRUE(a.SaveBankAsFXB(dir.File("b.fxb").c_str()));
    EXPECT_EQ(ReadFile(dir.File("b.fxb")), MakeFXB(a));

    TestPlug b(chunks);
    // Neither 0 nor the file's 20, so the result shows which of the two indices was kept.
    b.SetCurrentPresetIdx(7);
    ASSERT_TRUE(b.LoadBankFromFXB(dir.File("b.fxb").c_str()));
    // The state form keeps the plug-in's current program; the parameter form takes the
    // one the file names.
    EXPECT_EQ(b.GetCurrentPresetIdx(), chunks ? 7 : 20);
    for (int i = 0; i < 64; ++i)
    {
      SCOPED_TRACE(i);
      EXPECT_STREQ(b.GetPresetName(i), a.GetPresetName(i));
      EXPECT_TRUE(b.GetPreset(i)->mInitialized);
      double va = 0, vb = 0;
      for (int k = 0; k < 4; ++k)
      {
        // ParamOffset gives the place of parameter k within a slot's chunk, so the stored slots
        // are compared without restoring them.
        a.GetPreset(i)->mChunk.Get(&va, a.ParamOffset(k));
        b.GetPreset(i)->mChunk.Get(&vb, b.ParamOffset(k));
        EXPECT_NEAR(vb, va, 1e-6) << k;
      }
      if (chunks)
      {
        // The state form copies the chunks as they are, so here even the bytes agree.
        EXPECT_EQ(Bytes(b.GetPreset(i)->mChunk), Bytes(a.GetPreset(i)->mChunk));
      }
    }
    // A bank load is announced once, not once for each of its 64 programs.
    EXPECT_EQ(b.presetChanges, 1);
  }
}

// Program names are bytes: a bank from an older tool, whose names are Latin-1 or otherwise
// not UTF-8, is saved again byte for byte, and so is a program file of it.
TEST(FXBRoundTrip, NamesThatAreNotUtf8KeepTheirBytes)
{
  // The third name is valid UTF-8 and the last stops inside a multi-byte sequence. A hex escape
  // swallows every hex digit after it, so a letter from a to f must not directly follow one.
  const char* const names[] = {"Caf\xe9 Nights!", "\xff\xfeLead", "Caf\xc3\xa9 Nights!", "\x80\xc0\xaf\xed\xa0\x80",
                               "ok\xe2\x82"};
  for (bool chunks : {true, false})
  {
    SCOPED_TRACE(chunks ? "state chunks" : "parameters");
    TempFolder dir("qm_fxp_");
    TestPlug a(chunks);
    FillBank(a, true);
    for (int i = 0; i < 5; ++i)
    {
      // ModifyCurrentPreset renames the current slot alone, so the slot has to be made current
      // first.
      a.RestorePreset(i);
      a.ModifyCurrentPreset(names[i]);
    }
    // The bank file contains the index of the current program. Both plug-ins return to 0 before
    // saving, or the files would differ at that field.
    a.RestorePreset(0);
    ASSERT_TRUE(a.SaveBankAsFXB(dir.File("old.fxb").c_str()));

    TestPlug b(chunks);
    ASSERT_TRUE(b.LoadBankFromFXB(dir.File("old.fxb").c_str()));
    b.RestorePreset(0);
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(b.GetPresetName(i), names[i]) << i;
    ASSERT_TRUE(b.SaveBankAsFXB(dir.File("again.fxb").c_str()));
    EXPECT_EQ(ReadFile(dir.File("again.fxb")), ReadFile(dir.File("old.fxb")));

    ASSERT_TRUE(b.SavePresetAsFXP(dir.File("old.fxp").c_str()));
    TestPlug c(chunks);
    ASSERT_TRUE(c.LoadPresetFromFXP(dir.File("old.fxp").c_str()));
    // Program 0 was current when the file was saved, so it holds the first name.
    EXPECT_STREQ(c.GetPresetName(0), names[0]);
    ASSERT_TRUE(c.SavePresetAsFXP(dir.File("again.fxp").c_str()));
    EXPECT_EQ(ReadFile(dir.File("again.fxp")), ReadFile(dir.File("old.fxp")));
  }
}

TEST(FXPRoundTrip, PayloadWithoutVersionHeaderIsReadFromItsStart)
{
  TestPlug a;
  a.Scramble(6);
  std::vector<uint8_t> f = MakeFXP(a);
  // Removes the 8-byte version header at 60 to 67, so that the state begins right behind the file
  // header.
  f.erase(f.begin() + 60, f.begin() + 68);
  // Both size fields are corrected for the shorter file; otherwise the load would fail on the
  // sizes before it reached the payload.
  SetBE32(f, 4, (int32_t)f.size());
  SetBE32(f, 56, (int32_t)f.size() - 60);
  TestPlug b;
  ASSERT_TRUE(b.LoadPresetFromFXPData(f.data(), (int)f.size()));
  EXPECT_DOUBLE_EQ(b.steps[0], 600);
}

TEST(FXPRoundTrip, TrailingBytesBehindThePayloadAreIgnored)
{
  TestPlug a;
  a.Scramble(6);
  std::vector<uint8_t> f = MakeFXP(a);
  // Neither size field is changed. The payload size at byte 56 bounds the reading, so bytes after
  // it do not matter.
  f.insert(f.end(), 17, 0xEE);
  TestPlug b;
  ASSERT_TRUE(b.LoadPresetFromFXPData(f.data(), (int)f.size()));
  EXPECT_DOUBLE_EQ(b.steps[7], 607);
}

TEST(FXPRoundTrip, LoadIntoUninitialisedSlotKeepsTheFileNameAndOneState)
{
  TestPlug a;
  a.Scramble(2);
  a.ModifyCurrentPreset("From file");
  const std::vector<uint8_t> f = MakeFXP(a);
  // No bank is filled here, so the load has to initialise slot 0 by itself.
  TestPlug b;
  ASSERT_TRUE(b.LoadPresetFromFXPData(f.data(), (int)f.size()));
  EXPECT_TRUE(b.GetPreset(0)->mInitialized);
  EXPECT_STREQ(b.GetPresetName(0), "From file");
  // Exactly one state: the load replaces what is in the slot's chunk and does not append a second
  // copy.
  EXPECT_EQ(b.GetPreset(0)->mChunk.Size(), b.StateSize());
}

TEST(FXPRoundTrip, ParameterFormLoadsIntoAStatePlugin)
{
  TestPlug a(false);
  a.Scramble(4);
  const std::vector<uint8_t> f = MakeFXP(a);
  // This direction works because single values can be set on any plug-in; a parameter plug-in
  // refuses the state form.
  TestPlug b(true);
  ASSERT_TRUE(b.LoadPresetFromFXPData(f.data(), (int)f.size()));
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(b.GetParam(i)->Value(), a.GetParam(i)->Value(), 1e-6);
}

// ---- damaged files

// A plug-in with a full bank and a state of its own; every refused load must leave it
// exactly like this.
class DamagedFile : public ::testing::Test
{
protected:
  void SetUp() override
  {
    TestPlug src;
    FillBank(src, true);
    src.Scramble(33);
    src.ModifyCurrentPreset("source");
    fxpChunk = MakeFXP(src);
    fxbChunk = MakeFXB(src);
    TestPlug srcp(false);
    FillBank(srcp, true);
    fxpParams = MakeFXP(srcp);
    fxbParams = MakeFXB(srcp);

    FillBank(dst, true);
    dst.RestorePreset(5);
    // The live state is changed after slot 5 was restored and is not stored, so the fixture also
    // has unsaved work to lose.
    dst.Scramble(44);
    // From here on, a count other than zero means that a refused load announced a change.
    dst.presetChanges = 0;
    before = dst.Snapshot();
  }

  // Compares with the snapshot from SetUp, so a case may follow another only because each one
  // leaves dst as it was.
  void ExpectRefused(const std::vector<uint8_t>& f, bool bank, const std::string& what)
  {
    SCOPED_TRACE(what);
    const bool ok =
      bank ? dst.LoadBankFromFXBData(f.data(), (int)f.size()) : dst.LoadPresetFromFXPData(f.data(), (int)f.size());
    EXPECT_FALSE(ok);
    EXPECT_EQ(dst.Snapshot(), before);
    EXPECT_EQ(dst.presetChanges, 0);
  }

  // The file is taken by value: the patch goes into a copy and the fixture's original stays valid
  // for the next case.
  static std::vector<uint8_t> With(std::vector<uint8_t> f, size_t pos, int32_t v)
  {
    SetBE32(f, pos, v);
    return f;
  }

  TestPlug dst;
  std::vector<uint8_t> fxpChunk, fxbChunk, fxpParams, fxbParams;
  std::string before;
};

TEST_F(DamagedFile, EveryTruncationIsRefused)
{
  struct File
  {
    const std::vector<uint8_t>* bytes;
    bool bank;
    const char* name;
  };
  const File files[] = {{&fxpChunk, false, "fxp chunk"},
                        {&fxpParams, false, "fxp params"},
                        {&fxbChunk, true, "fxb chunk"},
                        {&fxbParams, true, "fxb params"}};
  for (const File& f : files)
  {
    for (size_t n = 0; n < f.bytes->size(); ++n)
    {
      // A copy of exactly n bytes, so that a read past the cut leaves the buffer, where a memory
      // checker can notice it, instead of finding the rest of the file.
      const std::vector<uint8_t> cut(f.bytes->begin(), f.bytes->begin() + (long)n);
      ExpectRefused(cut, f.bank, std::string(f.name) + " cut to " + std::to_string(n));
      // Stops at the first bad length; the thousands that follow would bury it.
      if (HasFailure()) return;
    }
  }
}

TEST_F(DamagedFile, HeaderFieldsAreChecked)
{
  struct Case
  {
    const std::vector<uint8_t>* file;
    bool bank;
    size_t pos;
    int32_t value;
    const char* what;
  };
  const int32_t other = FourCC("abcd");
  // The positions are those of the layout tests: 0 magic, 8 type, 12 version, 16 identifier, 24
  // count, 28 current program, 56 or 156 payload size. Byte 168 is the first name length, behind
  // 160 bytes of file header and 8 of version header. Records are 72 bytes, so the third starts at
  // 156 + 2 * 72 = 300.
  const Case cases[] = {
    {&fxpChunk, false, 0, other, "fxp magic"},
    {&fxpChunk, false, 8, other, "fxp type"},
    {&fxpChunk, false, 8, FourCC("FBCh"), "bank type in a program file"},
    {&fxpChunk, false, 12, 2, "fxp version"},
    {&fxpChunk, false, 12, 0, "fxp version 0"},
    {&fxpChunk, false, 16, FourCC("thQn"), "fxp identifier"},
    {&fxpChunk, false, 56, -1, "negative payload size"},
    {&fxpChunk, false, 56, 0, "empty payload"},
    {&fxpChunk, false, 56, 4, "payload of a cut version header"},
    {&fxpChunk, false, 56, 20, "payload shorter than the state"},
    {&fxpChunk, false, 56, 0x7FFFFFFF, "huge payload size"},
    {&fxpParams, false, 0, other, "fxp params magic"},
    {&fxpParams, false, 16, other, "fxp params identifier"},
    {&fxpParams, false, 24, 3, "fewer parameters"},
    {&fxpParams, false, 24, 5, "more parameters than the file holds"},
    {&fxpParams, false, 24, -7, "negative parameter count"},
    {&fxpParams, false, 56, 0x7FC00000, "NaN value"},
    {&fxpParams, false, 60, 0x7F800000, "infinite value"},
    {&fxbChunk, true, 0, other, "fxb magic"},
    {&fxbChunk, true, 8, other, "fxb type"},
    {&fxbChunk, true, 8, FourCC("FPCh"), "program type in a bank file"},
    {&fxbChunk, true, 12, 3, "fxb version"},
    {&fxbChunk, true, 16, other, "fxb identifier"},
    {&fxbChunk, true, 156, -8, "negative bank payload"},
    {&fxbChunk, true, 156, 0x7FFFFFF0, "huge bank payload"},
    {&fxbChunk, true, 156, 100, "bank payload cut in a slot"},
    {&fxbChunk, true, 168, -5, "negative name length in the bank"},
    {&fxbChunk, true, 168, 0x40000000, "huge name length in the bank"},
    {&fxbChunk, true, 24, 63, "63 programs in a chunk bank"},
    {&fxbChunk, true, 24, 65, "65 programs in a chunk bank"},
    {&fxbParams, true, 24, 63, "63 programs"},
    {&fxbParams, true, 24, 65, "65 programs"},
    {&fxbParams, true, 24, 0, "no programs"},
    {&fxbParams, true, 24, -1, "negative program count"},
    {&fxbParams, true, 24, 0x7FFFFFFF, "huge program count"},
    {&fxbParams, true, 28, 64, "current program past the slots"},
    {&fxbParams, true, 28, -1, "negative current program"},
    {&fxbParams, true, 156 + 2 * 72, other, "third record's magic"},
    {&fxbParams, true, 156 + 2 * 72 + 8, FourCC("FPCh"), "third record's type"},
    {&fxbParams, true, 156 + 2 * 72 + 12, 2, "third record's version"},
    {&fxbParams, true, 156 + 63 * 72 + 24, 5, "last record's parameter count"},
    {&fxbParams, true, 156 + 63 * 72 + 56, 0x7FC00000, "NaN in the last record"},
  };
  // Each row changes one field of a valid file, so the refusal can be put down to that field.
  for (const Case& c : cases) ExpectRefused(With(*c.file, c.pos, c.value), c.bank, c.what);

  // A version header that does not fit in the payload.
  std::vector<uint8_t> f(fxpChunk.begin(), fxpChunk.begin() + 64);
  // The file ends at byte 64 and the size says 4, so the two agree, unlike the row above with the
  // same size in a longer file.
  SetBE32(f, 56, 4);
  ExpectRefused(f, false, "payload holding half a version header");
}

TEST_F(DamagedFile, WrongFormForThePluginIsRefused)
{
  // Built without state chunks, so it has no use for an opaque state and must turn down both
  // files.
  TestPlug params(false);
  const std::string keep = params.Snapshot();
  EXPECT_FALSE(params.LoadPresetFromFXPData(fxpChunk.data(), (int)fxpChunk.size()));
  EXPECT_FALSE(params.LoadBankFromFXBData(fxbChunk.data(), (int)fxbChunk.size()));
  EXPECT_EQ(params.Snapshot(), keep);
  // Banks and programs do not stand in for each other.
  ExpectRefused(fxbChunk, false, "bank as program");
  ExpectRefused(fxpChunk, true, "program as bank");
}

TEST_F(DamagedFile, RandomBytesAreRefused)
{
  // A fixed seed repeats the same files on each run, so the round number in the trace is enough to
  // find a failing one.
  std::mt19937 rng(1234);
  for (int round = 0; round < 300; ++round)
  {
    std::vector<uint8_t> f((size_t)(rng() % 400));
    for (uint8_t& b : f) b = (uint8_t)rng();
    // Half of them pass the header checks and fail later.
    if (round % 2 && f.size() >= 20)
    {
      // A remainder of 1 gives a program header and 3 a bank header. The call below loads
      // remainders from 2 up as banks, so each patched file meets the loader its header is meant
      // for.
      memcpy(f.data(), "CcnK", 4);
      memcpy(f.data() + 8, round % 4 == 1 ? "FPCh" : "FBCh", 4);
      SetBE32(f, 12, round % 4 == 1 ? 1 : 2);
      SetBE32(f, 16, FourCC("thQm"));
    }
    // Rounds with an even number keep their random header and test the first checks instead.
    ExpectRefused(f, round % 4 >= 2, "random " + std::to_string(round));
    if (HasFailure()) return;
  }
}

// The payload size is honest but the state inside it ends early: the load must fail and
// leave the slot and the live state as they were.
TEST_F(DamagedFile, ShortStateInsideAWellFormedFileIsRefused)
{
  // Both sizes are rewritten to match the shorter file, so no header check can catch the cut; it
  // shows when the state itself is read.
  std::vector<uint8_t> f(fxpChunk.begin(), fxpChunk.end() - 30);
  SetBE32(f, 4, (int32_t)f.size());
  SetBE32(f, 56, (int32_t)f.size() - 60);
  ExpectRefused(f, false, "state cut inside the payload");

  // The programs before the last one are complete and read well. They must not be taken over
  // before the whole bank has proved good.
  std::vector<uint8_t> g(fxbChunk.begin(), fxbChunk.end() - 30);
  SetBE32(g, 4, (int32_t)g.size());
  SetBE32(g, 156, (int32_t)g.size() - 160);
  ExpectRefused(g, true, "last slot cut inside the bank");
}

// A state or a bank has no length of its own: one that ends before its payload does was
// read with the wrong framing.
TEST_F(DamagedFile, BytesAfterTheStateOrTheProgramsInsideThePayloadAreRefused)
{
  // One byte is less than a double, 9 is more than one, and 4000 is a large surplus.
  for (const int extra : {1, 9, 4000})
  {
    std::vector<uint8_t> f = fxpChunk;
    f.insert(f.end(), (size_t)extra, 0);
    // The sizes include the extra bytes here. That is the difference from bytes behind the
    // payload, which are ignored.
    SetBE32(f, 4, (int32_t)f.size());
    SetBE32(f, 56, (int32_t)f.size() - 60);
    ExpectRefused(f, false, std::to_string(extra) + " bytes after the state");

    std::vector<uint8_t> g = fxbChunk;
    g.insert(g.end(), (size_t)extra, 0);
    SetBE32(g, 4, (int32_t)g.size());
    SetBE32(g, 156, (int32_t)g.size() - 160);
    ExpectRefused(g, true, std::to_string(extra) + " bytes after the last program");
  }
}

TEST_F(DamagedFile, NoPathOrNoFile)
{
  TempFolder dir("qm_fxp_");
  EXPECT_FALSE(dst.LoadPresetFromFXP(nullptr));
  EXPECT_FALSE(dst.LoadPresetFromFXP(""));
  EXPECT_FALSE(dst.LoadBankFromFXB(nullptr));
  EXPECT_FALSE(dst.LoadBankFromFXB(""));
  EXPECT_FALSE(dst.LoadPresetFromFXP(dir.File("missing.fxp").c_str()));
  EXPECT_FALSE(dst.LoadBankFromFXB(dir.Path().c_str()));  // a folder
  // Null data is refused whatever size is claimed, and a negative size is refused with valid data.
  EXPECT_FALSE(dst.LoadPresetFromFXPData(nullptr, 100));
  EXPECT_FALSE(dst.LoadBankFromFXBData(fxbChunk.data(), -1));
  EXPECT_EQ(dst.Snapshot(), before);
}

// Runs rescue when the test is not done within the deadline (a load that blocks), so
// that a fault fails the test instead of hanging it.
class Watchdog
{
public:
  // The thread copies rescue and deadline, since it runs on after the constructor's arguments are
  // gone.
  Watchdog(std::function<void()> rescue, std::chrono::seconds deadline)
      : mThread([this, rescue, deadline] {
          std::unique_lock<std::mutex> lock(mMutex);
          // With the predicate, wait_for ignores spurious wake-ups and returns at once if Finish
          // came first; false means the deadline passed with the test still unfinished.
          if (!mDone.wait_for(lock, deadline, [this] { return mFinished; }))
          {
            mFired = true;
            // The mutex is held during the call, so Finish waits for rescue to end. A rescue that
            // called Finish itself would deadlock.
            rescue();
          }
        })
  {}
  ~Watchdog() { Finish(); }
  // May be called more than once: the test calls it early and the destructor again, when joinable
  // is false.
  void Finish()
  {
    {
      // The flag is set under the lock, so the change cannot fall between the thread's check and
      // its sleep and be missed.
      std::lock_guard<std::mutex> lock(mMutex);
      mFinished = true;
    }
    mDone.notify_all();
    if (mThread.joinable()) mThread.join();
  }
  bool Fired() const { return mFired; }

private:
  std::mutex mMutex;
  std::condition_variable mDone;
  // Guarded by mMutex, whereas mFired is atomic because Fired reads it without the lock.
  bool mFinished = false;
  std::atomic<bool> mFired{false};
  // Must stay the last member: members are constructed in this order, and the thread uses the
  // mutex, the condition and both flags as soon as it starts.
  std::thread mThread;
};

TEST_F(DamagedFile, WhatIsNotARegularFileIsRefusedWithoutWaiting)
{
  TempFolder dir("qm_fxp_");
  const std::string fifo = dir.File("fifo"), device = dir.File("device"), endless = dir.File("endless");
  // Opening a FIFO for reading normally waits until somebody opens it for writing, which here
  // nobody does.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/null", device.c_str()), 0);
  // Reading this device never reaches an end, so a loader that reads until end of file would not
  // return. The links also show that the target of a link is what counts.
  ASSERT_EQ(symlink("/dev/zero", endless.c_str()), 0);
  const std::string paths[] = {fifo, device, endless, dir.Path()};
  for (const std::string& path : paths)
  {
    for (bool bank : {false, true})
    {
      SCOPED_TRACE(path + (bank ? " as a bank" : " as a program"));
      // A load that waits for a writer is set free by one that writes nothing.
      Watchdog watchdog([&] { close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK)); }, std::chrono::seconds(60));
      // If the load does block on the FIFO, the watchdog opens the writing end. O_NONBLOCK keeps
      // that open from waiting in turn, and the close gives the reader its end of file.
      const bool ok = bank ? dst.LoadBankFromFXB(path.c_str()) : dst.LoadPresetFromFXP(path.c_str());
      // Joins the thread before Fired is read, so the answer is final.
      watchdog.Finish();
      EXPECT_FALSE(watchdog.Fired()) << "the load blocked";
      EXPECT_FALSE(ok);
      EXPECT_EQ(dst.Snapshot(), before);
      EXPECT_EQ(dst.presetChanges, 0);
    }
  }
}

TEST_F(DamagedFile, FilesFarLargerThanAnyBankAreRefusedUnread)
{
  TempFolder dir("qm_fxp_");
  // 16 MiB, or 16777216 bytes, is still accepted; one byte more is refused.
  const off_t limit = 16 << 20;
  struct Case
  {
    bool bank;
    off_t size;  // the file: a valid one followed by zero bytes up to this size
    bool loads;
  };
  // The cast comes before the shift because shifting a plain int by 36 bits is undefined. The
  // result is 64 GiB.
  const Case cases[] = {
    {false, limit, true}, {false, limit + 1, false}, {false, (off_t)1 << 36, false},
    {true, limit, true},  {true, limit + 1, false},  {true, (off_t)1 << 36, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.bank ? "bank" : "program") + " of " + std::to_string(c.size) + " bytes");
    const std::string path = dir.File(c.bank ? "big.fxb" : "big.fxp");
    WriteFile(path, c.bank ? fxbChunk : fxpChunk);
    // Extends the file with zeros without writing them, so on file systems with sparse files even
    // the largest case takes hardly any space. The zeros lie behind the payload, which is why the
    // file at the limit loads.
    ASSERT_EQ(truncate(path.c_str(), c.size), 0);
    // Taken anew for each case, since the cases that load change dst and the fixture's snapshot no
    // longer fits.
    const std::string was = dst.Snapshot();
    const bool ok = c.bank ? dst.LoadBankFromFXB(path.c_str()) : dst.LoadPresetFromFXP(path.c_str());
    EXPECT_EQ(ok, c.loads);
    if (!c.loads)
    {
      EXPECT_EQ(dst.Snapshot(), was);
    }
  }
}

// ---- saving

// The bank a save would write now is the file a save writes after ModifyCurrentPreset, made
// without touching the slots; the noted bank follows loads and saves, not the current index.
TEST(FXSave, TheBankAsASaveWouldWriteItAndTheNotedBank)
{
  for (bool chunks : {true, false})
  {
    SCOPED_TRACE(chunks ? "state chunks" : "parameters");
    TempFolder dir("qm_fxp_");
    TestPlug p(chunks);
    FillBank(p, true);
    EXPECT_FALSE(p.BankChangedSinceNoted());  // nothing noted yet
    // Noting makes the present bank the reference that later comparisons are made against.
    p.NoteBankUnchanged();
    EXPECT_FALSE(p.BankChangedSinceNoted());

    p.Scramble(99);
    // The live state counts as well: nothing has been stored in a slot yet, but a save after
    // ModifyCurrentPreset would write something new.
    EXPECT_TRUE(p.BankChangedSinceNoted());
    // Kept to show below that building the live image leaves the slots alone.
    const std::vector<uint8_t> slots = MakeFXB(p);
    IByteChunk live;
    ASSERT_TRUE(p.MakeFXBOfLiveState(live));
    EXPECT_EQ(MakeFXB(p), slots);
    // Stores the live state in the current slot, after which the ordinary bank image must equal
    // the one made in advance.
    p.ModifyCurrentPreset();
    EXPECT_EQ(Bytes(live), MakeFXB(p));

    // A save notes what it wrote; a failed one leaves the change.
    p.Scramble(7);
    ASSERT_FALSE(p.SaveBankAsFXB(dir.File("no/such/folder/b.fxb").c_str()));
    // Had the failed save been noted, the user's changes would pass as saved.
    EXPECT_TRUE(p.BankChangedSinceNoted());
    // SaveBankAsFXB writes the slots, so the live state has to be stored first or it would still
    // differ from what was written.
    p.ModifyCurrentPreset();
    ASSERT_TRUE(p.SaveBankAsFXB(dir.File("b.fxb").c_str()));
    EXPECT_FALSE(p.BankChangedSinceNoted());

    // Another current program alone is no change; a load notes the loaded bank.
    p.RestorePreset(9);
    EXPECT_FALSE(p.BankChangedSinceNoted());
    p.Scramble(8);
    p.ModifyCurrentPreset("Renamed");
    EXPECT_TRUE(p.BankChangedSinceNoted());
    // The noted bank is now the loaded one, so the renamed program no longer counts as a change.
    ASSERT_TRUE(p.LoadBankFromFXB(dir.File("b.fxb").c_str()));
    EXPECT_FALSE(p.BankChangedSinceNoted());
    p.Scramble(8);
    const std::vector<uint8_t> image = ReadFile(dir.File("b.fxb"));
    // Loading from memory notes the bank in the same way as loading from a path, after the
    // Scramble above had changed the live state.
    ASSERT_TRUE(p.LoadBankFromFXBData(image.data(), (int)image.size()));
    EXPECT_FALSE(p.BankChangedSinceNoted());
  }
}

TEST(FXSave, FailuresLeaveTheOldFileWhole)
{
  TempFolder dir("qm_fxp_");
  TestPlug p;
  FillBank(p, true);
  const std::string fxp = dir.File("keep.fxp"), fxb = dir.File("keep.fxb");
  ASSERT_TRUE(p.SavePresetAsFXP(fxp.c_str()));
  ASSERT_TRUE(p.SaveBankAsFXB(fxb.c_str()));
  // Kept to compare with after the failures, so that a half-written file would be noticed as well
  // as a missing one.
  const std::vector<uint8_t> oldFxp = ReadFile(fxp), oldFxb = ReadFile(fxb);

  p.Scramble(3);
  // Makes serialising fail, so the save has no complete image and must give up before it replaces
  // the old file.
  p.failSerialize = true;
  EXPECT_FALSE(p.SavePresetAsFXP(fxp.c_str()));
  // Switched off again so that the failures below come from their paths and not from this flag.
  p.failSerialize = false;
  EXPECT_EQ(ReadFile(fxp), oldFxp);

  // A bank slot that cannot be written: an empty chunk list is fine, but a target that is
  // a folder cannot be replaced.
  mkdir(dir.File("folder.fxb").c_str(), 0755);
  EXPECT_FALSE(p.SaveBankAsFXB(dir.File("folder.fxb").c_str()));
  struct stat st;
  // The folder has to survive the attempt, as a folder and not replaced by a file.
  EXPECT_EQ(stat(dir.File("folder.fxb").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(ReadFile(fxb), oldFxb);

  EXPECT_FALSE(p.SavePresetAsFXP(dir.File("no/such/folder/p.fxp").c_str()));
  EXPECT_FALSE(p.SaveBankAsFXB(dir.File("no/such/folder/b.fxb").c_str()));
  // A null and an empty path are refused like one that cannot be written.
  EXPECT_FALSE(p.SavePresetAsFXP(nullptr));
  EXPECT_FALSE(p.SaveBankAsFXB(""));

  // Nothing but the two saved files is left in the folder (no temporary files).
  FILE* ls = popen(("ls -A '" + dir.Path() + "'").c_str(), "r");
  ASSERT_NE(ls, nullptr);
  char line[256];
  std::vector<std::string> names;
  while (fgets(line, sizeof(line), ls)) names.push_back(line);
  pclose(ls);
  // ls -A also lists names that begin with a dot, so a hidden temporary file would raise the
  // count.
  EXPECT_EQ(names.size(), 3u);  // keep.fxp, keep.fxb, folder.fxb
}

TEST(FXSave, SaveReplacesAnExistingFile)
{
  TempFolder dir("qm_fxp_");
  const std::string path = dir.File("p.fxp");
  // The old content is nothing like a program file, so comparing the whole file shows that none of
  // its 5000 bytes are left.
  WriteFile(path, std::vector<uint8_t>(5000, 0xAB));
  TestPlug p;
  p.Scramble(1);
  ASSERT_TRUE(p.SavePresetAsFXP(path.c_str()));
  EXPECT_EQ(ReadFile(path), MakeFXP(p));
}

}  // namespace
