/*
 * Reads a font's CFF table in place: the INDEXes, charset and FDSelect it hands back are views
 * into the caller's bytes. read_cff_table passes the header and four back-to-back INDEXes with one
 * moving position, then jumps to the places the Top DICT names. DICTs are read in two steps:
 * next_dict_operator finds an operator and the byte range of its operands, and parse_dict_operands
 * decodes that range when its entry matters. Failure is an empty optional. Some checks wait until
 * use: cff_index_get tests an object's offsets, and the ranges of a format 3 FDSelect are left to
 * the code that searches them.
 */
#include "quillmere_io/import_font/cff_table.hpp"

#include <charconv>
#include <limits>
#include <string>
#include <system_error>

#include "quillmere_core/numbers.hpp"

namespace quillmere::io {
namespace {

// Big-endian and without a bounds check: the caller must have made sure that pos + size lies
// inside bytes. A size over 4 would shift the leading bytes out of the result.
std::uint32_t read_be(CffBytes bytes, std::size_t pos, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i) value = (value << 8) | bytes[pos + i];
    return value;
}

// Valid for i from 0 to count inclusive, since an INDEX stores one offset more than it has
// objects.
std::uint32_t offset_at(const CffIndex& index, std::uint32_t i) {
    return read_be(index.offsets, static_cast<std::size_t>(i) * index.offset_size, index.offset_size);
}

// A real number of nibbles starting after the 30 byte at pos; pos moves past
// the byte holding the end nibble.
bool skip_real(CffBytes dict, std::size_t& pos) {
    while (pos < dict.size()) {
        const std::uint8_t b = dict[pos++];
        if ((b >> 4) == 0xF || (b & 0xF) == 0xF) return true;
    }
    return false;
}

// Spells the nibbles out as text and lets from_chars read it, with pos starting just past the 30
// byte. The bytes E2 A2 5F give -2.25: E is the minus sign, A the point and F the end.
std::optional<double> parse_real(CffBytes bytes, std::size_t& pos) {
    std::string text;
    while (true) {
        if (pos >= bytes.size()) return std::nullopt;  // cut off
        const std::uint8_t b = bytes[pos++];
        for (const int nibble : {b >> 4, b & 0xF}) {
            if (nibble <= 9) text += static_cast<char>('0' + nibble);
            else if (nibble == 0xA) text += '.';
            else if (nibble == 0xB) text += 'E';
            else if (nibble == 0xC) text += "E-";
            else if (nibble == 0xD) return std::nullopt;
            else if (nibble == 0xE) text += '-';
            else goto done;
            // Keeps the text short however long the DICT is; the choice between zero and infinity
            // below relies on this cap.
            if (text.size() > 64) return std::nullopt;
        }
    }
done:
    double value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    // Text that is a number only in part, such as 1.2.3, leaves characters over and is refused.
    if (end != last) return std::nullopt;
    // from_chars leaves value untouched when the number is out of range, so the result is picked
    // here: 1E999 becomes infinity and 1E-999 becomes zero, both keeping their sign.
    if (ec == std::errc::result_out_of_range) {
        // At most 64 characters: only a negative exponent can underflow.
        const bool negative = text[0] == '-';
        if (text.find("E-") != std::string::npos) return negative ? -0.0 : 0.0;
        const double inf = std::numeric_limits<double>::infinity();
        return negative ? -inf : inf;
    }
    // Empty text is caught here, not above, because with nothing to read end equals last.
    if (ec != std::errc{}) return std::nullopt;
    return value;
}

// An entry that is absent and one whose operands do not read both end up as none; charstrings_bad
// records the second case for operator 17.
struct TopDict {
    std::optional<std::int32_t> charset;
    std::optional<std::int32_t> charstrings;
    bool charstrings_bad = false;
    std::optional<std::pair<std::int32_t, std::int32_t>> private_entry;  // size, offset
    bool ros = false;
    std::optional<std::int32_t> fd_array;
    std::optional<std::int32_t> fd_select;
};

// One non-negative integer operand, else none.
std::optional<std::int32_t> single_offset(CffBytes dict, const DictOperator& op) {
    // An operator found by next_dict_operator lies inside the DICT, so its operand range cannot
    // run past the end.
    const auto operands = parse_dict_operands(dict.subspan(op.operands_begin, op.operands_end - op.operands_begin));
    if (!operands || operands->size() != 1) return std::nullopt;
    const std::int32_t value = cff_operand_int((*operands)[0]);
    if (value < 0) return std::nullopt;
    return value;
}

// Size and offset, both non-negative, else none.
std::optional<std::pair<std::int32_t, std::int32_t>> private_operands(CffBytes dict, const DictOperator& op) {
    const auto operands = parse_dict_operands(dict.subspan(op.operands_begin, op.operands_end - op.operands_begin));
    if (!operands || operands->size() != 2) return std::nullopt;
    const std::int32_t size = cff_operand_int((*operands)[0]);
    const std::int32_t offset = cff_operand_int((*operands)[1]);
    if (size < 0 || offset < 0) return std::nullopt;
    return std::pair{size, offset};
}

// A repeated operator replaces the earlier entry, even with none when its own operands are bad.
// Escaped operators arrive as 1200 plus their second byte, so the bytes 12 30 reach case 1230.
TopDict read_top_dict(CffBytes dict) {
    TopDict top;
    std::size_t pos = 0;
    // A number cut off at the end stops the loop just as the end itself does, and the entries read
    // so far are kept.
    while (const auto op = next_dict_operator(dict, pos)) {
        switch (op->op) {
            case 15: top.charset = single_offset(dict, *op); break;
            case 17:
                top.charstrings = single_offset(dict, *op);
                top.charstrings_bad = !top.charstrings;
                break;
            case 18: top.private_entry = private_operands(dict, *op); break;
            case 1230: top.ros = true; break;
            case 1236: top.fd_array = single_offset(dict, *op); break;
            case 1237: top.fd_select = single_offset(dict, *op); break;
            default: break;
        }
    }
    return top;
}

// Needs at least one glyph, or glyphs - 1 would wrap round. Because the entries are checked here
// against the table and the glyph count, later searches can read them without bounds tests.
std::optional<CffCharset> read_charset(CffBytes table, std::optional<std::int32_t> offset, std::uint32_t glyphs) {
    if (!offset) return PredefinedCharset::IsoAdobe;
    // Values 0 to 2 name a predefined charset instead of a place in the table.
    if (*offset <= 2) return static_cast<PredefinedCharset>(*offset);
    auto pos = static_cast<std::size_t>(*offset);
    if (pos >= table.size()) return std::nullopt;
    CustomCharset charset;
    charset.format = table[pos++];
    const std::size_t start = pos;
    std::uint32_t remaining = glyphs - 1;  // .notdef has no entry
    if (charset.format == 0) {
        const std::size_t length = static_cast<std::size_t>(remaining) * 2;
        if (table.size() - pos < length) return std::nullopt;
        charset.data = table.subspan(start, length);
        return charset;
    }
    if (charset.format != 1 && charset.format != 2) return std::nullopt;
    const std::size_t range_size = charset.format == 1 ? 3 : 4;
    // The table stores no number of ranges, so they are read until the glyphs are used up. With 5
    // glyphs in format 1, 4 remain: a range with left = 2 covers 3 of them, and the next must have
    // left = 0, since a range that overshoots is refused.
    while (remaining > 0) {
        if (table.size() - pos < range_size) return std::nullopt;
        const std::uint32_t left = read_be(table, pos + 2, range_size - 2);
        if (charset.format == 2 && left == 65535) return std::nullopt;
        if (left + 1 > remaining) return std::nullopt;
        remaining -= left + 1;
        pos += range_size;
        ++charset.ranges;
    }
    charset.data = table.subspan(start, pos - start);
    return charset;
}

}  // namespace

