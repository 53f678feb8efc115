// Banks damaged by one byte are refused whole: the factory bank with a program's flag, a
// state's version or the program count changed, or with its payload claiming more than its
// programs fill, changes no program and no value; good banks (the factory bank, one saved
// by the instrument, one of states without the bank-follow flag) load and save again byte
// for byte.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_state_fixture.h"

namespace {

using qmstate::MakeInstrument;
using qmstate::ScopedConfigHome;
using Bytes = std::vector<uint8_t>;

// The layout of a bank of programs named "Init" (the factory bank's): the header, the
// version header, then per program its name (length and 4 bytes), its flag and its state.
constexpr size_t kFirstProgram = 168;
constexpr size_t kProgramSize = 4 + 4 + 1 + Quavermill::kStateChunkSize;
size_t FlagAt(int program) { return kFirstProgram + kProgramSize * (size_t)program + 8; }
size_t VersionAt(int program) { return FlagAt(program) + 1; }

void SetBE32(Bytes& b, size_t pos, uint32_t v)
{
  for (int i = 0; i < 4; ++i) b[pos + (size_t)i] = (uint8_t)(v >> (24 - 8 * i));
}

Bytes BytesOf(const ideck::IByteChunk& c) { return Bytes(c.GetData(), c.GetData() + c.Size()); }

class BankDamage : public ::testing::Test
{
protected:
  void SetUp() override
  {
    plug = MakeInstrument();
    const std::string path = std::string(plug->getPluginPath()) + "init.fxb";
    const std::string text = qmstate::ReadFile(path);
    factory.assign(text.begin(), text.end());
    ASSERT_EQ(factory.size(), kFirstProgram + 64 * kProgramSize) << path;
    ASSERT_EQ(factory[FlagAt(0)], 1);
    // A state of its own in a program of its own, so that a load that goes through shows.
    plug->getParameter(Quavermill::kTempo)->Set(97);
    plug->ModifyCurrentPreset("Mine");
  }

  // The bank a save would write now and the live state: what a refused load must keep.
  Bytes Programs()
  {
    ideck::IByteChunk bank;
    EXPECT_TRUE(plug->MakeFXBOfLiveState(bank));
    Bytes all = BytesOf(bank);
    const Bytes live = qmstate::Snapshot(*plug);
    all.insert(all.end(), live.begin(), live.end());
    return all;
  }

