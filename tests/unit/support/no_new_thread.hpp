// For death tests of "the thread cannot be started": caps this process's address space
// just above what it uses, so that the next thread's stack cannot be mapped and
// pthread_create fails with EAGAIN, as it does when the system runs out of memory.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace testing_support {

// Address-space limits and sanitizers' shadow memory do not mix.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kCanCapAddressSpace = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kCanCapAddressSpace = false;
#else
inline constexpr bool kCanCapAddressSpace = true;
#endif
#else
inline constexpr bool kCanCapAddressSpace = true;
#endif

// Leaves room for ordinary allocations (1 MiB), not for a thread stack.
inline void cap_address_space_below_a_thread_stack() {
  unsigned long pages = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  const rlim_t used = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
  const rlimit limit{used + (rlim_t{1} << 20), used + (rlim_t{1} << 20)};
  setrlimit(RLIMIT_AS, &limit);
}

}  // namespace testing_support
