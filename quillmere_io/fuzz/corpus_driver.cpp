// Runs a fuzz target without libFuzzer: every file given (or found in a
// folder given), then a fixed number of pseudo-random mutations of each.
// Usage: <target> [--mutations N] [--otf-cff] path...
// With --otf-cff an OpenType file given is cut down to its "CFF " table.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere_io/import_font/sfnt.hpp"

// Ends the process through std::abort when a check fails, so the driver ignores the return value
// and needs no failure handling of its own.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using Bytes = std::vector<std::uint8_t>;

// A xorshift generator. A state of zero would stay zero for good, so it must start from a nonzero
// value.
struct Random {
    std::uint64_t state;
    std::uint64_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    // Gives 0 to n - 1, and 0 for an empty range, where the remainder would divide by zero.
    std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(next() % n); }
};

// Takes the input by value, so the caller's seed stays unchanged and each mutation starts again
// from the same bytes.
Bytes mutate(Bytes input, Random& random) {
    const int edits = 1 + static_cast<int>(random.below(4));
    for (int e = 0; e < edits; ++e) {
        // The position may equal the size. That is a valid place to erase, insert or truncate, but
        // not to read, so the first three cases check it again.
        const std::size_t at = random.below(input.size() + 1);
        switch (random.below(7)) {
            case 0:  // flip a bit
                if (at < input.size()) input[at] ^= static_cast<std::uint8_t>(1u << random.below(8));
                break;
            case 1:  // a random byte
                if (at < input.size()) input[at] = static_cast<std::uint8_t>(random.next());
                break;
            case 2:  // an interesting byte
                if (at < input.size()) {
                    const std::uint8_t interesting[] = {0, 1, 0x0A, 0x0D, ' ', '@', '$', 0x7F, 0x80, 0xFF, 12, 14, 28, 30};
                    // The elements are single bytes, so sizeof is also their count.
                    input[at] = interesting[random.below(sizeof interesting)];
                }
                break;
            case 3:  // cut a range out
                input.erase(input.begin() + static_cast<std::ptrdiff_t>(at),
                            input.begin() + static_cast<std::ptrdiff_t>(std::min(input.size(), at + random.below(64))));
                break;
            case 4: {  // repeat a range
                // Limits the piece to what is left after the position: at 8 in 10 bytes, at most 2
                // are repeated, and at the end the piece is empty.
                const std::size_t length = std::min(input.size() - std::min(at, input.size()), random.below(64));
                // The piece is copied first because inserting may move the buffer, and a vector
                // can't insert a range of its own elements.
                const Bytes piece(input.begin() + static_cast<std::ptrdiff_t>(at),
                                  input.begin() + static_cast<std::ptrdiff_t>(at + length));
                input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), piece.begin(), piece.end());
                break;
            }
            case 5:  // insert random bytes
                // Adds 0 to 7 bytes, each at the same position, so they end up in reverse order of
                // drawing.
                for (std::size_t i = random.below(8); i > 0; --i)
                    input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(random.next()));
                break;
            default:  // truncate
                input.resize(at);
                break;
        }
    }
    return input;
}

Bytes read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Falls back to the whole file when the directory can't be read or has no such table, so the
// target still gets an input.
Bytes cff_table_of(const Bytes& file) {
    const auto directory = quillmere::io::read_sfnt_directory(file);
    if (!directory) return file;
    const auto table = directory->table(file, "CFF ");
    if (!table) return file;
    return Bytes(table->begin(), table->end());
}

}  // namespace

int main(int argc, char** argv) {
    long mutations = 0;
    bool otf_cff = false;
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // As the last argument, with no number after it, this falls through to the path checks
        // below.
        if (arg == "--mutations" && i + 1 < argc) {
            mutations = std::strtol(argv[++i], nullptr, 10);
        } else if (arg == "--otf-cff") {
            otf_cff = true;
        } else if (std::filesystem::is_directory(arg)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(arg))
                if (entry.is_regular_file()) files.push_back(entry.path());
        } else if (std::filesystem::is_regular_file(arg)) {
            files.push_back(arg);
        } else {
            std::printf("skipping %s: not found\n", argv[i]);
        }
    }
    if (files.empty()) {
        std::printf("no inputs\n");
        return 1;
    }
    std::size_t runs = 0;
    // The fixed start makes runs repeatable, but one generator serves the whole list: a file's
    // mutations depend on the files before it and on their order.
    Random random{0x9E3779B97F4A7C15ull};
    for (const auto& path : files) {
        Bytes seed = read_file(path);
        if (otf_cff && path.extension() == ".otf") seed = cff_table_of(seed);
        LLVMFuzzerTestOneInput(seed.data(), seed.size());
        ++runs;
        for (long m = 0; m < mutations; ++m) {
            const Bytes input = mutate(seed, random);
            LLVMFuzzerTestOneInput(input.data(), input.size());
            ++runs;
        }
    }
    // Reached only when no input aborted the process. Three files with 100 mutations each report
    // 303 inputs.
    std::printf("%zu inputs from %zu files ran\n", runs, files.size());
    return 0;
}
