/*
 * Edits the fonts window's library and its choice, keeping the two consistent. Entries are known
 * by their position, and the selection, the pending import's return place, the last outline, the
 * rename and the delete confirmation all hold such positions, so sorting and removal must correct
 * each of them. An import starts in begin_pending_import and ends in save_font_to_library, which
 * appends the entry, selects it and then sorts. select_font is the path by which the user's choice
 * changes the font shown.
 */
#include "quillmere_app/fonts/operations.hpp"

#include <algorithm>
#include <format>
#include <numeric>
#include <utility>

#include "quillmere_core/session.hpp"
#include "quillmere_text/failure.hpp"

namespace quillmere::app {
namespace {

bool name_taken(std::span<const LibraryEntry> entries, std::string_view name) {
    return std::any_of(entries.begin(), entries.end(), [&](const LibraryEntry& e) { return e.name == name; });
}

std::string folder_failure(const std::filesystem::path& folder, std::string_view reason) {
    return std::format("{}: {}", folder.string(), reason);
}

// Only the library entry the last outline belongs to has a message to bring back; for other
// sources the empty result clears the window's message.
std::optional<std::string> outline_message_for(const FontsWindow& window, FontSource source) {
    const auto& outline = window.last_outline;
    if (outline && source.kind == FontSourceKind::Library && source.index == outline->entry && outline->message)
        return outline->message;
    return std::nullopt;
}

void check_entry(const FontsWindow& window, std::size_t index) {
    if (index >= window.entries.size()) text::fail("a library index outside the list");
}

}  // namespace

// Counts up from 2 until a name is free: with "Quill" and "Quill 2" taken, "Quill" becomes "Quill
// 3". The comparison is exact, so names differing in case count as different.
std::string unique_font_name(std::span<const LibraryEntry> entries, std::string_view name) {
    if (!name_taken(entries, name)) return std::string(name);
    for (std::uint64_t k = 2;; ++k) {
        std::string candidate = std::format("{} {}", name, k);
        if (!name_taken(entries, candidate)) return candidate;
    }
}

void save_font_to_library(FontsWindow& window, core::FontHandle font) {
    // Takes the import out of the window at once, so a call without a pending import does nothing.
    // The handle must hold a font, since it is dereferenced when a file is written.
    std::optional<PendingImport> import = std::exchange(window.import, std::nullopt);
    if (!import) return;
    std::string name;
    std::optional<std::filesystem::path> file;
    std::optional<FileStamp> stamp;
    std::optional<std::string> failure;
    if (window.memory_only || !window.folder) {
        name = unique_font_name(window.entries, import->name);
    } else {
        const std::string candidate = font_name_from_file(file_stem_text(import->path));
        auto written = write_font_file(*window.folder, candidate, *font);
        if (written) {
            // The name comes from the write's result, which may differ from the candidate, so that
            // the entry matches its file.
            name = std::move(written->name);
            file = std::move(written->file);
            stamp = written->stamp;
        } else {
            // A failed write does not lose the font: it joins the list without a file, under a
            // free name, and the message tells why.
            failure = folder_failure(*window.folder, written.error());
            window.message = failure;
            name = unique_font_name(window.entries, import->name);
        }
    }
    // The handle is copied here because it is still needed for window.font below.
    window.entries.push_back(LibraryEntry{std::move(name), font, std::move(file), GlyphCache{}, stamp});
    const std::size_t index = window.entries.size() - 1;
    window.selected = FontSource{FontSourceKind::Library, index};
    // Only an import that kept its source bytes can be converted again, so only then is it
    // remembered as the last outline. A write failure is stored with it, so select_font can show
    // it again when the user comes back to this entry.
    if (import->bytes) {
        window.last_outline =
            OutlineSource{import->path, failure, import->bytes, index, import->settings, import->settings};
        window.edit_settings = import->settings;
    }
    // Comes after the selection and the outline have their index, so that sorting carries both
    // along to the entry's final place.
    sort_font_library(window);
    window.font = std::move(font);
    window.scroll_to_selected = true;
}

void begin_pending_import(FontsWindow& window, std::string_view path) {
    // Where to go back to is settled before the job is cancelled and the import replaced. If
    // another import is already open, its own return place is inherited, so the new one does not
    // point back at an import row.
    FontSource return_to = window.selected;
    if (window.selected.kind == FontSourceKind::Importing)
        return_to = window.import ? window.import->return_to : FontSource{};
    cancel_font_job(window);
    // The old outline is given up, and the settings on show fall back to those last applied,
    // dropping changes not yet converted.
    if (window.last_outline) {
        window.edit_settings = window.last_outline->applied;
        window.last_outline.reset();
    }
    window.import = PendingImport{return_to, font_name_from_file(file_stem_text(path)), std::string(path), nullptr, {}};
    window.selected.kind = FontSourceKind::Importing;
    window.message.reset();
    window.scroll_to_selected = true;
}

// Sorts a list of positions first and moves the entries last, because the comparison reads their
// names and the held indices need the old-to-new mapping. References to entries do not survive the
// call.
void sort_font_library(FontsWindow& window) {
    const std::size_t n = window.entries.size();
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // The stable sort leaves entries that compare equal in their existing order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return font_name_less(window.entries[a].name, window.entries[b].name);
    });
    // The inverse of order. For C, A, B the order is 1, 2, 0 and position is 2, 0, 1, so an index
    // of 0, held for C, becomes 2.
    std::vector<std::size_t> position(n);
    for (std::size_t i = 0; i < n; ++i) position[order[i]] = i;
    const auto follow = [&](std::size_t& index) {
        // An index outside the list is left as it is.
        if (index < n) index = position[index];
    };
    // The index counts library entries only for this kind; for a built-in font it must not be
    // moved.
    if (window.selected.kind == FontSourceKind::Library) {
        std::size_t index = window.selected.index;
        follow(index);
        window.selected.index = index;
    }
    if (window.import && window.import->return_to.kind == FontSourceKind::Library) {
        std::size_t index = window.import->return_to.index;
        follow(index);
        window.import->return_to.index = index;
    }
    if (window.last_outline) follow(window.last_outline->entry);
    if (window.rename) follow(window.rename->entry);
    if (window.delete_confirm) follow(*window.delete_confirm);
    std::vector<LibraryEntry> sorted;
    sorted.reserve(n);
    for (std::size_t i : order) sorted.push_back(std::move(window.entries[i]));
    window.entries = std::move(sorted);
}

