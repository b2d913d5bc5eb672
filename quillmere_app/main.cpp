#include <X11/Xlib.h>

#include "quillmere_app/gui_host.hpp"

int main() {
    // GLFW, GTK and the screen eyedropper each talk to the X server from their own thread.
    XInitThreads();
    return quillmere::app::run_gui_host(quillmere::app::WindowOptions{}, nullptr);
}
