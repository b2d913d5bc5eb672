// Memory made ready for a large texture: the allocation that follows, as a
// software driver makes it, finds its pages already faulted in.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "quillmere_app/ui/texture_room.hpp"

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

TEST(TextureRoom, TheBlockTakenAfterItOpensIsFaultedInAlready) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's heap does not reuse freed memory at once";
#else
    // Fresh memory first, larger than the heap keeps of its own accord: the
    // count means something only where it faults page by page (not with huge
    // pages).
    constexpr std::size_t fresh = std::size_t{80} << 20;
    if (faults_of_a_cleared_block(fresh) <= static_cast<long>(fresh / 4096 / 2))
        GTEST_SKIP() << "fresh memory does not fault page by page here";
    core::WorkerPool pool(3);
    struct Case {
        std::size_t bytes;
        core::WorkerPool* pool;
    };
    // An odd size, and about the pyramid of a 2048 x 4096 texture.
    for (const Case& c : {Case{(std::size_t{40} << 20) + 4100, nullptr}, Case{std::size_t{44'739'240}, &pool}}) {
        const long pages = static_cast<long>(c.bytes / 4096);
        TextureRoom room(c.bytes);
        room.touch(c.pool);
        room.open();
        EXPECT_LT(faults_of_a_cleared_block(c.bytes), pages / 50) << c.bytes;
    }
#endif
}

// A room never opened, or dropped after, frees all it took (the sanitizers
// see leaks).
TEST(TextureRoom, ARoomNotUsedGivesItsMemoryBack) {
    { TextureRoom unused(std::size_t{8} << 20); }
    TextureRoom touched(std::size_t{8} << 20);
    touched.touch(nullptr);
}

}  // namespace
}  // namespace quillmere::app::ui
