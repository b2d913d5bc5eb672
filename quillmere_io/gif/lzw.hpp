#pragma once
// GIF's LZW over a stream of colour indices, code for code as giflib's own
// writer makes it (a clear code first, the table cleared when code 4095 is
// reached, the code width raised at the same points), so that files are the
// same bytes, with a flat table indexed by prefix code and index in place
// of giflib's hashing.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace quillmere::io {

// The code size of a palette of `entries` colours: at least 2.
std::uint8_t lzw_code_size(std::size_t entries);

class LzwEncoder {
public:
    // `code_size` from 2 to 8; indices are taken modulo 2^code_size.
    explicit LzwEncoder(std::uint8_t code_size);
    LzwEncoder(LzwEncoder&&) noexcept;
    LzwEncoder& operator=(LzwEncoder&&) noexcept;
    ~LzwEncoder();

    void put(std::span<const std::uint8_t> indices);
    // The code size byte, the data in sub-blocks of at most 255 bytes and the
    // empty block that ends them. The encoder is spent.
    std::vector<std::uint8_t> finish();

    // The code table, kept by each thread for its next encoder.
    struct Table;

private:
    void output(std::uint32_t code);
    void clear_table();
    // Room for `bytes` more past what is written, and the eight that each
    // store of the bit buffer writes.
    void make_room(std::size_t bytes);

    std::uint32_t code_size_;
    std::uint32_t mask_;
    std::uint32_t clear_code_;
    std::uint32_t eof_code_;
    std::uint32_t running_code_;
    std::uint32_t running_bits_;
    std::uint32_t max_code1_;
    std::uint32_t current_ = 0;
    bool started_ = false;
    std::uint64_t bits_ = 0;  // fewer than 8 not yet written
    std::uint32_t bit_count_ = 0;
    // The codes as one run of bytes; cut into sub-blocks when finished.
    std::vector<std::uint8_t> out_;
    std::size_t written_ = 0;
    // The code of each prefix code followed by an index: large and all but
    // empty, so it is handed on rather than made again.
    std::unique_ptr<Table> table_;
};

}  // namespace quillmere::io
