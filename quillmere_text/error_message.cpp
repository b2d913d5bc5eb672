/*
 * Turns error messages into text in two forms: the English or French sentence a user reads, and a
 * debug form that shows names and raw values. error_text picks the row for the message's kind from
 * the language's array, and a visitor over the message's fields turns the values into strings for
 * the row's numbered places. Messages can hold other messages, so both forms call themselves again
 * through the NestedMessage overload of their value visitor. The tables are constant and indexed
 * by enum value, so they depend on the order in which the macros list their entries.
 */
#include "quillmere_text/error_message.hpp"

#include <array>
#include <charconv>
#include <string>
#include <string_view>

#include "quillmere_text/tables.hpp"

namespace quillmere::text {

// The macro list that builds the enum builds this array too, so entry n is the text of the kind
// with value n.
const std::array<std::string_view, error_message_count> error_messages_en{
    QUILLMERE_ERROR_MESSAGES(QUILLMERE_TEXT_ENGLISH)};

const std::array<std::string_view, error_message_count> error_messages_fr{
    QUILLMERE_ERROR_MESSAGES(QUILLMERE_TEXT_FRENCH)};

const std::array<std::string_view, gif_fault_count> gif_fault_texts_en{
    QUILLMERE_GIF_FAULTS(QUILLMERE_TEXT_ENGLISH)};
const std::array<std::string_view, gif_fault_count> gif_fault_texts_fr{ QUILLMERE_GIF_FAULTS(QUILLMERE_TEXT_FRENCH) };

// Order follows FormatKind: index 0 is Project, index 1 is Font.
const std::array<std::string_view, 2> format_kind_words_en{"project", "font"};
const std::array<std::string_view, 2> format_kind_words_fr{"projet", "police"};

const std::array<std::string_view, 2> mirror_axis_words_en{"vertical", "horizontal"};
const std::array<std::string_view, 2> mirror_axis_words_fr{"vertical", "horizontal"};

NestedMessage::NestedMessage(ErrorMessage message) : message_(std::make_unique<ErrorMessage>(std::move(message))) {}
// Allocates a second message, and through its fields any message nested deeper, so the copies
// share nothing. A moved-from source gives an empty copy, not a failure.
NestedMessage::NestedMessage(const NestedMessage& other)
    : message_(other.message_ ? std::make_unique<ErrorMessage>(*other.message_) : nullptr) {}
NestedMessage::NestedMessage(NestedMessage&& other) noexcept = default;
NestedMessage& NestedMessage::operator=(const NestedMessage& other) {
    // The copy is complete before the old message is freed, so a failed allocation leaves this box
    // as it was, and a source that sits inside the old message can still be read.
    if (this != &other) message_ = other.message_ ? std::make_unique<ErrorMessage>(*other.message_) : nullptr;
    return *this;
}
NestedMessage& NestedMessage::operator=(NestedMessage&& other) noexcept = default;
// Defaulted here because ErrorMessage is a complete type at this point; unique_ptr can't delete an
// incomplete one.
NestedMessage::~NestedMessage() = default;

const ErrorMessage& NestedMessage::get() const {
    if (!message_) fail();  // only a moved-from box is empty
    return *message_;
}

bool operator==(const NestedMessage& a, const NestedMessage& b) {
    // With at least one box empty the pointers themselves are compared: two empty boxes are equal,
    // an empty and a full one are not.
    if (!a.message_ || !b.message_) return a.message_ == b.message_;
    return *a.message_ == *b.message_;
}

namespace {

// Relies on the GIF kinds standing together in the message table, GifBadScale first and
// GifInternal last. A kind inserted between them gets the GIF wrapping too.
bool is_gif_kind(ErrorMessageKind kind) {
    return kind >= ErrorMessageKind::GifBadScale && kind <= ErrorMessageKind::GifInternal;
}

// Shortest decimal that reads back as the same float, never with an exponent.
std::string float_text(float value) {
    // The largest float has 39 digits before the point and the smallest ones need fewer than 50
    // characters, so 64 is enough. 0.1f gives 0.1 and 16.0f gives 16.
    std::array<char, 64> buf{};
    const auto result = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed);
    if (result.ec != std::errc{}) fail();
    return std::string(buf.data(), result.ptr);
}

// How a field's value is written into a text.
struct ValueText {
    Language language;

