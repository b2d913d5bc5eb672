#pragma once
// What the readers and writers of our own text formats share: a text split
// once into line ranges, tokens as slices of it, the header line, keyword
// lines, number tokens and the writers' plain decimal output. Every reading
// error is a FormatError naming its line.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere_core/numbers.hpp"
#include "quillmere_text/error_message.hpp"
#include "quillmere_text/utf8.hpp"

namespace quillmere::io {

using text::ErrorMessage;
using text::FormatError;
using text::TextFileKind;

// A text read line by line. Lines are found as they are read, so that the
// bookkeeping stays the same size whatever the text holds. The text is not
// owned: whoever holds a TextLines keeps the text alive and unchanged.
// A text that comes in pieces while it is read from its file, and how far
// it has come: its lines are read as they come. Past `ahead` bytes beyond
// what its reader has let go, the file's reading waits, unless the reader
// waits for it.
class TextArrival {
public:
    explicit TextArrival(std::size_t size, std::size_t ahead = std::numeric_limits<std::size_t>::max());
    TextArrival(const TextArrival&) = delete;
    TextArrival& operator=(const TextArrival&) = delete;

    std::size_t size() const { return size_; }
    // Where the text ends: its size, or where its reading stopped short.
    std::size_t end() const { return end_.load(std::memory_order_acquire); }
    // The bytes in place, from the text's start.
    std::size_t available() const { return arrived_.load(std::memory_order_acquire); }
    // Waits until more than `have` bytes are in place or the text has ended.
    std::size_t wait_past(std::size_t have) const;
    // The reader needs nothing before `offset` again.
    void let_go(std::size_t offset);