std::uint32_t CffIndex::size() const {
    // The count is tested first because an INDEX with count 0 has no offsets to read. A last
    // offset of 0 means no data, so the objects are unusable whatever count says.
    if (count == 0 || offset_at(*this, count) == 0) return 0;
    return count;
}

// pos moves only on success. Offsets count from 1, so count 2, offset_size 1 and offsets 1, 4, 6
// mean 5 data bytes, and pos moves by 2 + 1 + 3 + 5 = 11.
std::optional<CffIndex> read_cff_index(CffBytes bytes, std::size_t& pos) {
    if (pos > bytes.size() || bytes.size() - pos < 2) return std::nullopt;
    CffIndex index;
    index.count = static_cast<std::uint16_t>(read_be(bytes, pos, 2));
    // An empty INDEX is just its two count bytes, with no offset size or offsets behind them.
    if (index.count == 0) {
        pos += 2;
        return index;
    }
    if (bytes.size() - pos < 3) return std::nullopt;
    index.offset_size = bytes[pos + 2];
    if (index.offset_size < 1 || index.offset_size > 4) return std::nullopt;
    std::size_t at = pos + 3;
    const std::size_t offsets_length = (static_cast<std::size_t>(index.count) + 1) * index.offset_size;
    if (bytes.size() - at < offsets_length) return std::nullopt;
    index.offsets = bytes.subspan(at, offsets_length);
    at += offsets_length;
    const std::uint32_t last = offset_at(index, index.count);
    // Without the test for 0 the subtraction would wrap to a huge length.
    const std::size_t data_length = last == 0 ? 0 : last - 1;
    if (bytes.size() - at < data_length) return std::nullopt;
    index.data = bytes.subspan(at, data_length);
    pos = at + data_length;
    return index;
}

