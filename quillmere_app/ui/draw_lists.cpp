/*
 * Replaces the frame's list array with one in which each cut list gives way to views, and does so
 * only if some command has a non-zero vertex offset. The views alias the frame's buffers, so the
 * destructor detaches them before their vectors can free that memory.
 */
#include "quillmere_app/ui/draw_lists.hpp"

namespace quillmere::app::ui {
namespace {

template <class T>
void look_into(ImVector<T>& view, const ImVector<T>& whole, int from) {
    view.Data = whole.Data + from;
    view.Size = whole.Size - from;
    view.Capacity = view.Size;
}

template <class T>
void let_go(ImVector<T>& view) {
    // ImVector frees a non-null Data when destroyed, and this memory belongs to the frame's list.
    view.Data = nullptr;
    view.Size = 0;
    view.Capacity = 0;
}

}  // namespace

DrawListViews::DrawListViews(const ImDrawData& data) : data_(data) {
    bool offsets = false;
    for (int n = 0; n < data.CmdListsCount && !offsets; ++n)
        for (const ImDrawCmd& cmd : data.CmdLists[n]->CmdBuffer)
            if (cmd.VtxOffset != 0) offsets = true;
    if (!offsets) return;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        ImDrawList* list = data.CmdLists[n];
        const ImVector<ImDrawCmd>& commands = list->CmdBuffer;
        for (int first = 0; first < commands.Size;) {
            const unsigned int offset = commands[first].VtxOffset;
            // Offsets 0, 0, 60000 give the stretches [0, 2) and [2, 3). A list without commands
            // gives none and drops out.
            int end = first;
            while (end < commands.Size && commands[end].VtxOffset == offset) ++end;
            if (offset == 0 && first == 0 && end == commands.Size) {
                lists_.push_back(list);
                break;
            }
            auto view = std::make_unique<ImDrawList>(list->_Data);
            view->Flags = list->Flags;
            look_into(view->VtxBuffer, list->VtxBuffer, static_cast<int>(offset));
            // The index buffer stays whole because the copied commands keep their own index
            // offsets.
            look_into(view->IdxBuffer, list->IdxBuffer, 0);
            view->CmdBuffer.reserve(end - first);
            for (int i = first; i < end; ++i) {
                ImDrawCmd cmd = commands[i];
                // The view's vertices already begin at the offset, so keeping it would apply it
                // twice.
                cmd.VtxOffset = 0;
                view->CmdBuffer.push_back(cmd);
            }
            lists_.push_back(view.get());
            views_.push_back(std::move(view));
            first = end;
        }
    }
    // Taken once lists_ is complete, since growing it can move its storage.
    data_.CmdLists = lists_.data();
    data_.CmdListsCount = static_cast<int>(lists_.size());
}

DrawListViews::~DrawListViews() {
    for (const std::unique_ptr<ImDrawList>& view : views_) {
        let_go(view->VtxBuffer);
        let_go(view->IdxBuffer);
    }
}

}  // namespace quillmere::app::ui
