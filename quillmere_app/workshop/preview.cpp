/*
 * Lays out settings, preview and footer side by side, and turns the chosen shades into a picture
 * and into details of one selected shade. preview_image renders the picture into a texture and
 * then calls shade_details, which refills the selected shade's cells, candidates, similar glyphs
 * and highlight. A click in the preview reaches the same function through select_preview_cell,
 * while workshop_body paints each frame from what is stored in the workshop. The textures live
 * there too, and have to be destroyed through the Textures object that made them.
 */
#include "quillmere_app/workshop/preview.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <map>

#include "quillmere_app/shell/app.hpp"
#include "quillmere_app/canvas/canvas_overlay/backdrop.hpp"
#include "quillmere_app/canvas/frame.hpp"
#include "quillmere_app/ui/imgui_painter.hpp"
#include "quillmere_app/workshop/footer.hpp"
#include "quillmere_app/workshop/settings_side.hpp"
#include "quillmere_convert/layer.hpp"
#include "quillmere_convert/output.hpp"
#include "quillmere_core/numbers.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/text_id.hpp"
#include "quillmere_app/widgets/style.hpp"

namespace quillmere::app {
namespace {

using ui::Point;
using ui::Rect;

constexpr ui::Rgba column_stroke = ui::Rgba::opaque(60, 60, 60);
// Nearest when magnified, linear when shrunk, with linear mipmaps, clamped.
constexpr ui::TextureOptions preview_options{0, 1, 0, 1};
constexpr ui::TextureOptions highlight_options{0, 0, 0, 2};
constexpr std::array<std::uint8_t, 4> highlight_texel{60, 90, 140, 110};
constexpr std::size_t max_nearby_shapes = 8;

bool square_cells(const core::Document& d) { return d.cell_shape == core::cell_shape_square; }

// Square cells take the longer side both ways: an 8 by 16 font gives 16 by 16.
std::pair<std::uint32_t, std::uint32_t> pitch(const core::Font& font, bool square) {
    if (square) {
        const std::uint32_t side = std::max(font.cell_width, font.cell_height);
        return {side, side};
    }
    return {font.cell_width, font.cell_height};
}

// Rounds down rather than towards zero, so -0.3 becomes -1 and is rejected by the caller instead
// of landing in cell 0. NaN becomes 0, and huge values saturate.
std::int32_t cell_index(float value) {
    if (std::isnan(value)) return 0;
    return core::saturating_cast<std::int32_t>(std::floor(value));
}

std::uint32_t clamp_u32(std::uint64_t n) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, std::numeric_limits<std::uint32_t>::max()));
}

ImVec2 im(Point p) { return ImVec2(p.x, p.y); }

// The id is forgotten even without a Textures object, in which case nothing is destroyed.
void destroy(std::optional<ui::TextureId>& id, ui::Textures* textures) {
    if (id && textures) textures->destroy(*id);
    id.reset();
}

void destroy_slot(ReferenceTextureSlot& slot, ui::Textures* textures) {
    if (slot.texture && textures) textures->destroy(*slot.texture);
    // The whole slot is reset, so no cached detail outlives its texture.
    slot = ReferenceTextureSlot{};
}

