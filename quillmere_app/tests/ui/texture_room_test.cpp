// Memory made ready for a large texture: the allocation that follows, as a
// software driver makes it, finds its pages already faulted in.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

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
    core::WorkerPool pool(3);
    struct Case {
        std::size_t bytes;
        bool room;
        core::WorkerPool* pool;
    };
    // Fresh memory first, larger than the heap keeps of its own accord; then
    // an odd size, and about the pyramid of a 2048 x 4096 texture.
    for (const Case& c : {Case{std::size_t{80} << 20, false, nullptr}, Case{(std::size_t{40} << 20) + 4100, true, nullptr},
                          Case{std::size_t{44'739'240}, true, &pool}}) {
        const long pages = static_cast<long>(c.bytes / 4096);
        std::optional<TextureRoom> room;
        if (c.room) {
            room.emplace(c.bytes);
            room->touch(c.pool);
            room->open();
        }
        const long faults = faults_of_a_cleared_block(c.bytes);
        if (c.room)
            EXPECT_LT(faults, pages / 50) << c.bytes;
        else
            EXPECT_GT(faults, pages / 2) << "fresh memory faults page by page: the count means something";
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
