// Opening and saving a drawing at the cell limit (1024 x 1024 cells in 47
// layers, about half of them drawn) against the floors no reader or writer
// can beat: cutting the same text at its line feeds, reading the same file
// plainly into memory, and writing the same bytes with fwrite (and fsync,
// for the safe write).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/fixture.hpp"
#include "quillmere_app/shell/jobs.hpp"
#include "quillmere_app/shell/platform.hpp"
#include "quillmere_core/document.hpp"
#include "quillmere_core/large_pages.hpp"
#include "quillmere_core/session.hpp"
#include "quillmere_core/worker_pool.hpp"
#include "quillmere_io/project/project.hpp"
#include "quillmere_io/project/cel_records.hpp"
#include "quillmere_io/safe_write.hpp"

namespace quillmere::io {
namespace {

constexpr std::uint32_t side = 1024;
constexpr std::size_t layer_count = 47;  // 49,283,072 cells

const core::Document& drawing() {
    static const core::Document d = bench::busy_document(side, side, layer_count, bench::patterned_font(8, 8, 95));
    return d;
}

core::WorkerPool& pool() {
    static core::WorkerPool p;
    return p;
}

const std::shared_ptr<const std::string>& project_text() {
    static const auto text = std::make_shared<const std::string>(write_project_text(drawing()));
    return text;
}

void line_split(const std::string& text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        const void* found = std::memchr(text.data() + start, '\n', text.size() - start);
        const std::size_t end =
            found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) : text.size();
        lines.emplace_back(text.data() + start, end - start);
        start = end + 1;
    }
    benchmark::DoNotOptimize(lines.data());
}

std::filesystem::path scratch_path(const char* name) {
    return std::filesystem::temp_directory_path() / (std::string("quillmere-bench-") + name);
}

void plain_write(const std::string& bytes, bool sync) {
    const std::filesystem::path path = scratch_path("plain");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fflush(file);
    if (sync) ::fsync(fileno(file));
    std::fclose(file);
    std::filesystem::remove(path);
}

// The cells' own floor on this machine: the pool writing as many cell bytes
// into memory fresh from the system, in large pages where it gives them.
// Where fresh pages are slow to come (a virtual machine whose host took back
// freed memory), this alone is a large part of the opening.
double fresh_cells_ms(core::WorkerPool* threads) {
    using clock = std::chrono::steady_clock;
    std::size_t size = 0;
    for (const core::Grid& cel : drawing().cels) size += std::size_t{cel.width()} * cel.height() * sizeof(core::Cell);
    const std::size_t mapped = size + core::large_page_bytes;
    std::vector<double> times;
    for (int round = 0; round < 3; ++round) {
        void* map = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED) return 0;
        const auto at = (reinterpret_cast<std::uintptr_t>(map) + core::large_page_bytes - 1) &
                        ~std::uintptr_t{core::large_page_bytes - 1};
        auto* bytes = reinterpret_cast<unsigned char*>(at);
        const auto t0 = clock::now();
        core::reserve_large_pages(bytes, size, threads);
        constexpr std::size_t piece = 256 * 1024;
        core::parallel_for(threads, (size + piece - 1) / piece, 1, [&](std::size_t a, std::size_t b) {
            std::memset(bytes + a * piece, 1, std::min(size, b * piece) - a * piece);
        });
        times.push_back(std::chrono::duration<double, std::milli>(clock::now() - t0).count());
        ::munmap(map, mapped);
    }
    return *std::min_element(times.begin(), times.end());
}

// What the opening reads, and how fast the floor went through it: the
// floor runs at the memory's own speed, so a ratio says how far the reader
// is from that, and ms what a user waits.
void note_what_is_read(benchmark::State& state, const std::string& text, core::WorkerPool* threads) {
    std::uint64_t cells = 0;
    for (const core::Grid& cel : drawing().cels) cells += std::uint64_t{cel.width()} * cel.height();
    state.counters["cells"] = static_cast<double>(cells);
    state.counters["text_mb"] = static_cast<double>(text.size()) / 1e6;
    const double floor_ms = state.counters["floor_ms"];
    state.counters["floor_gb_per_s"] = floor_ms > 0 ? static_cast<double>(text.size()) / floor_ms / 1e6 : 0;
    state.counters["fresh_ms"] = fresh_cells_ms(threads);
}