    std::string operator()(std::uint8_t v) const { return std::to_string(static_cast<unsigned>(v)); }
    std::string operator()(std::uint32_t v) const { return std::to_string(v); }
    std::string operator()(std::int32_t v) const { return std::to_string(v); }
    std::string operator()(std::uint64_t v) const { return std::to_string(v); }
    std::string operator()(float v) const { return float_text(v); }
    std::string operator()(char32_t v) const {
        std::string out;
        // Appends the character itself, which may take several bytes: U+00E9 becomes C3 A9.
        append_utf8(out, v);
        return out;
    }
    std::string operator()(const std::string& v) const { return v; }
    std::string operator()(const std::optional<std::uint64_t>& v) const {
        return v ? std::to_string(*v) : std::string();
    }
    std::string operator()(FormatKind v) const { return std::string(format_kind_word(v, language)); }
    std::string operator()(MirrorAxis v) const { return std::string(mirror_axis_word(v, language)); }
    std::string operator()(GifFault v) const { return std::string(gif_fault_text(v, language)); }
    // Passes the same language down, so an outer text and its inner one never mix languages.
    std::string operator()(const NestedMessage& v) const { return std::move(error_text(*v, language)).into_string(); }
};

template <class Record>
std::string format_fields(const Record& record, std::string_view row, Language language) {
    const ValueText value_text{language};
    return std::apply(
        [&](const auto&... values) {
            // texts owns the strings and views only points into them, so texts must stay alive
            // until fill_pattern has returned. Position i in values() fills place {i}.
            const std::array<std::string, sizeof...(values)> texts{value_text(values)...};
            std::array<std::string_view, sizeof...(values)> views{};
            for (std::size_t i = 0; i < texts.size(); ++i) views[i] = texts[i];
            return fill_pattern(row, views);
        },
        record.values());
}

std::string cells_sentence(std::uint64_t cells, std::uint64_t limit, std::optional<std::uint64_t> desktop_limit,
                           Language language) {
    return in_language(language, cell_limit_text_en, cell_limit_text_fr)(cells, limit, desktop_limit);
}

// Visitor that fills one row from the record at hand. The overloads for named records win over the
// template, which serves the records that need no special wording.
struct Format {
    std::string_view row;
    Language language;

