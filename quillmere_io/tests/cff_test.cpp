#include <gtest/gtest.h>

#include <cmath>

#include "cff_builder.hpp"
#include "quillmere_io/import_font/cff_table.hpp"
#include "quillmere_io/import_font/charstrings.hpp"

namespace quillmere::io {
namespace {

using namespace cff_test;

std::optional<CffTable> read(const Bytes& table) { return read_cff_table(table); }

// A table with the bytes it points into.
struct Built {
    Bytes bytes;
    std::optional<CffTable> table;
};

Built built(const CffLayout& layout) {
    Built b{build_cff(layout), std::nullopt};
    b.table = read_cff_table(b.bytes);
    return b;
}

// --- INDEX ---------------------------------------------------------------------

TEST(CffIndex, Reading) {
    {
        const Bytes empty{0, 0, 0xAA};
        std::size_t pos = 0;
        const auto index = read_cff_index(empty, pos);
        ASSERT_TRUE(index);
        EXPECT_EQ(pos, 2u);
        EXPECT_TRUE(index->empty());
    }
    {
        const Bytes two = concat({index({{1, 2, 3}, {}}), {0xEE}});
        std::size_t pos = 0;
        const auto index = read_cff_index(two, pos);
        ASSERT_TRUE(index);
        EXPECT_EQ(pos, two.size() - 1);
        EXPECT_EQ(index->size(), 2u);
        EXPECT_TRUE(std::ranges::equal(*cff_index_get(*index, 0), Bytes{1, 2, 3}));
        EXPECT_TRUE(cff_index_get(*index, 1)->empty());  // objects may be empty
        EXPECT_FALSE(cff_index_get(*index, 2));
    }
    struct Refused {
        const char* what;
        Bytes bytes;
    };
    const Refused refused[] = {
        {"one byte", {0}},
        {"count without offset size", {0, 1}},
        {"offset size 0", {0, 1, 0, 1, 1}},
        {"offset size 5", {0, 1, 5, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"offsets cut off", {0, 2, 1, 1, 2}},
        {"data cut off", {0, 1, 1, 1, 4, 0xAA, 0xBB}},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.what);
        std::size_t pos = 0;
        EXPECT_FALSE(read_cff_index(r.bytes, pos));
    }
}

TEST(CffIndex, ObjectsWithBadOffsetsDoNotExist) {
    // Offsets (1-based into the data): object 0 is 1..3, object 1 runs
    // backwards 3..2, object 2 starts at 0, object 3 reaches past the data.
    const Bytes bytes{0, 4, 1, 1, 3, 2, 0, 9, 0xA, 0xB, 0xC, 0xD};
    std::size_t pos = 0;
    // The last offset (9) says eight bytes of data; only four are there.
    EXPECT_FALSE(read_cff_index(bytes, pos));
    const Bytes fitting{0, 4, 1, 1, 3, 2, 4, 5, 0xA, 0xB, 0xC, 0xD};
    pos = 0;
    auto index = read_cff_index(fitting, pos);
    ASSERT_TRUE(index);
    EXPECT_TRUE(cff_index_get(*index, 0));
    EXPECT_FALSE(cff_index_get(*index, 1));  // end before start
    EXPECT_TRUE(cff_index_get(*index, 2));   // 2..4 is fine
    const Bytes zero_offset{0, 2, 1, 0, 2, 3, 0xA, 0xB};
    pos = 0;
    index = read_cff_index(zero_offset, pos);
    ASSERT_TRUE(index);
    EXPECT_FALSE(cff_index_get(*index, 0));
    EXPECT_TRUE(cff_index_get(*index, 1));
    const Bytes last_zero{0, 1, 1, 1, 0};
    pos = 0;
    index = read_cff_index(last_zero, pos);
    ASSERT_TRUE(index);
    EXPECT_TRUE(index->empty());  // a last offset of 0 makes the INDEX empty
}

// --- DICT ----------------------------------------------------------------------

TEST(CffDict, OperatorsAndOperands) {
    const Bytes dict{
        139,              // 0
        28,  0x80, 0x00,  // -32768
        29,  0x00, 0x01, 0x00, 0x00,  // 65536
        247, 0,           // 108
        254, 255,         // -1131
        17,               // operator 17
        12,  30,          // operator 1230, no operands
        32,  5,           // -107, operator 5
        12,               // a lone escape ends the DICT
    };
    std::size_t pos = 0;
    const auto first = next_dict_operator(dict, pos);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->op, 17);
    const auto operands = parse_dict_operands(CffBytes(dict).subspan(first->operands_begin, first->operands_end - first->operands_begin));
    ASSERT_TRUE(operands);
    EXPECT_EQ(*operands, (std::vector<double>{0, -32768, 65536, 108, -1131}));
    const auto second = next_dict_operator(dict, pos);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->op, 1230);
    EXPECT_EQ(second->operands_begin, second->operands_end);
    const auto third = next_dict_operator(dict, pos);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->op, 5);
    EXPECT_FALSE(next_dict_operator(dict, pos));
    EXPECT_EQ(pos, dict.size());
}