// Offsets are checked per object, so a bad pair loses that object and not the whole INDEX. Equal
// offsets give an empty span, which is a found object and not a failure. With offsets 1, 4, 6,
// object 1 is data bytes 3 and 4.
std::optional<CffBytes> cff_index_get(const CffIndex& index, std::uint32_t object) {
    if (object >= index.size()) return std::nullopt;
    const std::uint32_t start = offset_at(index, object);
    const std::uint32_t end = offset_at(index, object + 1);
    if (start == 0 || end == 0 || end < start || end - 1 > index.data.size()) return std::nullopt;
    return index.data.subspan(start - 1, end - start);
}

std::optional<DictOperator> next_dict_operator(CffBytes dict, std::size_t& pos) {
    const std::size_t start = pos;
    while (pos < dict.size()) {
        const std::uint8_t b = dict[pos];
        if (b == 28) {
            // May step past the end when the number is cut off; the loop then stops and pos is set
            // back to the DICT's size.
            pos += 3;
        } else if (b == 29) {
            pos += 5;
        } else if (b == 30) {
            ++pos;
            if (!skip_real(dict, pos)) return std::nullopt;
        } else if (b >= 32 && b <= 246) {
            pos += 1;
        } else if (b >= 247 && b <= 254) {
            pos += 2;
        } else if (b == 12) {
            if (pos + 1 >= dict.size()) {
                pos = dict.size();
                return std::nullopt;
            }
            const DictOperator op{static_cast<std::uint16_t>(1200 + dict[pos + 1]), start, pos};
            pos += 2;
            return op;
        } else {
            // Reserved bytes such as 31 and 255 also come out as operators, which the callers pass
            // over as unknown.
            const DictOperator op{b, start, pos};
            pos += 1;
            return op;
        }
    }
    pos = dict.size();
    return std::nullopt;
}

std::optional<std::vector<double>> parse_dict_operands(CffBytes operands) {
    std::vector<double> values;
    std::size_t pos = 0;
    // Operands after the 48th are left unread and do not make the range fail.
    while (pos < operands.size() && values.size() < CFF_MAX_DICT_OPERANDS) {
        const std::uint8_t b = operands[pos++];
        const std::size_t left = operands.size() - pos;
        if (b == 28) {
            if (left < 2) return std::nullopt;
            // The 16-bit cast restores the sign: FF 38 reads as 65336 and becomes -200.
            values.push_back(static_cast<std::int16_t>(read_be(operands, pos, 2)));
            pos += 2;
        } else if (b == 29) {
            if (left < 4) return std::nullopt;
            values.push_back(static_cast<std::int32_t>(read_be(operands, pos, 4)));
            pos += 4;
        } else if (b == 30) {
            const auto real = parse_real(operands, pos);
            if (!real) return std::nullopt;
            values.push_back(*real);
        } else if (b >= 32 && b <= 246) {
            values.push_back(static_cast<int>(b) - 139);
        } else if (b >= 247 && b <= 250) {
            if (left < 1) return std::nullopt;
            // Two-byte numbers carry on where the one-byte form stops at 107: 247 0 gives 108, and
            // 250 255 gives 3 * 256 + 255 + 108 = 1131. The next branch mirrors this from -108 to
            // -1131.
            values.push_back((static_cast<int>(b) - 247) * 256 + operands[pos++] + 108);
        } else if (b >= 251 && b <= 254) {
            if (left < 1) return std::nullopt;
            values.push_back(-(static_cast<int>(b) - 251) * 256 - operands[pos++] - 108);
        } else {
            return std::nullopt;  // an operator byte is no operand
        }
    }
    return values;
}

std::int32_t cff_operand_int(double value) { return core::saturating_cast<std::int32_t>(value); }