// The source picture over the drawing rectangle while compare is held.
void paint_compare(ui::Painter& painter, Workshop& w, App& app, Rect drawing) {
    if (!w.placement || w.shown_frame >= w.frames.size() || !app.textures) return;
    const convert::SourceFrame& frame = w.frames[w.shown_frame];
    // The buffer must hold exactly 4 bytes for each pixel. The product is taken in size_t so that
    // large frames do not wrap at 32 bits.
    if (frame.width == 0 || frame.height == 0 || !frame.pixels ||
        frame.pixels->size() != std::size_t{frame.width} * frame.height * 4)
        return;
    const core::Document& d = app.editor.session.document;
    bool square = square_cells(d);
    // While a size preview is up, its cell shape overrides the document's.
    if (const auto& preview = app.editor.view.size_preview) square = preview->cell_shape == core::cell_shape_square;
    const std::uint32_t cw = pitch(*d.font, square).first;
    // Points per drawing pixel: 80 columns of 8 pixels shown 1280 points wide give 2. The same
    // scale serves both axes, and the maximum avoids a division by zero.
    const float s = drawing.width() / static_cast<float>(std::max<std::uint64_t>(1, std::uint64_t{cw} * d.width));
    const convert::Placement& p = *w.placement;
    // The placement is in drawing pixels. Its numbers become floats before they are added, so the
    // sum cannot overflow an integer.
    const Rect picture{{drawing.min.x + static_cast<float>(p.x) * s, drawing.min.y + static_cast<float>(p.y) * s},
                       {drawing.min.x + (static_cast<float>(p.x) + static_cast<float>(p.width)) * s,
                        drawing.min.y + (static_cast<float>(p.y) + static_cast<float>(p.height)) * s}};
    // Just the visible part is drawn, and its texture coordinates are cut to match.
    Rect part = intersect(intersect(picture, drawing), painter.clip());
    if (part.width() <= 0 || part.height() <= 0 || picture.width() <= 0 || picture.height() <= 0) return;
    // The frame is wrapped as a reference picture so that reference_texture can upload and cache
    // it.
    core::Reference source;
    source.pixels = frame.pixels;
    source.pixel_width = frame.width;
    source.pixel_height = frame.height;
    reference_texture(w.source_cache, *app.textures, source);
    const Point extent = w.source_cache.uv_extent;
    // Maps a screen point to texture coordinates: with a picture from x 100 to 300, a part
    // starting at 150 begins at a quarter of the extent.
    auto uv = [&](Point q) {
        return Point{(q.x - picture.min.x) / picture.width() * extent.x,
                     (q.y - picture.min.y) / picture.height() * extent.y};
    };
    painter.image(*w.source_cache.texture, part, uv(part.min), uv(part.max), WHITE);
}

void preview_area(ui::Tick& frame, Workshop& w, App& app, Rect area) {
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetCursorScreenPos(im(area.min));
    // ImGui asserts on a button of zero size, hence the minimum of 1.
    const ImVec2 size(std::max(area.width(), 1.0f), std::max(area.height(), 1.0f));
    const bool clicked = ImGui::InvisibleButton("workshop-preview", size,
                                                ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonMiddle);
    // Hover and active refer to the last item, so they are read before another one is made.
    const bool hovered = ImGui::IsItemHovered();
    const bool active = ImGui::IsItemActive();
    CanvasState& view = app.editor.view;
    if (!view.canvas_rect) return;
    const Rect canvas = *view.canvas_rect;
    core::Session& session = app.editor.session;
    const core::Document& d = session.document;
    const auto [cw, ch] = pitch(*d.font, square_cells(d));
    const std::uint32_t pw = clamp_u32(std::uint64_t{cw} * d.width);
    const std::uint32_t ph = clamp_u32(std::uint64_t{ch} * d.height);
    const float ppp = io.DisplayFramebufferScale.x > 0 ? io.DisplayFramebufferScale.x : 1.0f;

    CanvasInput input;
    input.area = area;
    input.hovered = hovered;
    input.dragged = active;
    // Without a valid mouse position hover_pos stays empty, and the tests below then count the
    // pointer as outside.
    if (ImGui::IsMousePosValid()) {
        input.hover_pos = Point{io.MousePos.x, io.MousePos.y};
        input.pointer_delta = Point{io.MouseDelta.x, io.MouseDelta.y};
    }
    input.events = frame.input.pointer_events;
    input.down = frame.input.buttons_down;
    input.space_down = ImGui::IsKeyDown(ImGui::GetKeyIndex(ImGuiKey_Space));
    input.pixels_per_point = ppp;
    const bool panning = canvas_zoom_pan(input, session, view, canvas, pw, ph, ppp);
    // Computed after canvas_zoom_pan, so a pan or zoom made there shows in this same frame.
    const Rect drawing = document_rect_for(canvas, view.pan, view.zoom, ppp, pw, ph);

    const bool over = hovered && input.hover_pos && input.hover_pos->x >= drawing.min.x &&
                      input.hover_pos->x <= drawing.max.x && input.hover_pos->y >= drawing.min.y &&
                      input.hover_pos->y <= drawing.max.y;
    if (over) frame.output.cursor = panning ? ui::Cursor::Move : ui::Cursor::Crosshair;

    // A release that ends a pan, or a drag of the pointer, selects nothing.
    const bool dragged_far = io.MouseDragMaxDistanceSqr[0] > io.MouseDragThreshold * io.MouseDragThreshold;
    // A pending apply blocks selection, except in a failed workshop.
    if (clicked && !panning && !input.space_down && !dragged_far && (w.failed || !apply_pending(w)) && w.preview &&
        input.hover_pos) {
        if (const auto cell = preview_cell_at(drawing, d.width, d.height, *input.hover_pos, *w.preview))
            select_preview_cell(w, app, cell->first, cell->second);
    }

    ImDrawList* list = ImGui::GetWindowDrawList();
    const Rect window_clip{{list->GetClipRectMin().x, list->GetClipRectMin().y},
                           {list->GetClipRectMax().x, list->GetClipRectMax().y}};
    const Rect clip = intersect(intersect(canvas, area), window_clip);
    if (clip.width() <= 0 || clip.height() <= 0) return;
    list->PushClipRect(im(clip.min), im(clip.max), true);
    ui::DrawListPainter painter(list, ImGui::GetFont(), ImGui::GetFontSize());
    // A preview of another frame than the session's current one first gets a backdrop of its own;
    // for the current frame it goes straight over what is already there.
    if (w.preview && w.preview->frame != session.current_frame && w.preview_texture) {
        Backdrop backdrop;
        backdrop.reference = reference_placement(w.reference_cache, app.textures.get(), drawing, session, d.cell_shape);
        backdrop.transparency = app.canvas.transparency;
        if (app.textures && app.canvas.transparency)
            backdrop.checkerboard = checkerboard_texture(app.canvas.checkerboard, *app.textures);
        paint_backdrop(backdrop, painter, drawing);
    }
    // Comparing replaces both the preview and the shade highlight, so neither covers the source
    // picture.
    if (w.compare_held) {
        paint_compare(painter, w, app, drawing);
    } else {
        // The whole texture is stretched over the drawing, so one rendered at a reduced size still
        // lines up.
        if (w.preview_texture) painter.image(w.preview_texture->texture, drawing, {0, 0}, {1, 1}, WHITE);
        if (w.shade_highlight) painter.image(*w.shade_highlight, drawing, {0, 0}, {1, 1}, WHITE);
    }
    list->PopClipRect();
}

