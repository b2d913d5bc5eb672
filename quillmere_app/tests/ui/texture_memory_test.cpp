// Memory made ready for a large texture: the allocation that follows, as a
// software driver makes it, finds its pages already faulted in.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "quillmere_app/ui/texture_memory.hpp"

namespace quillmere::app::ui {
namespace {

long faults_so_far() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// Page faults while a block of this size is taken with the driver's
// alignment and cleared.
long faults_of_a_cleared_block(std::size_t bytes) {
    void* block = nullptr;
    if (posix_memalign(&block, 64, bytes) != 0) return -1;
    const long before = faults_so_far();
    std::memset(block, 0, bytes);
    const long faults = faults_so_far() - before;
    std::free(block);
    return faults;
}

// Fresh memory, larger than the heap keeps of its own accord: the counts
// mean something only where it faults page by page (not with huge pages).
// Unused in the sanitizer build, whose heap the tests cannot count on.
[[maybe_unused]] bool fresh_memory_faults_page_by_page() {
    constexpr std::size_t fresh = std::size_t{80} << 20;
    return faults_of_a_cleared_block(fresh) > static_cast<long>(fresh / 4096 / 2);
}

TEST(TextureMemory, TheBlockTakenAfterItOpensIsFaultedInAlready) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's heap does not reuse freed memory at once";
#else
    if (!fresh_memory_faults_page_by_page()) GTEST_SKIP() << "fresh memory does not fault page by page here";
    core::WorkerPool pool(3);
    struct Case {
        std::size_t bytes;
        core::WorkerPool* pool;
    };
    // An odd size, and about the pyramid of a 2048 x 4096 texture.
    for (const Case& c : {Case{(std::size_t{40} << 20) + 4100, nullptr}, Case{std::size_t{44'739'240}, &pool}}) {
        const long pages = static_cast<long>(c.bytes / 4096);
        TextureMemory memory(c.bytes);
        memory.touch(c.pool);
        memory.open();
        EXPECT_LT(faults_of_a_cleared_block(c.bytes), pages / 50) << c.bytes;
    }
#endif
}

// Earlier textures leave holes in the heap, each a little too small for the
// next, pinned by blocks taken after them: filling them must not use
// up the limit on what the memory takes before it finds enough in one piece.
TEST(TextureMemory, HolesLeftInTheHeapDoNotKeepTheRoomFromBeingFound) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's heap does not reuse freed memory at once";
#else
    if (!fresh_memory_faults_page_by_page()) GTEST_SKIP() << "fresh memory does not fault page by page here";
    constexpr std::size_t bytes = std::size_t{24} << 20;
    constexpr std::size_t piece = std::size_t{96} << 10;
    std::vector<void*> holes;
    std::vector<std::unique_ptr<void, decltype(&std::free)>> pins;
    for (int hole = 0; hole < 8; ++hole) {
        for (std::size_t held = 0; held < bytes * 9 / 10; held += piece) holes.push_back(std::malloc(piece));
        // Of a piece's size, so it comes from the heap's end right after.
        pins.emplace_back(std::malloc(piece), &std::free);
    }
    for (void* p : holes) std::free(p);
    TextureMemory memory(bytes);
    memory.touch(nullptr);
    memory.open();
    EXPECT_LT(faults_of_a_cleared_block(bytes), static_cast<long>(bytes / 4096 / 50));
#endif
}

// Memory never opened, or dropped after, frees all it took (the sanitizers
// see leaks).
TEST(TextureMemory, ARoomNotUsedGivesItsMemoryBack) {
    { TextureMemory unused(std::size_t{8} << 20); }
    TextureMemory touched(std::size_t{8} << 20);
    touched.touch(nullptr);
}

}  // namespace
}  // namespace quillmere::app::ui
