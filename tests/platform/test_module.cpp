// Loading shared objects at run time.
#include "platform/Module.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace {

// QM_BINARY_DIR is fixed at compile time, so the test modules must already be built there; "plain"
// gives tests/modules/libqm_testmod_plain.so below it.
std::string TestModulePath(const char* variant)
{
  return std::string(QM_BINARY_DIR) + "/tests/modules/libqm_testmod_" + variant + ".so";
}

// Resolves links and relative parts so that two spellings of one file compare equal; a path that
// cannot be resolved gives an empty string.
std::string RealPath(const std::string& p)
{
  char buf[PATH_MAX];
  return realpath(p.c_str(), buf) ? std::string(buf) : std::string();
}

TEST(Module, OpensLooksUpAndCloses)
{
  const std::string path = TestModulePath("plain");
  std::string error;
  void* m = platform::OpenModule(path.c_str(), false, &error);
  ASSERT_NE(m, nullptr) << error;
  auto answer = reinterpret_cast<int (*)()>(platform::ModuleSymbol(m, "qm_testmod_answer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(platform::ModuleSymbol(m, "no_such_symbol"), nullptr);
  // The function's address leads back to its file. Both sides are resolved because the reported
  // name need not be spelled like the opened path.
  EXPECT_EQ(RealPath(platform::ModuleFileContaining(reinterpret_cast<void*>(answer))), RealPath(path));
  EXPECT_TRUE(platform::CloseModule(m));
}

TEST(Module, EveryOpenIsOneReference)
{
  const std::string path = TestModulePath("plain");
  void* a = platform::OpenModule(path.c_str(), true);
  void* b = platform::OpenModule(path.c_str(), true);
  ASSERT_NE(a, nullptr);
  // Both opens give the same handle, so the pointer cannot tell the references apart; two opens
  // need two closes.
  EXPECT_EQ(a, b);
  EXPECT_TRUE(platform::CloseModule(b));
  // Still loaded through the first reference.
  EXPECT_NE(platform::ModuleSymbol(a, "qm_testmod_answer"), nullptr);
  EXPECT_TRUE(platform::CloseModule(a));
}

TEST(Module, FailuresGiveNullWithTheLoadersMessage)
{
  const std::string notAModule = std::string(QM_SOURCE_DIR) + "/CMakeLists.txt";
  // A missing file, a directory and a text file: each must fail and leave a message.
  const char* const paths[] = {"/nonexistent/libnothing.so", "/tmp", notAModule.c_str()};
  for (const char* path : paths)
  {
    std::string error;
    EXPECT_EQ(platform::OpenModule(path, false, &error), nullptr) << path;
    EXPECT_FALSE(error.empty()) << path;
  }
  // dlopen takes a null path to mean the main program; here it must give null instead.
  EXPECT_EQ(platform::OpenModule(nullptr, false), nullptr);
  EXPECT_EQ(platform::OpenModule("", false), nullptr);
  EXPECT_EQ(platform::ModuleSymbol(nullptr, "qm_testmod_answer"), nullptr);
  EXPECT_FALSE(platform::CloseModule(nullptr));
  EXPECT_EQ(platform::ModuleFileContaining(nullptr), "");
}

}  // namespace
