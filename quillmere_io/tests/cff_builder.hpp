#pragma once
// Builds small "CFF " tables for the tests: the INDEX and DICT encodings,
// and a whole table from its charstrings, subroutines and charset.
#include <cstdint>
#include <optional>
#include <vector>

namespace quillmere::io::cff_test {

using Bytes = std::vector<std::uint8_t>;

inline void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) append(out, p);
    return out;
}

inline Bytes be(std::uint32_t value, int size) {
    Bytes out;
    for (int i = size - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return out;
}

// An INDEX with the smallest offset size that holds its data.
inline Bytes index(const std::vector<Bytes>& objects) {
    if (objects.empty()) return {0, 0};
    std::uint32_t total = 1;
    for (const Bytes& o : objects) total += static_cast<std::uint32_t>(o.size());
    const int size = total < 0x100 ? 1 : total < 0x10000 ? 2 : total < 0x1000000 ? 3 : 4;
    Bytes out = be(static_cast<std::uint32_t>(objects.size()), 2);
    out.push_back(static_cast<std::uint8_t>(size));
    std::uint32_t offset = 1;
    append(out, be(offset, size));
    for (const Bytes& o : objects) {
        offset += static_cast<std::uint32_t>(o.size());
        append(out, be(offset, size));
    }
    for (const Bytes& o : objects) append(out, o);
    return out;
}

// A DICT integer in its fixed five-byte form, so that sizes do not depend on values.
inline Bytes dict_int(std::int32_t v) { return concat({{29}, be(static_cast<std::uint32_t>(v), 4)}); }

inline Bytes dict_op(std::uint16_t op) {
    if (op >= 1200) return {12, static_cast<std::uint8_t>(op - 1200)};
    return {static_cast<std::uint8_t>(op)};
}

// A Type 2 charstring number in its one- to three-byte forms.
inline Bytes cs_int(int v) {
    if (v >= -107 && v <= 107) return {static_cast<std::uint8_t>(v + 139)};
    if (v >= 108 && v <= 1131) {
        const int w = v - 108;
        return {static_cast<std::uint8_t>(247 + w / 256), static_cast<std::uint8_t>(w % 256)};
    }
    if (v <= -108 && v >= -1131) {
        const int w = -v - 108;
        return {static_cast<std::uint8_t>(251 + w / 256), static_cast<std::uint8_t>(w % 256)};
    }
    return concat({{28}, be(static_cast<std::uint32_t>(v), 2)});
}

struct CffLayout {
    std::vector<Bytes> charstrings{{14}};  // one glyph: endchar
    std::vector<Bytes> global_subrs;
    std::vector<Bytes> local_subrs;
    std::optional<Bytes> charset;          // format byte and data, placed in the table
    std::optional<std::int32_t> charset_offset;  // an offset written as it is (0, 1, 2 or broken)
    bool private_dict = true;
    // CID-keyed: one Font DICT per entry, each with its local subroutines.
    bool cid = false;
    std::vector<std::vector<Bytes>> font_dict_subrs;
    Bytes fd_select;                       // format byte and data
    Bytes extra_top;                       // more Top DICT bytes, after the others
    std::uint8_t major = 1;
    std::uint8_t header_size = 4;
};

inline Bytes build_cff(const CffLayout& layout) {
    const auto top_dict = [&](std::int32_t charstrings, std::int32_t charset, std::int32_t priv_size,
                              std::int32_t priv_offset, std::int32_t fd_array, std::int32_t fd_select) {
        Bytes d;
        if (layout.cid) append(d, concat({dict_int(0), dict_int(0), dict_int(0), dict_op(1230)}));
        if (layout.charset_offset) append(d, concat({dict_int(*layout.charset_offset), dict_op(15)}));
        else if (layout.charset) append(d, concat({dict_int(charset), dict_op(15)}));
        append(d, concat({dict_int(charstrings), dict_op(17)}));
        if (!layout.cid && layout.private_dict) append(d, concat({dict_int(priv_size), dict_int(priv_offset), dict_op(18)}));
        if (layout.cid) append(d, concat({dict_int(fd_array), dict_op(1236), dict_int(fd_select), dict_op(1237)}));
        append(d, layout.extra_top);
        return d;
    };
    Bytes header{layout.major, 0, layout.header_size, 4};
    while (header.size() < layout.header_size) header.push_back(0);
    const Bytes names = index({{'T'}});
    const Bytes strings = index({});
    const Bytes globals = index(layout.global_subrs);
    const std::size_t top_size = index({top_dict(0, 0, 0, 0, 0, 0)}).size();
    const std::size_t header_length = std::max<std::size_t>(header.size(), layout.header_size > 4 ? layout.header_size : 4);

    std::size_t pos = header_length + names.size() + top_size + strings.size() + globals.size();
    const Bytes charstrings = index(layout.charstrings);
    const auto charstrings_at = static_cast<std::int32_t>(pos);
    pos += charstrings.size();
    const auto charset_at = static_cast<std::int32_t>(pos);
    if (layout.charset) pos += layout.charset->size();

    Bytes tail;
    const Bytes private_dict = concat({dict_int(6), dict_op(19)});  // Subrs right after the DICT
    const auto private_at = static_cast<std::int32_t>(pos);
    std::int32_t fd_array_at = 0, fd_select_at = 0;
    if (!layout.cid && layout.private_dict) {
        append(tail, private_dict);
        append(tail, index(layout.local_subrs));
    }
    if (layout.cid) {
        // FDArray, then each Font DICT's Private DICT and Subrs, then the FDSelect.
        fd_array_at = static_cast<std::int32_t>(pos);
        const std::size_t font_dict_size = 11;
        const std::size_t array_size =
            index(std::vector<Bytes>(layout.font_dict_subrs.size(), Bytes(font_dict_size, 0))).size();
        std::size_t at = pos + array_size;
        std::vector<Bytes> font_dicts;
        Bytes privates;
        for (const auto& subrs : layout.font_dict_subrs) {
            font_dicts.push_back(concat({dict_int(6), dict_int(static_cast<std::int32_t>(at)), dict_op(18)}));
            const Bytes block = concat({private_dict, index(subrs)});
            append(privates, block);
            at += block.size();
        }
        append(tail, index(font_dicts));
        append(tail, privates);
        fd_select_at = static_cast<std::int32_t>(at);
        append(tail, layout.fd_select);
    }

    Bytes out = header;
    out.resize(header_length, 0);
    append(out, names);
    append(out, index({top_dict(charstrings_at, charset_at, 6, private_at, fd_array_at, fd_select_at)}));
    append(out, strings);
    append(out, globals);
    append(out, charstrings);
    if (layout.charset) append(out, *layout.charset);
    append(out, tail);
    return out;
}

}  // namespace quillmere::io::cff_test
