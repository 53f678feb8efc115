// Sorted keyed arrays: insert, lookup, delete, duplicates, resort and enumeration.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KIT/KIT_AssocArray.h"

namespace {

// Records every value passed to the dispose function.
std::vector<std::string>* g_freed = nullptr;
// Stands in for the array's value disposer. The text is recorded before the memory goes, and a
// null value is logged as "(null)", since a std::string cannot be built from a null pointer.
void FreeValue(char* p)
{
  if (g_freed) g_freed->push_back(p ? p : "(null)");
  free(p);
}

class StringArrayTest : public ::testing::Test
{
protected:
  // The disposer is a plain function and cannot capture the fixture, so it reaches this test's
  // list through a global. Arrays local to a test body are destroyed before TearDown, so their
  // final disposals are still recorded.
  void SetUp() override { g_freed = &freed; }
  void TearDown() override { g_freed = nullptr; }
  // The values must come from malloc, as strdup's do, because FreeValue hands them to free.
  static char* V(const char* s) { return strdup(s); }
  static std::vector<std::string> Keys(const KIT_StringKeyedArray<char*>& a)
  {
    std::vector<std::string> keys;
    for (int i = 0; i < a.GetSize(); ++i)
    {
      const char* k = nullptr;
      a.Enumerate(i, &k);
      keys.push_back(k);
    }
    return keys;
  }
  std::vector<std::string> freed;
};

TEST_F(StringArrayTest, InsertLookupDelete)
{
  KIT_StringKeyedArray<char*> a(true, FreeValue);
  EXPECT_EQ(a.Get("x"), nullptr);
  EXPECT_EQ(a.Insert("m", V("1")), 0);
  EXPECT_EQ(a.Insert("c", V("2")), 0);
  // Insert returns the index where the entry lands: c goes before m at 0, x follows both at 2, and
  // f then slips between c and m at 1.
  EXPECT_EQ(a.Insert("x", V("3")), 2);
  EXPECT_EQ(a.Insert("f", V("4")), 1);
  EXPECT_EQ(a.GetSize(), 4);
  EXPECT_EQ(Keys(a), (std::vector<std::string>{"c", "f", "m", "x"}));
  EXPECT_STREQ(a.Get("m"), "1");
  EXPECT_STREQ(a.Get("f"), "4");
  EXPECT_EQ(a.Get("M"), nullptr);  // case-sensitive
  EXPECT_TRUE(a.Exists("x"));
  EXPECT_FALSE(a.Exists("y"));
  // The index moves with later inserts: m started at 0, c pushed it to 1 and f to 2.
  EXPECT_EQ(a.GetIndex("m"), 2);
  EXPECT_EQ(a.GetIndex("n"), -1);

  a.Delete("f");
  EXPECT_EQ(freed, (std::vector<std::string>{"4"}));
  EXPECT_EQ(Keys(a), (std::vector<std::string>{"c", "m", "x"}));
  EXPECT_EQ(a.Get("f"), nullptr);
}

TEST_F(StringArrayTest, KeysAreCopied)
{
  KIT_StringKeyedArray<char*> a(true, FreeValue);
  char key[8] = "temp";
  a.Insert(key, V("v"));
  // Overwriting the caller's buffer would change the stored key too if the array had kept only the
  // pointer.
  strcpy(key, "zzzz");
  EXPECT_STREQ(a.Get("temp"), "v");
  const char* stored = nullptr;
  a.Enumerate(0, &stored);
  EXPECT_NE(stored, key);
}

TEST_F(StringArrayTest, ExistingKeyReplacesValueKeepsKeyAndIndex)
{
  KIT_StringKeyedArray<char*> a(false, FreeValue);  // cmpistr
  a.Insert("alpha", V("a"));
  // The index is 1, after alpha. Inserting zulu behind it does not move it, so it can be compared
  // again below.
  const int idx = a.Insert("key", V("old"));
  a.Insert("zulu", V("z"));
  const char* storedBefore = nullptr;
  a.Enumerate(idx, &storedBefore);

  EXPECT_EQ(a.Insert("KEY", V("new")), idx);
  EXPECT_EQ(a.GetSize(), 3);
  EXPECT_EQ(freed, (std::vector<std::string>{"old"}));
  const char* storedAfter = nullptr;
  EXPECT_STREQ(a.Enumerate(idx, &storedAfter), "new");
  EXPECT_STREQ(storedAfter, "key");  // the first letter case stays
  // An equal pointer shows that replacing the value neither copied the key again nor released the
  // stored one.
  EXPECT_EQ(storedAfter, storedBefore);
  EXPECT_STREQ(a.Get("Key"), "new");
}

TEST_F(StringArrayTest, DeletingMissingKeyDisposesNothing)
{
  KIT_StringKeyedArray<char*> a(true, FreeValue);
  a.Insert("a", V("1"));
  a.Insert("c", V("3"));
  // The missing keys cover two search outcomes: b falls between two entries and the empty string
  // sorts before them all. Removing a neighbour instead of requiring an exact match would show up
  // in the size.
  a.Delete("b");
  a.Delete("");
  EXPECT_EQ(a.GetSize(), 2);
  EXPECT_TRUE(freed.empty());

  KIT_StringKeyedArray<char*> empty(true, FreeValue);
  empty.Delete("a");
  EXPECT_EQ(empty.GetSize(), 0);
}

TEST_F(StringArrayTest, ResortRemovesDuplicates)
{
  {
    KIT_StringKeyedArray<char*> a(true, FreeValue);
    // AddUnsorted appends without looking for an equal key, so b can be held twice until Resort
    // brings the order back.
    a.AddUnsorted("b", V("b1"));
    a.AddUnsorted("a", V("a1"));
    a.AddUnsorted("b", V("b2"));
    EXPECT_EQ(a.GetSize(), 3);
    a.Resort();
    EXPECT_EQ(Keys(a), (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(freed.size(), 1u);
    // The sort is not stable: either b may survive, and the other one is disposed.
    const std::string kept = a.Get("b");
    EXPECT_TRUE((kept == "b1" && freed[0] == "b2") || (kept == "b2" && freed[0] == "b1"));
    EXPECT_STREQ(a.Get("a"), "a1");
  }
  EXPECT_EQ(freed.size(), 3u);  // the destructor disposed the rest
}

TEST_F(StringArrayTest, ResortWithNewCompareKeepsDuplicates)
{
  KIT_StringKeyedArray<char*> a(true, FreeValue);
  a.AddUnsorted("b", V("1"));
  a.AddUnsorted("B", V("2"));
  a.AddUnsorted("a", V("3"));
  a.AddUnsorted("b", V("4"));
  // Passing a compare function sorts by it but folds nothing, even though b, B and b are now
  // equal. All four values therefore stay undisposed.
  a.Resort(KIT_StringKeyedArray<char*>::cmpistr);
  ASSERT_EQ(a.GetSize(), 4);
  EXPECT_TRUE(freed.empty());
  const std::vector<std::string> keys = Keys(a);
  EXPECT_EQ(keys[0], "a");
  // The order among equal keys is not fixed, so each is only checked to be some form of b.
  for (int i = 1; i < 4; ++i) EXPECT_EQ(strcasecmp(keys[(size_t)i].c_str(), "b"), 0);
  // The new compare function stays: lookups now ignore case.
  EXPECT_NE(a.Get("A"), nullptr);
  // A resort without a new function now folds the b keys together.
  a.Resort();
  // The three b entries become one: four entries shrink to two, and the two values that lost are
  // disposed.
  EXPECT_EQ(a.GetSize(), 2);
  EXPECT_EQ(freed.size(), 2u);
}

TEST_F(StringArrayTest, EnumerationFollowsCompareOrder)
{
  KIT_StringKeyedArray<char*> sensitive(true, FreeValue), folding(false, FreeValue);
  for (auto* a : {&sensitive, &folding})
  {
    a->Insert("apple", V("x"));
    a->Insert("Banana", V("y"));
    a->Insert("cherry", V("z"));
  }
  EXPECT_EQ(Keys(folding), (std::vector<std::string>{"apple", "Banana", "cherry"}));
  // By byte value the capital B (0x42) comes before the small a (0x61), which puts Banana first.
  EXPECT_EQ(Keys(sensitive), (std::vector<std::string>{"Banana", "apple", "cherry"}));
  const char* k = (const char*)1;
  // Index 3 is one past the last of three entries, and -1 is just below the first; both are
  // answered with null.
  EXPECT_EQ(folding.Enumerate(3, &k), nullptr);
  EXPECT_EQ(folding.Enumerate(-1), nullptr);
}

TEST_F(StringArrayTest, DeleteAllDisposesInIndexOrder)
{
  KIT_StringKeyedArray<char*> a(true, FreeValue);
  a.Insert("c", V("3"));
  a.Insert("a", V("1"));
  a.Insert("b", V("2"));
  a.DeleteAll();
  // The disposal order is by sorted key, not by insertion, which would have given 3, 1, 2.
  EXPECT_EQ(freed, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(a.GetSize(), 0);
  EXPECT_EQ(a.Get("a"), nullptr);
  a.Insert("d", V("4"));  // usable again
  EXPECT_STREQ(a.Get("d"), "4");
}

// Counting duplicate and dispose functions for a general array.
int g_dups = 0, g_keyFrees = 0, g_valFrees = 0;
// Comparing instead of subtracting keeps the sign right for distant values, where a difference
// could overflow.
int CmpInt(int* a, int* b) { return *a < *b ? -1 : (*a > *b ? 1 : 0); }
// Returns the key unchanged, so only the number of calls shows when the array takes a copy.
int DupInt(int k)
{
  ++g_dups;
  return k;
}
void FreeKey(int) { ++g_keyFrees; }
void FreeVal(long) { ++g_valFrees; }

TEST(AssocArray, OwnershipOfKeysAndValues)
{
  g_dups = g_keyFrees = g_valFrees = 0;
  {
    KIT_AssocArray<int, long> a(CmpInt, DupInt, FreeKey, FreeVal);
    // 3 and 10 share no factor, so this yields ten distinct keys in mixed order: 0, 3, 6, 9, 2, 5,
    // 8, 1, 4, 7.
    for (int i = 0; i < 10; ++i) a.Insert(i * 3 % 10, i);
    EXPECT_EQ(g_dups, 10);
    a.Insert(4, 99);  // existing key: no duplicate made, old value released
    EXPECT_EQ(g_dups, 10);
    EXPECT_EQ(g_valFrees, 1);
    EXPECT_EQ(g_keyFrees, 0);
    a.Delete(4);
    EXPECT_EQ(g_keyFrees, 1);
    // One release came from the replacement and one from this delete, which leaves nine entries.
    EXPECT_EQ(g_valFrees, 2);
    EXPECT_EQ(a.Get(4, -1), -1);
    // Key 1 is already present, so this makes a tenth entry with its own key copy. Resort then
    // drops one of the pair, releasing one key and one value and returning the size to nine.
    a.AddUnsorted(1, 5);
    EXPECT_EQ(g_dups, 11);
    a.Resort();
    EXPECT_EQ(g_keyFrees, 2);
    EXPECT_EQ(a.GetSize(), 9);
  }
  // Each of the 11 key copies is released once: one by Delete, one by Resort and nine by the
  // destructor.
  EXPECT_EQ(g_keyFrees, 11);
  EXPECT_EQ(g_valFrees, 12);  // ten inserted, one replacement, one appended
}

// Module-registry style: pointer keys with a signed compare and no ownership.
int LibKeyComp(void** a, void** b)
{
  // The keys are compared as signed integers, and without subtraction, since a pointer-sized
  // difference need not fit the int result.
  const intptr_t x = (intptr_t)*a, y = (intptr_t)*b;
  return x < y ? -1 : (x == y ? 0 : 1);
}

TEST(AssocArray, PointerKeysWithoutOwnership)
{
  struct Rec
  {
    int n;
  } recs[3] = {{1}, {2}, {3}};
  // With no duplicate or dispose functions the array owns nothing, which is essential here because
  // keys and records live on the stack.
  KIT_AssocArray<void*, Rec*> a(LibKeyComp);
  int anchors[3];
  // Inserting the highest address first means the entries must be sorted, not just appended.
  for (int i = 2; i >= 0; --i) a.Insert(&anchors[i], &recs[i]);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(a.Get(&anchors[i]), &recs[i]);
  a.Delete(&anchors[1]);
  EXPECT_EQ(a.Get(&anchors[1]), nullptr);
  EXPECT_EQ(a.GetSize(), 2);
  a.DeleteAll(true);
  EXPECT_EQ(a.GetSize(), 0);
}

TEST(PtrKeyedArray, SignedOrder)
{
  KIT_PtrKeyedArray<int*> a;
  int v[5];
  const intptr_t keys[5] = {5, -3, INTPTR_MAX, INTPTR_MIN, 0};
  for (int i = 0; i < 5; ++i) a.Insert(keys[i], &v[i]);
  std::vector<intptr_t> order;
  for (int i = 0; i < a.GetSize(); ++i)
  {
    intptr_t k = 0;
    a.Enumerate(i, &k);
    order.push_back(k);
  }
  EXPECT_EQ(order, (std::vector<intptr_t>{INTPTR_MIN, -3, 0, 5, INTPTR_MAX}));
  EXPECT_EQ(a.Get(INTPTR_MIN), &v[3]);
  EXPECT_EQ(a.Get(INTPTR_MAX), &v[2]);
  EXPECT_EQ(a.Get(1), nullptr);
  intptr_t x = INTPTR_MIN, y = INTPTR_MAX;
  // A subtracting compare would fail here: INTPTR_MIN minus INTPTR_MAX wraps to 1, which has the
  // wrong sign.
  EXPECT_LT(KIT_PtrKeyedArray<int*>::keycmp_ptr(&x, &y), 0);
  EXPECT_GT(KIT_PtrKeyedArray<int*>::keycmp_ptr(&y, &x), 0);
}

// Random inserts, replacements and deletes against std::map as the model; large enough
// that the storage grows and shrinks through several blocks.
TEST(PtrKeyedArray, MatchesMapModel)
{
  KIT_PtrKeyedArray<intptr_t> a;
  std::map<intptr_t, intptr_t> model;
  std::mt19937 rng(1234);
  // Only 6001 possible keys over 20000 steps make replacements and deletes of present keys common,
  // while deletes of absent keys occur as well.
  std::uniform_int_distribution<intptr_t> key(-3000, 3000);
  for (int step = 0; step < 20000; ++step)
  {
    const intptr_t k = key(rng);
    if (rng() % 3 == 0)
    {
      a.Delete(k);
      model.erase(k);
    }
    else
    {
      const int idx = a.Insert(k, step);
      model[k] = step;
      // The map sorts the same signed keys, so the distance from its beginning is the index Insert
      // must return.
      ASSERT_EQ(idx, (int)std::distance(model.begin(), model.find(k)));
    }
    ASSERT_EQ(a.GetSize(), (int)model.size());
  }
  int i = 0;
  for (const auto& [k, v] : model)
  {
    intptr_t got = 0;
    ASSERT_EQ(a.Enumerate(i++, &got), v);
    ASSERT_EQ(got, k);
    // Stored values are step numbers from 0 up, so the fallback -1 can never be mistaken for a
    // hit.
    ASSERT_EQ(a.Get(k, -1), v);
  }
}

}  // namespace
