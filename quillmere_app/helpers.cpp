/*
 * Small helpers shared by the interface: number and code point parsing, filter matching, ImGui
 * layout pieces, lookups in outline runs, picture decoding and preferences files. Most are
 * independent of each other. The filter functions build on lowercase_text, so query and candidates
 * are folded alike, and outline_line_starts prepares the index that outline_run_at reads. Bad
 * input mostly comes back as an empty optional, false or an error value; a broken outline index
 * ends in text::fail instead.
 */
#include "quillmere_app/helpers.hpp"

#include <imgui.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <format>
#include <utility>

#include <locale.h>
#include <wctype.h>

#include "quillmere_io/safe_write.hpp"
#include "quillmere_app/shortcuts/dialogs.hpp"
#include "quillmere_app/shell/platform.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/ui/colour.hpp"
#include "quillmere_text/action_text.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/failure.hpp"
#include "quillmere_text/language.hpp"
#include "quillmere_text/utf8.hpp"

namespace quillmere::app {
namespace {

// One character at i; an invalid sequence gives U+FFFD over one byte.
char32_t decode_lossy(std::string_view s, std::size_t i, std::size_t* len) {
    // A copy, so that the length can be taken from how far the decoder moved it.
    std::size_t pos = i;
    const std::optional<char32_t> c = text::decode_utf8_at(s, pos);
    *len = c ? pos - i : 1;
    return c ? *c : 0xFFFD;
}



// The Unicode lower case of one character, from the C library's UTF-8
// tables (a locale of its own, so the process locale does not matter).
// U+0130 is the one character whose lower case is two.
void append_lower(std::string& out, char32_t c) {
    // Lower case here is i followed by the combining dot U+0307, which towlower_l cannot give as
    // it returns a single character.
    if (c == 0x130) {
        text::append_utf8(out, U'i');
        text::append_utf8(out, 0x307);
        return;
    }
    // Created once at the first call and kept for the life of the process.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    // ASCII needs no table, and without the locale this is the fallback: only A to Z are folded
    // and other characters pass unchanged.
    if (c < 0x80 || !utf8) {
        text::append_utf8(out, c >= 'A' && c <= 'Z' ? c + 32 : c);
        return;
    }
    text::append_utf8(out, static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), utf8)));
}

// Reads a number typed by hand and gives it in whole units of 1 / scale: with scale 10, " +1.26 "
// becomes 12.6 and then 13.
std::optional<double> parse_scaled(std::string_view text, double scale) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && text::is_white_space(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && text::is_white_space(static_cast<unsigned char>(text[end - 1]))) --end;
    text = text.substr(begin, end - begin);
    // from_chars accepts a minus sign but no plus.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up, so "12x" fails; from_chars also reads "inf" and "nan", which
    // the last test turns away.
    if (ec != std::errc() || ptr != text.data() + text.size() || text.empty() || !std::isfinite(value))
        return std::nullopt;
    return std::round(value * scale);
}

}  // namespace

std::string hint_text(std::string_view name, std::string_view description, std::optional<std::string_view> key) {
    using text::ActionText;
    const ActionText joined =
        key ? ActionText::name_hint_key(std::string(name), std::string(description), std::string(*key))
            : ActionText::name_hint(std::string(name), std::string(description));
    return text::current_text(joined);
}

std::string convert_hint_text(const text::ConvertText& name, const text::ConvertText& description) {
    const bool french = text::current_is_french();
    return hint_text(text::convert_text(name, french).view(), text::convert_text(description, french).view(),
                     std::nullopt);
}

std::string file_name_text(const std::filesystem::path& path) {
    const std::filesystem::path name = path.filename();
    // A path ending in a separator has no file name, and \"..\" says nothing by itself, so the
    // whole path is shown.
    if (name.empty() || name == "..") return text::lossy_utf8(path.string());
    return text::lossy_utf8(name.string());
}

// Values are held in tenths: 25 shows as 2.5, and parse_tenths turns "2.5" back into 25.
std::string format_tenths(double value) { return std::format("{:.1f}", value / 10.0); }
std::optional<double> parse_tenths(std::string_view text) { return parse_scaled(text, 10.0); }
std::string format_hundredths(double value) { return std::format("{:.2f}", value / 100.0); }
std::optional<double> parse_hundredths(std::string_view text) { return parse_scaled(text, 100.0); }

// Takes one hexadecimal code point per call from text split by single blanks, such as "41 1F600".
// An empty result means either the end or a failure, told apart by failed_; once either is
// reached, later calls give nothing.
std::optional<char32_t> PrefTokens::next() {
    if (done_ || failed_) return std::nullopt;
    const std::size_t blank = rest_.find(' ');
    std::string_view token = rest_.substr(0, blank);
    if (blank == std::string_view::npos) {
        done_ = true;
    } else {
        rest_.remove_prefix(blank + 1);
    }
    auto fail_here = [&] {
        failed_ = true;
        return std::nullopt;
    };
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    // Empty text and leading, doubled or trailing blanks all end up here, as each yields an empty
    // token.
    if (token.empty()) return fail_here();
    std::uint64_t value = 0;
    for (char c : token) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return fail_here();
        value = value * 16 + static_cast<std::uint64_t>(digit);
        // Checked after each digit, so value stays within 32 bits before the next multiplication
        // and cannot overflow, however long the token.
        if (value > 0xFFFF'FFFFull) return fail_here();
    }
    // Surrogates and numbers above the last Unicode code point are not characters.
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return fail_here();
    return static_cast<char32_t>(value);
}

