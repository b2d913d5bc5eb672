#include "quillmere_app/ui/input.hpp"

namespace quillmere::app::ui {

bool Frame::consume_key(Key key, Modifiers modifiers) {
    for (std::size_t i = 0; i < input.events.size(); ++i) {
        const auto* k = std::get_if<KeyEvent>(&input.events[i]);
        if (k && k->pressed && k->key == key && k->modifiers == modifiers && !is_consumed(i)) {
            consume(i);
            return true;
        }
    }
    return false;
}

bool Frame::has_key_press(Key key, bool with_repeats) const {
    for (std::size_t i = 0; i < input.events.size(); ++i) {
        const auto* k = std::get_if<KeyEvent>(&input.events[i]);
        if (k && k->pressed && k->key == key && (with_repeats || !k->repeat) && !is_consumed(i)) return true;
    }
    return false;
}

}  // namespace quillmere::app::ui