// A side column's frame: a 1-point outline, 8 points inside, the window fill.
template <class Body>
void side_column(const char* id, Rect column, Body&& body) {
    ImGui::SetCursorScreenPos(im(column.min));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImGui::ColorConvertU32ToFloat4(ui::to_imgui_colour(WINDOW_FILL)));
    ImGui::PushStyleColor(ImGuiCol_Border, ImGui::ColorConvertU32ToFloat4(ui::to_imgui_colour(column_stroke)));
    ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, 1.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 0.0f);
    // One point for the outline plus 8 inside makes 9 on each side. That is why 18 is taken off
    // for the body, and why 19 is the smallest size that leaves it 1 point.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(9.0f, 9.0f));
    const ImVec2 size(std::max(column.width(), 19.0f), std::max(column.height(), 19.0f));
    if (ImGui::BeginChild(id, size, true, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse)) {
        // The styles are popped before the body runs, so they shape this frame and not the widgets
        // within. The other branch pops them too, which keeps ImGui's stacks balanced.
        ImGui::PopStyleVar(3);
        ImGui::PopStyleColor(2);
        body(ImVec2(size.x - 18.0f, size.y - 18.0f));
    } else {
        ImGui::PopStyleVar(3);
        ImGui::PopStyleColor(2);
    }
    ImGui::EndChild();
}

}  // namespace