bool enter_pressed_outside_text(const ui::Frame& frame) {
    // The context test comes first because GetIO needs a context.
    const bool focused_now = ImGui::GetCurrentContext() && (ImGui::GetIO().WantTextInput || ImGui::IsAnyItemFocused());
    return frame.has_key_press(ui::Key::Enter) && !focused_now && !frame.input.focus_live;
}

// Lets an ImGui text field edit a std::string: UserData must point to the same string whose buffer
// the field was given.
int string_resize_callback(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        auto* value = static_cast<std::string*>(data->UserData);
        value->resize(static_cast<std::size_t>(data->BufTextLen));
        // Resizing may move the string's storage, so ImGui has to be told the new address.
        data->Buf = value->data();
    }
    return 0;
}

bool closing_button(std::string_view label) {
    const std::string text(label);
    if (!ImGui::Button(text.c_str())) return false;
    if (ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId)) ImGui::CloseCurrentPopup();
    return true;
}

// Reserves at least the given size whether or not there is a text, so a message that comes and
// goes does not shift its neighbours.
void sized_message_cell(float min_width, float min_height, const std::optional<std::string>& text) {
    ImGui::Dummy(ImVec2(min_width, 0));
    const float start = ImGui::GetCursorPosY();
    if (text) ImGui::TextUnformatted(text->c_str());
    const float used = ImGui::GetCursorPosY() - start;
    if (used < min_height) ImGui::Dummy(ImVec2(0, min_height - used));
}

void empty_label() { ImGui::TextUnformatted(""); }

// Folds case and drops white space altogether, so "Zoom In" and "zoomin" become equal.
std::string lowercase_text(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = 1;
        const char32_t c = decode_lossy(text, i, &len);
        // An undecodable byte counts as length 1, so the loop moves on and ends for any input.
        i += len;
        if (text::is_white_space(c)) continue;
        append_lower(out, c);
    }
    return out;
}

bool matches_filter(std::string_view query, std::string_view name, std::string_view text) {
    const std::string q = lowercase_text(query);
    // A query of nothing but white space folds to empty and matches, as no filter is in force.
    if (q.empty()) return true;
    return lowercase_text(name).find(q) != std::string::npos || lowercase_text(text).find(q) != std::string::npos;
}

bool help_rows_match(std::string_view query) {
    // Needed because matches_filter would accept each row for an empty query.
    if (query.empty()) return false;
    const GestureLists lists = mouse_gestures();
    for (const auto* rows : {&lists.canvas, &lists.timeline}) {
        for (const HelpRow& row : *rows) {
            if (matches_filter(query, row.name, row.text)) return true;
        }
    }
    return false;
}

// The width of a framed widget holding the sample: the text plus frame padding on both sides.
float sample_text_width(std::string_view sample) {
    if (!ImGui::GetCurrentContext()) return 0;
    const ImVec2 size = ImGui::CalcTextSize(sample.data(), sample.data() + sample.size());
    return size.x + 2 * ImGui::GetStyle().FramePadding.x;
}

// Raises the current item width to the minimum but never lowers it. Pair each call with
// pop_item_min_width.
void push_item_min_width(float width) { ImGui::PushItemWidth(std::max(ImGui::CalcItemWidth(), width)); }
void pop_item_min_width() { ImGui::PopItemWidth(); }

void scroll_item_into_view() { ImGui::SetScrollHereY(); }

void upright_separator(float height, float spacing, float inset) {
    ImGui::SameLine(0.0f, spacing);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddLine(ImVec2(at.x + 0.5f, at.y + inset), ImVec2(at.x + 0.5f, at.y + height - inset),
                                        ImGui::GetColorU32(ImGuiCol_Separator));
    // The draw list takes no layout space, so this one-point item reserves the line's place.
    ImGui::Dummy(ImVec2(1.0f, height));
    ImGui::SameLine(0.0f, spacing);
}

// Rows that do not match are dimmed, not removed, so the table keeps its shape while a query is
// typed. It must be called inside an open two-column table.
void matching_rows(std::string_view query, std::span<const HelpRow> rows) {
    for (const HelpRow& row : rows) {
        const bool match = matches_filter(query, row.name, row.text);
        const ui::Rgba name = match ? TEXT : ui::gamma_multiply(TEXT, 0.35f);
        const ui::Rgba text = match ? WEAK_TEXT : ui::gamma_multiply(WEAK_TEXT, 0.35f);
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::PushStyleColor(ImGuiCol_Text, ui::to_imgui_colour(name));
        ImGui::TextUnformatted(row.name.c_str());
        ImGui::PopStyleColor();
        ImGui::TableNextColumn();
        ImGui::PushStyleColor(ImGuiCol_Text, ui::to_imgui_colour(text));
        ImGui::TextUnformatted(row.text.c_str());
        ImGui::PopStyleColor();
    }
}

