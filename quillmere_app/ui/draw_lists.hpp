#pragma once
// The toolkit's draw lists as a renderer that draws every list from the
// start of its vertex buffer can take them. With 16-bit indices a list holds
// 65,536 vertices; past that the toolkit starts its indices again at a
// vertex offset (a large selection's backdrop is hundreds of thousands of
// rectangles). Each stretch of a list drawn from one offset becomes a list
// of its own, a view into the same buffers.
#include <imgui.h>

#include <memory>
#include <vector>

namespace quillmere::app::ui {

class DrawListViews {
public:
    // The frame's draw data with every list cut at its vertex offsets; the
    // draw data must outlive this, unchanged.
    explicit DrawListViews(const ImDrawData& data);
    DrawListViews(const DrawListViews&) = delete;
    DrawListViews& operator=(const DrawListViews&) = delete;
    ~DrawListViews();

    // The draw data to render: the frame's own when no list was cut.
    ImDrawData* data() { return &data_; }

private:
    ImDrawData data_;
    std::vector<ImDrawList*> lists_;
    std::vector<std::unique_ptr<ImDrawList>> views_;  // they look into the frame's buffers, owning none
};

}  // namespace quillmere::app::ui
