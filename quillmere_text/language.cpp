/*
 * Holds the language setting and builds the phrases, numbers and lists that formatted texts share.
 * Most forms come as an English and a French function; where the two differ only in separators or
 * wording, they pass through a common helper. fill_pattern is the step that puts finished values
 * into a table row, so numbers must already be strings when they reach it.
 */
#include "quillmere_text/language.hpp"

#include <format>

#include "quillmere_text/failure.hpp"
#include "quillmere_text/letter_case.hpp"
#include "quillmere_text/utf8.hpp"

namespace quillmere::text {

std::atomic<Language> ui_language{Language::English};
thread_local std::optional<Language> language_override;

// Relaxed order is enough because the byte stands alone and no other data is published with it. A
// thread whose language_override is set keeps its own language.
void set_ui_language(Language language) { ui_language.store(language, std::memory_order_relaxed); }

std::string_view apply_label(Language language) { return language == Language::French ? "Appliquer" : "Apply"; }
std::string_view cancel_label(Language language) { return language == Language::French ? "Annuler" : "Cancel"; }
std::string_view close_label(Language language) { return language == Language::French ? "Fermer" : "Close"; }
std::string_view name_label(Language language) { return language == Language::French ? "Nom" : "Name"; }
std::string_view ok_label(Language) { return "OK"; }
std::string_view not_regular_file_label(Language language) {
    return language == Language::French ? "ce n'est pas un fichier ordinaire" : "not a regular file";
}

namespace {

// A separator goes wherever the digits still to come are a multiple of three. For 1234567 that is
// before index 1 (six left) and index 4 (three left), giving 1,234,567. The i > 0 test keeps
// 123456 from starting with a separator.
std::string group_digits(std::uint64_t n, std::string_view separator) {
    const std::string digits = std::to_string(n);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3 * separator.size());
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
        out += digits[i];
    }
    return out;
}

// The sentence about the desktop limit is added only when desktop holds a value; zero counts as a
// value.
std::string cell_limit_text(std::uint64_t cells, std::uint64_t limit, std::optional<std::uint64_t> desktop,
                            Language language) {
    if (language == Language::French) {
        std::string out = std::format("{} dépasse la limite de {} (calques × images × largeur × hauteur)",
                                      group_digits_fr(cells), group_digits_fr(limit));
        if (desktop) out += std::format(" ; l'application de bureau en permet {}", group_digits_fr(*desktop));
        return out;
    }
    std::string out = std::format("{} is over the limit of {} (layers × frames × width × height)",
                                  group_digits_en(cells), group_digits_en(limit));
    if (desktop) out += std::format("; the desktop app allows {}", group_digits_en(*desktop));
    return out;
}

}  // namespace

std::string group_digits_en(std::uint64_t n) { return group_digits(n, ","); }
// The no-break space keeps a number from being split across lines. It takes more than one byte in
// UTF-8, which is why the separator is a string and not a char.
std::string group_digits_fr(std::uint64_t n) { return group_digits(n, "\u00A0"); }

// The plural is formed by adding "s", so word must be a singular that takes it. Zero is plural in
// English: "0 frames".
std::string count_phrase_en(std::uint64_t n, std::string_view word) {
    return std::format("{} {}{}", n, word, n == 1 ? "" : "s");
}
// French keeps the singular for zero as well as one: "0 image", "1 image", "2 images".
std::string count_phrase_fr(std::uint64_t n, std::string_view word) {
    return std::format("{} {}{}", n, word, n >= 2 ? "s" : "");
}

std::string cell_limit_text_en(std::uint64_t cells, std::uint64_t limit, std::optional<std::uint64_t> desktop) {
    return cell_limit_text(cells, limit, desktop, Language::English);
}
std::string cell_limit_text_fr(std::uint64_t cells, std::uint64_t limit, std::optional<std::uint64_t> desktop) {
    return cell_limit_text(cells, limit, desktop, Language::French);
}

std::string trimmed_decimal_en(double value, std::uint32_t decimals) {
    if (decimals > 65535) fail();
    // std::format's fixed form is the correctly rounded decimal of the binary value.
    std::string out = std::format("{:.{}f}", value, decimals);
    // Without a point the zeros are part of the number: 100 with no decimals must not shrink to 1.
    // Infinity and NaN also leave here.
    if (out.find('.') == std::string::npos) return out;
    while (!out.empty() && out.back() == '0') out.pop_back();
    // With two decimals 1.5 goes from "1.50" to "1.5", while 2 goes from "2.00" to "2." and loses
    // its point here.
    if (!out.empty() && out.back() == '.') out.pop_back();
    return out;
}
std::string trimmed_decimal_fr(double value, std::uint32_t decimals) { return trimmed_decimal_en(value, decimals); }

std::string gif_detail_en(std::string detail) { return "GIF: " + detail; }
std::string gif_detail_fr(std::string detail) { return "GIF : " + detail; }

std::string join_texts(std::span<const UiText> texts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out += separator;
        out += texts[i].view();
    }
    return out;
}

std::vector<UiText> chars_to_texts(std::span<const char32_t> chars) {
    std::vector<UiText> out;
    out.reserve(chars.size());
    for (char32_t c : chars) {
        std::string s;
        append_utf8(s, c);
        out.emplace_back(std::move(s));
    }
    return out;
}

// Copies both strings, so the result no longer depends on the storage behind the views.
std::pair<std::string, std::string> text_pair_to_owned(std::pair<std::string_view, std::string_view> pair) {
    return {std::string(pair.first), std::string(pair.second)};
}

bool is_french_tag(std::string_view tag) {
    const std::string_view trimmed = trim_white_space(tag);
    // Only the first two characters are compared, so "fr", "FR" and "fr-CA" all count as French.
    if (trimmed.size() < 2) return false;
    return ascii_equal_ignoring_case(trimmed.substr(0, 2), "fr");
}

// Works in one pass and does not scan inserted arguments again, so a layer named "{0}" comes out
// as it is. A brace group that is not a plain number, or whose number has no argument, is copied
// literally.
std::string fill_pattern(std::string_view pattern, std::span<const std::string_view> args) {
    std::string out;
    out.reserve(pattern.size() + 16);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '{') {
            std::size_t close = pattern.find('}', i);
            // Requires at least one character between the braces, so "{}" stays as text.
            if (close != std::string_view::npos && close > i + 1) {
                std::string_view inner = pattern.substr(i + 1, close - i - 1);
                std::size_t index = 0;
                bool digits = true;
                for (char ch : inner) {
                    if (ch < '0' || ch > '9') { digits = false; break; }
                    index = index * 10 + static_cast<std::size_t>(ch - '0');
                }
                if (digits && index < args.size()) {
                    out += args[index];
                    // The loop's ++i then steps past the closing brace.
                    i = close;
                    continue;
                }
            }
        }
        out += pattern[i];
    }
    return out;
}

std::string fill_pattern(std::string_view pattern, std::initializer_list<std::string_view> args) {
    return fill_pattern(pattern, std::span<const std::string_view>(args.begin(), args.size()));
}

}  // namespace quillmere::text
