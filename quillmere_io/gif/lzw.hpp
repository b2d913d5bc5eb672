#pragma once
// GIF's LZW over a stream of colour indices, code for code as giflib's own
// writer makes it (a clear code first, the table cleared when code 4095 is
// reached, the code width raised at the same points), so that files are the
// same bytes; a direct hash table in place of giflib's makes it several
// times faster.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quillmere::io {

// The code size of a palette of `entries` colours: at least 2.
std::uint8_t lzw_code_size(std::size_t entries);

class LzwEncoder {
public:
    // `code_size` from 2 to 8; indices are taken modulo 2^code_size.
    explicit LzwEncoder(std::uint8_t code_size);

    void put(std::span<const std::uint8_t> indices);
    // The code size byte, the data in sub-blocks of at most 255 bytes and the
    // empty block that ends them. The encoder is spent.
    std::vector<std::uint8_t> finish();

private:
    static constexpr std::size_t table_bits = 13;
    static constexpr std::uint32_t empty = 0xFFFF'FFFF;

    void output(std::uint32_t code);
    void put_byte(std::uint8_t byte);
    void clear_table();

    std::uint32_t code_size_;
    std::uint32_t mask_;
    std::uint32_t clear_code_;
    std::uint32_t eof_code_;
    std::uint32_t running_code_;
    std::uint32_t running_bits_;
    std::uint32_t max_code1_;
    std::uint32_t current_ = 0;
    bool started_ = false;
    std::uint64_t shift_ = 0;
    std::uint32_t shift_bits_ = 0;
    std::size_t block_ = 0;  // where the open sub-block's length byte is
    std::vector<std::uint8_t> out_;
    // (prefix << 8 | index) << 12 | code, by a hash of the key.
    std::vector<std::uint32_t> table_;
};

}  // namespace quillmere::io
