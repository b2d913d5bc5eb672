/*
 * Turns counts of tenths and hundredths into decimal text and back, with one shared parser for
 * both scales.
 */
#include "quillmere_app/widgets/number_text.hpp"

#include <charconv>
#include <cmath>
#include <format>

#include "quillmere_text/utf8.hpp"

namespace quillmere::app {
namespace {

std::optional<double> parse_scaled(std::string_view text, double scale) {
    text = text::trim_white_space(text);
    // from_chars takes a minus sign but no plus.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // ptr short of the end means trailing characters, as in "12x"; isfinite turns away "inf" and
    // "nan", which from_chars reads. "1.25" at scale 10 gives 12.5 and returns 13.
    if (ec != std::errc() || ptr != text.data() + text.size() || text.empty() || !std::isfinite(value))
        return std::nullopt;
    return std::round(value * scale);
}

}  // namespace

std::string format_tenths(double value) { return std::format("{:.1f}", value / 10.0); }
std::optional<double> parse_tenths(std::string_view text) { return parse_scaled(text, 10.0); }
std::string format_hundredths(double value) { return std::format("{:.2f}", value / 100.0); }
std::optional<double> parse_hundredths(std::string_view text) { return parse_scaled(text, 100.0); }

}  // namespace quillmere::app
