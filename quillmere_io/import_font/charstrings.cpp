/*
 * Measures how much work a glyph's Type 2 charstring takes, by walking its operators without
 * drawing anything and giving up once a limit is passed. charstring_work sets up a CharstringWalk
 * with start_charstring_walk and hands it to count_charstring_ops, which calls itself for
 * subroutines and, through walk_accented, for the two parts of an accented glyph. That one walk
 * carries the count, the operand stack, the stem count and the flags through the whole recursion.
 * Table searches add to the same count, so slow lookups are limited as well as long programs.
 */
#include "quillmere_io/import_font/charstrings.hpp"

#include "quillmere_core/numbers.hpp"

namespace quillmere::io {
namespace {

// Codes 161 and up of the Standard Encoding; 0 where a code has no glyph.
constexpr std::array<std::uint8_t, 95> STANDARD_HIGH{
    96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110,  // 161-175
    0,   111, 112, 113, 114, 0,   115, 116, 117, 118, 119, 120, 121, 122, 0,   123,  // 176-191
    0,   124, 125, 126, 127, 128, 129, 130, 131, 0,   132, 133, 0,   134, 135, 136,  // 192-207
    137, 0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,    // 208-223
    0,   138, 0,   139, 0,   0,   0,   0,   140, 141, 142, 143, 0,   0,   0,   0,    // 224-239
    0,   144, 0,   0,   0,   145, 0,   0,   146, 147, 148, 149, 0,   0,   0,   0,    // 240-255
};

// Adds n operations; false once the count passes the limit (then held at limit + 1).
bool add_work(CharstringWalk& walk, std::uint64_t n) {
    // The count never exceeds limit + 1, so the subtraction cannot wrap, and comparing this way
    // avoids overflow in count + n. With limit 10 and count 8, adding 2 gives 10 and passes,
    // adding 3 gives 11 and fails, and adding 50 is held at 11.
    if (n > walk.limit + 1 - walk.count) {
        walk.count = walk.limit + 1;
        return false;
    }
    walk.count += n;
    return walk.count <= walk.limit;
}

// A full stack makes the charstring invalid: callers turn false into that result instead of
// dropping the operand.
bool push(CharstringWalk& walk, float value) {
    if (walk.stack_size == CHARSTRING_STACK_LIMIT) return false;
    walk.stack[walk.stack_size++] = value;
    return true;
}

// Does not test for an empty stack, so callers must know that an operand is there.
float pop(CharstringWalk& walk) { return walk.stack[--walk.stack_size]; }

// Subroutine numbers are stored less this bias, so that small operands reach more of them. With
// 100 subroutines the operand -107 means number 0; with 2000 it is -1131.
std::int32_t subr_bias(const CffIndex& subrs) {
    const std::uint32_t n = subrs.size();
    if (n < 1240) return 107;
    if (n < 33900) return 1131;
    return 32768;
}

std::uint32_t read_u16(CffBytes bytes, std::size_t pos) {
    return (static_cast<std::uint32_t>(bytes[pos]) << 8) | bytes[pos + 1];
}

// The Font DICT number of a glyph from the FDSelect; none when no range
// holds it. Ranges looked at are counted.
std::optional<std::uint32_t> font_dict_of(const CidFontData& cid, std::uint16_t glyph, CharstringWalk& walk,
                                          bool& over) {
    const CffBytes data = cid.fd_select;
    // read_cff_table cut this view to one byte per glyph, so the glyph number is the index.
    if (cid.fd_select_format == 0) {
        if (glyph < data.size()) return data[glyph];
        return std::nullopt;
    }
    if (data.size() < 5) return std::nullopt;
    const std::uint32_t ranges = read_u16(data, 0);
    if (ranges == 0 || ranges == 65535) return std::nullopt;
    for (std::uint32_t i = 0; i < ranges; ++i) {
        const std::size_t at = 2 + static_cast<std::size_t>(i) * 3;
        // A range takes 3 bytes, its first glyph and its Font DICT number, and ends where the next
        // one starts. Five bytes are therefore needed: range 0 sits at bytes 2 to 4 and its end is
        // read from bytes 5 and 6.
        if (at + 5 > data.size()) return std::nullopt;  // the range or the next start is missing
        if (!add_work(walk, 1)) {
            // Tells the caller that the search ran into the limit, which the empty result alone
            // would not show.
            over = true;
            return std::nullopt;
        }
        const std::uint32_t first = read_u16(data, at);
        const std::uint32_t next = read_u16(data, at + 3);
        // The next start is exclusive: with starts 0 and 10, glyph 9 belongs to this range and
        // glyph 10 to the following one.
        if (glyph >= first && glyph < next) return data[at + 2];
    }
    return std::nullopt;
}

// Finds the local subroutines of a CID-keyed glyph through its Font DICT.
// False when the bytes scanned push the count past the limit.
bool find_cid_local_subrs(CharstringWalk& walk, const CffTable& table, const CidFontData& cid) {
    // Set before the search, so that a failed lookup is not repeated and counted again at the next
    // local call.
    walk.local_subrs_looked_up = true;
    bool over = false;
    const auto fd = font_dict_of(cid, walk.glyph_id, walk, over);
    if (over) return false;
    // Not finding subroutines is no error here: local_subrs stays empty, and the call that asked
    // for them is then refused as invalid.
    if (!fd) return true;
    const auto font_dict = cff_index_get(cid.fd_array, *fd);
    if (!font_dict) return true;
    // Stands for the scan of the Font DICT below, one unit per byte.
    if (!add_work(walk, font_dict->size())) return false;
    std::optional<std::pair<std::int32_t, std::int32_t>> private_entry;
    std::size_t pos = 0;
    while (const auto op = next_dict_operator(*font_dict, pos)) {
        if (op->op != 18) continue;
        // The last Private entry counts, so one with bad operands also cancels an earlier good
        // one.
        private_entry.reset();
        const auto operands =
            parse_dict_operands(font_dict->subspan(op->operands_begin, op->operands_end - op->operands_begin));
        if (!operands || operands->size() != 2) continue;
        const std::int32_t size = cff_operand_int((*operands)[0]);
        const std::int32_t offset = cff_operand_int((*operands)[1]);
        if (size >= 0 && offset >= 0) private_entry = std::pair{size, offset};
    }
    if (!private_entry) return true;
    const auto size = static_cast<std::size_t>(private_entry->first);
    const auto offset = static_cast<std::size_t>(private_entry->second);
    // Subtracting after the first test keeps offset + size from overflowing.
    if (offset > table.data.size() || table.data.size() - offset < size) return true;
    // Counted before the scan, so that a huge DICT is refused unread.
    if (!add_work(walk, size)) return false;
    walk.local_subrs = private_subrs(table.data, offset, size);
    return true;
}

// glyph has a meaning only when result is Continue; the other results are passed straight up by
// the caller.
struct GlyphLookup {
    WalkResult result = WalkResult::Continue;
    std::uint16_t glyph = 0;
};

GlyphLookup glyph_of_sid(CharstringWalk& walk, const CffTable& table, std::uint32_t sid) {
    constexpr GlyphLookup invalid{WalkResult::Invalid, 0};
    constexpr GlyphLookup over{WalkResult::OverLimit, 0};
    if (sid == 0) return {WalkResult::Continue, 0};
    if (const auto* predefined = std::get_if<PredefinedCharset>(&table.charset)) {
        // In the ISOAdobe charset glyphs 1 to 228 stand in SID order, so the SID is the glyph
        // number. The two Expert charsets are not searched and give an invalid result.
        if (*predefined == PredefinedCharset::IsoAdobe && sid <= 228) {
            return {WalkResult::Continue, static_cast<std::uint16_t>(sid)};
        }
        return invalid;
    }
    const auto& custom = std::get<CustomCharset>(table.charset);
    if (custom.format == 0) {
        for (std::size_t i = 0; i + 1 < custom.data.size(); i += 2) {
            if (!add_work(walk, 1)) return over;
            // Glyph 0 has no entry, so the SID at byte 4 is the third entry and belongs to glyph 1
            // + 4 / 2 = 3.
            if (read_u16(custom.data, i) == sid) return {WalkResult::Continue, static_cast<std::uint16_t>(1 + i / 2)};
        }
        return invalid;
    }
    const std::size_t range_size = custom.format == 1 ? 3 : 4;
    std::uint32_t glyph = 1;
    // read_charset has checked that this many ranges fit in the data, and that they cover no more
    // glyphs than the font has, so neither the reads nor the 16-bit glyph number can overrun.
    for (std::uint32_t r = 0; r < custom.ranges; ++r) {
        if (!add_work(walk, 1)) return over;
        const std::size_t at = static_cast<std::size_t>(r) * range_size;
        const std::uint32_t first = read_u16(custom.data, at);
        const std::uint32_t left = custom.format == 1 ? custom.data[at + 2] : read_u16(custom.data, at + 2);
        // Comparing the difference avoids adding left to first. A range with first 34 and left 25
        // that starts at glyph 1 puts SID 36 at glyph 3.
        if (sid >= first && sid - first <= left) {
            return {WalkResult::Continue, static_cast<std::uint16_t>(glyph + (sid - first))};
        }
        glyph += left + 1;
    }
    return invalid;
}

// The endchar form with accent arguments: the base and the accent are
// walked as components.
WalkResult walk_accented(CharstringWalk& walk, const CffTable& table, std::uint32_t depth) {
    std::uint16_t glyphs[2] = {0, 0};  // accent, base
    for (std::uint16_t& glyph : glyphs) {
        // The operands were pushed as adx, ady, base, accent, so the accent comes off first. The
        // caller has made sure of at least four.
        const std::int32_t code = core::saturating_cast<std::int32_t>(pop(walk));
        if (code < 0 || code > 255) return WalkResult::Invalid;
        const GlyphLookup found = glyph_of_sid(walk, table, standard_encoding_sid(static_cast<std::uint8_t>(code)));
        if (found.result != WalkResult::Continue) return found.result;
        glyph = found.glyph;
    }
    walk.stack_size -= 2;  // adx, ady
    // Whatever is left below the four arguments is the glyph's width.
    if (walk.stack_size > 0 && !walk.width_seen) walk.width_seen = true;
    // The components are charstrings of their own and must start with an empty stack.
    walk.stack_size = 0;
    // Set before the components run: the endchar of the base leaves end_seen set, and without this
    // flag the first subroutine to return inside the accent would look like the end of the glyph.
    walk.seac_seen = true;
    if (depth >= CHARSTRING_MAX_DEPTH) return WalkResult::Invalid;
    // Each component goes one level deeper, so components that are accented themselves still run
    // into the depth limit.
    for (const std::uint16_t glyph : {glyphs[1], glyphs[0]}) {
        const auto charstring = cff_index_get(table.charstrings, glyph);
        if (!charstring) return WalkResult::Invalid;
        const WalkResult result = count_charstring_ops(walk, table, *charstring, depth + 1);
        if (result != WalkResult::Continue) return result;
    }
    return WalkResult::Continue;
}

// The stem hint operators: a leading odd argument is the width.
void count_stems(CharstringWalk& walk) {
    // Stems come as pairs, so five arguments are a width and two stems. The stack is left for the
    // caller to clear.
    std::size_t n = walk.stack_size;
    if (n % 2 == 1 && !walk.width_seen) {
        walk.width_seen = true;
        n -= 1;
    }
    walk.stem_count += static_cast<std::uint32_t>(n / 2);
}

}  // namespace

// Codes 32 to 126 map to SIDs 1 to 95, so 65 gives 34. Codes below 32 and from 127 to 160 have no
// glyph and give 0.
std::uint16_t standard_encoding_sid(std::uint8_t code) {
    if (code >= 32 && code <= 126) return static_cast<std::uint16_t>(code - 31);
    if (code >= 161) return STANDARD_HIGH[code - 161];
    return 0;
}

CharstringWalk start_charstring_walk(const CffTable& table, std::uint16_t glyph_id, std::uint64_t limit) {
    CharstringWalk walk;
    walk.limit = limit;
    walk.glyph_id = glyph_id;
    // A name-keyed font has one set of local subroutines, ready at once. For a CID-keyed font the
    // search costs counted work, so it waits for the first local call.
    if (const auto* subrs = std::get_if<CffIndex>(&table.local_subrs)) {
        walk.local_subrs = *subrs;
        walk.local_subrs_looked_up = true;
    }
    return walk;
}

WalkResult count_charstring_ops(CharstringWalk& walk, const CffTable& table, CffBytes charstring,
                                std::uint32_t depth) {
    using R = WalkResult;
    // Entering costs one unit, so calls to empty subroutines are not free. A charstring of 139 139
    // 21 14 counts 5: one for entering, two operands, a move and the end.
    if (!add_work(walk, 1)) return R::OverLimit;
    const std::size_t size = charstring.size();
    std::size_t pos = 0;
    while (pos < size) {
        if (!add_work(walk, 1)) return R::OverLimit;
        const std::uint8_t b = charstring[pos];
        const std::size_t left = size - pos - 1;
        if (b == 28) {
            if (left < 2) return R::Invalid;
            if (!push(walk, static_cast<std::int16_t>(read_u16(charstring, pos + 1)))) return R::Invalid;
            pos += 3;
            continue;
        }
        if (b == 255) {
            if (left < 4) return R::Invalid;
            // A 16.16 fixed-point number: the bytes 00 01 80 00 give 98304 / 65536 = 1.5.
            const auto fixed = static_cast<std::int32_t>((read_u16(charstring, pos + 1) << 16) | read_u16(charstring, pos + 3));
            if (!push(walk, static_cast<float>(fixed) / 65536.0f)) return R::Invalid;
            pos += 5;
            continue;
        }
        if (b >= 32 && b <= 246) {
            if (!push(walk, static_cast<float>(b) - 139.0f)) return R::Invalid;
            pos += 1;
            continue;
        }
        if (b >= 247 && b <= 254) {
            if (left < 1) return R::Invalid;
            const int next = charstring[pos + 1];
            const int value = b <= 250 ? (b - 247) * 256 + next + 108 : -(b - 251) * 256 - next - 108;
            if (!push(walk, static_cast<float>(value))) return R::Invalid;
            pos += 2;
            continue;
        }

        pos += 1;  // an operator
        switch (b) {
            case 1:
            case 3:
            case 18:
            case 23:
                count_stems(walk);
                walk.stack_size = 0;
                break;
            case 19:
            case 20: {
                // Operands still on the stack are stem hints given without an operator of their
                // own, so they must be added before the mask length is worked out.
                std::size_t n = walk.stack_size;
                if (n % 2 == 1) {
                    walk.width_seen = true;
                    n -= 1;
                }
                walk.stem_count += static_cast<std::uint32_t>(n / 2);
                walk.stack_size = 0;
                // The mask has one bit per stem, rounded up to whole bytes: 8 stems take 1 byte
                // and 9 take 2. The stem count has to be right, or mask bytes would be read as
                // operators.
                const std::size_t mask = (static_cast<std::size_t>(walk.stem_count) + 7) / 8;
                if (mask > size - pos) return R::Invalid;  // the mask is cut off
                pos += mask;
                break;
            }
            case 21:
                // This move takes two arguments, so a third one is the width; the one-argument
                // moves below do the same test with two.
                if (walk.stack_size == 3) walk.width_seen = true;
                walk.stack_size = 0;
                break;
            case 4:
            case 22:
                if (walk.stack_size == 2) walk.width_seen = true;
                walk.stack_size = 0;
                break;
            // Drawing operators have no effect on later counting beyond emptying the stack, so
            // their arguments are not checked.
            case 5: case 6: case 7: case 8:
            case 24: case 25: case 26: case 27:
            case 30: case 31:
                walk.stack_size = 0;
                break;
            case 10:
            case 29: {
                // The stack stays: the subroutine works on the caller's operands.
                if (depth >= CHARSTRING_MAX_DEPTH) return R::Invalid;
                if (walk.stack_size == 0) return R::Invalid;
                const float number = pop(walk);
                // Written as a negated range test so that NaN would fail it too; the cast to a
                // 32-bit integer below is defined only inside this range.
                if (!(number >= -2147483648.0f && number < 2147483648.0f)) return R::Invalid;
                const CffIndex* subrs = &table.global_subrs;
                if (b == 10) {
                    if (!walk.local_subrs_looked_up) {
                        const auto* cid = std::get_if<CidFontData>(&table.local_subrs);
                        if (cid && !find_cid_local_subrs(walk, table, *cid)) return R::OverLimit;
                        walk.local_subrs_looked_up = true;
                    }
                    if (!walk.local_subrs) return R::Invalid;
                    subrs = &*walk.local_subrs;
                }
                // Added in 64 bits, because an operand near the 32-bit maximum plus the bias would
                // overflow.
                const std::int64_t index = static_cast<std::int64_t>(static_cast<std::int32_t>(number)) + subr_bias(*subrs);
                if (index < 0 || index > 0xFFFF) return R::Invalid;
                const auto subr = cff_index_get(*subrs, static_cast<std::uint32_t>(index));
                if (!subr) return R::Invalid;
                const R result = count_charstring_ops(walk, table, *subr, depth + 1);
                if (result != R::Continue) return result;
                // An endchar inside the subroutine ends the glyph for its callers too, so nothing
                // may follow the call. The test is off once an accented glyph has been met, as
                // end_seen may then come from a component.
                if (walk.end_seen && !walk.seac_seen) return pos == size ? R::Continue : R::Invalid;
                break;
            }
            case 11:
                // Also ends a charstring that was not called as a subroutine; bytes after it are
                // not looked at.
                return R::Continue;
            case 12: {
                if (pos >= size) return R::Invalid;
                const std::uint8_t escape = charstring[pos++];
                if (escape < 34 || escape > 37) return R::Invalid;  // only the flex operators
                walk.stack_size = 0;
                break;
            }
            case 14: {
                const std::size_t n = walk.stack_size;
                // Four arguments ask for an accented glyph; a fifth is accepted as the width if
                // none has been seen yet.
                if (n == 4 || (n == 5 && !walk.width_seen)) {
                    const R result = walk_accented(walk, table, depth);
                    if (result != R::Continue) return result;
                } else if (n == 1 && !walk.width_seen) {
                    walk.width_seen = true;
                }
                walk.stack_size = 0;
                // Bytes after the end operator make the charstring invalid.
                if (pos != size) return R::Invalid;
                walk.end_seen = true;
                return R::Continue;
            }
            default:
                return R::Invalid;  // 0, 2, 9, 13, 15, 16, 17
        }
    }
    // Running out of bytes without a return or an endchar is accepted.
    return R::Continue;
}

// Gives 0 for a glyph without a charstring and limit + 1 when the limit was passed. An invalid
// charstring is not reported as such: the result is the work counted up to the point where the
// walk stopped.
std::uint64_t charstring_work(const CffTable& table, std::uint16_t glyph_id, std::uint64_t limit) {
    const auto charstring = cff_index_get(table.charstrings, glyph_id);
    if (!charstring) return 0;
    CharstringWalk walk = start_charstring_walk(table, glyph_id, limit);
    (void)count_charstring_ops(walk, table, *charstring, 0);
    return walk.count;
}

}  // namespace quillmere::io
