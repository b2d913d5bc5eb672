/*
 * Holds the release texts of both languages, expanded from one table so that their rows line up,
 * and picks one by kind.
 */
#include "quillmere_text/release_text.hpp"

#include "quillmere_text/failure.hpp"

namespace quillmere::text {

const std::array<std::string_view, release_text_count> release_texts_en{
    QUILLMERE_RELEASE_TEXTS(QUILLMERE_TEXT_ENGLISH)};

const std::array<std::string_view, release_text_count> release_texts_fr{
    QUILLMERE_RELEASE_TEXTS(QUILLMERE_TEXT_FRENCH)};

UiText release_text(ReleaseTextKind id, Language language) {
    const auto index = static_cast<std::size_t>(id);
    // Checked before the lookup because a number cast to the enum can lie past the last row.
    if (index >= release_text_count) fail();
    return UiText(in_language(language, release_texts_en, release_texts_fr)[index]);
}

}  // namespace quillmere::text
