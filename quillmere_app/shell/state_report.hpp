#pragma once
// The tests' state report. When QUILLMERE_STATE_FILE names a file, the window
// keeps in it where it is on the screen, where its toolkit windows and the
// widgets that name themselves are, what they hold, the program's state and
// how many frames were drawn, so that a test driving the real window waits
// on the program and clicks where it says. One line a fact, tab-separated:
//   frames  N
//   window  X  Y  WIDTH  HEIGHT  SCALE    the client area on the screen, in pixels
//   panel   NAME  X  Y  WIDTH  HEIGHT     a toolkit window, in pixels from the client area
//   widget  NAME  X  Y  WIDTH  HEIGHT  VALUE
//   state   NAME  VALUE  SINCE          SINCE: the frame that first showed the value
// The file is rewritten (renamed into place) only when a line other than the
// frame count changed: an idle window writes nothing. The writing is not done
// on the interface thread: a rename can wait behind another program's sync.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quillmere_app/ui/input.hpp"

namespace quillmere::app {

// In points, as the toolkit places it.
struct ReportedPanel {
    std::string name;
    float x = 0, y = 0, width = 0, height = 0;
};

struct StateReport {
    std::uint64_t frames = 0;
    int window_x = 0, window_y = 0, window_width = 0, window_height = 0;
    float scale = 1;  // pixels per point
    std::vector<ReportedPanel> panels;
    std::vector<ui::ReportedWidget> widgets;
    std::vector<std::pair<std::string, std::string>> state;
};

// Each state's value and the frame in which it took that value: a test that
// comes late still learns when a change happened (the frame a drawing opened in).
using StateSince = std::map<std::string, std::pair<std::string, std::uint64_t>, std::less<>>;

// Takes the report's state values into `since`, keeping the frame of those
// that did not change.
void note_state_changes(const StateReport& report, StateSince& since);

// Every line but the frame count. Tabs and line breaks inside names and
// values become spaces.
std::string state_report_body(const StateReport& report, const StateSince& since);

// The file QUILLMERE_STATE_FILE names, if any.
std::optional<std::filesystem::path> state_report_path();

// Decides frame by frame whether the report changed; the file is written
// elsewhere, beside the interface.
class StateReportChanges {
public:
    // The file's whole text when its body differs from the last one taken.
    std::optional<std::string> offer(const StateReport& report);

private:
    StateSince since_;
    std::optional<std::string> last_body_;
};

// Writes the text through a part file renamed into place, so that a test
// reading it never sees it half written; false when it could not.
bool write_state_report(const std::filesystem::path& path, std::string_view text);

// The toolkit windows shown in the current frame, child windows and hidden
// ones left out.
std::vector<ReportedPanel> shown_panels();

}  // namespace quillmere::app