TEST(CffDict, RealNumbers) {
    struct Case {
        Bytes operand;
        std::optional<double> value;
    };
    const Case cases[] = {
        {{30, 0x1A, 0x5C, 0x3F}, 0.0015},  // nibbles 1 . 5 E- 3 end
        {{30, 0xE2, 0xA2, 0x5F}, -2.25},
        {{30, 0x1B, 0x2F}, 100.0},          // 1E2
        {{30, 0x0A, 0x5F}, 0.5},
        {{30, 0x1D, 0xFF}, std::nullopt},   // nibble 13
        {{30, 0xB5, 0xFF}, std::nullopt},   // "E5" is no number
        {{30, 0xFF}, std::nullopt},         // empty text
        {{30, 0x11, 0x11}, std::nullopt},   // cut off before its end nibble
        {{30, 0x1A, 0xA1, 0xFF}, std::nullopt},  // two points
        {{30, 0x1B, 0x99, 0x9F}, INFINITY},   // 1E999 is too large to hold
    };
    for (const Case& c : cases) {
        const auto values = parse_dict_operands(c.operand);
        if (!c.value) {
            EXPECT_FALSE(values) << int(c.operand[1]);
            continue;
        }
        ASSERT_TRUE(values && values->size() == 1) << int(c.operand[1]);
        EXPECT_DOUBLE_EQ((*values)[0], *c.value);
    }
    // 65 digits are more than a real number may hold.
    Bytes long_real{30};
    for (int i = 0; i < 32; ++i) long_real.push_back(0x11);
    long_real.push_back(0x1F);
    EXPECT_FALSE(parse_dict_operands(long_real));
    long_real[33] = 0xFF;  // 64 digits pass
    EXPECT_TRUE(parse_dict_operands(long_real));
}

TEST(CffDict, AtMost48OperandsAreRead) {
    Bytes operands(60, 139);
    operands.push_back(30);  // a broken real after the 48th is never read
    operands.push_back(0xDD);
    const auto values = parse_dict_operands(operands);
    ASSERT_TRUE(values);
    EXPECT_EQ(values->size(), 48u);
}

// --- The table -------------------------------------------------------------------

TEST(CffTableRead, NameKeyedFont) {
    CffLayout layout;
    layout.charstrings = {{14}, {139, 14}, {14}};
    layout.global_subrs = {{11}};
    layout.local_subrs = {{11}, {11}};
    layout.charset = Bytes{0, 0, 5, 0, 6};  // format 0: SIDs 5 and 6
    const Built b = built(layout);
    const auto& table = b.table;
    ASSERT_TRUE(table);
    EXPECT_EQ(table->charstrings.size(), 3u);
    EXPECT_EQ(table->global_subrs.size(), 1u);
    ASSERT_FALSE(table->cid_keyed());
    EXPECT_EQ(std::get<CffIndex>(table->local_subrs).size(), 2u);
    const auto& charset = std::get<CustomCharset>(table->charset);
    EXPECT_EQ(charset.format, 0);
    EXPECT_EQ(charset.data.size(), 4u);
}

