// KIT_PtrList: adding, inserting, deleting, and emptying with and without ownership.
#include <vector>

#include <gtest/gtest.h>

#include "KIT/KIT_PtrList.h"

namespace {

// An element that records, when destroyed, its id and how many elements its list still
// held at that moment.
struct Tracked
{
  static std::vector<int>* log;
  static std::vector<int>* sizesSeen;
  static KIT_PtrList<Tracked>* list;
  int id;
  explicit Tracked(int i) : id(i) {}
  ~Tracked()
  {
    if (log) log->push_back(id);
    if (sizesSeen && list) sizesSeen->push_back(list->GetSize());
  }
};
std::vector<int>* Tracked::log = nullptr;
std::vector<int>* Tracked::sizesSeen = nullptr;
KIT_PtrList<Tracked>* Tracked::list = nullptr;

class PtrListTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    Tracked::log = &log;
    Tracked::sizesSeen = &sizes;
    Tracked::list = &list;
  }
  void TearDown() override
  {
    list.Empty(true);
    Tracked::log = nullptr;
    Tracked::sizesSeen = nullptr;
    Tracked::list = nullptr;
  }
  void Fill(int n)
  {
    for (int i = 0; i < n; ++i) ASSERT_NE(list.Add(new Tracked(i)), nullptr);
  }
  std::vector<int> Ids() const
  {
    std::vector<int> ids;
    for (int i = 0; i < list.GetSize(); ++i) ids.push_back(list.Get(i) ? list.Get(i)->id : -1);
    return ids;
  }

  KIT_PtrList<Tracked> list;
  std::vector<int> log;
  std::vector<int> sizes;
};

