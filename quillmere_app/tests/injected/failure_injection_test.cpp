// Failures injected into the parallel work of a conversion, an opening and a
// PNG export: an internal failure, an exception and an allocation that fails,
// on one of the pool's threads, in the job thread's own share of the pieces,
// and on the job thread outside parallel work. Each ends the job alone, with
// its owner's message, and the program goes on.
//
// The failures come from this binary's own operator new, armed for one
// allocation on one kind of thread; hence a binary of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "quillmere_app/dialogs/working.hpp"
#include "quillmere_app/shell/failure.hpp"
#include "quillmere_app/shell/files.hpp"
#include "quillmere_app/shell/jobs.hpp"
#include "quillmere_app/shell/job_thread.hpp"
#include "quillmere_app/tests/workshop/fixture.hpp"
#include "quillmere_core/grid.hpp"
#include "quillmere_core/worker_pool.hpp"
#include "quillmere_io/project/project.hpp"
#include "quillmere_text/failure.hpp"

namespace {

enum class Where : int { PoolThread, OwnShare, OutsideParallelWork };
enum class What : int { InternalFailure, Exception, OutOfMemory };

constexpr int disarmed = -1;
std::atomic<int> g_armed{disarmed};  // where * 3 + what
std::thread::id g_test_thread;

bool thread_is(Where where) {
    using quillmere::app::on_worker_thread;
    const bool in_piece = quillmere::text::catching_failures();
    switch (where) {
    case Where::PoolThread:
        return in_piece && !on_worker_thread() && std::this_thread::get_id() != g_test_thread;
    case Where::OwnShare: return in_piece && on_worker_thread();
    case Where::OutsideParallelWork: return !in_piece && on_worker_thread();
    }
    return false;
}

// The armed failure, on the first allocation made where it is aimed.
void maybe_fail() {
    const int armed = g_armed.load(std::memory_order_relaxed);
    if (armed == disarmed || !thread_is(static_cast<Where>(armed / 3))) return;
    int expected = armed;
    if (!g_armed.compare_exchange_strong(expected, disarmed)) return;
    switch (static_cast<What>(armed % 3)) {
    case What::InternalFailure: quillmere::text::fail("injected failure");
    case What::Exception: throw std::runtime_error("injected exception");
    case What::OutOfMemory:
        // As the allocator does when the system has no memory left.
        if (const std::new_handler handler = std::get_new_handler()) handler();
        throw std::bad_alloc();
    }
}

void* allocate(std::size_t size) {
    maybe_fail();
    for (;;) {
        if (void* p = std::malloc(size ? size : 1)) return p;
        if (const std::new_handler handler = std::get_new_handler()) handler();
        else throw std::bad_alloc();
    }
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace quillmere::app {
namespace {

using testing::file_source;
using testing::gradient_picture;

struct Injection {
    Where where;
    What what;
};

std::string name_of(const ::testing::TestParamInfo<Injection>& info) {
    static constexpr const char* wheres[] = {"OnAPoolThread", "InTheJobsOwnShare", "OutsideParallelWork"};
    static constexpr const char* whats[] = {"InternalFailure", "Exception", "OutOfMemory"};
    return std::string(whats[static_cast<int>(info.param.what)]) + wheres[static_cast<int>(info.param.where)];
}

void arm(Injection injection) {
    g_test_thread = std::this_thread::get_id();
    g_armed = static_cast<int>(injection.where) * 3 + static_cast<int>(injection.what);
}

class InjectedFailure : public testing::WorkshopHarness, public ::testing::WithParamInterface<Injection> {
protected:
    void SetUp() override {
        install_failure_hook();
        use_drawing(96, 48);
    }
    void TearDown() override { g_armed = disarmed; }

    void open_on_four_threads() {
        open_workshop(app, file_source({gradient_picture(768, 384)}), app.convert_settings);
        ASSERT_TRUE(workshop().engine);
        // Parallel work whatever the machine's cores.
        workshop().engine->pool = std::make_shared<core::WorkerPool>(4);
    }
};

TEST_P(InjectedFailure, StopsTheConversionWithItsMessageAndTheNextOneWorks) {
    open_on_four_threads();
    arm(GetParam());
    ::testing::internal::CaptureStderr();
    settle();
    const std::string record = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_armed.load(), disarmed) << "the failure was injected";
    ASSERT_TRUE(app.workshop.workshop);
    EXPECT_TRUE(workshop().failed) << record;
    EXPECT_EQ(workshop().message, "The conversion stopped unexpectedly.");

    open_on_four_threads();
    settle();
    ASSERT_TRUE(workshop().preview) << "a second conversion works";
    EXPECT_FALSE(workshop().failed);
    EXPECT_EQ(workshop().preview->columns, 96u);
}

constexpr Injection every_injection[] = {
    {Where::PoolThread, What::InternalFailure},          {Where::PoolThread, What::Exception},
    {Where::PoolThread, What::OutOfMemory},              {Where::OwnShare, What::InternalFailure},
    {Where::OwnShare, What::Exception},                  {Where::OwnShare, What::OutOfMemory},
    {Where::OutsideParallelWork, What::InternalFailure}, {Where::OutsideParallelWork, What::Exception},
    {Where::OutsideParallelWork, What::OutOfMemory},
};
INSTANTIATE_TEST_SUITE_P(Workshop, InjectedFailure, ::testing::ValuesIn(every_injection), name_of);

// An opening and a PNG export of a drawing large enough for every thread.
class InjectedFileFailure : public testing::WorkshopHarness, public ::testing::WithParamInterface<Injection> {
protected:
    void SetUp() override {
        install_failure_hook();
        app.pool = std::make_shared<core::WorkerPool>(4);
    }
    // A drawing with a glyph in every cell.
    void fill_drawing(std::uint32_t columns, std::uint32_t rows) {
        use_drawing(columns, rows);
        core::Document& d = app.editor.session.document;
        const std::vector<core::Glyph>& glyphs = d.font->glyphs;
        for (std::uint32_t y = 0; y < rows; ++y)
            for (std::uint32_t x = 0; x < columns; ++x) {
                const core::GlyphId id = glyphs[(x + y) % glyphs.size()].id;
                core::set_grid_cell(d.cels[0], static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                                    core::Cell(core::CellGlyph{id, static_cast<core::ColorId>(x % 4)}, 1));
            }
    }
    void TearDown() override { g_armed = disarmed; }

    // Polls the job's dialog until it ends; what it ended with.
    std::optional<DialogCommand> outcome() {
        auto* working = shown_dialog<dialog::Working>();
        if (!working) return std::nullopt;
        for (int i = 0; i < 60000; ++i) {
            ui::Tick frame;
            if (auto command = poll_runner(*working, &frame)) return command;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return std::nullopt;
    }

    // `or_told` is the other honest end, where the job catches the failure
    // and tells it in its own words.
    void expect_stopped(const std::optional<DialogCommand>& command, const std::string& record,
                        const std::string& file, const std::optional<std::string>& or_told = std::nullopt) {
        EXPECT_EQ(g_armed.load(), disarmed) << "the failure was injected";
        ASSERT_TRUE(command) << record;
        const auto* error = std::get_if<command::ShowError>(&*command);
        ASSERT_TRUE(error) << "the job's end is told, not silent: " << record;
        if (or_told && error->text == *or_told) return;
        EXPECT_EQ(error->text, file + ": The work stopped unexpectedly.");
    }
};

class InjectedOpeningFailure : public InjectedFileFailure {};

// Reading good rows allocates nothing. The same text with the first cell of
// every row in a token too long to be kept inside its string: naming it is
// the one allocation the row pieces make.
std::string with_bad_rows(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    bool in_cel = false;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line(text.data() + at, end - at);
        const std::size_t first_end = line.find(' ', 2);
        if (in_cel && line.starts_with("  ") && first_end != std::string_view::npos) {
            out += "  not-a-cell-of-this-drawing";
            out += line.substr(first_end);
        } else {
            out += line;
            in_cel = line.starts_with("cel ");
        }
        out += '\n';
        at = end + 1;
    }
    return out;
}

// Keeps every thread of the pool in a task of its own until released, so
// that whoever waits on parallel work does all of its pieces itself.
class PoolHeld {
public:
    explicit PoolHeld(core::WorkerPool& pool) {
        for (unsigned i = 1; i < pool.size(); ++i)
            pool.post([state = state_] {
                std::unique_lock lock(state->mutex);
                ++state->holding;
                state->changed.notify_all();
                state->changed.wait(lock, [&] { return state->released; });
            });
        std::unique_lock lock(state_->mutex);
        state_->changed.wait(lock, [&] { return state_->holding + 1 == pool.size(); });
    }
    ~PoolHeld() {
        std::lock_guard lock(state_->mutex);
        state_->released = true;
        state_->changed.notify_all();
    }
    PoolHeld(const PoolHeld&) = delete;
    PoolHeld& operator=(const PoolHeld&) = delete;

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        unsigned holding = 0;
        bool released = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Outside parallel work the good text is read; inside, the text with bad
// rows, with the pool's threads held when the faults aim at the job thread's
// own share of the pieces.
TEST_P(InjectedOpeningFailure, AnOpeningStopsWithItsErrorAndTheNextOneOpens) {
    fill_drawing(800, 400);
    const std::string text = io::write_project_text(app.editor.session.document);
    ASSERT_GT(text.size(), std::size_t{1} << 20) << "more than one step";
    const Where where = GetParam().where;
    const std::string read = where == Where::OutsideParallelWork ? text : with_bad_rows(text);
    std::optional<DialogCommand> stopped;
    std::string record;
    {
        std::optional<PoolHeld> held;
        if (where == Where::OwnShare) held.emplace(*app.pool);
        arm(GetParam());
        ::testing::internal::CaptureStderr();
        spawn_open_job(app, "big.quillmere", read, folder / "big.quillmere", FileWatch{});
        stopped = outcome();
        record = ::testing::internal::GetCapturedStderr();
    }
    expect_stopped(stopped, record, "big.quillmere");

    app.shown_dialog.reset();
    spawn_open_job(app, "big.quillmere", text, folder / "big.quillmere", FileWatch{});
    const auto opened = outcome();
    ASSERT_TRUE(opened);
    EXPECT_TRUE(std::holds_alternative<command::ProjectOpened>(*opened)) << "the program goes on";
}

TEST_P(InjectedFileFailure, APngExportStopsWithItsErrorAndTheNextOneWrites) {
    fill_drawing(300, 200);
    arm(GetParam());
    ::testing::internal::CaptureStderr();
    spawn_png_export(app, 1, folder / "big.png");
    const auto stopped = outcome();
    const std::string record = ::testing::internal::GetCapturedStderr();
    // The first piece to allocate takes the failure: a band's drawing stops
    // the job, an exception in a compression piece is the encoder's error.
    // Which piece comes first depends on the machine's load.
    expect_stopped(stopped, record, "big.png", "PNG encoding failed: the image data could not be made");

    app.shown_dialog.reset();
    spawn_png_export(app, 1, folder / "big.png");
    const auto written = outcome();
    ASSERT_TRUE(written);
    EXPECT_TRUE(std::holds_alternative<command::PngReady>(*written)) << "the program goes on";
}

// The export draws its next band beside the compression, and a band that
// failed there is drawn again at the next step: a failure in the job's own
// share may rightly end in a written file, so it is not among these.
constexpr Injection export_injections[] = {
    {Where::PoolThread, What::InternalFailure},          {Where::PoolThread, What::Exception},
    {Where::PoolThread, What::OutOfMemory},              {Where::OutsideParallelWork, What::InternalFailure},
    {Where::OutsideParallelWork, What::Exception},       {Where::OutsideParallelWork, What::OutOfMemory},
};
INSTANTIATE_TEST_SUITE_P(Files, InjectedFileFailure, ::testing::ValuesIn(export_injections), name_of);
INSTANTIATE_TEST_SUITE_P(Files, InjectedOpeningFailure, ::testing::ValuesIn(every_injection), name_of);

}  // namespace
}  // namespace quillmere::app