WorkshopColumns split_columns(Rect r) {
    // A width of 1000 gives sides of 420 and a middle of 160; 1600 gives 478 and 644; 600 gives
    // 240 and 120.
    const float side = std::max(std::min((r.width() - 160.0f) / 2.0f, 478.0f), 240.0f);
    WorkshopColumns c;
    c.left = Rect{r.min, {r.min.x + side, r.max.y}};
    // Below 480 points the two sides overlap. The maximum then keeps the middle at zero width
    // instead of a negative one.
    c.middle = Rect{{r.min.x + side, r.min.y}, {std::max(r.max.x - side, r.min.x + side), r.max.y}};
    c.right = Rect{{r.max.x - side, r.min.y}, r.max};
    return c;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> preview_cell_at(Rect drawing, std::uint32_t columns,
                                                                       std::uint32_t rows, Point p,
                                                                       const PreviewState& preview) {
    if (p.x < drawing.min.x || p.x > drawing.max.x || p.y < drawing.min.y || p.y > drawing.max.y) return std::nullopt;
    // Comes before the divisions below, which would otherwise divide by zero.
    if (columns == 0 || rows == 0) return std::nullopt;
    // In a drawing 800 points wide with 80 columns, a point 125 from the left falls in column 12.
    const std::int32_t column = cell_index((p.x - drawing.min.x) / (drawing.width() / static_cast<float>(columns)));
    const std::int32_t row = cell_index((p.y - drawing.min.y) / (drawing.height() / static_cast<float>(rows)));
    if (column < 0 || row < 0) return std::nullopt;
    const auto c = static_cast<std::uint32_t>(column);
    const auto r = static_cast<std::uint32_t>(row);
    // The far edges pass the first test, so a point exactly on the right edge of 80 columns gives
    // 80 and is turned away here. A preview smaller than the drawing is covered as well.
    if (c >= preview.columns || r >= preview.rows) return std::nullopt;
    if (std::uint64_t{r} * preview.columns + c >= preview.selection.shades.size()) return std::nullopt;
    return std::pair{c, r};
}

void select_preview_cell(Workshop& w, App& app, std::uint32_t column, std::uint32_t row) {
    if (!w.preview) return;
    const std::size_t at = std::size_t{row} * w.preview->columns + column;
    if (at >= w.preview->selection.shades.size()) return;
    const convert::Shade shade = w.preview->selection.shades[at];
    // A cell with no shade leaves the earlier selection as it was.
    if (shade.kind == convert::ShadeKind::nothing) return;
    // Stored before the call, because shade_details reads the selection from the workshop.
    w.selected_shade = shade;
    w.shade_cell_count = 0;
    shade_details(w, app);
}

BodyResult workshop_body(ui::Tick& frame, Workshop& w, App& app) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    // The work area leaves out what main menu bars and the like have reserved.
    const Rect content{{viewport->WorkPos.x, viewport->WorkPos.y},
                       {viewport->WorkPos.x + viewport->WorkSize.x, viewport->WorkPos.y + viewport->WorkSize.y}};
    const WorkshopColumns columns = split_columns(content);
    BodyResult result{columns.left, columns.middle, columns.right, std::nullopt, std::nullopt};
    // Read before any panel runs, so the footer gets the state the frame began with, whatever the
    // settings panel changes.
    const bool pending = apply_pending(w);
    preview_area(frame, w, app, columns.middle);
    side_column("workshop-settings", columns.left, [&](ImVec2 inner) { settings_side(frame, inner, w, app); });
    side_column("workshop-footer", columns.right, [&](ImVec2 inner) {
        workshop_footer(frame, inner, w, pending, result.action, result.edit, app);
    });
    return result;
}

void preview_image(Workshop& w, App& app) {
    if (!w.preview) return;
    PreviewState& preview = *w.preview;
    const core::Document& d = app.editor.session.document;
    const std::vector<convert::FrameShades> selections{preview.selection};
    auto output = convert::output_grid(selections, preview.colours->colours, d.palette, app.pool.get());
    // The error is a placeholder; both branches below replace it.
    std::expected<core::Document, core::DocumentError> drawing = std::unexpected(core::DocumentError(core::DocumentErrorKind::Outdated));
    if (output) {
        preview.colours_added = output->new_colours.size();
        drawing = convert::preview_grid(d, w.layer_name, *output, preview.frame);
    } else {
        drawing = std::unexpected(output.error());
    }
    if (!drawing) {
        std::string text;
        core::fmt_document_error(text, drawing.error());
        // On failure the message is set and the earlier preview texture stays.
        w.message = std::move(text);
    } else if (app.textures) {
        const bool square = square_cells(d);
        const auto [cw, ch] = pitch(*drawing->font, square);
        const std::uint32_t pw = clamp_u32(std::uint64_t{cw} * drawing->width);
        const std::uint32_t ph = clamp_u32(std::uint64_t{ch} * drawing->height);
        // The divisor shrinks the picture to what the texture limit allows. The limit is raised to
        // at least 1.
        const std::uint32_t divisor = frame_divisor(pw, ph, std::max<std::uint32_t>(app.textures->max_side(), 1));
        FramePixels pixels = render_frame_pixels(*drawing, square, divisor, 0, core::Damage::Everything{},
                                                 std::nullopt, std::nullopt, nullptr);
        if (auto* whole = std::get_if<WholeFrame>(&pixels)) {
            const render::Picture& picture = whole->picture;
            // The texture is created once and refilled afterwards, so its id stays the same
            // between previews.
            if (!w.preview_texture) {
                const ui::TextureId id = app.textures->create(picture.width, picture.height, picture.pixels,
                                                              preview_options, "workshop-preview");
                w.preview_texture = PreviewTexture{id};
            } else {
                app.textures->replace(w.preview_texture->texture, picture.width, picture.height, picture.pixels,
                                      preview_options);
            }
            // These are the full sizes before the divisor, not those of the uploaded picture.
            w.preview_texture->width = pw;
            w.preview_texture->height = ph;
            w.preview_texture->divisor = divisor;
            w.preview_texture->square = square;
        } else {
            w.message = text::current_text(text::TextIdKind::CanvasCannotBeDisplayed);
        }
    }
    // Also runs after a failure or without textures, so that the details follow the new selection
    // of shades.
    shade_details(w, app);
}

