// Whether a test is built with a sanitizer: gcc says so by its own macros, clang only
// through __has_feature. Tests that run long or hook the allocator ask here.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QM_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QM_TEST_SANITIZED 1
#endif
#endif
#ifndef QM_TEST_SANITIZED
#define QM_TEST_SANITIZED 0
#endif

#if defined(__SANITIZE_THREAD__)
#define QM_TEST_THREAD_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QM_TEST_THREAD_SANITIZED 1
#endif
#endif
#ifndef QM_TEST_THREAD_SANITIZED
#define QM_TEST_THREAD_SANITIZED 0
#endif
