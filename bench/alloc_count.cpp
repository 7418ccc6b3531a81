// The benchmark program's own global operator new and delete: plain malloc
// and free with a counter, so allocations made by game code during a frame
// can be counted without a profiler.
#include "bench/alloc_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Replaces the program's global operator new and delete. Every form of new bumps a relaxed atomic
// counter and takes memory from malloc or aligned_alloc, and every form of delete passes the
// pointer to free. A second counter counts only plain and nothrow requests of exactly the size set
// with watchSize. total and watched read the counters; the relaxed ordering makes them counts
// only, not synchronised with other memory.
std::atomic<long long> allNews{0};
std::atomic<long long> sizeNews{0};
// Starts at 0, so until watchSize is called, watched counts zero-byte requests.
std::atomic<std::size_t> sizeToWatch{0};

void* counted(std::size_t size) {
  allNews.fetch_add(1, std::memory_order_relaxed);
  if (size == sizeToWatch.load(std::memory_order_relaxed)) sizeNews.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which the throwing forms would turn into bad_alloc; asking for 1
  // byte keeps zero-size new succeeding.
  return std::malloc(size == 0 ? 1 : size);
}

// aligned_alloc needs a size that is a multiple of the alignment: size 100 at alignment 64 rounds
// to 128, and size 0 becomes 64. Aligned requests count in total but never in watched.
void* countedAligned(std::size_t size, std::align_val_t align) {
  allNews.fetch_add(1, std::memory_order_relaxed);
  const std::size_t a = static_cast<std::size_t>(align);
  const std::size_t rounded = (size + a - 1) / a * a;
  return std::aligned_alloc(a, rounded == 0 ? a : rounded);
}

}  // namespace

namespace alloccount {

long long total() { return allNews.load(std::memory_order_relaxed); }
long long watched() { return sizeNews.load(std::memory_order_relaxed); }
void watchSize(std::size_t size) { sizeToWatch.store(size, std::memory_order_relaxed); }

}  // namespace alloccount

void* operator new(std::size_t size) {
  if (void* p = counted(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = counted(size)) return p;
  throw std::bad_alloc();
}
// The nothrow forms pass malloc's null straight back instead of throwing.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return counted(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return counted(size); }
void* operator new(std::size_t size, std::align_val_t align) {
  if (void* p = countedAligned(size, align)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) {
  if (void* p = countedAligned(size, align)) return p;
  throw std::bad_alloc();
}

// free releases memory from both malloc and aligned_alloc, so every delete form ignores the size
// and alignment it is given.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
