/*
 * Turns the window, panels, widgets and state values into tab-separated text and decides whether
 * that text is worth writing. offer() first notes which state values changed, then builds the
 * body, so the frame numbers printed in it are already up to date. The running frame count is put
 * in front only after the comparison with the last body; otherwise every frame would look like a
 * change.
 */
#include "quillmere_app/shell/state_report.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <format>
#include <fstream>

#include "quillmere_core/numbers.hpp"

namespace quillmere::app {
namespace {

// Tabs separate the fields and a line break ends a fact, so either one left inside a name would
// shift or split the line.
std::string field(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return out;
}

long pixels(float points, float scale) { return core::saturating_round<long>(points * scale); }

// Position and size are scaled separately: x 10 and width 20 at scale 1.5 give 15 and 30.
std::string rectangle(float x, float y, float width, float height, float scale) {
    return std::format("{}\t{}\t{}\t{}", pixels(x, scale), pixels(y, scale), pixels(width, scale),
                       pixels(height, scale));
}

}  // namespace

void note_state_changes(const StateReport& report, StateSince& since) {
    for (const auto& [name, value] : report.state) {
        auto it = since.find(name);
        // A new name or a different value takes the current frame, while an equal one keeps its
        // number: a value first seen at frame 5 still says 5 at frame 9.
        if (it == since.end()) since.emplace(name, std::pair(value, report.frames));
        else if (it->second.first != value) it->second = {value, report.frames};
    }
}

std::string state_report_body(const StateReport& report, const StateSince& since) {
    std::string out = std::format("window\t{}\t{}\t{}\t{}\t{}\n", report.window_x, report.window_y,
                                  report.window_width, report.window_height, report.scale);
    for (const ReportedPanel& panel : report.panels)
        out += std::format("panel\t{}\t{}\n", field(panel.name),
                           rectangle(panel.x, panel.y, panel.width, panel.height, report.scale));
    for (const ui::ReportedWidget& widget : report.widgets)
        out += std::format("widget\t{}\t{}\t{}\n", field(widget.name),
                           rectangle(widget.x, widget.y, widget.width, widget.height, report.scale),
                           field(widget.value));
    for (const auto& [name, value] : report.state) {
        const auto it = since.find(name);
        // A value that `since` does not hold counts as new in this frame.
        const std::uint64_t frame = it != since.end() && it->second.first == value ? it->second.second : report.frames;
        out += std::format("state\t{}\t{}\t{}\n", field(name), field(value), frame);
    }
    return out;
}

std::optional<std::filesystem::path> state_report_path() {
    const char* path = std::getenv("QUILLMERE_STATE_FILE");
    if (!path || !path[0]) return std::nullopt;
    return std::filesystem::path(path);
}

std::optional<std::string> StateReportChanges::offer(const StateReport& report) {
    note_state_changes(report, since_);
    std::string body = state_report_body(report, since_);
    // Before the first report last_body_ holds nothing, which equals no body, so the first text is
    // always handed out.
    if (last_body_ == body) return std::nullopt;
    std::string text = std::format("frames\t{}\n", report.frames) + body;
    last_body_ = std::move(body);
    return text;
}

bool write_state_report(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::path part = path;
    part += ".part";
    {
        // The inner block closes the stream before the rename, because Windows can refuse to
        // rename a file that is still open.
        std::ofstream out(part, std::ios::trunc);
        out << text;
        // Returning here leaves the file at `path` as it was.
        if (!out.flush()) return false;
    }
    std::error_code error;
    std::filesystem::rename(part, path, error);
    return !error;
}

std::vector<ReportedPanel> shown_panels() {
    std::vector<ReportedPanel> panels;
    const ImGuiContext* context = ImGui::GetCurrentContext();
    if (!context) return panels;
    for (const ImGuiWindow* window : context->Windows) {
        if (!window->Active || window->Hidden || (window->Flags & ImGuiWindowFlags_ChildWindow)) continue;
        panels.push_back({window->Name, window->Pos.x, window->Pos.y, window->Size.x, window->Size.y});
    }
    return panels;
}

}  // namespace quillmere::app
