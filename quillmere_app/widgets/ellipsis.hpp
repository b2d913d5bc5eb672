#pragma once
// Text cut short to a width with "…" closing it: one rule for every label,
// name and notice row that may not fit.
#include <cstddef>
#include <string>
#include <string_view>

#include "quillmere_text/utf8.hpp"

namespace quillmere::app {

inline constexpr std::string_view ellipsis = "…";

// The first k characters of the text, "…", then the suffix.
std::string elide_text(std::string_view text, std::size_t k, std::string_view suffix = {});

// The most characters of the text that `fits` takes with "…" and the suffix
// after them; none when it takes not even the bare "…". `fits` is called with
// a std::string and must refuse every longer cut once it refuses one.
template <class Fits>
std::size_t fitting_characters(std::string_view text, std::string_view suffix, Fits&& fits) {
    std::size_t lo = 0;
    std::size_t hi = text::character_count(text);
    while (lo < hi) {
        const std::size_t mid = lo + hi - (lo + hi) / 2;
        if (fits(elide_text(text, mid, suffix))) lo = mid;
        else hi = mid - 1;
    }
    return lo;
}

// The text and the suffix whole when `fits` takes them, else the text cut
// to its most characters that fit with "…" and the suffix.
template <class Fits>
std::string fitted_text(std::string_view text, std::string_view suffix, Fits&& fits) {
    std::string whole(text);
    whole += suffix;
    if (fits(whole)) return whole;
    return elide_text(text, fitting_characters(text, suffix, fits), suffix);
}

// fitted_text with no suffix, for a text measured against a width.
template <class Measure>
std::string fitted_to_width(std::string_view text, float width, Measure&& measure) {
    return fitted_text(text, {}, [&](const std::string& t) { return measure(std::string_view(t)) <= width; });
}

}  // namespace quillmere::app
