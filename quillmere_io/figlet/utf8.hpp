#pragma once
// UTF-8 decoding shared by the font reader (strict) and the layout (lossy).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere::io::figlet_detail {

// Decodes one scalar value at pos and advances pos; none (pos unchanged)
// for a malformed, overlong or surrogate sequence, or at the end.
inline std::optional<char32_t> decode_utf8_at(std::string_view bytes, std::size_t& pos) {
    if (pos >= bytes.size()) return std::nullopt;
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::uint8_t b0 = byte(pos);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    std::size_t length = 0;
    char32_t value = 0;
    char32_t min = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2, value = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3, value = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4, value = b0 & 0x07, min = 0x10000;
    } else {
        return std::nullopt;
    }
    if (bytes.size() - pos < length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        const std::uint8_t b = byte(pos + i);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        value = (value << 6) | (b & 0x3F);
    }
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    pos += length;
    return value;
}

// The whole text decoded, or none at the first malformed sequence.
inline std::optional<std::u32string> decode_utf8_strict(std::string_view bytes) {
    std::u32string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        const auto c = decode_utf8_at(bytes, pos);
        if (!c) return std::nullopt;
        out.push_back(*c);
    }
    return out;
}

// Malformed bytes become U+FFFD, one per byte.
inline std::u32string decode_utf8_lossy(std::string_view bytes) {
    std::u32string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        if (const auto c = decode_utf8_at(bytes, pos)) {
            out.push_back(*c);
        } else {
            out.push_back(U'\uFFFD');
            ++pos;
        }
    }
    return out;
}

}  // namespace quillmere::io::figlet_detail
