/*
 * Reads a project file in resumable steps and writes one from a document. A ProjectReadState
 * carries the stage and the parts read so far between calls, so the caller passes the same state
 * and lines each time. step goes through start, glyphs with layers, cels and reference in that
 * order, and finish builds the document. read_project_text clears the state at the end;
 * open_project_bytes loops over it, while open_project_job takes one step and measures it. Writing
 * first makes a WritePlan without the values the reader would refuse, then puts out the blocks in
 * reading order.
 */
#include "quillmere_io/project/project.hpp"

#include <algorithm>

#include "quillmere_core/numbers.hpp"
#include "quillmere_io/project/layers.hpp"

namespace quillmere::io {
namespace {

using core::Document;
using text::ErrorMessageKind;
using text::MirrorAxis;

using StepResult = std::expected<std::optional<Document>, FormatError>;

// ---- Reading ----

std::expected<std::optional<std::uint32_t>, FormatError> read_mirror_value(const TextLines& lines,
                                                                          std::string_view token,
                                                                          MirrorAxis axis, std::uint32_t size) {
    // A lone "-" stands for no axis, while "-3" is refused as badly written.
    if (token == "-") return std::optional<std::uint32_t>{};
    const auto place = (token.empty() || token.front() == '-') ? std::nullopt : parse_u32(token);
    if (!place) return std::unexpected(error_here(lines, ErrorMessage::file_mirror_syntax(axis, std::string(token))));
    // Places run from 1 to 2 * size - 1: for a width of 10, 1 to 19 pass, 0 and 20 fail. The
    // product is taken in 64 bits so that it cannot wrap.
    const std::uint64_t limit = 2 * std::uint64_t{size};
    if (*place == 0 || *place >= limit) {
        return std::unexpected(
            error_here(lines, ErrorMessage::file_mirror_outside(axis, *place, static_cast<std::uint32_t>(limit - 1))));
    }
    return std::optional<std::uint32_t>{*place};
}

// Header to font line, in one go.
std::expected<void, FormatError> read_start(ProjectReadState& state, TextLines& lines) {
    auto version = read_format_header(lines, "quillmere", TextFileKind::Project, newest_project_version);
    if (!version) return std::unexpected(version.error());
    state.version = *version;
    core::LoadedParts& parts = state.parts;

    auto canvas = expect_keyword(lines, "canvas", 2);
    if (!canvas) return std::unexpected(canvas.error());
    auto width = read_u32_token(current_line(lines), (*canvas)[0]);
    if (!width) return std::unexpected(width.error());
    auto height = read_u32_token(current_line(lines), (*canvas)[1]);
    if (!height) return std::unexpected(height.error());
    const auto side_ok = [](std::uint32_t side) { return side >= 1 && side <= core::max_canvas_side; };
    if (!side_ok(*width) || !side_ok(*height)) {
        return std::unexpected(error_here(lines, ErrorMessage::bad_canvas_size(core::max_canvas_side)));
    }
    // Stored before the mirror line is read, since its places are measured against them.
    parts.width = *width;
    parts.height = *height;

    if (state.version >= 2) {
        auto cells = expect_keyword(lines, "cells", 1);
        if (!cells) return std::unexpected(cells.error());
        if ((*cells)[0] == "square") parts.cell_shape = core::cell_shape_square;
        else if ((*cells)[0] == "native") parts.cell_shape = core::cell_shape_native;
        else return std::unexpected(error_here(lines, ErrorMessage::file_cell_shape(std::string((*cells)[0]))));
    }
    if (state.version >= 3) {
        auto mirror = expect_keyword(lines, "mirror", 2);
        if (!mirror) return std::unexpected(mirror.error());
        auto vertical = read_mirror_value(lines, (*mirror)[0], MirrorAxis::Vertical, parts.width);
        if (!vertical) return std::unexpected(vertical.error());
        auto horizontal = read_mirror_value(lines, (*mirror)[1], MirrorAxis::Horizontal, parts.height);
        if (!horizontal) return std::unexpected(horizontal.error());
        parts.mirror_x = *vertical;
        parts.mirror_y = *horizontal;
    }

    auto colours = read_count_line(lines, "palette");
    if (!colours) return std::unexpected(colours.error());
    // Grown as the colour lines arrive: the count alone sizes nothing.
    for (std::uint64_t i = 0; i < *colours; ++i) {
        auto line = next_line(lines);
        if (!line) return std::unexpected(line.error());
        const std::string_view colour = trim_white_space(*line);
        const auto rgb = core::parse_hex_color(colour);
        if (!rgb) return std::unexpected(error_here(lines, ErrorMessage::file_bad_color(std::string(colour))));
        parts.palette.push_back(*rgb);
    }

    auto font = read_font_header(lines);
    if (!font) return std::unexpected(font.error());
    state.font = std::move(*font);
    state.stage = ProjectStage::Glyphs;
    return {};
}

std::expected<StepStatus, FormatError> read_glyphs_and_layers(ProjectReadState& state, TextLines& lines,
                                                              std::size_t limit) {
    auto glyphs = read_glyph_block(state.font, lines, limit);
    // Hands back both an error and a stop at the limit. The stage stays at Glyphs after a stop, so
    // the next call goes on in the same block.
    if (!glyphs || *glyphs == StepStatus::NotFinished) return glyphs;
    state.parts.font = std::move(state.font.font);
    auto section = read_layers_and_frames(lines, state.version, state.parts.width, state.parts.height);
    if (!section) return std::unexpected(section.error());
    state.parts.layers = std::move(section->layers);
    state.parts.frames = std::move(section->frames);
    state.parts.tags = std::move(section->tags);
    state.stage = ProjectStage::Cels;
    return StepStatus::Done;
}

// Walks a copy of the reading position, so the caller's lines stay where they were.
bool only_blank_lines_left(const TextLines& lines) {
    TextLines rest = lines;
    while (lines_left(rest)) {
        if (!is_blank(*next_line(rest))) return false;
    }
    return true;
}

// After the last cel: whether a reference block follows.
std::expected<bool, FormatError> begin_reference(ProjectReadState& state, TextLines& lines) {
    // A version 4 file must hold a reference block, which fits version_for choosing 4 only when
    // there is a picture to write. From 5 on the block is optional and the text decides: a line
    // that is not blank after the cels is taken as its start.
    if (state.version < 4) return false;
    if (state.version >= 5 && only_blank_lines_left(lines)) return false;
    auto reference = read_reference_lines(lines);
    if (!reference) return std::unexpected(reference.error());
    state.reference = std::move(*reference);
    state.stage = ProjectStage::Reference;
    return true;
}

StepResult finish(ProjectReadState& state, TextLines& lines) {
    while (lines_left(lines)) {
        const std::string_view line = *next_line(lines);
        if (!is_blank(line)) return std::unexpected(error_here(lines, ErrorMessageKind::FileTrailing));
    }
    // Moves the contents out of the state, which is spent from here on, even if building the
    // document fails; read_project_text then replaces it.
    state.parts.cels = std::move(state.cels.cels);
    state.parts.slots = std::move(state.cels.slots);
    auto document = core::finish_loaded_document(std::move(state.parts));
    if (!document) return std::unexpected(error_here(lines, document_error_message(document.error())));
    if (state.reference && state.reference->finished) {
        auto with = core::with_reference(std::move(*document), std::move(state.reference->finished));
        if (!with) return std::unexpected(error_here(lines, document_error_message(with.error())));
        return std::optional<Document>(std::move(*with));
    }
    return std::optional<Document>(std::move(*document));
}

// The stages are tested one after the other with no else between them, so a call that ends one
// stage goes straight on into the next. An empty optional means that the read stopped early and
// wants another call.
StepResult step(ProjectReadState& state, TextLines& lines, std::size_t limit, core::WorkerPool* pool) {
    if (state.stage == ProjectStage::Start) {
        if (auto start = read_start(state, lines); !start) return std::unexpected(start.error());
    }
    if (state.stage == ProjectStage::Glyphs) {
        auto read = read_glyphs_and_layers(state, lines, limit);
        if (!read) return std::unexpected(read.error());
        if (*read == StepStatus::NotFinished) return std::optional<Document>{};
    }
    if (state.stage == ProjectStage::Cels) {
        // Built anew on each call. The font pointer is only borrowed: state.parts goes on owning
        // the font while the cels are read.
        const CelSection section{state.parts.layers.size(), state.parts.frames.size(), state.parts.width,
                                 state.parts.height, state.version, state.parts.font.get(),
                                 state.parts.palette.size()};
        auto read = read_cel_records(state.cels, section, lines, limit, pool);
        if (!read) return std::unexpected(read.error());
        if (*read == StepStatus::NotFinished) return std::optional<Document>{};
        auto has_reference = begin_reference(state, lines);
        if (!has_reference) return std::unexpected(has_reference.error());
        if (!*has_reference) return finish(state, lines);
    }
    if (state.stage == ProjectStage::Reference) {
        auto read = read_reference_step(*state.reference, lines, limit, state.extra_work);
        if (!read) return std::unexpected(read.error());
        if (*read == StepStatus::NotFinished) return std::optional<Document>{};
        return finish(state, lines);
    }
    return std::unexpected(error_here(lines, ErrorMessage::file_already_read(TextFileKind::Project)));
}

// ---- Writing ----

// What is written in place of the drawing's own values where the reader
// would refuse those.
struct WritePlan {
    std::vector<core::LayerSettings> settings;
    std::vector<core::Tag> tags;
    std::optional<std::uint32_t> mirror_x;
    std::optional<std::uint32_t> mirror_y;
    // Set only when the document has a reference, so write_project_text may dereference both once
    // this is set.
    std::optional<core::SharedBytes> png;
    std::uint32_t version = 1;
};

// Drops the keys the reader would refuse: those at or past the frame count and those not above the
// last key kept. With 8 frames, keys at 0, 5, 3, 5, 8 become 0, 5. Of several keys on one frame
// the first stays.
template <class V>
void keep_ordered_keys(std::vector<core::MotionKey<V>>& keys, std::uint64_t frames) {
    std::vector<core::MotionKey<V>> kept;
    for (const auto& key : keys) {
        if (key.frame >= frames || (!kept.empty() && key.frame <= kept.back().frame)) continue;
        kept.push_back(key);
    }
    keys = std::move(kept);
}

core::LayerSettings writable_settings(const core::LayerSettings& settings, std::uint64_t frames) {
    core::LayerSettings out = settings;
    // Unknown kinds go before the list is cut to the limit, so they do not use up places of
    // effects that can be written. The cut then keeps the first ones.
    std::erase_if(out.effects, [](const core::EffectInstance& e) { return core::effect_kind_info(e.kind) == nullptr; });
    if (out.effects.size() > core::max_layer_effects) out.effects.resize(core::max_layer_effects);
    core::fit_layer_settings(out);
    keep_ordered_keys(out.position.keys, frames);
    keep_ordered_keys(out.anchor.keys, frames);
    keep_ordered_keys(out.scale.keys, frames);
    keep_ordered_keys(out.rotation.keys, frames);
    keep_ordered_keys(out.opacity.keys, frames);
    for (core::EffectInstance& effect : out.effects) {
        for (core::ParamTrack& track : effect.tracks) keep_ordered_keys(track.keys, frames);
    }
    return out;
}

// Keeps the bounds of read_mirror_value; an axis outside them becomes none and is written as "-".
std::optional<std::uint32_t> writable_mirror(std::optional<std::uint32_t> axis, std::uint32_t size) {
    if (axis && (*axis == 0 || std::uint64_t{*axis} >= 2 * std::uint64_t{size})) return std::nullopt;
    return axis;
}

// True when some layer has the same slot entry in two neighbouring frames. Two different slots do
// not count, even if their cels look alike.
bool repeats_a_cel(const Document& d) {
    const std::uint64_t layers = d.layers.size();
    if (layers == 0) return false;
    const std::uint64_t frames = d.cel_slots.size() / layers;
    if (frames < 2) return false;
    for (std::uint64_t f = 1; f < frames; ++f) {
        for (std::uint64_t l = 0; l < layers; ++l) {
            const std::uint64_t at = f * d.slot_stride + l;
            const std::uint64_t before = (f - 1) * d.slot_stride + l;
            // The frame number worked out above is too high when the stride is wider than the
            // layer count: 2 layers, a stride of 4 and 12 slots give 6 frames where 3 are stored.
            // The test of `at` keeps the extra rounds inside the vector, and `before` is never
            // larger than `at`.
            if (at < d.cel_slots.size() && d.cel_slots[at] == d.cel_slots[before]) return true;
        }
    }
    return false;
}

// Tests the features from the highest version down, so the first match wins. It goes by the
// planned settings and not the document's own, so an effect or key left out of the plan does not
// raise the version.
std::uint32_t version_for(const Document& d, const WritePlan& plan) {
    const core::LayerSettings defaults;
    bool any_effect = false;
    bool live_effect = false;
    bool needs_six = false;
    bool moved = false;
    for (std::size_t i = 0; i < d.layers.size(); ++i) {
        const core::LayerSettings& s = plan.settings[i];
        for (const core::EffectInstance& e : s.effects) {
            any_effect = true;
            live_effect = live_effect || core::is_live_effect(e.kind);
        }
        if (core::is_group(d.layers[i].kind) || !s.opacity.keys.empty() || s.opacity.static_value != 100) {
            needs_six = true;
        }
        moved = moved || !core::layer_settings_eq(s, defaults);
    }
    if (live_effect) return 8;
    if (any_effect) return 7;
    if (needs_six) return 6;
    if (repeats_a_cel(d) || moved) return 5;
    // Versions build on each other: a file of version 4 or later also has the cells and mirror
    // lines, so returning here loses neither the mirror nor the cell shape.
    if (plan.png) return 4;
    if (plan.mirror_x || plan.mirror_y) return 3;
    if (d.cell_shape == core::cell_shape_square) return 2;
    return 1;
}

WritePlan plan_writing(const Document& d) {
    WritePlan plan;
    const std::uint64_t frames = d.frames.size();
    plan.settings.reserve(d.layers.size());
    for (const core::Layer& layer : d.layers) plan.settings.push_back(writable_settings(layer.settings, frames));
    for (const core::Tag& tag : d.tags) {
        // The same test as in read_tag: a tag running past the last frame is dropped whole, not
        // shortened.
        if (tag.first <= tag.last && tag.last < frames) plan.tags.push_back(tag);
    }
    plan.mirror_x = writable_mirror(d.mirror_x, d.width);
    plan.mirror_y = writable_mirror(d.mirror_y, d.height);
    if (d.reference) plan.png = storable_png(*d.reference);
    // Has to come last, as it reads the settings, mirrors and picture planned above.
    plan.version = version_for(d, plan);
    return plan;
}

void write_mirror_value(std::string& out, std::optional<std::uint32_t> axis) {
    if (axis) append_number(out, *axis);
    else out += '-';
}

void write_head(std::string& out, const Document& d, const WritePlan& plan) {
    static constexpr char hex[] = "0123456789abcdef";
    out += "quillmere ";
    append_number(out, plan.version);
    out += "\ncanvas ";
    append_number(out, d.width);
    out += ' ';
    append_number(out, d.height);
    out += '\n';
    if (plan.version >= 2) out += d.cell_shape == core::cell_shape_square ? "cells square\n" : "cells native\n";
    if (plan.version >= 3) {
        out += "mirror ";
        write_mirror_value(out, plan.mirror_x);
        out += ' ';
        write_mirror_value(out, plan.mirror_y);
        out += '\n';
    }
    out += "palette ";
    append_number(out, static_cast<std::uint64_t>(d.palette.size()));
    out += '\n';
    for (const core::Rgb& c : d.palette) {
        // Each byte gives two digits, high half first: 163 becomes a3, from 163 >> 4 = 10 and 163
        // & 15 = 3. The array holds nine characters and no closing zero, so its size is the length
        // to append.
        const char line[] = {' ', ' ', hex[c.red >> 4], hex[c.red & 15], hex[c.green >> 4], hex[c.green & 15],
                             hex[c.blue >> 4], hex[c.blue & 15], '\n'};
        out.append(line, sizeof line);
    }
}

}  // namespace

ErrorMessage document_error_message(const core::DocumentError& e) {
    // A file too large for the browser build names the desktop's limit too.
    if (e.kind == core::DocumentErrorKind::TooManyCells && e.limit == browser_cell_limit) {
        return ErrorMessage::too_many_cells(e.cells, e.limit, core::cell_limit);
    }
    return core::message_of(e);
}

StepResult read_project_text(ProjectReadState& state, TextLines& lines, std::size_t byte_limit,
                             core::WorkerPool* pool) {
    if (state.stage == ProjectStage::Finished) {
        return std::unexpected(error_here(lines, ErrorMessage::file_already_read(TextFileKind::Project)));
    }
    StepResult result = step(state, lines, byte_limit, pool);
    // Nothing of a failed or finished read is kept.
    if (!result || *result) {
        // Carried over the reset, because open_project_job adds it to the step's work after the
        // read has ended.
        const std::uint64_t extra_work = state.extra_work;
        state = ProjectReadState{};
        state.stage = ProjectStage::Finished;
        state.extra_work = extra_work;
    }
    return result;
}

// Makes the same plan as write_project_text, so the number agrees with the header written there.
// It also costs as much: every call copies the settings and prepares the reference picture again.
std::uint32_t choose_project_version(const Document& document) { return plan_writing(document).version; }

std::string write_project_text(const Document& d, core::WorkerPool* pool) {
    const WritePlan plan = plan_writing(d);
    std::string out;
    write_head(out, d, plan);
    if (!d.font) text::fail();
    write_font_block(out, *d.font);
    write_layers_and_frames(out, d, plan.settings, plan.tags, plan.version);
    write_cel_records(out, d, pool);
    // A planned picture makes version_for return at least 4, the first version in which
    // begin_reference looks for this block.
    if (plan.png) write_reference_block(out, *d.reference, **plan.png);
    return out;
}

std::expected<Document, FormatError> open_project_bytes(std::string_view text, core::WorkerPool* pool) {
    TextLines lines = make_text_lines(text);
    ProjectReadState state;
    for (;;) {
        state.extra_work = 0;
        auto result = read_project_text(state, lines, no_byte_limit, pool);
        if (!result) return std::unexpected(std::move(result.error()));
        if (*result) return std::move(**result);
    }
}

std::optional<FormatError> project_start_refusal(std::string_view start, bool whole) {
    constexpr std::string_view word = "quillmere";
    TextLines lines = make_text_lines(start);
    const std::string_view rest = start.substr(lines.at);
    if (whole || rest.find('\n') != std::string_view::npos) {
        auto header = read_format_header(lines, word, TextFileKind::Project, newest_project_version);
        if (!header) return std::move(header.error());
        return std::nullopt;
    }
    // A cut first line settles it only when its first token cannot be the word.
    const auto first = Tokens(rest).next();
    if (!first) return std::nullopt;
    // A token that runs to the end of the piece may go on in text still to come, so it is compared
    // as a beginning: "quill" leaves the question open, "quark" settles it. With a blank after it
    // the token is complete and must be the whole word, so "quill 8" is refused.
    const bool cut = first->data() + first->size() == rest.data() + rest.size();
    const bool may_match = cut ? first->substr(0, word.size()) == word.substr(0, first->size()) : *first == word;
    if (may_match) return std::nullopt;
    return FormatError{1, ErrorMessage::file_not_of_kind(TextFileKind::Project)};
}

ProjectOpenJob new_project_open_job(std::shared_ptr<const std::string> text, core::WorkerPool* pool,
                                    std::shared_ptr<const TextArrival> arrival) {
    ProjectOpenJob job;
    job.pool = pool;
    // Without a text the job reads an empty string, and the arrival handed in with the missing
    // text is dropped as well.
    if (!text) {
        text = std::make_shared<const std::string>();
        arrival.reset();
    }
    // The lines refer to the string and the arrival without owning them. The job takes over both
    // shared pointers below, which keeps the two alive as long as the job, and moving the pointers
    // leaves the objects where they are.
    job.lines = make_text_lines(*text, arrival.get());
    job.arrival = std::move(arrival);
    job.text = std::move(text);
    return job;
}

std::expected<ProjectStep, FormatError> open_project_job(ProjectOpenJob& job) {
    const std::size_t start = next_line_offset(job.lines);
    job.state.extra_work = 0;
    auto result = read_project_text(job.state, job.lines, step_limit(start), job.pool);
    if (!result) return std::unexpected(std::move(result.error()));
    // Bytes count double and a step's reading weighs at least 1: 500 bytes with 30 of extra work
    // make 1030, and a step that took no text makes 1 plus its extra work.
    const std::uint64_t read = 2 * static_cast<std::uint64_t>(next_line_offset(job.lines) - start);
    ProjectStep out;
    out.work = core::saturating_add<std::uint64_t>(std::max<std::uint64_t>(read, 1), job.state.extra_work);
    const auto bump = [](std::uint32_t n) { return n == UINT32_MAX ? n : n + 1; };
    job.steps_done = bump(job.steps_done);
    if (*result) {
        job.steps_in_all = job.steps_done;
        out.document = std::move(**result);
    } else {
        // The number of steps is not known before the end, so the estimate is kept ahead of the
        // steps done: after step 3 with 3 expected it becomes 4. It does not fall until the last
        // step sets it to the true count.
        job.steps_in_all = std::max(job.steps_in_all, bump(job.steps_done));
    }
    return out;
}

// Asks the state of the cel reader as well as the reading position. Once the read has ended that
// state is a fresh one, since read_project_text has replaced it.
std::size_t project_text_done(const ProjectOpenJob& job) {
    return first_text_in_use(job.state.cels, next_line_offset(job.lines));
}

}  // namespace quillmere::io
