// KIT_Mutex and KIT_MutexLock: a recursive POSIX mutex and its scope guard.
#pragma once

#include <pthread.h>

// One recursive POSIX mutex: the thread that holds it may lock it again. No try-lock,
// no time-out.
class KIT_Mutex
{
public:
  KIT_Mutex()
  {
#if defined(PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP)
    const pthread_mutex_t init = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
    m_mutex = init;
#elif defined(PTHREAD_RECURSIVE_MUTEX_INITIALIZER)
    const pthread_mutex_t init = PTHREAD_RECURSIVE_MUTEX_INITIALIZER;
    m_mutex = init;
#else
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_mutex, &attr);
    pthread_mutexattr_destroy(&attr);
#endif
  }
  ~KIT_Mutex() { pthread_mutex_destroy(&m_mutex); }

  KIT_Mutex(const KIT_Mutex&) = delete;
  KIT_Mutex& operator=(const KIT_Mutex&) = delete;

  // Locks (blocking; recursive for the holding thread) and unlocks once.
  void Enter() { pthread_mutex_lock(&m_mutex); }
  void Leave() { pthread_mutex_unlock(&m_mutex); }

private:
  pthread_mutex_t m_mutex;
};

// Locks the mutex (when not null) for the lifetime of the guard.
class KIT_MutexLock
{
public:
  explicit KIT_MutexLock(KIT_Mutex* m) : m_m(m)
  {
    if (m_m) m_m->Enter();
  }
  ~KIT_MutexLock()
  {
    if (m_m) m_m->Leave();
  }

  KIT_MutexLock(const KIT_MutexLock&) = delete;
  KIT_MutexLock& operator=(const KIT_MutexLock&) = delete;

private:
  KIT_Mutex* m_m;
};