TEST(CffTableRead, CharsetsAndPrivateDict) {
    CffLayout layout;
    layout.charstrings = {{14}, {14}, {14}, {14}};
    const auto charset_of = [&](std::optional<Bytes> bytes, std::optional<std::int32_t> offset = {}) {
        CffLayout s = layout;
        s.charset = std::move(bytes);
        s.charset_offset = offset;
        return built(s);
    };
    const auto reads = [&](std::optional<Bytes> bytes, std::optional<std::int32_t> offset = {}) {
        return charset_of(std::move(bytes), offset).table.has_value();
    };
    EXPECT_TRUE(std::holds_alternative<PredefinedCharset>(charset_of(std::nullopt).table->charset));
    EXPECT_EQ(std::get<PredefinedCharset>(charset_of({}, 1).table->charset), PredefinedCharset::Expert);
    EXPECT_EQ(std::get<PredefinedCharset>(charset_of({}, 2).table->charset), PredefinedCharset::ExpertSubset);
    EXPECT_EQ(std::get<CustomCharset>(charset_of(Bytes{1, 0, 10, 2}).table->charset).ranges, 1u);      // 10..12
    EXPECT_EQ(std::get<CustomCharset>(charset_of(Bytes{1, 0, 10, 0, 0, 20, 1}).table->charset).ranges, 2u);
    EXPECT_EQ(std::get<CustomCharset>(charset_of(Bytes{2, 0, 10, 0, 2}).table->charset).format, 2);
    EXPECT_FALSE(reads(Bytes{1, 0, 10, 3}));           // covers one glyph too many
    EXPECT_FALSE(reads(Bytes{2, 0, 10, 0xFF, 0xFF}));   // count left 65535
    EXPECT_FALSE(reads(Bytes{3, 0, 10, 0, 2}));         // no format 3
    EXPECT_FALSE(reads({}, 100000));                    // past the table
    CffLayout last = layout;  // the charset ends the table: three SIDs needed, two there
    last.private_dict = false;
    last.charset = Bytes{0, 0, 5, 0, 6};
    EXPECT_FALSE(read(build_cff(last)));

    // Without a Private DICT, or with one that names no Subrs, there are no local subroutines.
    CffLayout no_private = layout;
    no_private.private_dict = false;
    const Built b = built(no_private);
    const auto& without = b.table;
    ASSERT_TRUE(without);
    EXPECT_TRUE(std::get<CffIndex>(without->local_subrs).empty());
}

