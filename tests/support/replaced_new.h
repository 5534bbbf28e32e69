#pragma once
// The global allocation functions of one test executable, replaced so that a
// test can watch or refuse its allocations: include this header in exactly
// one file of the executable, after defining there
//   void* TestAllocate(std::size_t n);   // nullptr refuses the allocation
#include <cstdlib>
#include <new>

void* TestAllocate(std::size_t n);

void* operator new(std::size_t n) {
  if (void* p = TestAllocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return TestAllocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return TestAllocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
