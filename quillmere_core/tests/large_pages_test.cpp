#include "quillmere_core/large_pages.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace quillmere::core {
namespace {

// Fresh memory from the system: `pages` whole large pages after a first one
// that is left alone, so a buffer may start before them inside the map.
struct FreshMap {
    static constexpr std::size_t pages = 6;
    std::size_t mapped = (pages + 2) * large_page_bytes;
    void* map = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ~FreshMap() {
        if (map != MAP_FAILED) ::munmap(map, mapped);
    }
    // The first of them.
    char* first() const {
        const auto at = (reinterpret_cast<std::uintptr_t>(map) + large_page_bytes - 1) &
                        ~std::uintptr_t{large_page_bytes - 1};
        return reinterpret_cast<char*>(map) + (at - reinterpret_cast<std::uintptr_t>(map)) + large_page_bytes;
    }
};

std::size_t small_page() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

bool resident(const char* from, std::size_t bytes) {
    std::vector<unsigned char> in((bytes + small_page() - 1) / small_page());
    if (::mincore(const_cast<char*>(from), bytes, in.data()) != 0) return false;
    for (unsigned char page : in) {
        if ((page & 1) == 0) return false;
    }
    return true;
}

bool brings_pages_in_ahead() {
    FreshMap probe;
    return probe.map != MAP_FAILED && ::madvise(probe.first(), small_page(), MADV_POPULATE_WRITE) == 0;
}

TEST(LargePagesOnDemand, EveryPageARangeTouchesIsReadyWhenItReturnsAndNoOther) {
    if (!brings_pages_in_ahead()) GTEST_SKIP() << "this system does not bring pages in ahead of writing";
    // Offsets from the first whole page; the buffer starts 100 bytes before
    // it, so its first bytes are in a page of their own that is not handled.
    struct Case {
        const char* what;
        std::ptrdiff_t from;
        std::ptrdiff_t to;
        std::vector<std::size_t> ready;  // whole pages expected ready after
    };
    const auto page = static_cast<std::ptrdiff_t>(large_page_bytes);
    const std::vector<Case> cases = {
        {"one byte", 5, 6, {0}},
        {"the last byte of a page", 2 * page - 1, 2 * page, {1}},
        {"across a boundary", 3 * page - 8, 3 * page + 8, {2, 3}},
        {"from before the first whole page", -50, 10, {0}},
        {"only before the first whole page", -100, -1, {}},
        {"empty", 4 * page + 3, 4 * page + 3, {}},
        {"the last whole page and the tail past it", 5 * page - 1, 5 * page + 700, {4}},
    };
    for (const Case& c : cases) {
        FreshMap map;
        ASSERT_NE(map.map, MAP_FAILED);
        char* const first = map.first();
        // Five whole pages and part of a sixth.
        LargePagesOnDemand pages(first - 100, 5 * large_page_bytes + 100 + 1000);
        pages.ready(first + c.from, first + c.to);
        for (std::size_t k = 0; k < FreshMap::pages - 1; ++k) {
            const bool expected = std::find(c.ready.begin(), c.ready.end(), k) != c.ready.end();
            EXPECT_EQ(resident(first + k * large_page_bytes, large_page_bytes), expected) << c.what << ", page " << k;
        }
        EXPECT_FALSE(resident(first + 5 * large_page_bytes, small_page())) << c.what << ": the tail";
    }
}

TEST(LargePagesOnDemand, ThreadsMeetingOnPagesAllFindThemReady) {
    FreshMap map;
    ASSERT_NE(map.map, MAP_FAILED);
    char* const first = map.first();
    const std::size_t bytes = (FreshMap::pages - 1) * large_page_bytes;
    LargePagesOnDemand pages(first, bytes);
    constexpr int threads = 8;
    std::atomic<int> waiting{threads};
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t) {
        running.emplace_back([&, t] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0) {
            }
            // All on the first page first, then each over its own stretch
            // of the rest, overlapping the next thread's.
            pages.ready(first, first + 1);
            first[t] = 1;
            const std::size_t stretch = bytes / threads;
            char* const from = first + t * stretch;
            pages.ready(from, from + 2 * stretch > first + bytes ? first + bytes : from + 2 * stretch);
            from[stretch / 2] = 1;
        });
    }
    for (std::thread& t : running) t.join();
    for (int t = 0; t < threads; ++t) EXPECT_EQ(first[t], 1);
}

