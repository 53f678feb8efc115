// Modules: loading with entry points, reference counts, symbols, file names, failures.
#include "KIT/sash/sash.h"
#include "platform/Module.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace {

std::string ModulePath(const char* variant)
{
  return std::string(QM_BINARY_DIR) + "/tests/modules/libqm_testmod_" + variant + ".so";
}

std::string RealPath(const std::string& p)
{
  char buf[PATH_MAX];
  return realpath(p.c_str(), buf) ? std::string(buf) : std::string();
}

// Holds a loader reference of its own on a test module, so that its call counters can be
// read after the window layer has unloaded it.
class ModuleProbe
{
public:
  explicit ModuleProbe(const char* variant) : mPath(ModulePath(variant))
  {
    mHandle = platform::OpenModule(mPath.c_str(), false);
    if (mHandle) mCalls = reinterpret_cast<void (*)(int*, void**)>(platform::ModuleSymbol(mHandle, "qm_testmod_calls"));
    Calls(mBase, nullptr);
  }
  ~ModuleProbe() { platform::CloseModule(mHandle); }
  bool ok() const { return mCalls != nullptr; }
  const std::string& path() const { return mPath; }
  // Calls since the probe was made: attach and detach of SASH_dllMain, then of DllMain.
  void Since(int out[4], void** lastInstance = nullptr)
  {
    int now[4];
    Calls(now, lastInstance);
    for (int i = 0; i < 4; ++i) out[i] = now[i] - mBase[i];
  }

private:
  void Calls(int out[4], void** last)
  {
    for (int i = 0; i < 4; ++i) out[i] = 0;
    if (mCalls) mCalls(out, last);
  }
  std::string mPath;
  void* mHandle = nullptr;
  void (*mCalls)(int*, void**) = nullptr;
  int mBase[4] = {};
};

TEST(SashModule, LoadTwiceSharesOneRecordAndEntryPointsRunOnce)
{
  ModuleProbe probe("ok");
  ASSERT_TRUE(probe.ok());
  HINSTANCE a = LoadLibrary(probe.path().c_str());
  ASSERT_NE(a, nullptr);
  int calls[4];
  void* instance = nullptr;
  probe.Since(calls, &instance);
  EXPECT_EQ(calls[0], 1);
  EXPECT_EQ(calls[2], 1);
  EXPECT_EQ(instance, (void*)a);
  EXPECT_NE(a->SASH_dllMain, nullptr);
  EXPECT_NE(a->dllMain, nullptr);

  HINSTANCE b = LoadLibraryGlobals(probe.path().c_str(), true);
  EXPECT_EQ(b, a);
  EXPECT_EQ(a->refcnt, 2);
  probe.Since(calls);
  EXPECT_EQ(calls[0], 1);  // no entry point ran again

  auto answer = reinterpret_cast<int (*)()>(GetProcAddress(a, "qm_testmod_answer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(GetProcAddress(a, "no_such_symbol"), nullptr);

  EXPECT_TRUE(FreeLibrary(a));
  probe.Since(calls);
  EXPECT_EQ(calls[1], 0);  // the first free runs no entry point
  EXPECT_EQ(calls[3], 0);
  EXPECT_TRUE(FreeLibrary(b));
  probe.Since(calls);
  EXPECT_EQ(calls[1], 1);
  EXPECT_EQ(calls[3], 1);
}

TEST(SashModule, FoldersAndMissingPathsDoNotLoad)
{
  for (const char* path : {"/tmp", "/nonexistent.bundle", "relative/missing.so", ""})
    EXPECT_EQ(LoadLibrary(path), nullptr) << path;
  EXPECT_EQ(LoadLibrary(nullptr), nullptr);
}

TEST(SashModule, EntryPointRefusalsUnloadTheModule)
{
  struct Case
  {
    const char* variant;
    int calls[4];  // attach/detach of SASH_dllMain, attach/detach of DllMain
  };
  const Case cases[] = {
    {"sashfail", {1, 0, 0, 0}},  // DllMain is never looked at
    {"dllfail", {1, 1, 1, 0}},  // SASH_dllMain is told to detach
  };
  for (const Case& c : cases)
  {
    ModuleProbe probe(c.variant);
    ASSERT_TRUE(probe.ok()) << c.variant;
    EXPECT_EQ(LoadLibrary(probe.path().c_str()), nullptr) << c.variant;
    int calls[4];
    probe.Since(calls);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(calls[i], c.calls[i]) << c.variant << " call " << i;
  }
}

TEST(SashModule, ModuleWithoutEntryPointsLoads)
{
  HINSTANCE m = LoadLibrary(ModulePath("plain").c_str());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->SASH_dllMain, nullptr);
  EXPECT_EQ(SASH_GetBundle(m), nullptr);
  EXPECT_TRUE(FreeLibrary(m));
}

TEST(SashModule, FileNameComesFromTheLastSymbolLookedUp)
{
  const std::string path = ModulePath("plain");
  HINSTANCE m = LoadLibrary(path.c_str());
  ASSERT_NE(m, nullptr);
  char buf[PATH_MAX] = "junk";
  EXPECT_EQ(GetModuleFileName(m, buf, sizeof buf), 0u);  // nothing looked up yet
  EXPECT_STREQ(buf, "");
  ASSERT_NE(GetProcAddress(m, "qm_testmod_answer"), nullptr);
  const DWORD len = GetModuleFileName(m, buf, sizeof buf);
  EXPECT_EQ(len, strlen(buf));
  EXPECT_EQ(RealPath(buf), RealPath(path));
  char small[8];
  EXPECT_EQ(GetModuleFileName(m, small, sizeof small), 7u);
  EXPECT_EQ(std::string(small), std::string(buf, 7));
  FreeLibrary(m);

  // No module: the program itself.
  ASSERT_GT(GetModuleFileName(nullptr, buf, sizeof buf), 0u);
  EXPECT_NE(std::string(buf).find("test_sash"), std::string::npos) << buf;
}

TEST(SashModule, WhatCannotBeLoaded)
{
  EXPECT_EQ(LoadLibrary(nullptr), nullptr);
  EXPECT_EQ(LoadLibrary(""), nullptr);
  EXPECT_EQ(LoadLibrary("/tmp"), nullptr);  // a folder is no bundle here
  EXPECT_EQ(GetProcAddress(nullptr, "x"), nullptr);
  EXPECT_FALSE(FreeLibrary(nullptr));
  EXPECT_EQ(SASH_GetBundle(nullptr), nullptr);

  // Only an existing file that fails to load is reported.
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(LoadLibrary("/nonexistent/libnothing.so"), nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  const std::string notAModule = std::string(QM_SOURCE_DIR) + "/CMakeLists.txt";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(LoadLibrary(notAModule.c_str()), nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr().rfind("sash: dlopen() failed: ", 0), 0u);
}

}  // namespace
