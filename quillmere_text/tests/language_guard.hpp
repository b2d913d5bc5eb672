#pragma once
// Sets the process-wide language for one test and puts the old one back.
#include "quillmere_text/language.hpp"

namespace quillmere::text::testing {

class LanguageGuard {
public:
    explicit LanguageGuard(Language language) : saved_(ui_language.load()) { set_ui_language(language); }
    ~LanguageGuard() { set_ui_language(saved_); }
    LanguageGuard(const LanguageGuard&) = delete;
    LanguageGuard& operator=(const LanguageGuard&) = delete;

private:
    Language saved_;
};

}  // namespace quillmere::text::testing