TEST(CffTableRead, RefusedTables) {
    const CffLayout good;
    ASSERT_TRUE(read(build_cff(good)));
    struct Case {
        const char* what;
        Bytes table;
    };
    CffLayout v2 = good;
    v2.major = 2;
    CffLayout no_glyphs = good;
    no_glyphs.charstrings = {};
    CffLayout two_operands = good;
    two_operands.extra_top = concat({dict_int(1), dict_int(2), dict_op(17)});  // a later CharStrings entry
    CffLayout negative = good;
    negative.extra_top = concat({dict_int(-5), dict_op(17)});
    CffLayout bad_real = good;
    bad_real.extra_top = Bytes{30, 0xDF, 17};
    CffLayout past_end = good;
    past_end.extra_top = concat({dict_int(1 << 20), dict_op(17)});
    CffLayout zero = good;
    zero.extra_top = concat({dict_int(0), dict_op(17)});
    CffLayout bad_private = good;
    bad_private.extra_top = concat({dict_int(1 << 20), dict_int(10), dict_op(18)});
    CffLayout cid_without_charset = good;
    cid_without_charset.cid = true;
    cid_without_charset.font_dict_subrs = {{}};
    cid_without_charset.fd_select = {0, 0};
    CffLayout cid_predefined_charset = cid_without_charset;
    cid_predefined_charset.charset_offset = 0;
    CffLayout cid_bad_select = cid_without_charset;
    cid_bad_select.charset = Bytes{0};
    cid_bad_select.fd_select = {1, 0, 0};
    CffLayout cid_short_select = cid_bad_select;
    cid_short_select.charstrings = {{14}, {14}};
    cid_short_select.charset = Bytes{0, 0, 1};
    cid_short_select.fd_select = {0, 0};  // format 0 needs a byte per glyph
    const Case cases[] = {
        {"empty", {}},
        {"two bytes", {1, 0}},
        {"major version 2", build_cff(v2)},
        {"no charstrings", build_cff(no_glyphs)},
        {"CharStrings with two operands", build_cff(two_operands)},
        {"negative CharStrings", build_cff(negative)},
        {"CharStrings operand does not read", build_cff(bad_real)},
        {"CharStrings past the table", build_cff(past_end)},
        {"CharStrings at 0", build_cff(zero)},
        {"Private DICT past the table", build_cff(bad_private)},
        {"CID font without charset", build_cff(cid_without_charset)},
        {"CID font with a predefined charset", build_cff(cid_predefined_charset)},
        {"FDSelect format 1", build_cff(cid_bad_select)},
        {"FDSelect format 0 cut off", build_cff(cid_short_select)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(read(c.table));
    }
}

TEST(CffTableRead, LenientEntries) {
    CffLayout header3;
    header3.header_size = 3;  // read as 4
    EXPECT_TRUE(read(build_cff(header3)));
    CffLayout header6;
    header6.header_size = 6;
    EXPECT_TRUE(read(build_cff(header6)));
    // A charset entry with two operands only loses the charset.
    CffLayout charset_pair;
    charset_pair.extra_top = concat({dict_int(1), dict_int(2), dict_op(15)});
    const Built b = built(charset_pair);
    const auto& table = b.table;
    ASSERT_TRUE(table);
    EXPECT_EQ(std::get<PredefinedCharset>(table->charset), PredefinedCharset::IsoAdobe);
    // A Subrs entry that leads nowhere leaves the font without local subroutines.
    CffLayout bad_subrs;
    bad_subrs.local_subrs = {{11}};
    Bytes table_bytes = build_cff(bad_subrs);
    table_bytes.resize(table_bytes.size() - 3);  // cut the Subrs INDEX short
    const auto cut = read(table_bytes);
    ASSERT_TRUE(cut);
    EXPECT_TRUE(std::get<CffIndex>(cut->local_subrs).empty());
}

// --- Charstring walks -----------------------------------------------------------

struct Walked {
    WalkResult result;
    std::uint64_t count;
};

Walked walk(const CffTable& table, std::uint16_t glyph, std::uint64_t limit = CHARSTRING_OPERATION_LIMIT) {
    CharstringWalk w = start_charstring_walk(table, glyph, limit);
    const WalkResult result = count_charstring_ops(w, table, *cff_index_get(table.charstrings, glyph), 0);
    return {result, w.count};
}

Walked walk_one(const Bytes& charstring, CffLayout layout = {}) {
    layout.charstrings = {charstring};
    const Built b = built(layout);
    if (!b.table) {
        ADD_FAILURE() << "the table does not read";
        return {WalkResult::Invalid, 0};
    }
    return walk(*b.table, 0);
}

TEST(CharstringWalk, TokensAndOperators) {
    using R = WalkResult;
    struct Case {
        const char* what;
        Bytes charstring;
        Walked expected;
    };
    const Case cases[] = {
        {"move and end", {139, 139, 21, 14}, {R::Continue, 5}},
        {"empty charstring", {}, {R::Continue, 1}},
        {"every number form", concat({{28, 1, 0}, {255, 0, 1, 0, 0}, {247, 0}, {251, 0}, {5}}), {R::Continue, 6}},
        {"number cut off", {28, 1}, {R::Invalid, 2}},
        {"fixed number cut off", {255, 0, 0, 0}, {R::Invalid, 2}},
        {"endchar followed by more", {14, 139}, {R::Invalid, 2}},
        {"old dotsection", {12, 0, 14}, {R::Invalid, 2}},
        {"escape at the end", {12}, {R::Invalid, 2}},
        {"flex operators", {12, 35, 12, 34, 12, 36, 12, 37, 14}, {R::Continue, 6}},
        {"reserved operator 2", {2}, {R::Invalid, 2}},
        {"reserved operator 9", {139, 9}, {R::Invalid, 3}},
        {"return at the top ends the walk", {11, 0}, {R::Continue, 2}},
        // Two stems: one mask byte is skipped, here one that would read as endchar.
        {"hint mask bytes are skipped", {139, 139, 139, 139, 1, 19, 14, 14}, {R::Continue, 8}},
        // An odd first stem argument is the width: one stem, one mask byte.
        {"width before stems", {139, 139, 139, 18, 20, 0xFF, 14}, {R::Continue, 7}},
        // Hint mask arguments are stems too: 9 stems need two mask bytes.
        {"stems given to hintmask", concat({Bytes(19, 139), {19, 14, 14, 14}}), {R::Continue, 22}},
        {"mask cut off", {139, 139, 1, 19}, {R::Invalid, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Walked w = walk_one(c.charstring);
        EXPECT_EQ(w.result, c.expected.result);
        EXPECT_EQ(w.count, c.expected.count);
    }
}

TEST(CharstringWalk, StackHoldsFortyEightNumbers) {
    EXPECT_EQ(walk_one(concat({Bytes(48, 139), {14}})).result, WalkResult::Continue);
    const Walked full = walk_one(Bytes(49, 139));
    EXPECT_EQ(full.result, WalkResult::Invalid);
    EXPECT_EQ(full.count, 50u);
}

TEST(CharstringWalk, SubroutineDepth) {
    // Local subroutine i calls i + 1 (bias 107), the last one returns.
    const auto chain = [](int levels) {
        CffLayout layout;
        for (int i = 0; i < levels - 1; ++i) layout.local_subrs.push_back(concat({cs_int(i + 1 - 107), {10}}));
        layout.local_subrs.push_back({11});
        return walk_one(concat({cs_int(-107), {10, 14}}), layout);
    };
    const Walked ten = chain(10);
    EXPECT_EQ(ten.result, WalkResult::Continue);
    EXPECT_EQ(ten.count, 3u + 1u + 9u * 3u + 2u);
    EXPECT_EQ(chain(11).result, WalkResult::Invalid);
}

TEST(CharstringWalk, Subroutines) {
    using R = WalkResult;
    CffLayout layout;
    layout.local_subrs = {{14}, {139, 139, 5, 11}, {1, 11}};
    layout.global_subrs = {{139, 5, 11}};
    struct Case {
        const char* what;
        Bytes charstring;
        Walked expected;
    };
    const Case cases[] = {
        {"local then global", concat({cs_int(-106), {10}, cs_int(-107), {29, 14}}), {R::Continue, 6 + 5 + 4}},
        {"endchar in a subroutine as the last call", concat({cs_int(-107), {10}}), {R::Continue, 1 + 2 + 2}},
        {"endchar in a subroutine, then more", concat({cs_int(-107), {10, 139}}), {R::Invalid, 1 + 2 + 2}},
        {"no such subroutine", concat({cs_int(-104), {10}}), {R::Invalid, 3}},
        {"negative index", concat({cs_int(-108), {10}}), {R::Invalid, 3}},
        {"empty stack", {10}, {R::Invalid, 2}},
        // The subroutine's hstem takes the caller's two numbers: one stem,
        // so hintmask skips one mask byte.
        {"the operands stay for the subroutine", concat({{139, 139}, cs_int(-105), {10, 19, 14, 14}}),
         {R::Continue, 7 + 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Walked w = walk_one(c.charstring, layout);
        EXPECT_EQ(w.result, c.expected.result);
        EXPECT_EQ(w.count, c.expected.count);
    }
    // Without local subroutines a callsubr is invalid.
    CffLayout none;
    none.private_dict = false;
    EXPECT_EQ(walk_one(concat({cs_int(-107), {10}}), none).result, R::Invalid);
}

TEST(CharstringWalk, BiasFollowsTheSubroutineCount) {
    CffLayout layout;
    layout.global_subrs.assign(1240, Bytes{11});
    layout.global_subrs[0] = {139, 139, 139, 11};
    // With 1240 subroutines the bias is 1131: -1131 names the first.
    const Walked w = walk_one(concat({cs_int(-1131), {29, 14}}), layout);
    EXPECT_EQ(w.result, WalkResult::Continue);
    EXPECT_EQ(w.count, 1u + 2u + 5u + 1u);
}

TEST(CharstringWalk, Limits) {
    const Walked long_one = walk_one(Bytes(70000, 5));
    EXPECT_EQ(long_one.result, WalkResult::OverLimit);
    EXPECT_EQ(long_one.count, CHARSTRING_OPERATION_LIMIT + 1);
    // Three calls of a 30,000-token subroutine pass the limit together.
    CffLayout layout;
    layout.global_subrs = {concat({Bytes(30000, 5), {11}})};
    const Bytes call = concat({cs_int(-107), {29}});
    const Walked chained = walk_one(concat({call, call, call, {14}}), layout);
    EXPECT_EQ(chained.result, WalkResult::OverLimit);
    EXPECT_EQ(chained.count, CHARSTRING_OPERATION_LIMIT + 1);
    // Exactly at the limit is still fine.
    const Walked exact = walk_one(Bytes(65535, 5));
    EXPECT_EQ(exact.result, WalkResult::Continue);
    EXPECT_EQ(exact.count, CHARSTRING_OPERATION_LIMIT);
    EXPECT_EQ(charstring_work(*read(build_cff({})), 5), 0u);  // a glyph without charstring
}

TEST(CharstringWalk, AccentedCharacterWithStandardCharset) {
    // 149 glyphs; glyph 148 (SID 148, standard code 250) has ten tokens,
    // glyph 34 (SID 34, code 65 "A") one, the others none.
    CffLayout layout;
    layout.charstrings.assign(149, Bytes{});
    layout.charstrings[148] = concat({Bytes(9, 139), {14}});
    layout.charstrings[34] = {14};
    layout.charstrings[0] = concat({cs_int(0), cs_int(0), cs_int(250), cs_int(65), {14}});
    const Built b = built(layout);
    ASSERT_TRUE(b.table);
    const Walked w = walk(*b.table, 0);
    EXPECT_EQ(w.result, WalkResult::Continue);
    EXPECT_EQ(w.count, (1u + 5u) + (1u + 10u) + (1u + 1u));
    // With a width in front (five arguments, no width seen yet) as well.
    layout.charstrings[0] = concat({cs_int(500), cs_int(0), cs_int(0), cs_int(250), cs_int(65), {14}});
    EXPECT_EQ(walk(*read(build_cff(layout)), 0).count, (1u + 6u) + (1u + 10u) + (1u + 1u));

    // Codes outside 0..255 and glyphs past the font are invalid.
    layout.charstrings[0] = concat({cs_int(0), cs_int(0), cs_int(250), cs_int(256), {14}});
    EXPECT_EQ(walk(*read(build_cff(layout)), 0).result, WalkResult::Invalid);
    layout.charstrings.resize(100);
    layout.charstrings[0] = concat({cs_int(0), cs_int(0), cs_int(250), cs_int(65), {14}});
    EXPECT_EQ(walk(*read(build_cff(layout)), 0).result, WalkResult::Invalid);
}

TEST(CharstringWalk, AccentedCharacterWithCustomCharset) {
    // Format 0 charset: glyphs 1, 2, 3 hold SIDs 148, 34, 7. Looking up
    // SID 34 reads two entries, SID 148 one.
    CffLayout layout;
    layout.charstrings = {concat({cs_int(0), cs_int(0), cs_int(250), cs_int(65), {14}}), {139, 14}, {14}, {14}};
    layout.charset = Bytes{0, 0, 148, 0, 34, 0, 7};
    const Built b = built(layout);
    ASSERT_TRUE(b.table);
    const Walked w = walk(*b.table, 0);
    EXPECT_EQ(w.result, WalkResult::Continue);
    EXPECT_EQ(w.count, (1u + 5u) + 2u + 1u + (1u + 2u) + (1u + 1u));
    // Format 1: one range of SIDs 33..35 from glyph 1, so SID 34 is glyph 2.
    layout.charstrings = {concat({cs_int(0), cs_int(0), cs_int(66), cs_int(65), {14}}), {14}, {139, 139, 14}, {14}};
    layout.charset = Bytes{1, 0, 33, 2};
    const Walked ranged = walk(*read(build_cff(layout)), 0);
    EXPECT_EQ(ranged.result, WalkResult::Continue);
    // Code 66 "B" is SID 35, glyph 3; code 65 is glyph 2.
    EXPECT_EQ(ranged.count, (1u + 5u) + 1u + 1u + (1u + 1u) + (1u + 3u));
    // A SID the charset lacks.
    layout.charstrings[0] = concat({cs_int(0), cs_int(0), cs_int(67), cs_int(65), {14}});
    EXPECT_EQ(walk(*read(build_cff(layout)), 0).result, WalkResult::Invalid);
}

TEST(CharstringWalk, CidKeyedLocalSubroutines) {
    // Glyph 0 uses Font DICT 0 (no Subrs), glyphs 1 and 2 Font DICT 1.
    CffLayout layout;
    layout.cid = true;
    const Bytes calls = concat({cs_int(-107), {10, 14}});
    layout.charstrings = {calls, calls, {14}};
    layout.charset = Bytes{0, 0, 1, 0, 2};
    layout.font_dict_subrs = {{}, {{11}}};
    layout.fd_select = concat({{3}, be(2, 2), be(0, 2), {0}, be(1, 2), {1}, be(3, 2)});
    const Built b = built(layout);
    ASSERT_TRUE(b.table);
    const CffTable* table = &*b.table;
    ASSERT_TRUE(table->cid_keyed());
    // Walking: 3 for the call, 2 ranges, an 11-byte Font DICT, a 6-byte
    // Private DICT, 2 for the subroutine, 1 for endchar.
    const Walked one = walk(*table, 1);
    EXPECT_EQ(one.result, WalkResult::Continue);
    EXPECT_EQ(one.count, 3u + 2u + 11u + 6u + 2u + 1u);
    const Walked zero = walk(*table, 0);
    EXPECT_EQ(zero.result, WalkResult::Invalid);
    EXPECT_EQ(zero.count, 3u + 1u + 11u + 6u);

    // Format 0 FDSelect: one Font DICT number per glyph.
    layout.fd_select = {0, 1, 1, 0};
    const Built by_glyph = built(layout);
    ASSERT_TRUE(by_glyph.table);
    EXPECT_EQ(walk(*by_glyph.table, 0).count, 3u + 11u + 6u + 2u + 1u);
}

}  // namespace
}  // namespace quillmere::io
