#pragma once
// Small helpers many panels, dialogs and workers share: tooltip texts, a few
// widgets built the same way everywhere, list search, the number forms of
// drag fields, the selection-outline run table and the preferences file's
// text store.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <variant>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere_app/ui/input.hpp"
#include "quillmere_io/image_import.hpp"
#include "quillmere_text/convert_text.hpp"

struct ImGuiInputTextCallbackData;

namespace quillmere::app {

// "{0}: {1} ({2})" or "{0}: {1}", joined in the current language.
std::string hint_text(std::string_view name, std::string_view description, std::optional<std::string_view> key);
std::string convert_hint_text(const text::ConvertText& name, const text::ConvertText& description);
// The last component of the path (invalid UTF-8 as U+FFFD), else the whole path.
std::string file_name_text(const std::filesystem::path& path);

std::string format_tenths(double value);
std::optional<double> parse_tenths(std::string_view text);
std::string format_hundredths(double value);
std::optional<double> parse_hundredths(std::string_view text);

// The tokens of a preferences value: hexadecimal scalar values split at single blanks.
class PrefTokens {
public:
    explicit PrefTokens(std::string_view value) : rest_(value) {}
    std::optional<char32_t> next();
    bool failed() const { return failed_; }

private:
    std::string_view rest_;
    bool done_ = false;
    bool failed_ = false;
};

// Enter pressed this frame, no widget focused now, and none focused as the frame began.
bool enter_pressed_outside_text(const ui::Frame& frame);
bool closing_button(std::string_view label);
// The resize callback of a text field over a std::string (its user data).
int string_resize_callback(ImGuiInputTextCallbackData* data);
void sized_message_cell(float min_width, float min_height, const std::optional<std::string>& text);
void empty_label();

// Shows a drag-value field at least as wide as the sample text (plus the
// button padding on both sides); the field's response.
template <class Field>
auto with_text_width(std::string_view sample, Field&& field) -> decltype(field());
float sample_text_width(std::string_view sample);
void push_item_min_width(float width);
void pop_item_min_width();
template <class Field>
auto with_text_width(std::string_view sample, Field&& field) -> decltype(field()) {
    push_item_min_width(sample_text_width(sample));
    auto response = field();
    pop_item_min_width();
    return response;
}

// One entry of a list of choices: scrolled into view when it is the current
// choice and the flag asks for it; a primary click makes it the current choice.
void scroll_item_into_view();
// A thin upright line between two items of a row, with spacing on both sides
// and inset from the row's top and bottom.
void upright_separator(float height, float spacing, float inset);
template <class Choice>
void remember_clicked(bool clicked, const Choice& option, Choice& current, bool scroll) {
    if (scroll && option == current) scroll_item_into_view();
    if (clicked) current = option;
}

// Two labels per row, in the text colours when the row matches the query,
// faded to 35 % otherwise; the caller's table has two columns.
struct HelpRow {
    std::string name;
    std::string text;
};
void matching_rows(std::string_view query, std::span<const HelpRow> rows);

// White space removed, lower-cased (the list filters compare this form).
std::string lowercase_text(std::string_view text);
bool matches_filter(std::string_view query, std::string_view name, std::string_view text);
// A non-empty query that matches a row of the mouse gestures page.
bool help_rows_match(std::string_view query);

struct OutlineRun {
    std::uint32_t line = 0;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};
std::vector<std::size_t> outline_line_starts(std::span<const OutlineRun> runs, std::uint32_t first_line,
                                             std::uint32_t last_line);
std::span<const OutlineRun> outline_run_at(std::span<const OutlineRun> runs, std::span<const std::size_t> line_starts,
                                           std::size_t k, std::uint32_t x0, std::uint32_t x1);

// The source of a picture import: taken once by its decoding step.
struct PictureFileBytes {
    std::shared_ptr<const std::string> bytes;
};
struct PicturePixels {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};
struct PictureSource {
    std::variant<std::monostate, PictureFileBytes, PicturePixels> source;
    bool all_frames = false;
    std::uint32_t stage = 0;  // 1 once decoded
};
using DecodedPicture = std::variant<io::FittedPicture, std::vector<io::PictureFrame>>;
// One step of the picture import: the source decoded, or its error; a
// second call finds the source taken.
io::PictureResult<DecodedPicture> decode_picture_source(PictureSource& source);

// The preferences file's store: read lossily, saved through the safe write.
std::optional<std::string> prefs_text_lossy(const std::filesystem::path& path);
bool save_prefs_text(const std::filesystem::path& path, std::string_view bytes);

}  // namespace quillmere::app
