// Replaces the global operator new and delete, and wraps malloc, calloc and
// realloc at link time (-Wl,--wrap), so that one chosen allocation fails.
// operator delete pairs with the real malloc, so ASan and LSan still see
// every block.
#include "alloc_hook.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

extern "C" {
void* __real_malloc(std::size_t size);
void* __real_calloc(std::size_t count, std::size_t size);
void* __real_realloc(void* block, std::size_t size);
void* __wrap_malloc(std::size_t size);
void* __wrap_calloc(std::size_t count, std::size_t size);
void* __wrap_realloc(void* block, std::size_t size);
}

namespace qv::testing::alloc {

namespace {

std::atomic<bool> g_armed{false};
std::atomic<bool> g_all_threads{false};
std::atomic<bool> g_fired{false};
std::atomic<long> g_seen{0};
std::atomic<long> g_nth{0};
thread_local bool t_enrolled = false;

}  // namespace

void Arm(long nth, Scope scope) {
  g_armed.store(false);
  t_enrolled = true;
  g_all_threads.store(scope == Scope::AllThreads);
  g_fired.store(false);
  g_seen.store(0);
  g_nth.store(nth);
  g_armed.store(true);
}

long Disarm() {
  g_armed.store(false);
  t_enrolled = false;
  return g_seen.load();
}

bool Fired() { return g_fired.load(); }

// Whether this allocation is the one to fail.
bool ShouldFail() {
  if (!g_armed.load(std::memory_order_acquire)) return false;
  if (!t_enrolled && !g_all_threads.load(std::memory_order_relaxed)) return false;
  const long n = g_seen.fetch_add(1) + 1;
  if (n != g_nth.load(std::memory_order_relaxed)) return false;
  g_fired.store(true);
  return true;
}

}  // namespace qv::testing::alloc

using qv::testing::alloc::ShouldFail;

extern "C" void* __wrap_malloc(std::size_t size) { return ShouldFail() ? nullptr : __real_malloc(size); }
extern "C" void* __wrap_calloc(std::size_t count, std::size_t size) {
  return ShouldFail() ? nullptr : __real_calloc(count, size);
}
extern "C" void* __wrap_realloc(void* block, std::size_t size) {
  return ShouldFail() ? nullptr : __real_realloc(block, size);
}

namespace {

void* Allocate(std::size_t size) {
  if (ShouldFail()) return nullptr;
  return __real_malloc(size == 0 ? 1 : size);
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
  if (ShouldFail()) return nullptr;
  void* block = nullptr;
  const std::size_t a = std::max(static_cast<std::size_t>(align), sizeof(void*));
  return ::posix_memalign(&block, a, size == 0 ? 1 : size) == 0 ? block : nullptr;
}

void* OrThrow(void* block) {
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

}  // namespace

void* operator new(std::size_t size) { return OrThrow(Allocate(size)); }
void* operator new[](std::size_t size) { return OrThrow(Allocate(size)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t align) { return OrThrow(AllocateAligned(size, align)); }
void* operator new[](std::size_t size, std::align_val_t align) { return OrThrow(AllocateAligned(size, align)); }
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, align);
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