  ScopedConfigHome home;
  std::unique_ptr<Quavermill> plug;
  Bytes factory;
};

TEST_F(BankDamage, OneByteDamagesAreRefusedWithEveryProgramKept)
{
  struct Damage
  {
    std::string what;
    size_t pos;
    uint8_t value;
  };
  std::vector<Damage> damages;
  for (int p = 0; p < 64; ++p) damages.push_back({"program " + std::to_string(p) + "'s flag cleared", FlagAt(p), 0});
  // A state's version read wrongly frames the programs after it just as a flag does: the
  // first, second, a middle and the last two programs stand for the others (each damage
  // costs a read of the programs before it).
  for (int p : {0, 1, 32, 62, 63})
  {
    // 1201 (b1 04 00 00) becomes 945, a version without the bank-follow flag: one byte shorter.
    damages.push_back({"program " + std::to_string(p) + "'s state version made 945", VersionAt(p) + 1, 0x03});
    // A version from the future whose layout is not known: negative as an int32.
    damages.push_back({"program " + std::to_string(p) + "'s state version made negative", VersionAt(p) + 3, 0x80});
  }
  damages.push_back({"63 programs", 27, 63});
  damages.push_back({"65 programs", 27, 65});
  damages.push_back({"16,777,280 programs", 24, 1});
  // The payload size one byte longer, with the byte there.
  damages.push_back({"a payload one byte longer", 159, (uint8_t)(factory[159] + 1)});

  const Bytes before = Programs();
  for (const Damage& d : damages)
  {
    Bytes bank = factory;
    bank[d.pos] = d.value;
    if (d.pos == 159) bank.push_back(0);
    EXPECT_FALSE(plug->LoadBankFromFXBData(bank.data(), (int)bank.size())) << d.what;
    ASSERT_EQ(Programs(), before) << d.what;
  }
}

TEST_F(BankDamage, APayloadThatClaimsMoreThanItsProgramsIsRefused)
{
  // 15 MB of payload, of which the programs fill about 1 MB.
  Bytes bank = factory;
  const uint32_t payload = 15u << 20;
  bank.resize(160 + payload, 0);
  SetBE32(bank, 4, payload + 160);
  SetBE32(bank, 156, payload);
  const Bytes before = Programs();
  EXPECT_FALSE(plug->LoadBankFromFXBData(bank.data(), (int)bank.size()));
  EXPECT_EQ(Programs(), before);

  // Loaded from a file (Load Bank, the start-up bank), it is said to be damaged.
  const std::string path = home.Root() + "/padded.fxb";
  qmstate::WriteFile(path, std::string(bank.begin(), bank.end()));
  EXPECT_FALSE(plug->LoadBankFromFXB(path.c_str()));
  EXPECT_EQ(plug->LastLoadError(), "it is damaged or cut short");
  EXPECT_EQ(Programs(), before);

  // A bank image in memory holds its programs to its end as well.
  EXPECT_FALSE(plug->loadFXBfromBlob(bank.data(), (int)bank.size()));
  Bytes longer = factory;
  longer.push_back(0);
  EXPECT_FALSE(plug->loadFXBfromBlob(longer.data(), (int)longer.size()));
  EXPECT_EQ(Programs(), before);
  EXPECT_TRUE(plug->loadFXBfromBlob(factory.data(), (int)factory.size()));
}

TEST_F(BankDamage, GoodBanksLoadAndSaveAgainByteForByte)
{
  // The factory bank.
  const std::string saved = home.Root() + "/saved.fxb";
  ASSERT_TRUE(plug->LoadBankFromFXBData(factory.data(), (int)factory.size()));
  ASSERT_TRUE(plug->SaveBankAsFXB(saved.c_str()));
  EXPECT_TRUE(qmstate::ReadFile(saved) == std::string(factory.begin(), factory.end()));

  // A bank the instrument saved, with programs of their own.
  for (int p = 0; p < 64; p += 7)
  {
    plug->changePreset(p);
    plug->getParameter(Quavermill::kTempo)->Set(60 + p);
    plug->getParameter(Quavermill::kFirstStepParam + p)->Set(p % 12);
    plug->setBankFollow(p % 2 == 1);
    plug->ModifyCurrentPreset(("Program " + std::to_string(p)).c_str());
  }
  plug->changePreset(3);
  ASSERT_TRUE(plug->SaveBankAsFXB(saved.c_str()));
  const std::string own = qmstate::ReadFile(saved);
  const auto other = MakeInstrument();
  ASSERT_TRUE(other->LoadBankFromFXB(saved.c_str()));
  const std::string again = home.Root() + "/again.fxb";
  ASSERT_TRUE(other->SaveBankAsFXB(again.c_str()));
  // The current program is the loading instrument's own (0), not the file's.
  std::string want = own;
  memset(want.data() + 28, 0, 4);
  EXPECT_TRUE(qmstate::ReadFile(again) == want);
  EXPECT_STREQ(other->GetPresetName(63), "Program 63");

  // The same bank with every state of version 1007, which has no bank-follow flag.
  Bytes old(own.begin(), own.end());
  for (size_t pos = kFirstProgram; pos < old.size();)
  {
    int32_t nameLen = 0;
    memcpy(&nameLen, old.data() + pos, 4);
    pos += 4 + (size_t)nameLen + 1;
    const int32_t version = 1007;
    memcpy(old.data() + pos, &version, 4);
    pos += Quavermill::kStateChunkSize - 1;
    old.erase(old.begin() + (long)pos);
  }
  SetBE32(old, 4, (uint32_t)old.size());
  SetBE32(old, 156, (uint32_t)old.size() - 160);
  const auto third = MakeInstrument();
  ASSERT_TRUE(third->LoadBankFromFXBData(old.data(), (int)old.size()));
  EXPECT_STREQ(third->GetPresetName(63), "Program 63");
  EXPECT_EQ(third->getParameter(Quavermill::kTempo)->Value(), 60);
  third->changePreset(7);
  EXPECT_EQ(third->getParameter(Quavermill::kTempo)->Value(), 67);
  EXPECT_FALSE(third->getBankFollow());
}

}  // namespace
