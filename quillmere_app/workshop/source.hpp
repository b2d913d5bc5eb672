#pragma once
// Opening the workshop on a source: the pictures placed on the drawing, the
// engine built for them, and the settings taken from the preferences (and
// given back to them when the workshop closes).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quillmere_app/canvas/canvas.hpp"
#include "quillmere_app/shell/preferences/convert.hpp"
#include "quillmere_app/workshop/state.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::app {

struct App;

// The first picture fitted into the drawing, centred, keeping its proportions.
convert::Placement fit_placement(std::uint32_t cell_width, std::uint32_t cell_height, bool square,
                                 std::uint32_t columns, std::uint32_t rows, std::uint32_t picture_width,
                                 std::uint32_t picture_height);

// "Reference", the file name without its last extension, or "Pasted image".
std::string source_label(const WorkshopSource& source);

// Whether some block element of the atlas is neither empty nor full.
bool atlas_has_block_glyphs(const convert::GlyphAtlas& atlas);

WorkshopSettings settings_from_preferences(const ConvertPreferences& record, const core::Font& font,
                                           bool has_block_glyphs);
ConvertPreferences settings_to_preferences(const WorkshopSettings& settings, const core::Font& font);
WorkshopSettings workshop_settings(const Workshop& workshop);

// The characters of the set's glyphs in ascending id order; glyphs the font
// lacks or that have no character are left out.
std::vector<char32_t> glyph_set_codepoints(const convert::GlyphSet& set, const core::Font& font);

// The samples of the drawing's conversion (its sample grid), for lists made
// ready before the workshop opens; 0 when the drawing is too large to convert.
std::uint64_t conversion_samples(const core::Document& document);

// What the workshop reads of the App when it opens.
struct OpeningContext {
    const core::Session& session;
    std::uint64_t editor_number = 0;
    SavedView view;
    WorkMode work_mode;
    std::weak_ptr<JobToken> job_token;
};

// A ready or failed workshop with its first preview queued.
Workshop new_workshop(const OpeningContext& context, WorkshopSource source, const ConvertPreferences& preferences);

// Replaces the slot's workshop (abandoning its job) and marks the window open.
void open_workshop(App& app, WorkshopSource source, const ConvertPreferences& preferences);

}  // namespace quillmere::app
