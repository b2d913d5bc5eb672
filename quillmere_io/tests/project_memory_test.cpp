// Memory taken while a project file is opened: whatever the text holds, the
// reader's own bookkeeping stays a small multiple of the file, so opening
// needs at most three times the file plus the drawing it makes.
#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "project_fixtures.hpp"
#include "quillmere_io/project/project.hpp"

namespace {

// Bytes held by operator new above the level when counting began, and the
// highest that level reached.
std::atomic<bool> counting{false};
std::atomic<std::int64_t> held{0};
std::atomic<std::int64_t> peak{0};

void note(std::int64_t change) {
    if (!counting.load(std::memory_order_relaxed)) return;
    const std::int64_t now = held.fetch_add(change) + change;
    std::int64_t high = peak.load();
    while (now > high && !peak.compare_exchange_weak(high, now)) {
    }
}

}  // namespace

void* operator new(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (!p) throw std::bad_alloc();
    note(static_cast<std::int64_t>(malloc_usable_size(p)));
    return p;
}

void operator delete(void* p) noexcept {
    if (!p) return;
    note(-static_cast<std::int64_t>(malloc_usable_size(p)));
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

// The library's nothrow allocations (a stable sort's buffer) are freed by the
// plain delete above, so they must come from this malloc too.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }

namespace quillmere::io {
namespace {

// The most the call took above what was held before it.
template <class F>
std::int64_t peak_of(F&& call) {
    held = 0;
    peak = 0;
    counting = true;
    call();
    counting = false;
    return peak.load();
}

constexpr std::size_t mib = 1 << 20;

TEST(ProjectMemory, LineFeedsAloneAreRefusedAtTheHeaderWithoutBookkeeping) {
    const std::string text(32 * mib, '\n');
    bool refused = false;
    const std::int64_t taken = peak_of([&] { refused = !open_project_bytes(text).has_value(); });
    EXPECT_TRUE(refused);
    EXPECT_LT(taken, 64 * 1024) << "bytes taken by a text of line feeds";
}

TEST(ProjectMemory, OpeningTakesAtMostTwiceTheFileBesidesTheDrawing) {
    // A drawing followed by many blank lines, and a large plain drawing.
    const core::Document small = fixtures::document_of(fixtures::parts_of(3, 2, 2, 2));
    const std::string padded = write_project_text(small) + std::string(16 * mib, '\n');
    const core::Document large = fixtures::document_of(fixtures::parts_of(400, 300, 3, 2));
    const std::string dense = write_project_text(large);
    for (const std::string* text : {&padded, &dense}) {
        std::uint64_t cells = 0;
        const std::int64_t taken = peak_of([&] {
            auto d = open_project_bytes(*text);
            ASSERT_TRUE(d.has_value());
            for (const core::Grid& cel : d->cels) cells += std::uint64_t{cel.width()} * cel.height();
        });
        const auto bound = static_cast<std::int64_t>(2 * text->size() + cells * sizeof(core::Cell) + mib);
        EXPECT_LT(taken, bound) << text->size() << " bytes of text";
    }
}

}  // namespace
}  // namespace quillmere::io
