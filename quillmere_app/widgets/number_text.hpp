#pragma once
// Number drag fields: how a click starts typing in them, and the text forms
// of the numbers they keep in tenths or hundredths.
#include <optional>
#include <string>
#include <string_view>

namespace quillmere::app {

// While one lives, a click on a drag field without moving starts typing in
// it with the number selected, as in every number field of the program;
// dragging still moves the number.
class ClickToType {
public:
    ClickToType();
    ~ClickToType();
    ClickToType(const ClickToType&) = delete;
    ClickToType& operator=(const ClickToType&) = delete;

private:
    bool before_;
};

// 125 tenths are "12.5"; typed text is read with white space at its ends
// and an optional plus sign, and rounded half away from zero.
std::string format_tenths(double value);
std::optional<double> parse_tenths(std::string_view text);
std::string format_hundredths(double value);
std::optional<double> parse_hundredths(std::string_view text);

}  // namespace quillmere::app
