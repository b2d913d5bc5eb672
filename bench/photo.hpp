#pragma once
// One photograph converted as the workshop's preview converts it, for the
// comparisons with chafa: decoded RGBA pixels into 240 x 135 cells of the
// built-in 8 x 8 font, every stage stepped, the cells selected and turned
// into cells of a drawing.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quillmere_core/document.hpp"
#include "quillmere_core/worker_pool.hpp"
#include "quillmere_convert/engine/engine.hpp"
#include "quillmere_convert/output.hpp"
#include "quillmere_io/builtin.hpp"
#include "quillmere_io/image_import.hpp"

namespace quillmere::bench {

inline constexpr std::uint32_t photo_columns = 240;
inline constexpr std::uint32_t photo_rows = 135;

// In one read of its size, as the program reads a file; empty when it cannot be read.
inline std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return {};
    const std::streamoff size = file.tellg();
    if (size <= 0) return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), size)) return {};
    return bytes;
}

inline std::optional<io::PictureFrame> decode_photo(const std::vector<std::uint8_t>& bytes,
                                                    core::WorkerPool* pool = nullptr) {
    auto frames = io::read_picture_frames(bytes, pool);
    if (!frames || frames->empty()) return std::nullopt;
    return std::move(frames->front());
}

// Milliseconds by task, and the parts around them.
struct StageTimes {
    std::array<double, 6> tasks{};  // by TaskKind
    std::array<double, 6> colours{};  // counting, picking, then by ChoicePhase
    double decode = 0;
    double engine = 0;  // new_engine, with the wait for the lists made ahead
    double lists = 0;   // of that, the wait for the lists
    double select = 0;  // selection and output
    double end = 0;     // the engine's end, which frees its lists
    // The longest single step of each task: how long a stop or a changed
    // setting can wait for it.
    std::array<double, 6> longest{};
    std::uint32_t steps = 0;
};

struct PhotoRun {
    convert::ConvertMethod method = convert::ConvertMethod::Shape;
    bool fine = true;
    std::shared_ptr<core::WorkerPool> pool;  // none: the caller's thread alone
    StageTimes* times = nullptr;             // filled when given
    // The drawing converted into; none: the 240 x 135 one of the preview.
    const core::Document* document = nullptr;
};

inline double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The drawing a preview converts into, the same for every photo.
inline const core::Document& photo_document() {
    static const core::Document document =
        *core::new_document(photo_columns, photo_rows, io::default_builtin_font());
    return document;
}

inline const core::Document& run_document(const PhotoRun& run) {
    return run.document ? *run.document : photo_document();
}

inline convert::ConvertSettings photo_settings(convert::ConvertMethod method) {
    convert::ConvertSettings s;
    s.method = method;
    s.colour_count = 16;
    return s;
}

// The engine's conversion of decoded pixels into the drawing's cells; the
// lists are made ready over the pool while `decode` runs, as the picture
// import does for the workshop's first preview while it decodes the file.
// None when the pixels do not convert.
template <class Decode>
std::optional<convert::ConvertedOutput> convert_photo(const PhotoRun& run, const Decode& decode) {
    using namespace convert;
    // With a pool the drawing (its built-in font read) is made beside the
    // decoding too, as the program has its drawing before a picture comes.
    // Their pages not brought in by the end of the decoding come as the
    // stages first write them.
    std::atomic<bool> decoded{false};
    std::future<GridLists> lists;
    if (run.pool) {
        lists = std::async(std::launch::async, [&] {
            const core::Document& d = run_document(run);
            return ready_grid_lists(grid_samples(*d.font, false, d.width, d.height), run.pool.get(), &decoded);
        });
    }
    StageTimes unused;
    StageTimes& times = run.times ? *run.times : unused;
    auto start = std::chrono::steady_clock::now();
    std::optional<io::PictureFrame> picture = decode();
    decoded.store(true, std::memory_order_release);
    if (!picture) return std::nullopt;
    times.decode += since(start);
    start = std::chrono::steady_clock::now();
    const core::Document& document = run_document(run);
    std::vector<SourceFrame> source{{picture->pixels, picture->width, picture->height}};
    const Placement placement{0, 0, document.width * document.font->cell_width,
                              document.height * document.font->cell_height};
    auto engine = new_engine(engine_source(document, std::move(source), placement));
    if (!engine) return std::nullopt;
    Engine& e = *engine;
    e.pool = run.pool;
    if (lists.valid()) {
        const auto waited = std::chrono::steady_clock::now();
        e.spare = lists.get();
        times.lists += since(waited);
    }
    const ConvertSettings settings = photo_settings(run.method);
    change_settings(e, engine_settings(settings, run.fine, ConvertTarget::one_frame(0)));
    times.engine += since(start);
    if (run.times) {
        // One task a step, so that each step's time is its task's alone.
        for (std::vector<EngineTask> plan = plan_tasks(e); !plan.empty(); plan = plan_tasks(e), ++times.steps) {
            start = std::chrono::steady_clock::now();
            WorkBudget budget{step_budget, 0};
            std::size_t part = 2 + (e.choosing ? static_cast<std::size_t>(e.choosing->phase) % 4 : 0);
            if (std::holds_alternative<GatherCounting>(e.gathering.state)) part = 0;
            if (std::holds_alternative<GatherPicking>(e.gathering.state)) part = 1;
            run_task(e, plan.front(), budget);
            const double ms = since(start);
            const std::size_t task = static_cast<std::size_t>(plan.front().kind) % 6;
            times.tasks[task] += ms;
            times.longest[task] = std::max(times.longest[task], ms);
            if (plan.front().kind == TaskKind::Colours) times.colours[part] += ms;
        }
    } else {
        while (!step_engine(e).finished) {
        }
    }
    start = std::chrono::steady_clock::now();
    const RankedFrame& ranked = *e.frames[0].ranking;
    const FrameShades shades =
        select_frame(*ranked.ranking, SelectOptions{settings.banned, settings.favourite, {}, settings.seed, settings.variants},
                     run.pool.get());
    auto output = output_grid(std::span(&shades, 1), ranked.palette->colours, document.palette, run.pool.get());
    if (!output) return std::nullopt;
    times.select += since(start);
    start = std::chrono::steady_clock::now();
    { const Engine gone = std::move(e); }
    times.end += since(start);
    return std::move(*output);
}

}  // namespace quillmere::bench
