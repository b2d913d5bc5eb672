#pragma once
// The text forms of the numbers drag fields keep in tenths or hundredths.
#include <optional>
#include <string>
#include <string_view>

namespace quillmere::app {

// 125 tenths are "12.5"; typed text is read with white space at its ends
// and an optional plus sign, and rounded half away from zero.
std::string format_tenths(double value);
std::optional<double> parse_tenths(std::string_view text);
std::string format_hundredths(double value);
std::optional<double> parse_hundredths(std::string_view text);

}  // namespace quillmere::app
