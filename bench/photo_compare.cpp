// photo_compare PHOTO_DIR [--rounds N] [--pin CPU] [--convert PATH] [--all-cores]
// The conversion of each photograph of the set (1920 x 1080 JPEGs in
// PHOTO_DIR, made by bench/chafa_compare.sh) into 240 x 135 cells beside
// Debian's chafa, like with like, in one run:
// - in-process: the engine on the decoded RGBA pixels against libchafa's
//   chafa_canvas_draw_all_pixels on the very same pixels (a canvas of the
//   same cells, the chafa command's default symbols and work), on one
//   thread and on every core;
// - whole-process: bench's convert_photo against the chafa command on the
//   same file, start, decode and output included.
// Each figure is the best of the rounds, the two sides taking turns, so that
// whatever else the machine runs disturbs both alike. --pin runs the
// one-thread parts on that CPU. --all-cores times only the in-process
// conversion on every core, by every method: the quick look at a busy
// machine. Prints the load with the figures.
#include <chafa.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <format>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/photo.hpp"

// Reads the options, then for each photograph found decodes it once, wraps both sides' work in
// closures and lets best_of time them by turns. The resulting Pair goes into the table row, and
// its ratio into a Column that print_summary judges at the end. ChafaSide draws in-process, while
// run_program starts the two commands. Pinning narrows the calling thread before the one-thread
// measurements and widens it again before those on every core, so the order of these calls decides
// what a figure means.
extern char** environ;

namespace {

using namespace quillmere;
using Clock = std::chrono::steady_clock;

// Each name is both the row label and the file name, as in PHOTO_DIR/Dune.jpg. The longest has 12
// characters, which fits the 13-wide first column of the tables.
const std::vector<std::string> photo_names{"Elephants", "Aqua",   "Blinds",    "Dune", "FreshFlower",
                                           "Garden",    "GreenMeadow", "RainDrops", "Wood", "YellowFlower"};

// Keeps fractions of a millisecond and uses a clock that never steps back, so a change of the
// system time cannot spoil a round.
double milliseconds(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The first three fields of /proc/loadavg are the averages over 1, 5 and 15 minutes. Where the
// file cannot be read the strings stay empty and the line is still printed.
std::string load_average() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return std::format("load {} {} {} on {} cores", one, five, fifteen, std::thread::hardware_concurrency());
}

// The CPUs the one-thread parts run on, and back to every CPU.
class Pinning {
public:
    // Saves the mask the process was started with, so it has to be read before one() narrows it.
    // Under a mask of CPUs 0 to 3, every() goes back to those four rather than to the whole
    // machine.
    explicit Pinning(int cpu) : cpu_(cpu) { sched_getaffinity(0, sizeof(all_), &all_); }
    void one() const {
        if (cpu_ < 0) return;
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(cpu_, &set);
        // Process id 0 means the calling thread only. Threads that already run keep their own
        // masks, while programs spawned afterwards inherit this one, which is how the
        // whole-process one-thread runs are pinned too.
        sched_setaffinity(0, sizeof(set), &set);
    }
    void every() const { sched_setaffinity(0, sizeof(all_), &all_); }

private:
    // Negative means no pinning, and one() then does nothing.
    int cpu_;
    cpu_set_t all_{};
};

// libchafa set as the chafa command sets it for
// --format symbols --colors full --size 240x135 --font-ratio 1.
class ChafaSide {
public:
    // These settings and the options in main's chafa_command describe the same work and must
    // change together. With 8 x 8 cells, 240 x 135 of them cover 1920 x 1080 pixels, so a photo of
    // that size maps one pixel to one.
    ChafaSide() {
        symbols_ = chafa_symbol_map_new();
        chafa_symbol_map_apply_selectors(symbols_, "block+border+space-wide-inverted", nullptr);
        config_ = chafa_canvas_config_new();
        chafa_canvas_config_set_geometry(config_, bench::photo_columns, bench::photo_rows);
        chafa_canvas_config_set_cell_geometry(config_, 8, 8);
        chafa_canvas_config_set_canvas_mode(config_, CHAFA_CANVAS_MODE_TRUECOLOR);
        chafa_canvas_config_set_symbol_map(config_, symbols_);
        chafa_canvas_config_set_work_factor(config_, 0.5f);
        chafa_canvas_config_set_preprocessing_enabled(config_, FALSE);
    }
    ~ChafaSide() {
        chafa_canvas_config_unref(config_);
        chafa_symbol_map_unref(symbols_);
    }
    // The object owns one reference to each of its two chafa objects; a copy would release them a
    // second time.
    ChafaSide(const ChafaSide&) = delete;
    ChafaSide& operator=(const ChafaSide&) = delete;

