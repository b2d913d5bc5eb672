/*
 * Draws the bodies of the What's new and About dialogs from data built into the program. Both
 * bodies follow one pattern: a heading, then a list inside a bounded scroll area, then a Close
 * button whose press comes back as a command for the host to carry out. The release list walks a
 * static table of text kinds and looks their wording up while drawing, so it follows the current
 * interface language. The credits are gathered afresh on each draw. A clicked web address is not
 * opened here but handed on through the frame's output.
 */
#include "quillmere_app/dialogs/about.hpp"

#include <imgui.h>

#include "quillmere_app/shell/app.hpp"
#include "quillmere_app/dialogs/dialogs.hpp"
#include "quillmere_app/shell/failure.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/ui/colour.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_io/builtin.hpp"
#include "quillmere_io/figlet_fonts.hpp"
#include "quillmere_text/action_text.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

using text::DialogText;
using text::DialogTextKind;

constexpr float scroll_max_height = 320;
// Blank height added below a release, on top of ImGui's own item spacing.
constexpr float release_gap = 8;

// The end pointer is passed because a string_view need not end in a zero byte. TextUnformatted
// also reads no format codes, so a percent sign in a text prints as it stands. The colour push and
// pop must stay paired, or later text in the window takes this colour too.
void strong_label(std::string_view text) {
    ImGui::PushStyleColor(ImGuiCol_Text, ui::to_imgui_colour(TEXT));
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopStyleColor();
}

void wrapped_label(std::string_view text) {
    // A wrap position of 0 means the right edge of the content region, so the text follows the
    // width of the window or scroll area it is drawn in.
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
}

// A scroll area as tall as its contents, at most 320 points.
template <class Draw>
void bounded_scroll(const char* id, Draw&& draw) {
    // Applies to the next window begun, so it has to stay directly before BeginChild. FLT_MAX
    // leaves the width without a cap.
    ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(FLT_MAX, scroll_max_height));
    ImGui::BeginChild(id, ImVec2(0, scroll_max_height), false, 0);
    draw();
    // ImGui wants EndChild after BeginChild whatever that returned, so draw must come back
    // normally and leave its own pushes popped.
    ImGui::EndChild();
}

// The row holds a single button, so any answer from it means Close. Close does not answer Enter in
// the button table; Escape is handled by the host, not here.
std::optional<DialogCommand> close_row(const ui::Tick& frame) {
    if (dialog_buttons(frame, {DialogButton::Close})) return command::Close{};
    return std::nullopt;
}

}  // namespace

// Built on the first call and kept until the program ends, so callers may hold the reference. The
// version and date views point at string literals, which live as long. A new release goes at the
// top with its text kinds, and an entry with no items is allowed: the list then shows a line
// saying nothing visible changed.
const std::vector<ReleaseEntry>& release_table() {
    using T = text::ReleaseTextKind;
// The releases, newest first: version, date and the tagged changes.
    static const std::vector<ReleaseEntry> table{
    {"0.1.24", "2026-11-12", {{T::Release24Item1, ReleaseTag::New}, {T::Release24Item2, ReleaseTag::New}}},
    {"0.1.23", "2026-11-12", {{T::Release23Item1, ReleaseTag::New}, {T::Release23Item2, ReleaseTag::New}, {T::Release23Item3, ReleaseTag::New}, {T::Release23Item4, ReleaseTag::Fixed}}},
    {"0.1.22", "2026-11-08", {{T::Release22Item1, ReleaseTag::New}, {T::Release22Item2, ReleaseTag::New}, {T::Release22Item3, ReleaseTag::New}}},
    {"0.1.21", "2026-11-08", {{T::Release21Item1, ReleaseTag::New}}},
    {"0.1.20", "2026-11-08", {{T::Release20Item1, ReleaseTag::New}, {T::Release20Item2, ReleaseTag::New}}},
    {"0.1.19", "2026-11-08", {{T::Release19Item1, ReleaseTag::New}, {T::Release19Item2, ReleaseTag::New}}},
    {"0.1.18", "2026-11-08", {{T::Release18Item1, ReleaseTag::New}}},
    {"0.1.17", "2026-11-08", {{T::Release17Item1, ReleaseTag::New}, {T::Release17Item2, ReleaseTag::New}, {T::Release17Item3, ReleaseTag::New}, {T::Release17Item4, ReleaseTag::New}}},
    {"0.1.16", "2026-11-08", {{T::Release16Item1, ReleaseTag::New}, {T::Release16Item2, ReleaseTag::New}}},
    {"0.1.15", "2026-11-08", {{T::Release15Item1, ReleaseTag::New}, {T::Release15Item2, ReleaseTag::New}}},
    {"0.1.14", "2026-11-08", {{T::Release14Item1, ReleaseTag::New}}},
    {"0.1.13", "2026-11-07", {{T::Release13Item1, ReleaseTag::New}}},
    {"0.1.12", "2026-10-30", {{T::Release12Item1, ReleaseTag::New}, {T::Release12Item2, ReleaseTag::New}}},
    {"0.1.11", "2026-10-30", {{T::Release11Item1, ReleaseTag::New}, {T::Release11Item2, ReleaseTag::New}}},
    {"0.1.10", "2026-10-30", {{T::Release10Item1, ReleaseTag::New}, {T::Release10Item2, ReleaseTag::New}}},
    {"0.1.9", "2026-10-30", {{T::Release9Item1, ReleaseTag::New}}},
    {"0.1.8", "2026-10-30", {{T::Release8Item1, ReleaseTag::New}, {T::Release8Item2, ReleaseTag::New}}},
    {"0.1.7", "2026-10-30", {{T::Release7Item1, ReleaseTag::New}, {T::Release7Item2, ReleaseTag::New}, {T::Release7Item3, ReleaseTag::New}}},
    {"0.1.6", "2026-10-28", {{T::Release6Item1, ReleaseTag::New}, {T::Release6Item2, ReleaseTag::New}, {T::Release6Item3, ReleaseTag::New}, {T::Release6Item4, ReleaseTag::New}}},
    {"0.1.5", "2026-10-28", {{T::Release5Item1, ReleaseTag::New}, {T::Release5Item2, ReleaseTag::New}, {T::Release5Item3, ReleaseTag::New}}},
    {"0.1.4", "2026-10-28", {{T::Release4Item1, ReleaseTag::New}, {T::Release4Item2, ReleaseTag::New}, {T::Release4Item3, ReleaseTag::New}, {T::Release4Item4, ReleaseTag::New}, {T::Release4Item5, ReleaseTag::New}, {T::Release4Item6, ReleaseTag::New}, {T::Release4Item7, ReleaseTag::New}, {T::Release4Item8, ReleaseTag::New}, {T::Release4Item9, ReleaseTag::None}, {T::Release4Item10, ReleaseTag::Fixed}, {T::Release4Item11, ReleaseTag::Fixed}}},
    {"0.1.3", "2026-10-22", {{T::Release3Item1, ReleaseTag::New}, {T::Release3Item2, ReleaseTag::New}, {T::Release3Item3, ReleaseTag::New}, {T::Release3Item4, ReleaseTag::New}, {T::Release3Item5, ReleaseTag::New}}},
    {"0.1.2", "2026-10-21", {{T::Release2Item1, ReleaseTag::New}, {T::Release2Item2, ReleaseTag::New}, {T::Release2Item3, ReleaseTag::New}}},
    {"0.1.1", "2026-10-17", {{T::Release1Item1, ReleaseTag::New}, {T::Release1Item2, ReleaseTag::New}}},
    {"0.1.0", "2026-10-17", {{T::Release0Item1, ReleaseTag::New}, {T::Release0Item2, ReleaseTag::New}}},
    };
    return table;
}

