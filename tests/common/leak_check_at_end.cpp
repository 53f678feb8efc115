// Linked into every test binary. In the AddressSanitizer build the leak check runs once the
// last test has ended, while the process's threads are idle, and not at exit: there the
// libraries end threads of their own during the teardown, and one ending while the checker
// walked the threads crashed the checker after the tests had passed.
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#define QM_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QM_LEAK_CHECK 1
#endif
#endif

#ifdef QM_LEAK_CHECK
#include <sanitizer/lsan_interface.h>

namespace {

class LeakCheckAtEnd : public ::testing::Environment
{
  void TearDown() override { __lsan_do_leak_check(); }
};

const ::testing::Environment* const s_leakCheck = ::testing::AddGlobalTestEnvironment(new LeakCheckAtEnd);

}  // namespace
#endif
