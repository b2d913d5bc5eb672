/*
 * Judges names a user types, recognises project files and turns file URLs into paths, ignoring the
 * case of ASCII letters throughout. A typed name loses its project extension first, so the tests
 * for an empty name, forbidden characters and reserved names see the bare name. A URL goes through
 * file_url_rest, and what that returns goes to file_url_to_path, which answers none as soon as one
 * part is unacceptable. The functions share no state.
 */
#include "quillmere_app/shell/file_names.hpp"
#include "quillmere_text/hex.hpp"
#include "quillmere_text/letter_case.hpp"
#include "quillmere_text/utf8.hpp"

#include <algorithm>

namespace quillmere::app {
namespace {

// One character at i; a byte that starts no valid sequence stands for itself.
char32_t decode(std::string_view s, std::size_t i, std::size_t* len) {
    std::size_t pos = i;
    const std::optional<char32_t> c = text::decode_utf8_at(s, pos);
    *len = c ? pos - i : 1;
    return c ? *c : static_cast<unsigned char>(s[i]);
}


using text::ascii_equal_ignoring_case;

// The %xx escapes decoded; none at an escape without two hexadecimal digits.
std::optional<std::string> decode_percent_escapes(std::string_view encoded) {
    std::string decoded;
    decoded.reserve(encoded.size());
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            decoded += encoded[i];
            continue;
        }
        // Both digits must lie inside the text: for "%41" i + 2 is 2 and the size 3, while "%4"
        // yields none.
        if (i + 2 >= encoded.size()) return std::nullopt;
        const int high = text::hex_digit_value(encoded[i + 1]);
        const int low = text::hex_digit_value(encoded[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // An escape gives a byte, not a character: "%C3%A9" becomes the two bytes of é, so UTF-8
        // can be tested only on the whole decoded text.
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return decoded;
}

bool ends_with_extension(std::string_view name) {
    std::size_t end = name.size();
    while (end > 0 && (name[end - 1] == '.' || name[end - 1] == ' ')) --end;
    name = name.substr(0, end);
    // No full stop is required before the nine letters, so a file named just "quillmere" counts as
    // well.
    return name.size() >= 9 && ascii_equal_ignoring_case(name.substr(name.size() - 9), "quillmere");
}

}  // namespace

std::string strip_project_extension(std::string_view name) {
    std::string_view t = text::trim_white_space(name);
    // Repeats, so "a.quillmere.quillmere" gives "a". Ten is the full stop plus nine letters;
    // ".quillmere" alone becomes empty, which check_name answers with EnterName.
    while (t.size() >= 10 && t[t.size() - 10] == '.' && ascii_equal_ignoring_case(t.substr(t.size() - 9), "quillmere"))
        t = text::trim_white_space(t.substr(0, t.size() - 10));
    return std::string(t);
}

std::optional<text::ShellTextKind> check_name(std::string_view name) {
    const std::string t = strip_project_extension(name);
    if (t.empty()) return text::ShellTextKind::EnterName;
    for (char c : t)
        if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos)
            return text::ShellTextKind::NameForbiddenCharacters;
    if (is_reserved_windows_name(t)) return text::ShellTextKind::NameReserved;
    return std::nullopt;
}

bool is_reserved_windows_name(std::string_view name) {
    // What follows the first full stop doesn't matter: "nul .txt" is tested as "nul".
    std::string_view part = name.substr(0, name.find('.'));
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    if (part.size() == 3)
        return ascii_equal_ignoring_case(part, "aux") || ascii_equal_ignoring_case(part, "con") || ascii_equal_ignoring_case(part, "nul") || ascii_equal_ignoring_case(part, "prn");
    if (part.size() < 4) return false;
    // Byte 3 must begin a character, and that character must be the last.
    if (text::is_continuation_byte(part[3])) return false;
    std::size_t len = 1;
    const char32_t c = decode(part, 3, &len);
    // The character after the three letters must end the name: "com1" has 3 + 1 = 4 bytes and
    // "com¹" 3 + 2 = 5, but "com10" leaves a byte over and is allowed.
    if (3 + len != part.size()) return false;
    const bool digit = (c >= '0' && c <= '9') || c == 0xB9 || c == 0xB2 || c == 0xB3;
    return digit && (ascii_equal_ignoring_case(part.substr(0, 3), "com") || ascii_equal_ignoring_case(part.substr(0, 3), "lpt"));
}

bool is_project_path(const std::filesystem::path& path) {
    if (ends_with_extension(path.filename().string())) return true;
    std::error_code error;
    // Follows links, so "a.txt" leading to "b.quillmere" counts. A path that doesn't exist gives
    // an error here and is judged by its given name alone.
    auto resolved = std::filesystem::canonical(path, error);
    return !error && ends_with_extension(resolved.filename().string());
}

std::string file_name_text(const std::filesystem::path& path) {
    const std::filesystem::path name = path.filename();
    // A path such as "dir/" has an empty last component, and ".." says nothing about the folder
    // meant.
    if (name.empty() || name == "..") return text::lossy_utf8(path.string());
    return text::lossy_utf8(name.string());
}

std::optional<std::string_view> file_url_rest(std::string_view argument) {
    if (argument.size() < 7 || !ascii_equal_ignoring_case(argument.substr(0, 7), "file://")) return std::nullopt;
    if (argument.size() > 7 && text::is_continuation_byte(argument[7])) return std::nullopt;
    return argument.substr(7);
}

std::optional<std::filesystem::path> file_url_to_path(std::string_view rest) {
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && !ascii_equal_ignoring_case(host, "localhost")) return std::nullopt;
    // Decoded after the host is split off, so an escaped slash can't move that border. The slash
    // is kept: "localhost/a%20b" gives "/a b".
    const std::optional<std::string> decoded = decode_percent_escapes(rest.substr(slash));
    if (!decoded || !text::is_valid_utf8(*decoded)) return std::nullopt;
    // A NUL would cut the path short and other control bytes have no place
    // in a file name a user typed: the URL is refused.
    for (char c : *decoded) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) return std::nullopt;
    }
    return std::filesystem::path(*decoded);
}

}  // namespace quillmere::app