    // The file's side: the bytes up to `offset` are in place; `ended` when
    // no more will come (short of the size if the reading stopped short).
    void arrived(std::size_t offset, bool ended = false);
    // Waits while the file's reading is too far ahead of the reader and
    // the reader does not wait for bytes not yet in place; false once the
    // reader has stopped.
    bool wait_for_room(std::size_t offset) const;
    // The reader is gone: the file's reading ends.
    void stop();

private:
    std::size_t size_;
    std::size_t ahead_;
    std::atomic<std::size_t> arrived_{0};
    std::atomic<std::size_t> end_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    mutable bool waiting_ = false;  // the reader waits for bytes
    mutable std::size_t waiting_past_ = 0;  // past this many
    std::size_t let_go_ = 0;
    bool stopped_ = false;
};

struct TextLines {
    std::string_view text;
    // Where the next line starts; past the text's end when none is left.
    std::size_t at = 0;
    // Also the number of lines consumed, the 1-based number of the last one read.
    std::size_t next = 0;
    // When the text is still coming; it outlives the lines.
    const TextArrival* arrival = nullptr;
};

inline constexpr std::size_t no_byte_limit = std::numeric_limits<std::size_t>::max();

// Lines end at line feeds, each without a carriage return before its line
// feed; a byte-order mark at the very start is skipped.
TextLines make_text_lines(std::string_view text, const TextArrival* arrival = nullptr);
// Where the bytes known to be in place end: rows read with look-ahead stop there.
const char* readable_end(const TextLines& lines);

// The next line as written and advances, or FileUnexpectedEnd.
std::expected<std::string_view, FormatError> next_line(TextLines& lines);
// The next line without consuming it.
std::optional<std::string_view> peek_line(const TextLines& lines);
bool lines_left(const TextLines& lines);
// Where the next line starts, or the text's length when none is left: what
// a step's byte limit is compared with.
std::size_t next_line_offset(const TextLines& lines);
// The line an error of the line being read stands at: lines consumed, at least 1.
std::uint64_t current_line(const TextLines& lines);
// The stop point test: the next line starts at or past the limit.
bool limit_reached(const TextLines& lines, std::size_t limit);
// start + 524,288, or no limit when that overflows.
std::size_t step_limit(std::size_t start);

FormatError error_at(std::uint64_t line, ErrorMessage message);
// At the line being read.
FormatError error_here(const TextLines& lines, ErrorMessage message);
// At the number the missing line would have.
FormatError unexpected_end(const TextLines& lines);

// White space is the Unicode White_Space set; a byte sequence that is not
// valid UTF-8 is never white space.
std::size_t white_space_length(std::string_view text, std::size_t pos);
// The program's one UTF-8 decoder lives with the texts.
using text::is_valid_utf8;
using text::lossy_utf8;
using text::trim_white_space;
bool is_blank(std::string_view text);

inline bool is_ascii_space(std::uint8_t c) { return c == 0x20 || (c >= 0x09 && c <= 0x0D); }

// Tokens of a line one at a time: longest runs of non-white-space.
class Tokens {
public:
    explicit Tokens(std::string_view line) : rest_(line) {}
    // Inline: the cel rows call it for every cell of a drawing.
    std::optional<std::string_view> next() {
        const std::size_t size = rest_.size();
        std::size_t pos = 0;
        while (pos < size) {
            const auto c = static_cast<std::uint8_t>(rest_[pos]);
            const std::size_t n = c < 0x80 ? (is_ascii_space(c) ? 1 : 0) : white_space_length(rest_, pos);
            if (n == 0) break;
            pos += n;
        }
        if (pos == size) {
            rest_ = {};
            return std::nullopt;
        }
        const std::size_t start = pos;
        while (pos < size) {
            // A byte inside a longer character never starts white space.
            const auto c = static_cast<std::uint8_t>(rest_[pos]);
            if (c < 0x80 ? is_ascii_space(c) : white_space_length(rest_, pos) != 0) break;
            ++pos;
        }
        const std::string_view token = rest_.substr(start, pos - start);
        rest_.remove_prefix(pos);
        return token;
    }
    // Consumes nothing.
    std::size_t count() const;

private:
    std::string_view rest_;
};

std::optional<std::string_view> first_token(std::string_view line);
bool first_token_is(std::string_view line, std::string_view word);

// A line's first N tokens kept, and how many it has in all: a longer line is
// counted only, so its reader can refuse it by the count.
template <std::size_t N>
struct FirstTokens {
    std::array<std::string_view, N> tokens{};
    std::size_t count = 0;
};
template <std::size_t N>
FirstTokens<N> first_tokens(std::string_view line) {
    FirstTokens<N> first;
    Tokens reader(line);
    while (auto token = reader.next()) {
        if (first.count < N) first.tokens[first.count] = *token;
        ++first.count;
    }
    return first;
}

// The few values of a keyword line.
inline constexpr std::size_t max_keyword_values = 5;
struct KeywordValues {
    std::array<std::string_view, max_keyword_values> items{};
    std::size_t count = 0;
    std::string_view operator[](std::size_t i) const { return items[i]; }
    std::size_t size() const { return count; }
};

// The keyword line's values, exactly count of them (at most five).
std::expected<KeywordValues, FormatError> expect_keyword(TextLines& lines, std::string_view keyword,
                                                         std::size_t count);

// The header's version, gated by the newest one the reader knows.
std::expected<std::uint32_t, FormatError> read_format_header(TextLines& lines,
                                                             std::string_view word,
                                                             TextFileKind kind,
                                                             std::uint32_t newest);

// Digits after an optional "+" (and "-" for the signed kind); none when
// the token is anything else or out of range.
std::optional<std::uint64_t> parse_u64(std::string_view token);
std::optional<std::uint32_t> parse_u32(std::string_view token);
std::optional<std::int32_t> parse_i32(std::string_view token);
std::optional<std::int32_t> parse_i32(std::string_view token, std::int32_t min, std::int32_t max);

// The same, failing with FileBadNumber quoting the token at the line given.
std::expected<std::uint64_t, FormatError> read_u64_token(std::uint64_t line, std::string_view token);
std::expected<std::uint32_t, FormatError> read_u32_token(std::uint64_t line, std::string_view token);
std::expected<std::int32_t, FormatError> read_i32_token(std::uint64_t line, std::string_view token);

// A keyword line with one value read as a count.
std::expected<std::uint64_t, FormatError> read_count_line(TextLines& lines, std::string_view keyword);

// The first three U+0020 blanks cut a layer or tag line; the rest is the
// name. Missing pieces are empty.
struct BlankPieces {
    std::array<std::string_view, 3> words{};
    std::string_view rest;
};
BlankPieces cut_at_blanks(std::string_view line);

// Line feeds and carriage returns become blanks.
std::string sanitize_name(std::string_view name);

// Plain decimal, "-" only for negatives.
void append_number(std::string& out, std::uint64_t value);
void append_number(std::string& out, std::int64_t value);
inline void append_number(std::string& out, std::uint32_t value) {
    append_number(out, static_cast<std::uint64_t>(value));
}
inline void append_number(std::string& out, std::int32_t value) {
    append_number(out, static_cast<std::int64_t>(value));
}
// Products of counts that stop at the largest value instead of wrapping.
using core::saturating_mul;

}  // namespace quillmere::io
