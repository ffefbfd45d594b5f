// Replaces the global allocator of the one program that includes this header (include it from
// exactly one source file) with one that counts every allocation made on the counting thread
// while `testing_support::countAllocations` is set: the check that play allocates nothing.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

namespace testing_support {

// Only the thread that sets it counts; other threads (audio, timers) allocate uncounted.
thread_local bool countAllocations = false;
thread_local long allocationsCounted = 0;

namespace counting_detail {
inline void* Allocate(std::size_t size) {
  if (countAllocations) ++allocationsCounted;
  return std::malloc(size == 0 ? 1 : size);
}
// Kept out of line so that the compiler does not pair a new-expression with free().
__attribute__((noinline)) inline void Release(void* p) noexcept {
  std::free(p);
}
}  // namespace counting_detail

}  // namespace testing_support

void* operator new(std::size_t size) {
  if (void* p = testing_support::counting_detail::Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = testing_support::counting_detail::Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return testing_support::counting_detail::Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return testing_support::counting_detail::Allocate(size);
}
void operator delete(void* p) noexcept {
  testing_support::counting_detail::Release(p);
}
void operator delete[](void* p) noexcept {
  testing_support::counting_detail::Release(p);
}
void operator delete(void* p, std::size_t) noexcept {
  testing_support::counting_detail::Release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  testing_support::counting_detail::Release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  testing_support::counting_detail::Release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  testing_support::counting_detail::Release(p);
}
