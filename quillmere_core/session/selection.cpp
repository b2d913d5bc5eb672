#include "quillmere_core/session/selection.hpp"

#include <utility>

namespace quillmere::core {

void set_selection(Session& s, std::optional<Region> region) {
    if (region) {
        const std::int64_t right = std::int64_t{region->x} + region->width;
        const std::int64_t bottom = std::int64_t{region->y} + region->height;
        if (region->x < 0 || region->y < 0 || right > s.document.width || bottom > s.document.height) {
            region = clip_region(*region, s.document.width, s.document.height);
        }
    }
    s.selection = std::move(region);
    ++s.revision;
}

}  // namespace quillmere::core