    std::string operator()(const error_fields::TooManyCells& d) const {
        return fill_pattern(row, {cells_sentence(d.cells, d.limit, d.desktop_limit, language)});
    }
    std::string operator()(const error_fields::TooManyCellsNotice& d) const {
        return fill_pattern(row, {cells_sentence(d.cells, d.limit, d.desktop_limit, language)});
    }
    // English always writes "value(s)"; the French row takes {2}, "s" from 2 on.
    std::string operator()(const error_fields::FileValueCount& d) const {
        return fill_pattern(row, {d.keyword, std::to_string(d.count), d.count >= 2 ? "s" : ""});
    }
    template <class Record>
    std::string operator()(const Record& d) const {
        return format_fields(d, row, language);
    }
    // std::visit needs an overload for every alternative; for kinds without values error_text uses
    // the row itself and doesn't visit.
    std::string operator()(const std::monostate&) const { fail(); }
};

// Debug forms of the values, as a program reads them rather than a user.
struct ValueDebug {
    std::string operator()(std::uint8_t v) const { return std::to_string(static_cast<unsigned>(v)); }
    std::string operator()(std::uint32_t v) const { return std::to_string(v); }
    std::string operator()(std::int32_t v) const { return std::to_string(v); }
    std::string operator()(std::uint64_t v) const { return std::to_string(v); }
    std::string operator()(float v) const { return float_text(v); }
    std::string operator()(char32_t v) const {
        std::string out = "'";
        append_utf8(out, v);
        return out + "'";
    }
    std::string operator()(const std::string& v) const {
        std::string out = "\"";
        for (char c : v) {
            // Escapes quotes and backslashes so the end of the string stays clear: a"b is written
            // "a\"b".
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        return out + "\"";
    }
    std::string operator()(const std::optional<std::uint64_t>& v) const {
        return v ? "Some(" + std::to_string(*v) + ")" : std::string("None");
    }
    std::string operator()(FormatKind v) const { return v == FormatKind::Project ? "Project" : "Font"; }
    std::string operator()(MirrorAxis v) const { return v == MirrorAxis::Vertical ? "Vertical" : "Horizontal"; }
    std::string operator()(GifFault v) const {
        const auto index = static_cast<std::size_t>(v);
        if (index >= gif_fault_count) fail();
        return std::string(gif_fault_names[index]);
    }
    std::string operator()(const NestedMessage& v) const { return debug_form(*v); }
};

// The comma fold runs left to right, so i steps through names in time with the values, and names
// must match values() in length and order.
template <class Record>
std::string debug_fields(const Record& record) {
    std::string out = " { ";
    std::size_t i = 0;
    std::apply(
        [&](const auto&... values) {
            ((out += (i > 0 ? ", " : ""), out += Record::names[i], out += ": ", out += ValueDebug{}(values), ++i), ...);
        },
        record.values());
    return out + " }";
}

}  // namespace

ErrorMessage to_error_message(FormatError error) {
    return ErrorMessage::format_line(error.line, std::move(error.message));
}

UiText error_text(const ErrorMessage& message, Language language) {
    const auto& rows = in_language(language, error_messages_en, error_messages_fr);
    const std::string_view row = rows[static_cast<std::size_t>(message.kind)];
    const bool with_data = carries_data(message.kind);
    // kind and fields are public and can be set separately, so the pair is checked before the
    // visitor trusts it.
    if (!record_matches(message.kind, with_data, message.fields)) fail();
    // A fixed text outside the GIF range needs no building, so the table row is handed on
    // directly.
    if (!with_data && !is_gif_kind(message.kind)) return UiText(row);
    std::string body = with_data ? std::visit(Format{row, language}, message.fields) : std::string(row);
    // Comes after the row is filled, because the wrapping takes the finished detail text. GIF
    // kinds without values pass here as well.
    if (is_gif_kind(message.kind)) body = in_language(language, gif_detail_en, gif_detail_fr)(std::move(body));
    return UiText(std::move(body));
}

void fmt_error(std::string& out, const ErrorMessage& message) {
    out += error_text(message, current_language()).view();
}

std::string format_error_text(const FormatError& error) {
    return std::move(error_text(to_error_message(error), current_language())).into_string();
}

std::string_view format_kind_word(FormatKind kind, Language language) {
    const auto index = static_cast<std::size_t>(kind);
    // Checked before indexing, since a cast can give the enum a value that has no word.
    if (index >= 2) fail();
    return in_language(language, format_kind_words_en, format_kind_words_fr)[index];
}

std::string_view mirror_axis_word(MirrorAxis axis, Language language) {
    const auto index = static_cast<std::size_t>(axis);
    if (index >= 2) fail();
    return in_language(language, mirror_axis_words_en, mirror_axis_words_fr)[index];
}

std::string_view gif_fault_text(GifFault fault, Language language) {
    const auto index = static_cast<std::size_t>(fault);
    if (index >= gif_fault_count) fail();
    return in_language(language, gif_fault_texts_en, gif_fault_texts_fr)[index];
}

std::string_view kind_name(ErrorMessageKind kind) {
    const auto index = static_cast<std::size_t>(kind);
    if (index >= error_message_count) fail();
    return error_message_names[index];
}

std::string debug_form(const ErrorMessage& message) {
    std::string out(kind_name(message.kind));
    std::visit(
        [&](const auto& record) {
            using R = std::decay_t<decltype(record)>;
            // monostate has no names or values(), so this branch must be dropped at compile time
            // for the visitor to compile.
            if constexpr (!std::is_same_v<R, std::monostate>) out += debug_fields(record);
        },
        message.fields);
    return out;
}

std::string debug_form(const FormatError& error) {
    return "FormatError { line: " + std::to_string(error.line) + ", message: " + debug_form(error.message) + " }";
}

}  // namespace quillmere::text
