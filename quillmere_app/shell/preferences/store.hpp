#pragma once
// The preferences file as text: read lossily, saved through the safe write,
// and the tokens of its character values.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere::app {

// None when the file cannot be read or is too large to be a preferences file.
std::optional<std::string> prefs_text_lossy(const std::filesystem::path& path);
// A private file in private folders, made as needed.
bool save_prefs_text(const std::filesystem::path& path, std::string_view bytes);

// The tokens of a preferences value: hexadecimal scalar values split at single blanks.
class PrefTokens {
public:
    explicit PrefTokens(std::string_view value) : rest_(value) {}
    std::optional<char32_t> next();
    bool failed() const { return failed_; }

private:
    std::string_view rest_;
    bool done_ = false;
    bool failed_ = false;
};

}  // namespace quillmere::app
