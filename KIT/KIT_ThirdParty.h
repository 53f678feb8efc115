// Third-party headers that do not build clean under the tree's warnings (stb's, SVG++) are
// included between QM_THIRD_PARTY_BEGIN and QM_THIRD_PARTY_END: the first turns off the
// warnings such headers raise, the second turns them back on for our own code.
#pragma once

#if defined(__clang__)
#define QM_THIRD_PARTY_BEGIN_COMPILER_ONLY
#elif defined(__GNUC__)
#define QM_THIRD_PARTY_BEGIN_COMPILER_ONLY _Pragma("GCC diagnostic ignored \"-Wmaybe-uninitialized\"")
#endif

#if defined(__GNUC__)
// clang-format off
#define QM_THIRD_PARTY_BEGIN                                         \
  _Pragma("GCC diagnostic push")                                     \
  _Pragma("GCC diagnostic ignored \"-Wunused-function\"")            \
  _Pragma("GCC diagnostic ignored \"-Wunused-parameter\"")           \
  _Pragma("GCC diagnostic ignored \"-Wunused-but-set-variable\"")    \
  _Pragma("GCC diagnostic ignored \"-Wunused-local-typedefs\"")      \
  _Pragma("GCC diagnostic ignored \"-Wmissing-field-initializers\"") \
  _Pragma("GCC diagnostic ignored \"-Wsign-compare\"")               \
  _Pragma("GCC diagnostic ignored \"-Wimplicit-fallthrough\"")       \
  _Pragma("GCC diagnostic ignored \"-Wdeprecated-declarations\"")    \
  QM_THIRD_PARTY_BEGIN_COMPILER_ONLY
// clang-format on
#define QM_THIRD_PARTY_END _Pragma("GCC diagnostic pop")
#else
#define QM_THIRD_PARTY_BEGIN
#define QM_THIRD_PARTY_END
#endif