    // threads -1: every core, as the command's default.
    void draw(const io::PictureFrame& picture, int threads) const {
        // The thread count is a setting of the whole library, not of a canvas, so it is set again
        // on each draw: the same object draws with 1 thread and with -1 in turn.
        chafa_set_n_threads(threads);
        // A new canvas for each draw puts its making and release into the measured time, as
        // convert_photo makes and ends an engine on each run.
        ChafaCanvas* canvas = chafa_canvas_new(config_);
        // The last argument is the length of a row in bytes, 4 per RGBA pixel: 7680 for a width of
        // 1920.
        chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, picture.pixels->data(),
                                     static_cast<gint>(picture.width), static_cast<gint>(picture.height),
                                     static_cast<gint>(picture.width * 4));
        chafa_canvas_unref(canvas);
    }

private:
    ChafaSymbolMap* symbols_ = nullptr;
    ChafaCanvasConfig* config_ = nullptr;
};

// Runs a program with its output thrown away; false when it failed.
bool run_program(const std::vector<std::string>& args) {
    // The pointers lead into the strings of args, which must stay unchanged until the spawn
    // returns. args needs at least the program's name, since argv[0] is what gets started.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output is redirected, so a child's error messages still reach the terminal.
    // The child does its full output work all the same, and that stays in the measured time.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // A name without a slash, such as chafa, is looked up on PATH; one with a slash is taken as a
    // path. The error comes back as the return value, not in errno.
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    // A child ended by a signal counts as failed, like one with a non-zero exit code.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Infinity lets the first round's time win the minimum. At least one round must run before ratio()
// has a meaning, which main ensures by raising the round count to 1.
struct Pair {
    double ours = std::numeric_limits<double>::infinity();
    double chafa = std::numeric_limits<double>::infinity();
    // Below 1 this project is faster: 40 ms against 50 ms gives 0.80.
    double ratio() const { return ours / chafa; }
};

// The best of each side over the rounds, taking turns.
Pair best_of(int rounds, const std::function<void()>& ours, const std::function<void()>& chafa) {
    Pair p;
    for (int r = 0; r < rounds; ++r) {
        // Each side keeps its own minimum, so the two may come from different rounds: chafa at 50
        // and 48 with ours at 41 and 43 gives 48 and 41, a ratio of 0.85.
        p.chafa = std::min(p.chafa, milliseconds(chafa));
        p.ours = std::min(p.ours, milliseconds(ours));
    }
    return p;
}

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty; 0.7, 0.8,
// 0.9 and 1.0 give 0.85.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Column {
    std::string title;
    double goal = 1.0;
    std::vector<double> ratios;
};

void print_summary(const std::vector<Column>& columns) {
    for (const Column& c : columns) {
        // With no ratios there is neither a maximum nor a median to read.
        if (c.ratios.empty()) continue;
        const double worst = *std::max_element(c.ratios.begin(), c.ratios.end());
        // The worst photo decides, not the median: 0.70, 0.75 and 0.82 miss a goal of 0.80. The
        // unrounded value is compared, so 0.804 prints as 0.80 and still misses.
        std::printf("%-34s median %.2f  worst %.2f  goal at most %.2f: %s\n", c.title.c_str(), median(c.ratios),
                    worst, c.goal, worst <= c.goal ? "met" : "not met");
    }
}

const char* method_name(convert::ConvertMethod m) {
    switch (m) {
        case convert::ConvertMethod::Density: return "density";
        case convert::ConvertMethod::Edges: return "edges";
        case convert::ConvertMethod::Blocks: return "blocks";
        case convert::ConvertMethod::Shape:
        default: return "shape";
    }
}