// Free threads bringing in whatever is left while writers come to their
// pages: each whole page comes in once, all are in when it says none is
// left, and the tail past the last whole page is not touched.
TEST(LargePagesOnDemand, UnclaimedPagesComeInOnceWhileWritersReadyTheirs) {
    if (!brings_pages_in_ahead()) GTEST_SKIP() << "this system does not bring pages in ahead of writing";
    FreshMap map;
    ASSERT_NE(map.map, MAP_FAILED);
    char* const first = map.first();
    constexpr std::size_t whole = FreshMap::pages - 1;
    LargePagesOnDemand pages(first, whole * large_page_bytes + 1000);
    EXPECT_EQ(pages.pages(), whole);
    std::atomic<std::size_t> brought{0};
    std::vector<std::thread> running;
    for (int t = 0; t < 3; ++t) {
        running.emplace_back([&] {
            while (pages.bring_in_unclaimed()) brought.fetch_add(1);
        });
    }
    running.emplace_back([&] {
        pages.ready(first + 3 * large_page_bytes, first + 3 * large_page_bytes + 1);
        first[3 * large_page_bytes] = 1;
    });
    for (std::thread& t : running) t.join();
    EXPECT_LE(brought.load(), whole);
    EXPECT_FALSE(pages.bring_in_unclaimed());
    EXPECT_TRUE(resident(first, whole * large_page_bytes));
    EXPECT_FALSE(resident(first + whole * large_page_bytes, small_page()));
}

// A buffer from the heap starts and ends inside large pages: the small
// pages around its whole large ones are brought in as well, and nothing
// outside the buffer is.
TEST(ReserveLargePages, TheSmallPagesAtEitherEndAreReadyToo) {
    if (!brings_pages_in_ahead()) GTEST_SKIP() << "this system does not bring pages in ahead of writing";
    struct Case {
        const char* what;
        std::ptrdiff_t from;  // from the first whole large page
        std::ptrdiff_t to;
    };
    const auto page = static_cast<std::ptrdiff_t>(large_page_bytes);
    const Case cases[] = {
        {"both ends", -300'016, 2 * page + 123'457},
        {"no whole large page", 40'000, page - 40'000},
        {"ends on a small page", -4096, page + 8192},
    };
    for (const Case& c : cases) {
        for (const bool threads : {false, true}) {
            FreshMap map;
            ASSERT_NE(map.map, MAP_FAILED);
            char* const first = map.first();
            WorkerPool pool(threads ? 4 : 1);
            reserve_large_pages(first + c.from, static_cast<std::size_t>(c.to - c.from), threads ? &pool : nullptr);
            const auto small = static_cast<std::ptrdiff_t>(small_page());
            const std::ptrdiff_t head = c.from < 0 ? -(-c.from / small * small) : (c.from + small - 1) / small * small;
            const std::ptrdiff_t tail = c.to / small * small;
            const auto where = testing::Message() << c.what << (threads ? " with a pool" : " on one thread");
            EXPECT_TRUE(resident(first + head, static_cast<std::size_t>(tail - head))) << where;
            EXPECT_FALSE(resident(first - page, small_page())) << where;
            EXPECT_FALSE(resident(first + 3 * page, small_page())) << where;
        }
    }
}

// Memory already written, as a picture's cleared pixels are: bringing its
// pages in changes none of its bytes, with a pool or without.
TEST(ReserveLargePages, WrittenMemoryKeepsEveryByte) {
    FreshMap map;
    ASSERT_NE(map.map, MAP_FAILED);
    char* const first = map.first();
    const std::size_t bytes = (FreshMap::pages - 1) * large_page_bytes;
    for (std::size_t i = 0; i < bytes; i += 4093) first[i] = static_cast<char>(1 + i % 251);
    for (const bool threads : {false, true}) {
        WorkerPool pool(threads ? 4 : 1);
        reserve_large_pages(first, bytes, threads ? &pool : nullptr);
        std::size_t changed = 0;
        for (std::size_t i = 0; i < bytes; ++i) {
            const char expected = i % 4093 == 0 ? static_cast<char>(1 + i % 251) : 0;
            changed += first[i] != expected ? 1 : 0;
        }
        EXPECT_EQ(changed, 0u) << (threads ? "with a pool" : "on one thread");
        EXPECT_TRUE(resident(first, bytes));
    }
}

}  // namespace
}  // namespace quillmere::core
