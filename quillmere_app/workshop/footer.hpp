#pragma once
// The workshop's right-hand column: the shade area on top, then the image
// picker, the hold-to-compare button, the hint, the shade's cell count, the
// progress, the result line and the Apply and Cancel buttons at the bottom.
// It reports Apply or Cancel and passes the shade area's edit on.
#include <cstdint>
#include <optional>
#include <string>

#include <imgui.h>

#include "quillmere_app/ui/input.hpp"
#include "quillmere_app/workshop/workshop.hpp"

namespace quillmere::app {

struct App;

struct FooterTexts {
    std::string result;  // empty when there is nothing to say yet
    std::string result_reserve;
    std::string progress;
    std::string progress_reserve;
    std::string shade;
    std::string shade_reserve;
    bool apply_enabled = false;
};

std::string result_line_text(std::string_view layer_name, std::uint64_t count);
FooterTexts footer_texts(const Workshop& workshop, bool apply_pending);

// A line as tall as its longest form, so that its neighbours stay put.
void reserved_label(const std::optional<std::string>& text, const std::string& reserve);
// The height reserved_label takes at the current width.
float reserved_height(const std::string& reserve, float width);

void workshop_footer(ui::Tick& frame, ImVec2 size, Workshop& workshop, bool apply_pending,
                     std::optional<FooterAction>& action, std::optional<WorkshopEdit>& edit, App& app);

}  // namespace quillmere::app