// Every method, fine, in-process on every core beside chafa on every core.
int compare_all_cores(const std::string& folder, int rounds) {
    const ChafaSide chafa;
    // One pool serves all photos and rounds, so starting its threads is not part of a measurement.
    const auto pool = std::make_shared<core::WorkerPool>(0);
    const convert::ConvertMethod methods[] = {convert::ConvertMethod::Shape, convert::ConvertMethod::Density,
                                              convert::ConvertMethod::Edges, convert::ConvertMethod::Blocks};
    std::printf("every method fine, in-process on every core beside chafa, best of %d rounds each; %s\n", rounds,
                load_average().c_str());
    std::printf("%-13s", "photo");
    for (convert::ConvertMethod m : methods) std::printf(" | %-20s", method_name(m));
    std::printf("\n");
    std::vector<Column> columns;
    // Columns stand in the order of methods, because the loop below files its ratios by the same
    // index.
    for (convert::ConvertMethod m : methods) columns.push_back({std::format("{} fine in-process, all cores", method_name(m)), 1.0, {}});
    for (const std::string& name : photo_names) {
        const std::optional<io::PictureFrame> picture = bench::decode_photo(bench::read_file(folder + "/" + name + ".jpg"));
        if (!picture) continue;
        std::printf("%-13s", name.c_str());
        for (std::size_t i = 0; i < std::size(methods); ++i) {
            const Pair p = best_of(
                rounds,
                [&] {
                    // The decode step just hands over the finished picture, so file decoding stays
                    // out of the time. A failed conversion ends the program, since its short time
                    // would otherwise pass for a fast one.
                    if (!bench::convert_photo({methods[i], true, pool}, [&] { return picture; })) std::abort();
                },
                [&] { chafa.draw(*picture, -1); });
            std::printf(" | %5.1f %5.1f  %5.2f ", p.ours, p.chafa, p.ratio());
            columns[i].ratios.push_back(p.ratio());
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    std::printf("(%s)\n", load_average().c_str());
    print_summary(columns);
    return 0;
}

int usage() {
    std::fputs("usage: photo_compare PHOTO_DIR [--rounds N] [--pin CPU] [--convert PATH] [--all-cores]\n", stderr);
    return 2;
}

}  // namespace

// Returns 2 for bad arguments and 1 when the full comparison finds no photo. A missed goal is only
// printed and does not change the exit code.
int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string folder = argv[1];
    int rounds = 5;
    int pin = -1;
    std::string converter;
    bool all_cores_only = false;
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // An option that lacks its value falls through to the usage text. Text that is no number
        // reads as 0 and becomes 1 round.
        if (arg == "--rounds" && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--pin" && i + 1 < argc) pin = std::atoi(argv[++i]);
        else if (arg == "--convert" && i + 1 < argc) converter = argv[++i];
        else if (arg == "--all-cores") all_cores_only = true;
        else return usage();
    }
    if (converter.empty()) {
        // convert_photo is built beside this program.
        const std::string self = argv[0];
        const auto slash = self.rfind('/');
        // build/photo_compare gives build/convert_photo. Without a slash in argv[0] the result is
        // ./convert_photo, whose slash also keeps the spawn from searching PATH.
        converter = (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/convert_photo";
    }
    const Pinning pinning(pin);
    const ChafaSide chafa;
    // Made before the first pinning.one(), so that threads started here do not inherit a mask of
    // one CPU.
    const auto all_cores = std::make_shared<core::WorkerPool>(0);
    const std::string chafa_size = std::format("{}x{}", bench::photo_columns, bench::photo_rows);
    auto chafa_command = [&](const std::string& file, const std::string& threads) {
        return std::vector<std::string>{"chafa",  "--format", "symbols", "--colors",  "full",   "--size",
                                        chafa_size, "--font-ratio", "1",   "--threads", threads, file};
    };

    if (all_cores_only) return compare_all_cores(folder, rounds);
    std::printf("Shape fine into %ux%u cells beside chafa, best of %d rounds each; %s%s\n", bench::photo_columns,
                bench::photo_rows, rounds, load_average().c_str(),
                pin >= 0 ? std::format(", one thread pinned to CPU {}", pin).c_str() : "");
    std::printf("ratio = quillmere / chafa (times in ms); in-process: same decoded pixels, chafa_canvas_draw_all_pixels;\n"
                "whole-process: convert_photo against the chafa command on the same file\n\n");
    std::printf("%-13s | %-22s | %-22s | %-22s | %-22s\n", "photo", "in-process 1 thread", "in-process all cores",
                "whole-process 1 thread", "whole-process all");
    // The order must match pairs in the loop below, which is filed here by index. A goal of 0.8
    // asks for at most 80% of chafa's time.
    std::vector<Column> columns{{"in-process, one thread", 0.8, {}},
                                {"in-process, all cores", 0.8, {}},
                                {"whole-process, one thread", 1.0, {}},
                                {"whole-process, all cores", 0.8, {}}};
    std::vector<Column> others;
    const std::vector<convert::ConvertMethod> other_methods{
        convert::ConvertMethod::Density, convert::ConvertMethod::Edges, convert::ConvertMethod::Blocks};
    // Two columns per method: method m has its one-thread ratios at 2 * m and its all-cores ratios
    // at 2 * m + 1.
    for (convert::ConvertMethod m : other_methods) {
        others.push_back({std::format("{} fine in-process, one thread", method_name(m)), 1.0, {}});
        others.push_back({std::format("{} fine in-process, all cores", method_name(m)), 1.0, {}});
    }

    bool any = false;
    for (const std::string& name : photo_names) {
        const std::string file = folder + "/" + name + ".jpg";
        const std::vector<std::uint8_t> bytes = bench::read_file(file);
        const std::optional<io::PictureFrame> picture = bench::decode_photo(bytes);
        if (!picture) {
            std::printf("%-13s | no photo at %s\n", name.c_str(), file.c_str());
            continue;
        }
        any = true;
        // method and pool are captured by value because they are parameters that end when this
        // call returns; picture lives as long as the loop's pass. A null pool keeps the conversion
        // on the calling thread.
        auto ours = [&](convert::ConvertMethod method, std::shared_ptr<core::WorkerPool> pool) {
            return [&picture, method, pool] {
                const auto out = bench::convert_photo({method, true, pool}, [&] { return picture; });
                if (!out) std::abort();
            };
        };
        auto whole_ours = [&](const char* threads) {
            return [&, threads] {
                if (!run_program({converter, "--threads", threads, file})) std::abort();
            };
        };
        auto whole_chafa = [&](const char* threads) {
            return [&, threads] {
                if (!run_program(chafa_command(file, threads))) std::abort();
            };
        };
        pinning.one();
        const Pair in_one = best_of(rounds, ours(convert::ConvertMethod::Shape, nullptr), [&] { chafa.draw(*picture, 1); });
        const Pair whole_one = best_of(rounds, whole_ours("1"), whole_chafa("1"));
        pinning.every();
        const Pair in_all =
            best_of(rounds, ours(convert::ConvertMethod::Shape, all_cores), [&] { chafa.draw(*picture, -1); });
        // The two commands write "every core" differently: 0 for convert_photo, -1 for chafa.
        const Pair whole_all = best_of(rounds, whole_ours("0"), whole_chafa("-1"));
        // Rearranged from the order of measuring, which groups the runs by pinning, into the order
        // of the table's columns.
        const Pair pairs[] = {in_one, in_all, whole_one, whole_all};
        std::printf("%-13s", name.c_str());
        for (std::size_t i = 0; i < 4; ++i) {
            std::printf(" | %6.1f %6.1f  %5.2f  ", pairs[i].ours, pairs[i].chafa, pairs[i].ratio());
            columns[i].ratios.push_back(pairs[i].ratio());
        }
        std::printf("\n");
        for (std::size_t m = 0; m < other_methods.size(); ++m) {
            pinning.one();
            const Pair one = best_of(rounds, ours(other_methods[m], nullptr), [&] { chafa.draw(*picture, 1); });
            pinning.every();
            const Pair all = best_of(rounds, ours(other_methods[m], all_cores), [&] { chafa.draw(*picture, -1); });
            others[2 * m].ratios.push_back(one.ratio());
            others[2 * m + 1].ratios.push_back(all.ratio());
        }
        // Shows each photo's row as soon as it is done, even when the output goes to a pipe or a
        // file.
        std::fflush(stdout);
    }
    if (!any) {
        std::fputs("no photos: run bench/chafa_compare.sh\n", stderr);
        return 1;
    }
    std::printf("\nShape fine (%s)\n", load_average().c_str());
    print_summary(columns);
    std::printf("\nthe other methods, in-process\n");
    print_summary(others);
    return 0;
}
