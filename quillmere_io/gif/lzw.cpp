#include "quillmere_io/gif/lzw.hpp"

#include <algorithm>

#include "quillmere_text/failure.hpp"

namespace quillmere::io {

namespace {

constexpr std::uint32_t last_code = 4095;

}  // namespace

std::uint8_t lzw_code_size(std::size_t entries) {
    std::uint8_t bits = 2;
    while (bits < 8 && (std::size_t{1} << bits) < entries) ++bits;
    return bits;
}

LzwEncoder::LzwEncoder(std::uint8_t code_size) : code_size_(code_size), table_(std::size_t{1} << table_bits, empty) {
    if (code_size < 2 || code_size > 8) text::fail("LZW code size out of range");
    mask_ = (1u << code_size_) - 1;
    clear_code_ = 1u << code_size_;
    eof_code_ = clear_code_ + 1;
    running_code_ = eof_code_ + 1;
    running_bits_ = code_size_ + 1;
    max_code1_ = 1u << running_bits_;
    out_.push_back(static_cast<std::uint8_t>(code_size_));
    out_.push_back(0);
    block_ = 1;
    output(clear_code_);
}

void LzwEncoder::put_byte(std::uint8_t byte) {
    if (out_[block_] == 255) {
        block_ = out_.size();
        out_.push_back(0);
    }
    out_.push_back(byte);
    ++out_[block_];
}

void LzwEncoder::output(std::uint32_t code) {
    shift_ |= std::uint64_t{code} << shift_bits_;
    shift_bits_ += running_bits_;
    while (shift_bits_ >= 8) {
        put_byte(static_cast<std::uint8_t>(shift_));
        shift_ >>= 8;
        shift_bits_ -= 8;
    }
    // The width grows once the next code to be made no longer fits.
    if (running_code_ >= max_code1_ && code <= last_code) max_code1_ = 1u << ++running_bits_;
}

void LzwEncoder::clear_table() { std::fill(table_.begin(), table_.end(), empty); }

void LzwEncoder::put(std::span<const std::uint8_t> indices) {
    std::size_t i = 0;
    if (!started_ && !indices.empty()) {
        current_ = indices[i++] & mask_;
        started_ = true;
    }
    // Locals, which the stores into the table cannot alias.
    constexpr std::uint32_t slot_mask = (1u << table_bits) - 1;
    std::uint32_t* const table = table_.data();
    const std::uint32_t mask = mask_;
    std::uint32_t current = current_;
    for (; i < indices.size(); ++i) {
        const std::uint32_t pixel = indices[i] & mask;
        const std::uint32_t key = current << 8 | pixel;
        std::uint32_t slot = (key * 2'654'435'761u) >> (32 - table_bits);
        std::uint32_t entry = table[slot];
        while (entry != empty && entry >> 12 != key) {
            slot = (slot + 1) & slot_mask;
            entry = table[slot];
        }
        if (entry != empty) {
            current = entry & 0xFFF;
            continue;
        }
        output(current);
        current = pixel;
        if (running_code_ >= last_code) {
            output(clear_code_);
            running_code_ = eof_code_ + 1;
            running_bits_ = code_size_ + 1;
            max_code1_ = 1u << running_bits_;
            clear_table();
        } else {
            table[slot] = key << 12 | running_code_++;
        }
    }
    current_ = current;
}

std::vector<std::uint8_t> LzwEncoder::finish() {
    if (started_) output(current_);
    output(eof_code_);
    while (shift_bits_ > 0) {
        put_byte(static_cast<std::uint8_t>(shift_));
        shift_ >>= 8;
        shift_bits_ = shift_bits_ > 8 ? shift_bits_ - 8 : 0;
    }
    if (out_[block_] == 0) out_.pop_back();  // no open sub-block after all
    out_.push_back(0);
    return std::move(out_);
}

}  // namespace quillmere::io
