#pragma once
// Memory for a large texture, faulted in on a worker thread before the
// texture is made. A software OpenGL driver takes a new texture's memory
// from the heap and clears it: fresh pages cost it a page fault each, over a
// hundred milliseconds for a drawing of 8192 x 16384 pixels, all inside one
// frame. Memory that the heap already holds, touched, costs it none.
#include <cstddef>
#include <vector>

#include "quillmere_core/worker_pool.hpp"

namespace quillmere::app::ui {

class TextureMemory {
public:
    // Takes memory for at least this many bytes from the heap of the calling
    // thread, which must be the one that makes the texture later.
    explicit TextureMemory(std::size_t bytes);
    TextureMemory(const TextureMemory&) = delete;
    TextureMemory& operator=(const TextureMemory&) = delete;
    ~TextureMemory();

    // Faults every page in; any thread, over the pool when there is one.
    void touch(core::WorkerPool* pool);
    // Gives the memory back to the heap as one free block, just before the
    // texture is made; a block held after it keeps the heap from handing
    // the memory back to the system until the destructor.
    void open();

private:
    std::vector<void*> pieces_;
    void* after_ = nullptr;
};

}  // namespace quillmere::app::ui