// The views are copied into strings, so the result owns its text. The palette text is a temporary
// whose view is copied before the statement ends; keeping the view alone would leave it dangling.
std::vector<std::string> credit_lines() {
    std::vector<std::string> lines;
    for (std::string_view credit : io::builtin_font_credits()) lines.emplace_back(credit);
    // The big-text fonts come under licences of their own too.
    for (std::string_view credit : io::builtin_figlet_credits()) lines.emplace_back(credit);
    // English only, in both interface languages.
    lines.emplace_back(text::release_text(text::ReleaseTextKind::PaletteCredit, text::Language::English).view());
    return lines;
}

// Draws one change as an optional tag word followed by its wrapped text. An item tagged None gets
// no tag word, and its text starts at the left edge.
void release_item(const ReleaseItem& item) {
    if (item.tag == ReleaseTag::New || item.tag == ReleaseTag::Fixed) {
        strong_label(text::current_text(item.tag == ReleaseTag::New ? DialogTextKind::New : DialogTextKind::Fixed));
        // Keeps the change text on the line of its tag; without it the text would start below.
        ImGui::SameLine();
    }
    wrapped_label(text::current_text(item.text));
}

// Runs on each draw of the dialog. The version and date are copied to strings because the heading
// text is built from owned strings, not from the table's views.
void release_list() {
    for (const ReleaseEntry& release : release_table()) {
        strong_label(text::current_text(DialogText::release_heading(std::string(release.version), std::string(release.date))));
        if (release.items.empty()) dialog_weak_label(text::current_text(DialogTextKind::NoVisibleChange), true);
        for (const ReleaseItem& item : release.items) release_item(item);
        ImGui::Dummy(ImVec2(0, release_gap));
    }
}

// Builds the whole list again on each draw, which is acceptable for a short list shown in one
// dialog.
void credits_list() {
    for (const std::string& line : credit_lines()) wrapped_label(line);
}

// The scroll area's id must differ from those of other child windows in the same dialog window,
// since ImGui keeps the scroll position under it.
std::optional<DialogCommand> whats_new_dialog(const ui::Tick& frame) {
    dialog_heading(text::current_text(text::ActionTextKind::WhatsNew));
    bounded_scroll("whats-new", [] { release_list(); });
    return close_row(frame);
}

// Takes the frame as non-const, unlike the What's new body, because a click on the address adds to
// the frame's output.
std::optional<DialogCommand> about_dialog(ui::Tick& frame) {
    dialog_heading(text::current_text(DialogText::about_version(std::string(program_version))));
    const std::string address(program_web_page);
    ImGui::PushStyleColor(ImGuiCol_Text, ui::to_imgui_colour(ACCENT));
    ImGui::TextUnformatted(address.c_str());
    ImGui::PopStyleColor();
    // This and the click test below ask about the last item drawn, which is the address. Any item
    // drawn in between would take over the hand cursor and the click.
    if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    if (ImGui::IsItemClicked(ImGuiMouseButton_Left)) frame.output.open_links.push_back(address);
    ImGui::Separator();
    strong_label(text::current_text(DialogTextKind::Credits));
    bounded_scroll("credits", [] { credits_list(); });
    return close_row(frame);
}

}  // namespace quillmere::app
