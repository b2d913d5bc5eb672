/*
 * Turns the stretch of a project file from the "layers" count to the last tag into layers, frame
 * durations and tags, and writes it back. Reading goes forward through one TextLines, and the
 * first error ends it. Key frames stand before the frame count, so they are gathered with their
 * line numbers and tested once the count is known. Motion lines belong to versions from 5, group
 * and depth lines from 6, effect lines from 7, so the version passed in must be the one in the
 * file's header.
 */
#include "quillmere_io/project/layers.hpp"

#include "quillmere_io/project/effectblock.hpp"
#include "quillmere_io/project/motionblock.hpp"

namespace quillmere::io {
namespace {

using core::LayerKind;
using text::ErrorMessageKind;

// The limit itself still passes. Callers multiply with saturating_mul, so an overflowing product
// arrives as the largest 64-bit number and is refused instead of wrapping to a small one.
std::expected<void, FormatError> check_cells(const TextLines& lines, std::uint64_t cells) {
    if (cells <= core::cell_limit) return {};
    return std::unexpected(error_here(lines, ErrorMessage::too_many_cells(cells, core::cell_limit, std::nullopt)));
}

struct GroupLines {
    LayerKind kind = LayerKind::Plain;
    std::uint8_t depth = 0;
};

// Peeks before taking a line, so a line of another kind stays for the reader that follows. Both
// lines may be missing, but "group" has to come before "depth": the other way round the group line
// is left over and refused where a layer or the frame count is expected.
std::expected<GroupLines, FormatError> read_group_lines(TextLines& lines) {
    GroupLines group;
    if (auto next = peek_line(lines); next && first_token_is(*next, "group")) {
        auto values = expect_keyword(lines, "group", 1);
        if (!values) return std::unexpected(values.error());
        if ((*values)[0] == "open") group.kind = LayerKind::OpenGroup;
        else if ((*values)[0] == "closed") group.kind = LayerKind::ClosedGroup;
        else return std::unexpected(error_here(lines, ErrorMessage::file_group_state(std::string((*values)[0]))));
    }
    if (auto next = peek_line(lines); next && first_token_is(*next, "depth")) {
        auto values = expect_keyword(lines, "depth", 1);
        if (!values) return std::unexpected(values.error());
        const auto depth = parse_u64((*values)[0]);
        if (!depth || *depth > 255) {
            return std::unexpected(error_here(lines, ErrorMessage::file_bad_number(std::string((*values)[0]))));
        }
        // Layers outside a group have no depth line, so "depth 0" gives the grouping error, while
        // "depth 300" has already failed as a bad number.
        if (*depth < 1 || *depth > core::max_layer_depth) {
            return std::unexpected(error_here(lines, ErrorMessage::bad_groups(core::max_layer_depth)));
        }
        group.depth = static_cast<std::uint8_t>(*depth);
    }
    return group;
}

// Only looks, without taking the line. True means that a line is there, so read_layer may
// dereference next_line right after; the end of the text or a line without a token gives false and
// ends its loop.
bool next_starts_with_either(const TextLines& lines, std::string_view a, std::string_view b) {
    const auto next = peek_line(lines);
    if (!next) return false;
    const auto token = first_token(*next);
    return token && (*token == a || *token == b);
}

// One layer block; its key frames join the list in the order they are tested.
std::expected<core::Layer, FormatError> read_layer(TextLines& lines, std::uint32_t version, const core::Layer* previous,
                                                   bool last, std::vector<KeyFrameLine>& key_frames) {
    auto header = next_line(lines);
    if (!header) return std::unexpected(header.error());
    const BlankPieces pieces = cut_at_blanks(*header);
    const bool visible = pieces.words[1] == "visible";
    const bool locked = pieces.words[2] == "locked";
    if (pieces.words[0] != "layer" || (!visible && pieces.words[1] != "hidden") ||
        (!locked && pieces.words[2] != "unlocked")) {
        return std::unexpected(error_here(lines, ErrorMessageKind::FileExpectedLayer));
    }
    core::Layer layer;
    layer.name = sanitize_name(pieces.rest);
    layer.visible = visible;
    layer.locked = locked;
    if (version >= 6) {
        auto group = read_group_lines(lines);
        if (!group) return std::unexpected(group.error());
        layer.kind = group->kind;
        layer.depth = group->depth;
    }
    // A group comes after its members in the file, so each layer is checked against the one
    // before. Depths 1, 0 pass when the second layer is a group (allowed is 0 + 1) and fail when
    // it is plain; depths 2, 0 fail either way. The last layer must be at depth 0, as no group can
    // follow it.
    const unsigned allowed = layer.depth + (core::is_group(layer.kind) ? 1u : 0u);
    if ((previous && previous->depth > allowed) || (last && layer.depth != 0)) {
        return std::unexpected(error_here(lines, ErrorMessage::bad_groups(core::max_layer_depth)));
    }
    if (version >= 5) {
        MotionLineOrder order;
        while (next_starts_with_either(lines, "value", "key")) {
            const std::string_view line = *next_line(lines);
            auto read = read_motion_line(line, current_line(lines), version, layer.settings, order);
            if (!read) return std::unexpected(read.error());
        }
        // One entry stands for all motion keys of the layer: if the largest frame is below the
        // frame count, the others are too. Effect keys are left to read_effect_line, which gets
        // the list itself.
        if (order.largest_frame) key_frames.push_back({*order.largest_frame, order.largest_line});
    }
    if (version >= 7) {
        ParamLineOrder order;
        while (next_starts_with_either(lines, "effect", "param")) {
            const std::string_view line = *next_line(lines);
            auto read = read_effect_line(line, current_line(lines), layer.settings, order, key_frames);
            if (!read) return std::unexpected(read.error());
        }
    }
    return layer;
}

// The index serves the error text alone. The range includes both ends: with 10 frames, 3 to 9 is
// accepted, while 3 to 10 and 5 to 4 are refused.
std::expected<core::Tag, FormatError> read_tag(TextLines& lines, std::uint64_t index, std::uint64_t frames) {
    auto line = next_line(lines);
    if (!line) return std::unexpected(line.error());
    const std::uint64_t at = current_line(lines);
    const BlankPieces pieces = cut_at_blanks(*line);
    if (pieces.words[0] != "tag") return std::unexpected(error_at(at, ErrorMessageKind::FileExpectedTag));
    auto first = read_u64_token(at, pieces.words[1]);
    if (!first) return std::unexpected(first.error());
    auto last = read_u64_token(at, pieces.words[2]);
    if (!last) return std::unexpected(last.error());
    if (*last < *first || *last >= frames) return std::unexpected(error_at(at, ErrorMessage::bad_tag(index)));
    return core::Tag{sanitize_name(pieces.rest), *first, *last};
}

// Takes the motion and effect values from `settings`, not from layer.settings, which may hold
// values the reader refuses.
void write_layer(std::string& out, const core::Layer& layer, const core::LayerSettings& settings,
                 std::uint32_t version) {
    out += "layer ";
    out += layer.visible ? "visible " : "hidden ";
    out += layer.locked ? "locked " : "unlocked ";
    out += sanitize_name(lossy_utf8(layer.name));
    out += '\n';
    if (version >= 6) {
        if (layer.kind == LayerKind::ClosedGroup) out += "group closed\n";
        else if (layer.kind == LayerKind::OpenGroup) out += "group open\n";
        if (layer.depth != 0) {
            out += "depth ";
            append_number(out, std::uint32_t{layer.depth});
            out += '\n';
        }
    }
    if (version >= 5) {
        // The order of these calls is fixed: read_motion_line refuses a property that belongs
        // before the one last read.
        write_pair_track(out, "position", settings.position);
        write_pair_track(out, "anchor", settings.anchor);
        write_single_track(out, "scale", settings.scale, 100);
        write_single_track(out, "rotation", settings.rotation, 0);
        if (version >= 6) write_single_track(out, "opacity", settings.opacity, 100);
    }
    if (version >= 7) write_effect_lines(out, settings.effects);
}

}  // namespace

std::expected<LayerSection, FormatError> read_layers_and_frames(TextLines& lines, std::uint32_t version,
                                                                std::uint32_t width, std::uint32_t height) {
    LayerSection section;
    auto layer_count = read_count_line(lines, "layers");
    if (!layer_count) return std::unexpected(layer_count.error());
    if (*layer_count == 0) return std::unexpected(error_here(lines, ErrorMessageKind::NoLayer));
    const std::uint64_t layer_cells = saturating_mul(saturating_mul(*layer_count, width), height);
    if (auto fits = check_cells(lines, layer_cells); !fits) return std::unexpected(fits.error());

    // The count is backed by the cell limit, not yet by lines: the list grows as layers are read.
    std::vector<KeyFrameLine> key_frames;
    for (std::uint64_t i = 0; i < *layer_count; ++i) {
        // Points into the vector, so it is good only until the push_back below, which may move the
        // layers.
        const core::Layer* previous = section.layers.empty() ? nullptr : &section.layers.back();
        auto layer = read_layer(lines, version, previous, i + 1 == *layer_count, key_frames);
        if (!layer) return std::unexpected(layer.error());
        section.layers.push_back(std::move(*layer));
    }

    auto frame_count = read_count_line(lines, "frames");
    if (!frame_count) return std::unexpected(frame_count.error());
    if (*frame_count == 0) return std::unexpected(error_here(lines, ErrorMessageKind::NoFrame));
    // The whole drawing this time: layers times width times height times frames. Refusing here
    // also bounds the number of durations read below.
    if (auto fits = check_cells(lines, saturating_mul(layer_cells, *frame_count)); !fits) {
        return std::unexpected(fits.error());
    }
    // Frames count from 0, so with 12 frames a key at 11 passes and one at 12 is refused, with the
    // line that held the key in the error.
    for (const KeyFrameLine& key : key_frames) {
        if (key.frame >= *frame_count) {
            return std::unexpected(error_at(key.line, ErrorMessage::file_motion_frame(key.frame, *frame_count)));
        }
    }
    for (std::uint64_t f = 0; f < *frame_count; ++f) {
        auto values = expect_keyword(lines, "frame", 1);
        if (!values) return std::unexpected(values.error());
        auto duration = read_u32_token(current_line(lines), (*values)[0]);
        if (!duration) return std::unexpected(duration.error());
        section.frames.push_back(*duration);
    }

    auto tag_count = read_count_line(lines, "tags");
    if (!tag_count) return std::unexpected(tag_count.error());
    for (std::uint64_t t = 0; t < *tag_count; ++t) {
        auto tag = read_tag(lines, t, *frame_count);
        if (!tag) return std::unexpected(tag.error());
        section.tags.push_back(std::move(*tag));
    }
    return section;
}

// `settings` needs an entry for every layer, as it is indexed without a check. `tags` stands in
// for document.tags and its size is the count written, so the count still agrees when the caller
// has left tags out.
void write_layers_and_frames(std::string& out, const core::Document& document,
                             std::span<const core::LayerSettings> settings, std::span<const core::Tag> tags,
                             std::uint32_t version) {
    out += "layers ";
    append_number(out, static_cast<std::uint64_t>(document.layers.size()));
    out += '\n';
    for (std::size_t i = 0; i < document.layers.size(); ++i) {
        write_layer(out, document.layers[i], settings[i], version);
    }
    out += "frames ";
    append_number(out, static_cast<std::uint64_t>(document.frames.size()));
    out += '\n';
    for (std::uint32_t duration : document.frames) {
        out += "frame ";
        append_number(out, duration);
        out += '\n';
    }
    out += "tags ";
    append_number(out, static_cast<std::uint64_t>(tags.size()));
    out += '\n';
    for (const core::Tag& tag : tags) {
        out += "tag ";
        append_number(out, tag.first);
        out += ' ';
        append_number(out, tag.last);
        out += ' ';
        out += sanitize_name(lossy_utf8(tag.name));
        out += '\n';
    }
}

}  // namespace quillmere::io
