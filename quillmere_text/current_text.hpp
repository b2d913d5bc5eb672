#pragma once
// The text of an identifier of any family in the language in use at the
// moment of the call: the one lookup the interface uses.
#include <string>

#include "quillmere_text/action_text.hpp"
#include "quillmere_text/convert_text.hpp"
#include "quillmere_text/dialog_text.hpp"
#include "quillmere_text/error_message.hpp"
#include "quillmere_text/filter_text.hpp"
#include "quillmere_text/font_text.hpp"
#include "quillmere_text/layer_text.hpp"
#include "quillmere_text/release_text.hpp"
#include "quillmere_text/shell_text.hpp"
#include "quillmere_text/status_text.hpp"
#include "quillmere_text/text_id.hpp"
#include "quillmere_text/timeline_text.hpp"

namespace quillmere::text {

std::string current_text(const TextId& id);
std::string current_text(const StatusText& id);
std::string current_text(const ShellText& id);
std::string current_text(const LayerText& id);
std::string current_text(const FontText& id);
std::string current_text(const TimelineText& id);
std::string current_text(const ErrorMessage& message);
std::string current_text(const DialogText& id);
std::string current_text(const FilterText& id);
std::string current_text(const ConvertText& id);
std::string current_text(const ActionText& id);
std::string current_text(ReleaseTextKind id);

}  // namespace quillmere::text
