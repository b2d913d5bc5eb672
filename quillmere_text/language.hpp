#pragma once
// The language rule, the looked-up text value and the number and list forms
// that formatted texts share.
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "quillmere_text/utf8.hpp"

namespace quillmere::text {

enum class Language : std::uint8_t { English = 0, French = 1 };

// Process-wide language: one byte written by the UI thread only, read by any.
extern std::atomic<Language> ui_language;
// Per-thread override, consulted before ui_language; unset on every new thread.
extern thread_local std::optional<Language> language_override;

inline Language current_language() {
    if (language_override) return *language_override;
    return ui_language.load(std::memory_order_relaxed);
}
inline bool current_is_french() { return current_language() == Language::French; }
// A language's entry among values kept one per language (a table's columns).
template <class T>
constexpr const T& in_language(Language language, const T& english, const T& french) {
    return language == Language::French ? french : english;
}
void set_ui_language(Language language);

// A looked-up text: a static text of the tables (no copy) or an owned string.
class UiText {
public:
    constexpr UiText() : value_(std::string_view{}) {}
    constexpr UiText(std::string_view fixed) : value_(fixed) {}  // NOLINT: implicit by design
    UiText(std::string owned) : value_(std::move(owned)) {}      // NOLINT: implicit by design
    UiText(const char*) = delete;  // say which: a table text or an owned string

    std::string_view view() const {
        if (auto* s = std::get_if<std::string_view>(&value_)) return *s;
        return std::get<std::string>(value_);
    }
    operator std::string_view() const { return view(); }  // NOLINT
    bool is_static() const { return std::holds_alternative<std::string_view>(value_); }
    std::string into_string() && {
        if (auto* s = std::get_if<std::string>(&value_)) return std::move(*s);
        return std::string(std::get<std::string_view>(value_));
    }
    friend bool operator==(const UiText& a, std::string_view b) { return a.view() == b; }

private:
    std::variant<std::string_view, std::string> value_;
};

// The labels chosen in place, with no identifier.
std::string_view apply_label(Language language);
std::string_view cancel_label(Language language);
std::string_view close_label(Language language);
std::string_view name_label(Language language);
std::string_view ok_label(Language language);
// Why a device, a pipe or a socket given as a file is not read.
std::string_view not_regular_file_label(Language language);

std::string group_digits_en(std::uint64_t n);
std::string group_digits_fr(std::uint64_t n);
std::string count_phrase_en(std::uint64_t n, std::string_view word);
std::string count_phrase_fr(std::uint64_t n, std::string_view word);
std::string cell_limit_text_en(std::uint64_t cells, std::uint64_t limit,
                               std::optional<std::uint64_t> desktop_limit);
std::string cell_limit_text_fr(std::uint64_t cells, std::uint64_t limit,
                               std::optional<std::uint64_t> desktop_limit);
// Decimals above 65535 stop the program through the failure report.
std::string trimmed_decimal_en(double value, std::uint32_t decimals);
std::string trimmed_decimal_fr(double value, std::uint32_t decimals);
std::string gif_detail_en(std::string detail);
std::string gif_detail_fr(std::string detail);
std::string join_texts(std::span<const UiText> texts, std::string_view separator);
std::vector<UiText> chars_to_texts(std::span<const char32_t> chars);
std::pair<std::string, std::string> text_pair_to_owned(std::pair<std::string_view, std::string_view> pair);
bool is_french_tag(std::string_view tag);

// Fills {0}, {1}, … (an argument may appear twice) in a table pattern. Only
// the plain placeholders; texts that ask for {0:.2} or {1:04X} format that
// argument themselves before passing it.
std::string fill_pattern(std::string_view pattern, std::span<const std::string_view> args);
std::string fill_pattern(std::string_view pattern, std::initializer_list<std::string_view> args);

}  // namespace quillmere::text