void shade_details(Workshop& w, App& app) {
    if (!w.preview || !w.selected_shade) return;
    const convert::Shade shade = *w.selected_shade;
    const PreviewState& preview = *w.preview;
    w.shade_positions = convert::shade_cells(preview.selection, shade);
    w.shade_cell_count = w.shade_positions.size();

    // Gathers one glyph's standing over the shade's cells. The first candidate met is kept whole
    // and later represents the glyph in the list.
    struct Tally {
        std::uint32_t count = 0;
        double sum = 0;
        convert::RankedCandidate first;
    };
    std::map<core::GlyphId, Tally> tallies;
    const convert::FrameRanking& ranking = *preview.ranking;
    for (const auto& [column, row] : w.shade_positions) {
        // The ranking may cover fewer cells than the selection, and those outside it add nothing.
        if (column >= ranking.columns || row >= ranking.rows) continue;
        const auto& cell = ranking.cells[std::size_t{row} * ranking.columns + column];
        if (!cell) continue;
        std::vector<core::GlyphId> met;
        for (const convert::RankedCandidate& c : cell->entries) {
            if (c.kind == 0) continue;
            // A glyph counts once per cell, with its first entry there. Scores of 0.2 then 0.5 in
            // one cell and 0.4 in another give a count of 2 and a mean of 0.3.
            if (std::find(met.begin(), met.end(), c.glyph) != met.end()) continue;
            met.push_back(c.glyph);
            auto [at, fresh] = tallies.try_emplace(c.glyph, Tally{0, 0, c});
            at->second.count += 1;
            at->second.sum += c.score;
        }
    }
    std::vector<std::pair<core::GlyphId, Tally>> order(tallies.begin(), tallies.end());
    // Turns the mean into an integer that sorts like the number itself: negative values have all
    // bits flipped, others just the sign bit. NaN gets a fixed place too, so the comparison stays
    // a valid order for the sort. The count is at least 1 here.
    auto mean_key = [](const Tally& t) {
        const double mean = t.sum / t.count;
        const auto bits = std::bit_cast<std::uint64_t>(mean);
        return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
    };
    std::stable_sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
        // Glyphs found in more cells come first, then those with the lower mean score, then the
        // lower id. A count of 3 with mean 0.9 goes before a count of 2 with mean 0.1.
        if (a.second.count != b.second.count) return a.second.count > b.second.count;
        const std::uint64_t ka = mean_key(a.second), kb = mean_key(b.second);
        if (ka != kb) return ka < kb;
        return a.first < b.first;
    });
    w.shade_candidates.clear();
    for (const auto& entry : order) w.shade_candidates.push_back(entry.second.first);

    const core::Document& d = app.editor.session.document;
    // An atlas that exists is used as it is, so whoever changes the font or the cell shape must
    // reset it.
    if (!w.shade_atlas) w.shade_atlas = convert::build_glyph_atlas(*d.font, square_cells(d));
    const convert::GlyphAtlas& atlas = *w.shade_atlas;
    // Stays all zero when the shade is not a glyph or is not in the atlas. The distance below is
    // then simply the number of set bits in each glyph.
    std::vector<std::uint64_t> reference(atlas.words_per_glyph, 0);
    std::optional<std::size_t> own;
    if (shade.kind == convert::ShadeKind::glyph) {
        for (std::size_t i = 0; i < atlas.entries.size(); ++i)
            if (atlas.entries[i].glyph == shade.glyph) {
                own = i;
                break;
            }
        if (own) {
            const auto bits = convert::glyph_bits(atlas, *own);
            reference.assign(bits.begin(), bits.end());
        }
    }
    const convert::GlyphSet& banned = w.request.settings.banned;
    std::vector<std::size_t> others;
    for (std::size_t i = 0; i < atlas.entries.size(); ++i) {
        const core::GlyphId g = atlas.entries[i].glyph;
        // The shade's own glyph, banned glyphs and glyphs with an identical bitmap are no use as
        // neighbours and are left out.
        if (shade.kind == convert::ShadeKind::glyph && g == shade.glyph) continue;
        if (banned.contains(g)) continue;
        const auto bits = convert::glyph_bits(atlas, i);
        if (std::equal(bits.begin(), bits.end(), reference.begin(), reference.end())) continue;
        others.push_back(i);
    }
    // Sorting by bitmap brings equal ones together, which std::unique needs, as it compares just
    // adjacent elements.
    std::sort(others.begin(), others.end(),
              [&](std::size_t a, std::size_t b) { return convert::bitmap_order(atlas, a, b) < 0; });
    others.erase(std::unique(others.begin(), others.end(),
                             [&](std::size_t a, std::size_t b) {
                                 const auto x = convert::glyph_bits(atlas, a), y = convert::glyph_bits(atlas, b);
                                 return std::equal(x.begin(), x.end(), y.begin(), y.end());
                             }),
                 others.end());
    std::vector<std::pair<std::uint64_t, std::size_t>> distances;
    for (const std::size_t i : others) {
        const auto bits = convert::glyph_bits(atlas, i);
        std::uint64_t distance = 0;
        // Counts the pixels in which the two bitmaps differ: 1100 against 1010 gives 2.
        for (std::size_t k = 0; k < bits.size(); ++k) distance += std::popcount(bits[k] ^ reference[k]);
        distances.emplace_back(distance, i);
    }
    // Pairs sort by distance first, and equal distances fall back to the atlas index, so the
    // result is repeatable.
    std::sort(distances.begin(), distances.end());
    w.nearby_shapes.clear();
    for (std::size_t k = 0; k < std::min(max_nearby_shapes, distances.size()); ++k)
        w.nearby_shapes.push_back(atlas.entries[distances[k].second].glyph);

    ui::Textures* textures = app.textures.get();
    // With no cell left the highlight goes, but the selection and the lists filled above remain.
    if (w.shade_positions.empty()) {
        destroy(w.shade_highlight, textures);
        return;
    }
    // Without textures the lists are still up to date; just the highlight is skipped.
    if (!textures) return;
    // One texel of 4 bytes per drawing cell, zero where the shade is absent, so the texture
    // stretches over the drawing without knowing the font.
    std::vector<std::uint8_t> texels(std::size_t{d.width} * d.height * 4, 0);
    for (const auto& [column, row] : w.shade_positions) {
        // A position past the drawing (its size changed) has no texel.
        if (column >= d.width || row >= d.height) continue;
        // In a drawing 80 cells wide, column 3 of row 2 is texel 163 and starts at byte 652.
        std::copy(highlight_texel.begin(), highlight_texel.end(),
                  texels.begin() + static_cast<std::ptrdiff_t>((std::size_t{row} * d.width + column) * 4));
    }
    if (!w.shade_highlight)
        w.shade_highlight = textures->create(d.width, d.height, texels, highlight_options, "workshop-shade");
    else
        textures->replace(*w.shade_highlight, d.width, d.height, texels, highlight_options);
}

// Empties all that shade_details fills, so no list or highlight outlives its selection. The atlas
// is kept, as it depends on the font and not on the shade.
void clear_selected_shade(Workshop& w, ui::Textures* textures) {
    w.selected_shade.reset();
    w.shade_positions.clear();
    w.shade_candidates.clear();
    w.nearby_shapes.clear();
    w.shade_cell_count = 0;
    destroy(w.shade_highlight, textures);
}

void release_workshop_textures(Workshop& w, ui::Textures* textures) {
    if (w.preview_texture && textures) textures->destroy(w.preview_texture->texture);
    // The ids are dropped even without a Textures object, whereas the glyph caches below are then
    // left as they are.
    w.preview_texture.reset();
    destroy(w.shade_highlight, textures);
    destroy_slot(w.source_cache, textures);
    destroy_slot(w.reference_cache, textures);
    if (textures) {
        release_glyph_cache(w.sheet_glyphs, *textures);
        release_glyph_cache(w.shade_glyphs, *textures);
    }
}

}  // namespace quillmere::app