void remove_library_font(FontsWindow& window, std::size_t index, const core::Session& session) {
    check_entry(window, index);
    // Done while the entry still exists, so that select_font switches the font shown and cancels
    // the running job before the list changes.
    if (window.selected == FontSource{FontSourceKind::Library, index})
        select_font(window, FontSource{FontSourceKind::Document, 0}, session);
    window.entries.erase(window.entries.begin() + static_cast<std::ptrdiff_t>(index));
    // After entry 2 goes, a source at 3 becomes 2, one at 1 stays, and one at 2 itself falls back
    // to the default source.
    const auto shift = [&](FontSource& source) {
        if (source.kind != FontSourceKind::Library) return;
        if (source.index == index) source = FontSource{};
        else if (source.index > index) --source.index;
    };
    shift(window.selected);
    if (window.import) shift(window.import->return_to);
    if (window.last_outline) {
        if (window.last_outline->entry == index) window.last_outline.reset();
        else if (window.last_outline->entry > index) --window.last_outline->entry;
    }
    if (window.rename) {
        if (window.rename->entry == index) window.rename.reset();
        else if (window.rename->entry > index) --window.rename->entry;
    }
    // An open confirmation is dropped whichever entry it was for.
    window.delete_confirm.reset();
}

void select_font(FontsWindow& window, FontSource source, const core::Session& session) {
    // Choosing what is already chosen does nothing, so a repeated click does not cancel a running
    // job. The document and the import are single, so their kind alone decides.
    if (window.selected.kind == source.kind) {
        if (source.kind == FontSourceKind::Document || source.kind == FontSourceKind::Importing) return;
        if (window.selected.index == source.index) return;
    }
    if (source.kind == FontSourceKind::Importing) return;
    core::FontHandle font;
    switch (source.kind) {
    case FontSourceKind::Document: font = core::drawing_font(session); break;
    case FontSourceKind::BuiltIn:
        if (source.index >= builtin_count(window)) text::fail("a built-in font index outside the list");
        font = (*window.builtins)[source.index].font;
        break;
    case FontSourceKind::Library: {
        check_entry(window, source.index);
        const LibraryEntry& entry = window.entries[source.index];
        // An entry that failed to load cannot be chosen: the reason is shown, while the selection,
        // the font and a running job stay as they were.
        if (const auto* reason = std::get_if<std::string>(&entry.font)) {
            window.message = entry.file ? std::format("{}: {}", entry.file->string(), *reason) : *reason;
            return;
        }
        font = *entry.loaded();
        break;
    }
    case FontSourceKind::Importing: return;
    }
    // Everything that can refuse the choice lies above, so the job is cancelled only when the
    // selection really changes.
    cancel_font_job(window);
    if (window.last_outline) {
        window.edit_settings = window.last_outline->applied;
        // Settings requested but not yet applied went with the cancelled job, so the request is
        // set back to match.
        window.last_outline->requested = window.last_outline->applied;
    }
    window.font = std::move(font);
    window.selected = source;
    window.message = outline_message_for(window, source);
}

}  // namespace quillmere::app