// Goal, with the pool: at least a quarter of the split's speed; on one
// thread the row has none. Argument: threads.
void BM_OpenProjectAgainstLineSplit(benchmark::State& state) {
    const std::string& text = *project_text();
    core::WorkerPool* threads = state.range(0) == 1 ? nullptr : &pool();
    std::optional<std::expected<core::Document, text::FormatError>> opened;
    bench::measure_against_floor(
        state, [&] { line_split(text); },
        [&] {
            opened = open_project_bytes(text, threads);
            if (!*opened) state.SkipWithError("the text does not read back");
            benchmark::DoNotOptimize(*opened);
        },
        threads ? 4.0 : 0, [&] { opened.reset(); });
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size() * state.iterations()));
    note_what_is_read(state, text, threads);
}
BENCHMARK(BM_OpenProjectAgainstLineSplit)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// The drawing's file, written once and flushed to the disk, so that its
// pages can be dropped from the cache.
const std::filesystem::path& project_file() {
    static const std::filesystem::path path = [] {
        const std::filesystem::path p = scratch_path("open.quillmere");
        const std::string& text = *project_text();
        const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
            std::size_t done = 0;
            while (done < text.size()) {
                const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
                if (put <= 0) break;
                done += static_cast<std::size_t>(put);
            }
            ::fsync(fd);
            ::close(fd);
        }
        return p;
    }();
    return path;
}

void drop_from_cache(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// The floor of an opening: the file read into memory that nothing fills
// beforehand, as plainly as can be.
std::size_t plain_read(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat info {};
    ::fstat(fd, &info);
    const auto size = static_cast<std::size_t>(info.st_size);
    std::unique_ptr<char[]> bytes(new char[size]);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, bytes.get() + done, size - done);
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    benchmark::DoNotOptimize(bytes.get());
    return done;
}

// The opening as the program does it from a path, on its worker: the file
// read, hashed for the changed-on-disk check, parsed.
std::optional<core::Document> open_as_the_program(const std::filesystem::path& path) {
    app::PathOpenJob job;
    job.path = path;
    job.pool = std::shared_ptr<core::WorkerPool>(&pool(), [](core::WorkerPool*) {});
    for (;;) {
        auto step = app::step_path_open(job);
        if (!step) continue;
        if (!*step) return std::nullopt;
        return std::move((*step)->document);
    }
}

// The program's whole opening of the file against a plain read of it.
// Argument: 1 with the file dropped from the page cache before each side.
// Goal: at most twice the read on a warm cache. The read, the hash and the
// parse alone are shown too, so that the largest serial step can be seen.
void BM_OpenProjectFileAgainstPlainRead(benchmark::State& state) {
    const std::filesystem::path& path = project_file();
    const bool cold = state.range(0) == 1;
    std::optional<core::Document> opened;
    std::size_t read = 0;
    bench::measure_against_floor(
        state,
        [&] {
            if (cold) drop_from_cache(path);
            read = plain_read(path);
        },
        [&] {
            if (cold) drop_from_cache(path);
            opened = open_as_the_program(path);
            if (!opened) state.SkipWithError("the file does not open");
        },
        2.0, [&] { opened.reset(); });
    if (read != project_text()->size()) state.SkipWithError("the file was not read whole");
    using clock = std::chrono::steady_clock;
    const std::string& text = *project_text();
    const auto t0 = clock::now();
    benchmark::DoNotOptimize(app::file_hash(text));
    const auto t1 = clock::now();
    benchmark::DoNotOptimize(open_project_bytes(text, &pool()));
    const auto t2 = clock::now();
    state.counters["hash_ms"] = std::chrono::duration<double, std::milli>(t1 - t0).count();
    state.counters["parse_ms"] = std::chrono::duration<double, std::milli>(t2 - t1).count();
    state.counters["text_mb"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_OpenProjectFileAgainstPlainRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// A figure of this process's memory from /proc/self/status, in bytes.
std::uint64_t status_bytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) return std::stoull(line.substr(key.size())) * 1024;
    }
    return 0;
}

