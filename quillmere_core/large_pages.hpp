#pragma once
// Large pages for big fresh buffers: fewer page faults when millions of
// values are first written; and memory given back to the system.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "quillmere_core/worker_pool.hpp"

namespace quillmere::core {

inline constexpr std::size_t large_page_bytes = std::size_t{2} * 1024 * 1024;

// The allocator of a list whose new values are left as the memory holds
// them: for lists of millions of plain values that are written whole before
// they are read, where the zeros resize() writes cost one thread
// milliseconds, on top of the system's clearing of the same fresh pages.
template <class T>
struct UnfilledAllocator : std::allocator<T> {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    template <class U>
    struct rebind {
        using other = UnfilledAllocator<U>;
    };
    UnfilledAllocator() = default;
    template <class U>
    UnfilledAllocator(const UnfilledAllocator<U>&) noexcept {}
    // A value made without arguments is the memory as it is.
    template <class U>
    void construct(U*) noexcept {}
    template <class U, class... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

template <class T>
using UnfilledList = std::vector<T, UnfilledAllocator<T>>;

// Asks for large pages over the whole 2 MiB pages inside [data, data +
// bytes) and makes them ready at once, with the small pages before and after
// them, over the pool's threads when there is one. Only advice: where the
// system declines, pages come as they are written.
void reserve_large_pages(void* data, std::size_t bytes, WorkerPool* pool);

// Asks for large pages over the whole 2 MiB pages inside [data, data +
// bytes), which still come only as they are written: for a buffer that a
// read fills, where small fresh pages cost a fault each 4 KiB.
void advise_large_pages(void* data, std::size_t bytes);

// Brings in the whole small pages of [data, data + bytes) before its whole
// large pages, or (`after`) those after them, at once rather than a fault
// each 4 KiB as they are first written; with no whole large page, `after`
// false brings in all of them. For the ends that LargePagesOnDemand leaves.
void bring_in_small_end(void* data, std::size_t bytes, bool after);

// Gives the whole 4 KiB pages inside [data, data + bytes) back to the
// system, for a big buffer whose first part nothing reads again (a text
// already parsed): they read as zeros afterwards.
void release_pages(const void* data, std::size_t bytes);

// Has the heaps give the memory they hold free back to the system.
void give_back_free_memory();

// Destroys the value as free_on_worker does, then gives back what the heaps
// hold free: a whole drawing or a large texture let go leaves hundreds of
// megabytes in them, which a later one of another layout does not fit, and
// memory grew with every opening.
template <class T>
void free_on_worker_and_give_back(WorkerPool* pool, T value) {
    if (!pool || pool->size() < 2) return;
    pool->post([held = std::make_shared<T>(std::move(value))]() mutable {
        held.reset();
        give_back_free_memory();
    });
}

// The whole large pages inside a buffer, asked for but made ready only as
// the threads writing it come to them: each page is brought in by one
// thread, just before its first bytes are written, so the system's zeroing
// is spread over the writers instead of running as a phase of its own.
class LargePagesOnDemand {
public:
    LargePagesOnDemand() = default;
    LargePagesOnDemand(void* data, std::size_t bytes);

    // Every large page that [from, to) touches is ready when this returns.
    // Safe from several threads at once; a thread that finds its page being
    // brought in by another brings in pages just after it meanwhile.
    void ready(const void* from, const void* to);

    // Brings in one page no thread has claimed yet: false when none is
    // left. For a thread that is free before the writers come.
    bool bring_in_unclaimed();
    std::size_t pages() const { return count_; }

private:
    void bring_in(std::size_t page);
    bool claim(std::size_t page);

    std::uintptr_t first_ = 0;
    std::size_t count_ = 0;
    // 0 untouched, 1 being brought in, 2 ready.
    std::unique_ptr<std::atomic<std::uint8_t>[]> states_;
};

}  // namespace quillmere::core
