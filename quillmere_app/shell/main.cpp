#include "quillmere_app/shell/failure.hpp"

// After our headers: Xlib defines None and other short names as macros.
#include <X11/Xlib.h>

int main(int argc, char** argv) {
    // GLFW, GTK and the screen eyedropper each talk to the X server from their own thread.
    XInitThreads();
    return quillmere::app::program_main(argc, argv);
}