// The most memory the program's opening holds at once, past what the
// process held before, per cell of the drawing (whose cells take 12 bytes
// each). Goal: at most 13 bytes a cell.
void BM_OpenProjectFilePeakMemory(benchmark::State& state) {
    const std::filesystem::path& path = project_file();
    std::uint64_t cells = 0;
    for (const core::Grid& cel : drawing().cels) cells += std::uint64_t{cel.width()} * cel.height();
    double per_cell = 0;
    for (auto _ : state) {
        {
            // Writing 5 there starts the peak afresh from what is held now.
            std::ofstream("/proc/self/clear_refs") << "5";
        }
        const std::uint64_t before = status_bytes("VmRSS");
        auto opened = open_as_the_program(path);
        if (!opened) state.SkipWithError("the file does not open");
        const std::uint64_t peak = status_bytes("VmHWM");
        per_cell = static_cast<double>(peak > before ? peak - before : 0) / static_cast<double>(cells);
    }
    state.counters["bytes_per_cell"] = per_cell;
    state.counters["cell_bytes"] = static_cast<double>(sizeof(core::Cell));
    state.counters["goal"] = 13;
    state.counters["met"] = per_cell > 0 && per_cell <= 13 ? 1 : 0;
}
BENCHMARK(BM_OpenProjectFilePeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// As the worker opens a file: steps of 512 KiB.
void BM_OpenProjectInStepsAgainstLineSplit(benchmark::State& state) {
    const auto& text = project_text();
    std::optional<core::Document> opened;
    bench::measure_against_floor(
        state, [&] { line_split(*text); },
        [&] {
            ProjectOpenJob job = new_project_open_job(text, &pool());
            for (;;) {
                auto step = open_project_job(job);
                if (!step) state.SkipWithError("the text does not read back");
                if (!step || step->document) {
                    if (step) opened = std::move(step->document);
                    break;
                }
            }
        },
        4.0, [&] { opened.reset(); });
    note_what_is_read(state, *text, &pool());
}
BENCHMARK(BM_OpenProjectInStepsAgainstLineSplit)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// The row decoders alone on one thread, over the rows of the first cels
// into cells already in memory: what the opening's threads spend on each
// cell besides bringing fresh memory in. Argument: 0 plain, 1 vector.
void BM_DecodeCelRows(benchmark::State& state) {
    const TokenDecoder decoder = state.range(0) == 0 ? TokenDecoder::Plain : TokenDecoder::Vector;
    if (decoder == TokenDecoder::Vector && fastest_token_decoder() != TokenDecoder::Vector) {
        state.SkipWithError("this processor has no vector decoder");
        return;
    }
    const std::string& text = *project_text();
    // The rows of the first four cels: every line after a "cel" line.
    std::vector<std::string_view> rows;
    std::size_t at = text.find("\ncel 0 0\n") + 1;
    for (int cel = 0; cel < 4; ++cel) {
        at = text.find('\n', at) + 1;
        for (std::uint32_t y = 0; y < side; ++y) {
            const std::size_t end = text.find('\n', at);
            rows.emplace_back(text.data() + at, end - at);
            at = end + 1;
        }
    }
    std::vector<core::Cell> cells(rows.size() * side);
    const core::Document& d = drawing();
    for (auto _ : state) {
        auto error = read_cel_rows(rows, text.data() + text.size(), 1, side, cells, *d.font, d.palette.size(), decoder);
        if (error) state.SkipWithError("the rows do not read back");
        benchmark::DoNotOptimize(cells.data());
    }
    // Seconds a cell (printed with its prefix: "n" for nanoseconds).
    state.counters["per_cell"] = benchmark::Counter(
        static_cast<double>(cells.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DecodeCelRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The text formatted and written to a file, against fwrite of the same
// bytes. Goal, with the pool: at least half the speed of fwrite; on one
// thread the row has none. Argument: threads.
void BM_SaveProjectAgainstFwrite(benchmark::State& state) {
    const core::Document& d = drawing();
    const std::string& bytes = *project_text();
    core::WorkerPool* threads = state.range(0) == 1 ? nullptr : &pool();
    bench::measure_against_floor(
        state, [&] { plain_write(bytes, false); },
        [&] {
            const std::string text = write_project_text(d, threads);
            plain_write(text, false);
        },
        threads ? 2.0 : 0);
}
BENCHMARK(BM_SaveProjectAgainstFwrite)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// The whole save through the safe write, against fwrite and fsync.
void BM_SafeSaveProjectAgainstFwriteAndFsync(benchmark::State& state) {
    const core::Document& d = drawing();
    const std::string& bytes = *project_text();
    const std::filesystem::path target = scratch_path("safe.quillmere");
    bench::measure_against_floor(
        state, [&] { plain_write(bytes, true); },
        [&] {
            if (!write_file_safely(target, write_project_text(d, &pool()))) state.SkipWithError("the safe write failed");
        },
        2.0);
    std::filesystem::remove(target);
}
BENCHMARK(BM_SafeSaveProjectAgainstFwriteAndFsync)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// What Ctrl+S costs the interface thread on the largest drawing in eight
// layers: the copy handed to the worker, whose cells are shared. Formatting
// and writing it are the worker's (the saves above).
void BM_SaveCopyOnTheInterfaceThread(benchmark::State& state) {
    const core::Session session = core::new_session(bench::busy_layered_document());
    for (auto _ : state) {
        auto copy = std::make_shared<const core::Document>(core::document_to_save(session));
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_SaveCopyOnTheInterfaceThread)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quillmere::io
