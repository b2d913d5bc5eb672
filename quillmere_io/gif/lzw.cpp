#include "quillmere_io/gif/lzw.hpp"

#include <algorithm>
#include <cstring>

#include "quillmere_text/failure.hpp"

namespace quillmere::io {

namespace {

constexpr std::uint32_t last_code = 4095;

}  // namespace

// next[prefix << code size | index] is the code of that string, 0 when it
// has none (no string's code is 0); slots[code] says where each code made
// since the last clear sits, so that clearing touches only those.
struct LzwEncoder::Table {
    std::array<std::uint16_t, (last_code + 1) << 8> next{};
    std::array<std::uint32_t, last_code + 1> slots{};
};

namespace {

// Empty tables kept by each thread for its next encoder.
std::vector<std::unique_ptr<LzwEncoder::Table>>& spare_tables() {
    thread_local std::vector<std::unique_ptr<LzwEncoder::Table>> spare;
    return spare;
}

inline void store_bytes(std::uint8_t* at, std::uint64_t bits) { std::memcpy(at, &bits, sizeof bits); }

}  // namespace

std::uint8_t lzw_code_size(std::size_t entries) {
    std::uint8_t bits = 2;
    while (bits < 8 && (std::size_t{1} << bits) < entries) ++bits;
    return bits;
}

LzwEncoder::LzwEncoder(std::uint8_t code_size) : code_size_(code_size) {
    if (code_size < 2 || code_size > 8) text::fail("LZW code size out of range");
    auto& spare = spare_tables();
    if (spare.empty()) {
        table_ = std::make_unique<Table>();
    } else {
        table_ = std::move(spare.back());
        spare.pop_back();
    }
    mask_ = (1u << code_size_) - 1;
    clear_code_ = 1u << code_size_;
    eof_code_ = clear_code_ + 1;
    running_code_ = eof_code_ + 1;
    running_bits_ = code_size_ + 1;
    max_code1_ = 1u << running_bits_;
    output(clear_code_);
}

LzwEncoder::LzwEncoder(LzwEncoder&&) noexcept = default;
LzwEncoder& LzwEncoder::operator=(LzwEncoder&&) noexcept = default;

LzwEncoder::~LzwEncoder() {
    if (!table_) return;
    clear_table();
    // One a thread: an encoder is made and finished before the next.
    auto& spare = spare_tables();
    if (spare.empty()) spare.push_back(std::move(table_));
}

void LzwEncoder::make_room(std::size_t bytes) {
    const std::size_t wanted = written_ + bytes + sizeof(std::uint64_t);
    if (out_.size() < wanted) out_.resize(std::max(wanted, out_.size() * 2));
}

void LzwEncoder::output(std::uint32_t code) {
    make_room(2);
    bits_ |= std::uint64_t{code} << bit_count_;
    bit_count_ += running_bits_;
    store_bytes(out_.data() + written_, bits_);
    written_ += bit_count_ >> 3;
    bits_ >>= bit_count_ & ~7u;
    bit_count_ &= 7;
    // The width grows once the next code to be made no longer fits.
    if (running_code_ >= max_code1_ && code <= last_code) max_code1_ = 1u << ++running_bits_;
}

// Before the running code goes back to the first free one.
void LzwEncoder::clear_table() {
    for (std::uint32_t code = eof_code_ + 1; code < running_code_; ++code) table_->next[table_->slots[code]] = 0;
}

void LzwEncoder::put(std::span<const std::uint8_t> indices) {
    std::size_t i = 0;
    if (!started_ && !indices.empty()) {
        current_ = indices[i++] & mask_;
        started_ = true;
    }
    // A code a pixel at most, of at most 12 bits.
    make_room(indices.size() * 2);
    // Locals, which the stores into the table cannot alias. Whether the
    // string goes on is hard to foretell, so the loop has no branch on it:
    // a pixel that ends a string writes its code and makes a new one, one
    // that does not writes no bits and the same code again.
    std::uint16_t* const next = table_->next.data();
    std::uint32_t* const slots = table_->slots.data();
    const std::uint32_t mask = mask_;
    const std::uint32_t shift = code_size_;
    std::uint32_t current = current_;
    std::uint32_t running = running_code_;
    std::uint32_t width = running_bits_;
    std::uint32_t max_code = max_code1_;
    std::uint64_t bits = bits_;
    std::uint32_t bit_count = bit_count_;
    std::uint8_t* out = out_.data() + written_;
    // The locals back into the encoder, for its own output and at the end.
    const auto keep = [&] {
        written_ = static_cast<std::size_t>(out - out_.data());
        bits_ = bits;
        bit_count_ = bit_count;
        current_ = current;
        running_code_ = running;
        running_bits_ = width;
        max_code1_ = max_code;
    };
    for (; i < indices.size(); ++i) {
        const std::uint32_t pixel = indices[i] & mask;
        const std::uint32_t slot = current << shift | pixel;
        const std::uint32_t code = next[slot];
        if (running == last_code && code == 0) [[unlikely]] {
            // The table is full: the string's code, then a clear code.
            keep();
            output(current);
            output(clear_code_);
            clear_table();
            running = running_code_ = eof_code_ + 1;
            width = code_size_ + 1;
            max_code = 1u << width;
            current = pixel;
            bits = bits_;
            bit_count = bit_count_;
            out = out_.data() + written_;
            continue;
        }
        const std::uint32_t ends = code == 0 ? 1 : 0;
        const std::uint32_t all = 0u - ends;
        bits |= std::uint64_t{current & all} << bit_count;
        bit_count += width & all;
        store_bytes(out, bits);
        out += bit_count >> 3;
        bits >>= bit_count & ~7u;
        bit_count &= 7;
        const std::uint32_t grows = ends & (running >= max_code ? 1u : 0u);
        width += grows;
        max_code <<= grows;
        next[slot] = static_cast<std::uint16_t>(code | (running & all));
        slots[running] = slot;
        running += ends;
        current = code | (pixel & all);
    }
    keep();
}

std::vector<std::uint8_t> LzwEncoder::finish() {
    if (started_) output(current_);
    output(eof_code_);
    if (bit_count_ > 0) out_[written_++] = static_cast<std::uint8_t>(bits_);
    constexpr std::size_t block = 255;
    std::vector<std::uint8_t> data;
    data.reserve(2 + written_ + (written_ + block - 1) / block);
    data.push_back(static_cast<std::uint8_t>(code_size_));
    for (std::size_t at = 0; at < written_; at += block) {
        const std::size_t n = std::min(block, written_ - at);
        data.push_back(static_cast<std::uint8_t>(n));
        data.insert(data.end(), out_.begin() + static_cast<std::ptrdiff_t>(at),
                    out_.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    data.push_back(0);
    out_ = {};
    return data;
}

}  // namespace quillmere::io
