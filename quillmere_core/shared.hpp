#pragma once
// A value shared between copies and copied only before it changes: the cell
// buffer of a grid, a font, a glyph bitmap. Readers see it as const; the one
// way to write is make_private, which first copies a buffer that another
// holder still shares.
#include <atomic>
#include <memory>
#include <new>
#include <utility>

#include "quillmere_text/failure.hpp"

namespace quillmere::core {

template <class T>
class Shared {
public:
    Shared() = default;  // holds nothing
    explicit Shared(T value) : ptr_(std::make_shared<T>(std::move(value))) {}

    const T& operator*() const { return *ptr_; }
    const T* operator->() const { return ptr_.get(); }
    const T* get() const { return ptr_.get(); }
    explicit operator bool() const { return ptr_ != nullptr; }

    // Both hold the same buffer (or both hold nothing).
    bool shares_with(const Shared& other) const { return ptr_ == other.ptr_; }
    long use_count() const { return ptr_.use_count(); }

    // Write access, copying first when another holder shares the value.
    //
    // Why the count test is sound with other threads: holders only come from
    // copying a holder (no weak references are ever made). When the count is
    // 1 this holder is the only one, and no thread can copy it while we write
    // through it, so the count cannot rise. It can only fall: reading 2 while
    // another thread drops its copy costs a needless copy, never a shared
    // write. Reading 1 after another thread dropped its copy is a relaxed
    // load; the acquire fence pairs with that drop's release decrement, so
    // the other thread's last reads happen before our writes.
    T& make_private() {
        if (!ptr_) text::fail();
        if (ptr_.use_count() != 1) {
            try {
                ptr_ = std::make_shared<T>(std::as_const(*ptr_));
            } catch (const std::bad_alloc&) {
                text::fail();  // no memory left for the private copy
            }
        } else {
            std::atomic_thread_fence(std::memory_order_acquire);
        }
        return *ptr_;
    }

private:
    // Not const inside: every object here was made by this class as a
    // mutable T, so writing through the only holder needs no cast.
    std::shared_ptr<T> ptr_;
};

}  // namespace quillmere::core
