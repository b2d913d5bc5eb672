#include "quillmere_convert/select.hpp"

#include "quillmere_convert/engine.hpp"

namespace quillmere::convert {

bool run_select_task(Engine&, std::uint64_t, WorkBudget&) {
    // The selection stage is not part of this build yet; a plan never reaches it.
    engine_failure("the selection stage is not built yet");
}

}  // namespace quillmere::convert