std::vector<std::size_t> outline_line_starts(std::span<const OutlineRun> runs, std::uint32_t first_line,
                                             std::uint32_t last_line) {
    std::vector<std::size_t> starts;
    // A 64-bit counter, so the loop also ends when last_line is the largest 32-bit value.
    for (std::uint64_t y = first_line; y <= last_line; ++y) {
        auto it = std::partition_point(runs.begin(), runs.end(), [&](const OutlineRun& r) { return r.line < y; });
        starts.push_back(static_cast<std::size_t>(it - runs.begin()));
    }
    return starts;
}

// The runs of line k that overlap x0 up to but not including x1. With runs 2-5, 8-10 and 12-15,
// asking for 5 to 12 gives only 8-10, as ends are exclusive. Runs within a line must be in order
// and not overlap, or the binary searches fail.
std::span<const OutlineRun> outline_run_at(std::span<const OutlineRun> runs, std::span<const std::size_t> line_starts,
                                           std::size_t k, std::uint32_t x0, std::uint32_t x1) {
    // Entry k + 1 serves as the end of line k, so the last entry of line_starts is only a bound
    // and cannot be asked for itself.
    if (k + 1 >= line_starts.size() || line_starts[k] > line_starts[k + 1] || line_starts[k + 1] > runs.size())
        text::fail("an outline line lies inside its run table");
    const auto slice = runs.subspan(line_starts[k], line_starts[k + 1] - line_starts[k]);
    const auto a = static_cast<std::size_t>(
        std::partition_point(slice.begin(), slice.end(), [&](const OutlineRun& r) { return r.end <= x0; }) -
        slice.begin());
    const auto b = static_cast<std::size_t>(
        std::partition_point(slice.begin(), slice.end(), [&](const OutlineRun& r) { return r.start < x1; }) -
        slice.begin());
    // For an empty or reversed interval b can fall below a; the max turns that into an empty span.
    return slice.subspan(a, std::max(a, b) - a);
}

// Decodes file bytes or raw pixels, as a frame list or a single picture depending on all_frames.
// On failure stage keeps its value.
io::PictureResult<DecodedPicture> decode_picture_source(PictureSource& record) {
    // The source moves out of the record, so it can be decoded once only; a second call gives
    // ReadAlready, even after a failed first one.
    auto source = std::exchange(record.source, std::monostate{});
    if (std::holds_alternative<std::monostate>(source))
        return std::unexpected(io::PictureError::unreadable(text::ErrorMessageKind::ReadAlready));
    // Only a starting value; the branches below each replace it with a picture or their own error.
    io::PictureResult<DecodedPicture> decoded = std::unexpected(io::PictureError(io::PictureError::Kind::NotAnImage));
    if (auto* file = std::get_if<PictureFileBytes>(&source)) {
        // A view without a copy; the local source keeps the bytes alive until the return.
        const std::span bytes(reinterpret_cast<const std::uint8_t*>(file->bytes->data()), file->bytes->size());
        if (record.all_frames) {
            if (auto frames = io::read_picture_frames(bytes)) decoded = DecodedPicture(std::move(*frames));
            else decoded = std::unexpected(frames.error());
        } else {
            if (auto picture = io::read_picture(bytes)) decoded = DecodedPicture(std::move(*picture));
            else decoded = std::unexpected(picture.error());
        }
    } else {
        auto& pixels = std::get<PicturePixels>(source);
        if (record.all_frames) {
            if (auto frames = io::picture_from_rgba(pixels.width, pixels.height, pixels.rgba))
                decoded = DecodedPicture(std::move(*frames));
            else
                decoded = std::unexpected(frames.error());
        } else {
            if (auto picture = io::fit_picture(pixels.width, pixels.height, pixels.rgba))
                decoded = DecodedPicture(std::move(*picture));
            else
                decoded = std::unexpected(picture.error());
        }
    }
    if (decoded) record.stage = 1;
    return decoded;
}

std::optional<std::string> prefs_text_lossy(const std::filesystem::path& path) {
    // A preferences file is small; anything past 16 MiB is no preferences file.
    auto bytes = read_file_limited(path, 16ull << 20);
    if (!bytes) return std::nullopt;
    return text::lossy_utf8(*bytes);
}

bool save_prefs_text(const std::filesystem::path& path, std::string_view bytes) {
    // The folder has to exist before the file can be written; if it cannot be made, no write is
    // tried.
    if (!io::create_private_folders(path.parent_path())) return false;
    return io::write_file_safely(path, bytes, io::FileAccess::Private).has_value();
}

}  // namespace quillmere::app