TEST_F(PtrListTest, AddAndGet)
{
  EXPECT_EQ(list.GetSize(), 0);
  EXPECT_EQ(list.Get(0), nullptr);
  Fill(3);
  EXPECT_EQ(list.GetSize(), 3);
  EXPECT_EQ(Ids(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(list.Get(-1), nullptr);
  EXPECT_EQ(list.Get(3), nullptr);
  EXPECT_EQ(list.GetLast()->id, 2);
  EXPECT_EQ(list.Find(list.Get(1)), 1);
  EXPECT_EQ(list.Find(nullptr), -1);
  // A null element is a valid entry.
  EXPECT_EQ(list.Add(nullptr), nullptr);
  EXPECT_EQ(list.GetSize(), 4);
  EXPECT_EQ(list.Find(nullptr), 3);
}

struct InsertCase
{
  int index;
  std::vector<int> expect;
};

class PtrListInsert : public ::testing::TestWithParam<InsertCase>
{};

TEST_P(PtrListInsert, ClampsIndex)
{
  int items[4] = {0, 1, 2, 9};
  KIT_PtrList<int> l;
  for (int i = 0; i < 3; ++i) l.Add(&items[i]);
  EXPECT_EQ(l.Insert(GetParam().index, &items[3]), &items[3]);
  std::vector<int> got;
  for (int i = 0; i < l.GetSize(); ++i) got.push_back(*l.Get(i));
  EXPECT_EQ(got, GetParam().expect);
  l.Empty();
}

INSTANTIATE_TEST_SUITE_P(Table, PtrListInsert,
                         ::testing::Values(InsertCase{0, {9, 0, 1, 2}}, InsertCase{1, {0, 9, 1, 2}},
                                           InsertCase{2, {0, 1, 9, 2}}, InsertCase{3, {0, 1, 2, 9}},
                                           InsertCase{50, {0, 1, 2, 9}}, InsertCase{-4, {9, 0, 1, 2}}));

TEST_F(PtrListTest, DeleteOutOfRangeChangesNothing)
{
  Fill(3);
  list.Delete(3, true);
  list.Delete(-1, true);
  EXPECT_EQ(Ids(), (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(log.empty());

  KIT_PtrList<Tracked> empty;
  empty.Delete(0, true);
  EXPECT_EQ(empty.GetSize(), 0);
}

TEST_F(PtrListTest, DeleteWithAndWithoutOwnership)
{
  Fill(4);
  Tracked* keep = list.Get(1);
  list.Delete(1);  // not owned: only removed
  EXPECT_EQ(Ids(), (std::vector<int>{0, 2, 3}));
  EXPECT_TRUE(log.empty());
  delete keep;
  EXPECT_EQ(log, (std::vector<int>{1}));

  list.Delete(2, true);  // the last one
  EXPECT_EQ(Ids(), (std::vector<int>{0, 2}));
  list.Delete(0, true);
  EXPECT_EQ(Ids(), (std::vector<int>{2}));
  EXPECT_EQ(log, (std::vector<int>{1, 3, 0}));
}

std::vector<void*>* g_disposed = nullptr;
void Dispose(void* p)
{
  g_disposed->push_back(p);
  delete (Tracked*)p;
}

TEST_F(PtrListTest, DeleteFunctionSeesNullElementsToo)
{
  std::vector<void*> disposed;
  g_disposed = &disposed;
  Fill(2);
  list.Insert(1, nullptr);
  list.Delete(1, true, Dispose);  // the delete function is called for the null element
  ASSERT_EQ(disposed.size(), 1u);
  EXPECT_EQ(disposed[0], nullptr);
  list.Add(nullptr);
  // Empty passes only non-null elements to it, from the last to the first.
  list.Empty(true, Dispose);
  EXPECT_EQ(disposed.size(), 3u);
  EXPECT_EQ(log, (std::vector<int>{1, 0}));
  g_disposed = nullptr;
}

TEST_F(PtrListTest, EmptyDeletesLastToFirstAndShrinksBeforeEach)
{
  Fill(5);
  list.Insert(2, nullptr);
  list.Empty(true);
  EXPECT_EQ(log, (std::vector<int>{4, 3, 2, 1, 0}));
  // Each element's destructor saw only the elements before it.
  EXPECT_EQ(sizes, (std::vector<int>{5, 4, 3, 1, 0}));
  EXPECT_EQ(list.GetSize(), 0);
}

TEST_F(PtrListTest, EmptyWithoutOwnershipDeletesNothing)
{
  Fill(3);
  std::vector<Tracked*> held;
  for (int i = 0; i < 3; ++i) held.push_back(list.Get(i));
  list.Empty();
  EXPECT_EQ(list.GetSize(), 0);
  EXPECT_TRUE(log.empty());
  for (Tracked* t : held) delete t;
}

// A list that is emptied and filled again reuses its storage until it outgrows it.
TEST_F(PtrListTest, EmptyKeepsStorageForReuse)
{
  Fill(100);
  Tracked** storage = list.GetList();
  for (int round = 0; round < 3; ++round)
  {
    list.Empty(true);
    EXPECT_EQ(list.GetList(), nullptr);  // nothing in use
    Fill(100);
    EXPECT_EQ(list.GetList(), storage) << "round " << round;
  }
  // The first block (4000 bytes) holds 500 pointers.
  Fill(400);
  EXPECT_EQ(list.GetSize(), 500);
  EXPECT_EQ(list.GetList(), storage);
}

// A destructor that deletes further elements of the same list.
struct Chained
{
  static KIT_PtrList<Chained>* list;
  static int destroyed;
  bool removesNext;
  explicit Chained(bool r) : removesNext(r) {}
  ~Chained()
  {
    ++destroyed;
    if (removesNext && list->GetSize() > 0) list->Delete(list->GetSize() - 1, true);
  }
};
KIT_PtrList<Chained>* Chained::list = nullptr;
int Chained::destroyed = 0;

TEST(PtrList, EmptyCopesWithDestructorsThatRemoveElements)
{
  KIT_PtrList<Chained> l;
  Chained::list = &l;
  Chained::destroyed = 0;
  for (int i = 0; i < 6; ++i) l.Add(new Chained(i % 2 == 1));
  l.Empty(true);
  EXPECT_EQ(Chained::destroyed, 6);
  EXPECT_EQ(l.GetSize(), 0);
  Chained::list = nullptr;
}

}  // namespace
