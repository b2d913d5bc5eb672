/*
 * Reads the preferences text under a size limit, saves it as a private file, and splits character
 * values into scalars.
 */
#include "quillmere_app/shell/preferences/store.hpp"

#include "quillmere_app/shell/platform.hpp"
#include "quillmere_io/safe_write.hpp"
#include "quillmere_text/hex.hpp"
#include "quillmere_text/utf8.hpp"

namespace quillmere::app {

std::optional<std::string> prefs_text_lossy(const std::filesystem::path& path) {
    // A preferences file is small; anything past 16 MiB is no preferences file.
    auto bytes = read_file_limited(path, 16ull << 20);
    if (!bytes) return std::nullopt;
    return text::lossy_utf8(*bytes);
}

bool save_prefs_text(const std::filesystem::path& path, std::string_view bytes) {
    if (!io::create_private_folders(path.parent_path())) return false;
    return io::write_file_safely(path, bytes, io::FileAccess::Private).has_value();
}

// Nothing is returned both at the end and at a bad token, so callers tell them apart with
// failed(). For "41 2e" the first call takes "41" and leaves "2e"; the second finds no blank and
// sets done_.
std::optional<char32_t> PrefTokens::next() {
    if (done_ || failed_) return std::nullopt;
    const std::size_t blank = rest_.find(' ');
    const std::string_view token = rest_.substr(0, blank);
    if (blank == std::string_view::npos) {
        done_ = true;
    } else {
        rest_.remove_prefix(blank + 1);
    }
    const std::optional<char32_t> c = text::parse_hex_scalar(token);
    if (!c) failed_ = true;
    return c;
}

}  // namespace quillmere::app
