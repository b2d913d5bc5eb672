/*
 * Cuts a text into lines, tokens and numbers, handing out views into the caller's buffer, which
 * must outlive them. A TextLines cursor moves forward by next_line, and the keyword and header
 * readers build on that, reporting failures with the number of the line they took. The text may
 * still be arriving from another thread: a TextArrival then tells how many bytes are in place, and
 * the line search waits when it needs more. In return the reading thread asks wait_for_room before
 * going on, and let_go frees that room.
 */
#include "quillmere_io/tokeniser.hpp"

#include <charconv>
#include <cstring>
#include <utility>

namespace quillmere::io {
namespace {

constexpr std::size_t step_bytes = 524'288;

// Accepts decimal digits only, at least one, and gives nothing when the value would pass 64 bits.
// Signs are left to the callers.
std::optional<std::uint64_t> parse_digits(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, since the product itself could wrap. At 1844674407370955161 a
        // next digit 5 gives a bound of exactly that value and passes; a 6 lowers the bound by one
        // and is refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace

// The end starts as the full size and changes only when the reading reports that it ended.
TextArrival::TextArrival(std::size_t size, std::size_t ahead) : size_(size), ahead_(ahead), end_(size) {}

// Blocks until more than `have` bytes are in place or the text has ended, and returns how many
// there are. The result can equal `have`, which tells the caller that nothing more will come.
std::size_t TextArrival::wait_past(std::size_t have) const {
    std::unique_lock lock(mutex_);
    waiting_ = true;
    waiting_past_ = have;
    // Wakes a reading thread held in wait_for_room, which may now go past its allowance. Without
    // this each side could wait for the other, as when one line is longer than the allowance.
    changed_.notify_all();
    changed_.wait(lock, [&] { return available() > have || available() >= end(); });
    waiting_ = false;
    return available();
}

void TextArrival::let_go(std::size_t offset) {
    std::lock_guard lock(mutex_);
    // The mark only moves forward; an earlier or equal offset changes nothing and wakes nobody.
    if (offset <= let_go_) return;
    let_go_ = offset;
    changed_.notify_all();
}

// `offset` is the total in place since the start of the text, not the size of the latest piece.
void TextArrival::arrived(std::size_t offset, bool ended) {
    // Held while storing, so a reader between checking its condition and going to sleep cannot
    // miss the notification.
    std::lock_guard lock(mutex_);
    // The end first: a reader that sees every byte in place sees where they end.
    if (ended) end_.store(offset, std::memory_order_release);
    arrived_.store(offset, std::memory_order_release);
    changed_.notify_all();
}

// Called by the reading thread before it fills the text up to `offset`. Returns true when it may
// go on and false once stop has been called.
bool TextArrival::wait_for_room(std::size_t offset) const {
    std::unique_lock lock(mutex_);
    // Once the bytes it waits for are in place, the reader may be slow to
    // wake: the reading goes on only as far as it may.
    changed_.wait(lock, [&] {
        // With ahead_ at 50 and let_go_ at 100, offset 150 passes and 151 waits. The min keeps the
        // unsigned difference at 0 when the reader has let go of more than `offset`.
        return stopped_ || (waiting_ && available() <= waiting_past_) || offset - std::min(offset, let_go_) <= ahead_;
    });
    return !stopped_;
}

// Releases only wait_for_room. A reader in wait_past does not look at stopped_ and still needs
// arrived to report the end.
void TextArrival::stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
}

TextLines make_text_lines(std::string_view text, const TextArrival* arrival) {
    // Waits for the third byte or the end of the text, as the mark cannot be judged on fewer.
    if (arrival != nullptr && arrival->available() < 3) arrival->wait_past(2);
    // The text has its full size while its bytes are still coming, so the count in place is
    // checked before they are compared.
    const bool mark = text.size() >= 3 && (arrival == nullptr || arrival->available() >= 3) &&
                      text.substr(0, 3) == "\xEF\xBB\xBF";
    return TextLines{text, mark ? std::size_t{3} : 0, 0, arrival};
}

const char* readable_end(const TextLines& lines) {
    const std::size_t end = lines.arrival ? lines.arrival->available() : lines.text.size();
    return lines.text.data() + end;
}

namespace {

// Where the text ends: short of its size when its reading stopped short.
std::size_t text_size(const TextLines& lines) {
    return lines.arrival ? std::min(lines.text.size(), lines.arrival->end()) : lines.text.size();
}

// Past the end, not at it: a cursor equal to the size still has one empty line. For "a\n" it goes
// 0, 2, 3, giving "a" and then "".
bool no_line_left(const TextLines& lines) { return lines.at > text_size(lines); }

// Where the line starting at `start` ends: its line feed, or the text's end.
// A text still coming is searched only where its bytes are in place.
std::size_t line_end(const TextLines& lines, std::size_t start) {
    const std::string_view text = lines.text;
    std::size_t have = lines.arrival ? lines.arrival->available() : text.size();
    // Start of the part not yet searched, so a line that comes in many pieces is not scanned again
    // from its beginning.
    std::size_t from = start;
    for (;;) {
        const std::size_t end = std::min(have, text_size(lines));
        const void* found = from < end ? std::memchr(text.data() + from, '\n', end - from) : nullptr;
        if (found) return static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        if (end >= text_size(lines)) return std::max(start, end);
        from = std::max(from, end);
        // Reached only with an arrival: without one the search already covers the whole text and
        // has returned above. Waiting past `have` ensures that the next round sees more bytes or
        // the end.
        have = lines.arrival->wait_past(have);
    }
}

// The next line and where the one after it starts.
std::pair<std::string_view, std::size_t> line_at(const TextLines& lines) {
    const std::string_view text = lines.text;
    const std::size_t start = lines.at;
    const std::size_t end = line_end(lines, start);
    std::size_t content_end = end;
    // Drops one carriage return, also at the end of a text without a final line feed. The first
    // test keeps an empty line at offset 0 from looking at the byte before the text.
    if (content_end > start && text[content_end - 1] == '\r') --content_end;
    // Steps over the line feed, or one past the end after the last line, which is what
    // no_line_left tests for.
    return {text.substr(start, content_end - start), end + 1};
}

}  // namespace

// At the end it fails without moving the cursor, so repeated calls give the same error. Otherwise
// it may block until the line is complete.
std::expected<std::string_view, FormatError> next_line(TextLines& lines) {
    if (no_line_left(lines)) return std::unexpected(unexpected_end(lines));
    const auto [line, after] = line_at(lines);
    lines.at = after;
    ++lines.next;
    return line;
}

// Leaves the cursor alone, so a following next_line searches for the same line end again. It may
// block just as next_line does.
std::optional<std::string_view> peek_line(const TextLines& lines) {
    if (no_line_left(lines)) return std::nullopt;
    return line_at(lines).first;
}

bool lines_left(const TextLines& lines) { return !no_line_left(lines); }

// After the last line the cursor stands one past the end, so the text's end is given instead.
std::size_t next_line_offset(const TextLines& lines) { return no_line_left(lines) ? text_size(lines) : lines.at; }

// The number, from 1, of the line last taken; before any is taken it is 1 as well.
std::uint64_t current_line(const TextLines& lines) {
    return lines.next == 0 ? 1 : static_cast<std::uint64_t>(lines.next);
}

// Compares where the next line starts, so a line that begins before the limit is still read whole.
bool limit_reached(const TextLines& lines, std::size_t limit) { return next_line_offset(lines) >= limit; }

std::size_t step_limit(std::size_t start) {
    // Compared by subtraction, so the sum is never formed where it would pass no_byte_limit.
    return start > no_byte_limit - step_bytes ? no_byte_limit : start + step_bytes;
}

FormatError error_at(std::uint64_t line, ErrorMessage message) { return FormatError{line, std::move(message)}; }

// Names the line last taken, so it fits errors found after next_line has returned that line.
FormatError error_here(const TextLines& lines, ErrorMessage message) {
    return error_at(current_line(lines), std::move(message));
}

FormatError unexpected_end(const TextLines& lines) {
    return error_at(static_cast<std::uint64_t>(lines.next) + 1, text::ErrorMessageKind::FileUnexpectedEnd);
}

// The length in bytes of the white space character at `pos`, such as 3 for U+3000. A broken
// sequence gives 0, like any other character.
std::size_t white_space_length(std::string_view text, std::size_t pos) {
    std::size_t end = pos;
    const std::optional<char32_t> c = text::decode_utf8_at(text, end);
    return c && text::is_white_space(*c) ? end - pos : 0;
}

bool is_blank(std::string_view text) { return text::trim_white_space(text).empty(); }

std::size_t Tokens::count() const {
    // Counting uses up a copy, so the caller's position stays where it was.
    Tokens copy = *this;
    std::size_t n = 0;
    while (copy.next()) ++n;
    return n;
}

std::optional<std::string_view> first_token(std::string_view line) { return Tokens(line).next(); }

bool first_token_is(std::string_view line, std::string_view word) {
    const auto token = first_token(line);
    return token && *token == word;
}

std::expected<KeywordValues, FormatError> expect_keyword(TextLines& lines, std::string_view keyword,
                                                         std::size_t count) {
    // Checked before anything is read, as `count` bounds how far values.items is filled.
    if (count > max_keyword_values) text::fail();
    auto line = next_line(lines);
    if (!line) return std::unexpected(line.error());
    Tokens tokens(*line);
    const auto first = tokens.next();
    // A blank line has no first token and gets the same error as a wrong keyword. The line is used
    // up either way.
    if (!first || *first != keyword) {
        return std::unexpected(error_here(lines, ErrorMessage::file_expected(std::string(keyword))));
    }
    KeywordValues values;
    while (auto token = tokens.next()) {
        // Tested before storing, so a surplus token is refused and never written past `count`.
        if (values.count == count) {
            return std::unexpected(
                error_here(lines, ErrorMessage::file_value_count(std::string(keyword), count)));
        }
        values.items[values.count++] = *token;
    }
    if (values.count != count) {
        return std::unexpected(error_here(lines, ErrorMessage::file_value_count(std::string(keyword), count)));
    }
    return values;
}

std::expected<std::uint32_t, FormatError> read_format_header(TextLines& lines, std::string_view word,
                                                             TextFileKind kind, std::uint32_t newest) {
    auto line = next_line(lines);
    if (!line) return std::unexpected(line.error());
    Tokens tokens(*line);
    const auto first = tokens.next();
    const auto second = tokens.next();
    // 0 is no version, and stands for a token that is not one too.
    const std::uint32_t version = second ? parse_u32(*second).value_or(0) : 0;
    // The kind is judged before the age, so a wrong first word gives file_not_of_kind however high
    // the version is.
    if (!first || *first != word || version == 0) {
        return std::unexpected(error_here(lines, ErrorMessage::file_not_of_kind(kind)));
    }
    if (version > newest) return std::unexpected(error_here(lines, ErrorMessage::file_needs_newer(kind, version)));
    return version;
}

std::optional<std::uint64_t> parse_u64(std::string_view token) {
    // Drops a single plus; a second one, or a minus, then fails as a non-digit.
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    return parse_digits(token);
}

std::optional<std::uint32_t> parse_u32(std::string_view token) {
    const auto value = parse_u64(token);
    if (!value || *value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

std::optional<std::int32_t> parse_i32(std::string_view token) {
    bool negative = false;
    if (!token.empty() && (token.front() == '+' || token.front() == '-')) {
        negative = token.front() == '-';
        token.remove_prefix(1);
    }
    const auto magnitude = parse_digits(token);
    if (!magnitude) return std::nullopt;
    // The negative side reaches one further: -2147483648 is accepted and 2147483648 is not.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
    if (*magnitude > limit) return std::nullopt;
    // Negated in 64 bits, as 2147483648 has no 32-bit signed form until its sign is applied.
    const auto wide = static_cast<std::int64_t>(*magnitude);
    return static_cast<std::int32_t>(negative ? -wide : wide);
}

// Both bounds are inclusive, and a number outside them gives nothing, just like a token that is no
// number.
std::optional<std::int32_t> parse_i32(std::string_view token, std::int32_t min, std::int32_t max) {
    const auto value = parse_i32(token);
    if (!value || *value < min || *value > max) return std::nullopt;
    return value;
}

std::expected<std::uint64_t, FormatError> read_u64_token(std::uint64_t line, std::string_view token) {
    if (auto value = parse_u64(token)) return *value;
    return std::unexpected(error_at(line, ErrorMessage::file_bad_number(std::string(token))));
}

std::expected<std::uint32_t, FormatError> read_u32_token(std::uint64_t line, std::string_view token) {
    if (auto value = parse_u32(token)) return *value;
    return std::unexpected(error_at(line, ErrorMessage::file_bad_number(std::string(token))));
}

std::expected<std::int32_t, FormatError> read_i32_token(std::uint64_t line, std::string_view token) {
    if (auto value = parse_i32(token)) return *value;
    return std::unexpected(error_at(line, ErrorMessage::file_bad_number(std::string(token))));
}

std::expected<std::uint64_t, FormatError> read_count_line(TextLines& lines, std::string_view keyword) {
    auto values = expect_keyword(lines, keyword, 1);
    if (!values) return std::unexpected(values.error());
    // expect_keyword has taken the line, so current_line still names it for a bad number.
    return read_u64_token(current_line(lines), (*values)[0]);
}

// Cuts at the blank character only, not at tabs, and does not merge runs: "layer  visible locked"
// gives "layer", "", "visible" and the rest "locked". What follows the third blank is kept
// untouched, so it may hold blanks itself.
BlankPieces cut_at_blanks(std::string_view line) {
    BlankPieces pieces;
    for (std::size_t i = 0; i < pieces.words.size(); ++i) {
        const std::size_t blank = line.find(' ');
        if (blank == std::string_view::npos) {
            pieces.words[i] = line;
            line = {};
            // The pieces after a missing blank stay empty, and so does the name.
            return pieces;
        }
        pieces.words[i] = line.substr(0, blank);
        line.remove_prefix(blank + 1);
    }
    pieces.rest = line;
    return pieces;
}

// Replaces each line break byte by one blank, so the name fits on one line and keeps its length.
std::string sanitize_name(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return out;
}

void append_number(std::string& out, std::uint64_t value) {
    // 64-bit values need at most 20 characters, a minus included, so to_chars cannot run out of
    // room. It writes no terminator, hence the append up to result.ptr.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void append_number(std::string& out, std::int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}


}  // namespace quillmere::io