std::optional<CffIndex> private_subrs(CffBytes table, std::size_t private_offset, std::size_t private_size) {
    if (private_offset > table.size() || table.size() - private_offset < private_size) return std::nullopt;
    const CffBytes dict = table.subspan(private_offset, private_size);
    std::optional<std::int32_t> subrs;
    std::size_t pos = 0;
    while (const auto op = next_dict_operator(dict, pos)) {
        if (op->op == 19) {
            subrs = single_offset(dict, *op);
        } else if (op->op == 20 || op->op == 21) {
            (void)parse_dict_operands(dict.subspan(op->operands_begin, op->operands_end - op->operands_begin));
        }
    }
    if (!subrs) return std::nullopt;
    // The Subrs offset counts from the start of the Private DICT, not of the table: a DICT at 1000
    // with offset 50 has its INDEX at 1050.
    std::size_t at = private_offset + static_cast<std::size_t>(*subrs);
    if (at >= table.size()) return std::nullopt;
    return read_cff_index(table, at);
}

std::optional<CffTable> read_cff_table(CffBytes table) {
    if (table.size() < 3 || table[0] != 1) return std::nullopt;
    // Byte 2 is the header's own length; a smaller value is raised to the 4 bytes that a version 1
    // header takes.
    std::size_t pos = table[2] > 4 ? table[2] : 4;
    if (!read_cff_index(table, pos)) return std::nullopt;  // Name INDEX
    const auto top_index = read_cff_index(table, pos);
    if (!top_index) return std::nullopt;
    const auto top_bytes = cff_index_get(*top_index, 0);
    if (!top_bytes) return std::nullopt;
    if (!read_cff_index(table, pos)) return std::nullopt;  // String INDEX
    const auto global_subrs = read_cff_index(table, pos);
    if (!global_subrs) return std::nullopt;

    const TopDict top = read_top_dict(*top_bytes);
    // Offset 0 would point at the header, so it is treated like a missing entry.
    if (top.charstrings_bad || !top.charstrings || *top.charstrings == 0) return std::nullopt;
    std::size_t at = static_cast<std::size_t>(*top.charstrings);
    if (at >= table.size()) return std::nullopt;
    const auto charstrings = read_cff_index(table, at);
    // read_charset below relies on there being at least one glyph.
    if (!charstrings || charstrings->size() < 1) return std::nullopt;

    const auto charset = read_charset(table, top.charset, charstrings->size());
    if (!charset) return std::nullopt;

    CffTable out;
    out.charstrings = *charstrings;
    out.global_subrs = *global_subrs;
    out.charset = *charset;
    // Private DICT offsets count from the start of the table, so a CID lookup made later needs all
    // of it.
    out.data = table;

    if (!top.ros) {
        out.local_subrs = CffIndex{};
        // A Private DICT that does not fit the table fails the read, while one without a readable
        // Subrs INDEX merely leaves the font with no local subroutines.
        if (top.private_entry) {
            const auto size = static_cast<std::size_t>(top.private_entry->first);
            const auto offset = static_cast<std::size_t>(top.private_entry->second);
            if (offset > table.size() || table.size() - offset < size) return std::nullopt;
            if (auto subrs = private_subrs(table, offset, size)) out.local_subrs = *subrs;
        }
        return out;
    }

    // A CID-keyed font must bring a charset of its own, and its local subroutines depend on the
    // glyph's Font DICT, so both FD entries are required.
    if (!top.charset || *top.charset <= 2 || !top.fd_array || !top.fd_select) return std::nullopt;
    CidFontData cid;
    std::size_t fd_array_at = static_cast<std::size_t>(*top.fd_array);
    if (fd_array_at >= table.size()) return std::nullopt;
    const auto fd_array = read_cff_index(table, fd_array_at);
    if (!fd_array) return std::nullopt;
    cid.fd_array = *fd_array;
    const auto fd_select_at = static_cast<std::size_t>(*top.fd_select);
    if (fd_select_at >= table.size()) return std::nullopt;
    cid.fd_select_format = table[fd_select_at];
    const CffBytes rest = table.subspan(fd_select_at + 1);
    if (cid.fd_select_format == 0) {
        if (rest.size() < charstrings->size()) return std::nullopt;
        // Format 0 holds one Font DICT number per glyph, so the view can be cut to its exact
        // length.
        cid.fd_select = rest.first(charstrings->size());
    } else if (cid.fd_select_format == 3) {
        // The length depends on a range count inside the data, so the view runs to the end of the
        // table and the search has to check its bounds.
        cid.fd_select = rest;
    } else {
        return std::nullopt;
    }
    out.local_subrs = cid;
    return out;
}

}  // namespace quillmere::io
