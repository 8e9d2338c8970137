#include "core/HugePages.h"

#include <atomic>
#include <cstdint>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr std::uintptr_t hugePage = std::uintptr_t{2} << 20;
/// How far the heap grows past what a request needs: a stretch is advised when the next call
/// sees it, before most of it is touched.
constexpr int heapStep = 32 << 20;
std::atomic<bool> stepSet{false};
/// The end of the heap when it was last advised (0: never).
std::atomic<std::uintptr_t> advisedTo{0};

} // namespace

void AdviseHugePagesForHeap()
{
    if (!stepSet.exchange(true, std::memory_order_relaxed))
        ::mallopt(M_TOP_PAD, heapStep);
    const auto top = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    std::uintptr_t from = advisedTo.load(std::memory_order_relaxed);
    if (top == from || top == static_cast<std::uintptr_t>(-1))
        return;
    advisedTo.store(top, std::memory_order_relaxed);
    // The first time, from the huge page the heap's end lies in; then from where it was.
    if (from == 0 || from > top)
        from = top & ~(hugePage - 1);
    from &= ~(hugePage - 1);
    if (from < top)
        ::madvise(reinterpret_cast<void*>(from), top - from, MADV_HUGEPAGE);
}

#else

void AdviseHugePagesForHeap() {}

#endif
