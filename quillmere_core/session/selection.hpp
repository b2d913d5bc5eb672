#pragma once
// The Session's selection: every command that replaces it goes through
// set_selection, which keeps it inside the canvas and tells the views.
#include <optional>

#include "quillmere_core/region.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::core {

void set_selection(Session& session, std::optional<Region> region);

}  // namespace quillmere::core
