#include "quillmere_app/shell/failure.hpp"

#include <malloc.h>

// After our headers: Xlib defines None and other short names as macros.
#include <X11/Xlib.h>

int main(int argc, char** argv) {
    // Buffers of a megabyte or more go back to the system when freed. Left to
    // itself the allocator raises this bound to the largest buffer freed, and
    // then keeps the cels and pictures of each drawing opened before in its
    // heaps: memory grew with every opening of a large drawing.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    // GLFW, GTK and the screen eyedropper each talk to the X server from their own thread.
    XInitThreads();
    return quillmere::app::program_main(argc, argv);
}
