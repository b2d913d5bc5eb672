/*
 * Carries the application's requests to the desktop and the disk. A file kind is first turned into
 * a plain FileDialogShape on the calling thread, and the desktop service then shows that shape on
 * the GTK thread, either waiting for the answer or handing back a channel that will carry it. The
 * fake service records the same shapes and answers from a queue. The file half opens regular files
 * under a size limit, reads them whole, in part or piece by piece on a separate thread, and hashes
 * their bytes so that a later change on disk can be told from a mere new timestamp.
 */
#include "quillmere_app/shell/platform.hpp"

#include <fcntl.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <format>
#include <new>

#include "quillmere_app/shell/gtk_thread.hpp"
#include "quillmere_app/widgets/ellipsis.hpp"
#include "quillmere_core/large_pages.hpp"
#include "quillmere_text/action_text.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/dialog_text.hpp"
#include "quillmere_text/font_text.hpp"
#include "quillmere_text/letter_case.hpp"
#include "quillmere_text/shell_text.hpp"
#include "quillmere_text/text_id.hpp"

// Last: X11 headers define short macro names (None, Status) our headers use.
#include <gdk/gdkx.h>

namespace quillmere::app {

using text::ShellTextKind;

bool is_save_kind(FileKind kind) {
    switch (kind) {
    case FileKind::OpenProject: case FileKind::OpenFont: case FileKind::OpenPicture: return false;
    // A kind added to the enum counts as a saving one until it is listed above, which would give
    // its dialog the save action and the overwrite question.
    default: return true;
    }
}

std::string_view kind_extension(FileKind kind) {
    switch (kind) {
    case FileKind::OpenProject: case FileKind::SaveProject: return "quillmere";
    case FileKind::SavePng: return "png";
    case FileKind::SaveGif: return "gif";
    case FileKind::SaveText: return "txt";
    case FileKind::OpenFont: case FileKind::SaveFont: return "quillface";
    case FileKind::OpenPicture: return "png";
    }
    // Reached only by a value outside the enum. Without a default branch the compiler can warn
    // here when a new kind is not handled.
    return "";
}

// The views point at string literals, so they stay valid for as long as a shape is kept or passed
// between threads.
std::vector<std::string_view> filter_extensions(FileKind kind) {
    if (kind == FileKind::OpenFont) return {"quillface", "ttf", "otf"};
    if (kind == FileKind::OpenPicture) return {"png", "jpg", "jpeg", "gif"};
    return {kind_extension(kind)};
}

std::string filter_name(FileKind kind) {
    ShellTextKind name = ShellTextKind::QuillmereProject;
    switch (kind) {
    case FileKind::OpenProject: case FileKind::SaveProject: name = ShellTextKind::QuillmereProject; break;
    case FileKind::SavePng: name = ShellTextKind::PngImage; break;
    case FileKind::SaveGif: name = ShellTextKind::GifAnimation; break;
    case FileKind::SaveText: name = ShellTextKind::PlainText; break;
    case FileKind::OpenFont: name = ShellTextKind::Font; break;
    case FileKind::SaveFont: name = ShellTextKind::QuillmereFont; break;
    case FileKind::OpenPicture: name = ShellTextKind::Images; break;
    }
    return text::current_text(name);
}

namespace {

// A menu entry's name as a window title: without the ellipsis that says it
// opens one.
std::string without_ellipsis(std::string name) {
    // The test also protects the subtraction: a name shorter than the ellipsis would wrap around
    // to a huge size.
    if (name.ends_with(ellipsis)) name.resize(name.size() - ellipsis.size());
    return name;
}

std::string dialog_title(FileKind kind, text::Language language) {
    using text::ActionTextKind;
    using text::DialogTextKind;
    switch (kind) {
    case FileKind::OpenProject: return text::action_text(ActionTextKind::Open, language).into_string();
    case FileKind::SaveProject: return text::action_text(ActionTextKind::SaveAs, language).into_string();
    case FileKind::SavePng: return text::dialog_text(DialogTextKind::ExportPng, language).into_string();
    case FileKind::SaveGif: return text::dialog_text(DialogTextKind::ExportGif, language).into_string();
    case FileKind::SaveText: return text::dialog_text(DialogTextKind::ExportText, language).into_string();
    case FileKind::OpenFont:
        return without_ellipsis(text::font_text(text::FontTextKind::Import, language).into_string());
    case FileKind::SaveFont:
        return without_ellipsis(text::font_text(text::FontTextKind::ExportQuillface, language).into_string());
    case FileKind::OpenPicture:
        return without_ellipsis(text::id_text(text::TextIdKind::ImportImage, language).into_string());
    }
    return {};
}

// The button can differ from the title: saving a project is titled with the SaveAs text but
// accepted with the Save text, and the four exporting kinds share one label.
std::string accept_label(FileKind kind, text::Language language) {
    switch (kind) {
    case FileKind::OpenProject: case FileKind::OpenFont: case FileKind::OpenPicture:
        return text::action_text(text::ActionTextKind::Open, language).into_string();
    case FileKind::SaveProject: return text::action_text(text::ActionTextKind::Save, language).into_string();
    case FileKind::SavePng: case FileKind::SaveGif: case FileKind::SaveText: case FileKind::SaveFont:
        return text::dialog_text(text::DialogTextKind::Export, language).into_string();
    }
    return {};
}

}  // namespace

FileDialogShape build_file_dialog(FileKind kind, const std::optional<std::string>& suggested_name,
                             const std::optional<std::string>& stored_text) {
    FileDialogShape shape;
    // An empty stored text counts as no folder, which leaves the starting place to GTK.
    if (stored_text && !stored_text->empty()) shape.folder = std::filesystem::path(*stored_text);
    shape.save = is_save_kind(kind);
    // The suggested name comes without its extension: "cat" for SavePng becomes "cat.png". Opening
    // kinds drop the name even if one is given.
    if (shape.save && suggested_name) shape.file_name = std::format("{}.{}", *suggested_name, kind_extension(kind));
    shape.filter_name = filter_name(kind);
    shape.extensions = filter_extensions(kind);
    // The language is read once, so that title and accept label agree.
    const text::Language language = text::current_language();
    shape.title = dialog_title(kind, language);
    shape.accept_label = accept_label(kind, language);
    return shape;
}

std::optional<std::filesystem::path> pick_by_kind(PlatformServices& services, FileKind kind,
                                                  const std::optional<std::string>& name) {
    // Opening kinds never look at the name; for the saving ones a missing name is passed on as an
    // empty string.
    const std::string n = name.value_or("");
    switch (kind) {
    case FileKind::OpenProject: return services.pick_project_to_open();
    case FileKind::SaveProject: return services.pick_project_save_path(n);
    case FileKind::SavePng: return services.pick_png_save_path(n);
    case FileKind::SaveGif: return services.pick_gif_save_path(n);
    case FileKind::SaveText: return services.pick_text_save_path(n);
    case FileKind::OpenFont: return services.pick_font_to_open();
    case FileKind::SaveFont: return services.pick_font_save_path(n);
    case FileKind::OpenPicture: return services.pick_picture_to_open();
    }
    return std::nullopt;
}

namespace {

// The GTK file chooser of the shape, modal to the main window; on the GTK thread.
FileAnswer choose_file(const FileDialogShape& shape, unsigned long owner_window) {
    FileAnswer chosen;
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        shape.title.c_str(), nullptr, shape.save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
        text::cancel_label(text::current_language()).data(), GTK_RESPONSE_CANCEL,
        shape.accept_label.c_str(), GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    // GTK itself asks before an existing file is replaced, so an accepted path has already been
    // confirmed by the user.
    if (shape.save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (shape.folder) gtk_file_chooser_set_current_folder(chooser, shape.folder->c_str());
    if (shape.file_name) gtk_file_chooser_set_current_name(chooser, shape.file_name->c_str());
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, shape.filter_name.c_str());
    for (std::string_view extension : shape.extensions) {
        // Either letter case of the extension.
        std::string pattern = "*.";
        for (char c : extension) {
            // GTK matches these patterns with regard to letter case, so each letter becomes a
            // two-letter set: "png" gives "*.[pP][nN][gG]". Other characters are copied as they
            // are.
            if (c >= 'a' && c <= 'z') {
                pattern += '[';
                pattern += c;
                pattern += text::ascii_upper(c);
                pattern += ']';
            } else {
                pattern += c;
            }
        }
        gtk_file_filter_add_pattern(filter, pattern.c_str());
    }
    // The chooser takes over the new filter's floating reference, so the filter is not released
    // here.
    gtk_file_chooser_add_filter(chooser, filter);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    // Modal to the main window, which GLFW owns: GTK knows it only by its X id.
    gtk_widget_realize(dialog);
    GdkDisplay* display = gdk_display_get_default();
    // Zero means that no owner was given. The foreign window can only be made on an X11 display;
    // elsewhere the dialog still opens, without being tied to the main window.
    if (owner_window && display && GDK_IS_X11_DISPLAY(display)) {
        if (GdkWindow* owner = gdk_x11_window_foreign_new_for_display(display, owner_window)) {
            // The dialog has a GdkWindow at this point only because it was realized above; before
            // that gtk_widget_get_window returns null.
            gdk_window_set_transient_for(gtk_widget_get_window(dialog), owner);
            // Drops the reference that making the foreign window gave us; the X window itself
            // belongs to GLFW and stays.
            g_object_unref(owner);
        }
    }
    // Runs a nested main loop until the dialog is answered. Cancelling or closing it leaves the
    // answer empty, as does a selection without a local file name, for which the call below
    // returns null.
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        if (gchar* file = gtk_file_chooser_get_filename(chooser)) {
            chosen = std::filesystem::path(file);
            g_free(file);
        }
    }
    // The chooser is destroyed only after its file name has been copied out.
    gtk_widget_destroy(dialog);
    return chosen;
}

}  // namespace

std::optional<std::filesystem::path> DesktopServices::run(FileKind kind, const std::optional<std::string>& name) {
    const FileDialogShape shape = build_file_dialog(kind, name, stored_);
    std::optional<std::filesystem::path> chosen;
    // The lambda works on this function's locals by reference, and `chosen` is read on the next
    // line, so this relies on run_on_gtk_thread returning only after the lambda has run.
    run_on_gtk_thread([&] { chosen = choose_file(shape, owner_); });
    return chosen;
}

std::shared_ptr<Receiver<FileAnswer>> DesktopServices::begin_file_request(const FileDialogAsk& ask) {
    auto [sender, receiver] = make_channel<FileAnswer>();
    // Sharing the sender lets the posted closure be copied, whatever the sender itself allows.
    auto answer = std::make_shared<Sender<FileAnswer>>(std::move(sender));
    // The window keeps drawing while the dialog is open; the answer wakes it.
    const bool posted = post_to_gtk_thread(
        [shape = build_file_dialog(ask.kind, ask.suggested_name, stored_), owner = owner_, answer] {
            // Shape and owner were captured by value because begin_file_request can return long
            // before the dialog is answered. A cancelled dialog sends an empty path, so the
            // receiver hears of that too.
            answer->send(choose_file(shape, owner));
        });
    // Nothing was queued, so no answer would ever come; null tells the caller so instead of
    // leaving it to wait on the channel.
    if (!posted) return nullptr;
    return std::make_shared<Receiver<FileAnswer>>(std::move(receiver));
}

std::optional<std::filesystem::path> DesktopServices::pick_project_to_open() { return run(FileKind::OpenProject, {}); }
std::optional<std::filesystem::path> DesktopServices::pick_project_save_path(const std::string& name) {
    return run(FileKind::SaveProject, name);
}
std::optional<std::filesystem::path> DesktopServices::pick_png_save_path(const std::string& name) {
    return run(FileKind::SavePng, name);
}
std::optional<std::filesystem::path> DesktopServices::pick_gif_save_path(const std::string& name) {
    return run(FileKind::SaveGif, name);
}
std::optional<std::filesystem::path> DesktopServices::pick_text_save_path(const std::string& name) {
    return run(FileKind::SaveText, name);
}
std::optional<std::filesystem::path> DesktopServices::pick_font_to_open() { return run(FileKind::OpenFont, {}); }
std::optional<std::filesystem::path> DesktopServices::pick_font_save_path(const std::string& name) {
    return run(FileKind::SaveFont, name);
}
std::optional<std::filesystem::path> DesktopServices::pick_picture_to_open() { return run(FileKind::OpenPicture, {}); }

std::optional<io::Picture> DesktopServices::clipboard_image() {
    std::optional<io::Picture> picture;
    // Each early return in the lambda leaves `picture` empty, which is how a clipboard without a
    // usable image is reported.
    run_on_gtk_thread([&] {
        GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        if (!clipboard || !gtk_clipboard_wait_is_image_available(clipboard)) return;
        GdkPixbuf* pixbuf = gtk_clipboard_wait_for_image(clipboard);
        if (!pixbuf) return;
        const int width = gdk_pixbuf_get_width(pixbuf);
        const int height = gdk_pixbuf_get_height(pixbuf);
        const int channels = gdk_pixbuf_get_n_channels(pixbuf);
        const int stride = gdk_pixbuf_get_rowstride(pixbuf);
        const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
        // The copy below reads one byte per sample in red, green, blue order, with alpha fourth if
        // present. Another layout is skipped and gives no picture.
        if (width > 0 && height > 0 && gdk_pixbuf_get_bits_per_sample(pixbuf) == 8 &&
            gdk_pixbuf_get_colorspace(pixbuf) == GDK_COLORSPACE_RGB && channels >= (alpha ? 4 : 3)) {
            const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
            io::Picture out;
            out.width = static_cast<std::uint32_t>(width);
            out.height = static_cast<std::uint32_t>(height);
            // Widening the first factor keeps the whole product in std::size_t: 40000 by 40000
            // pixels need 6,400,000,000 bytes, more than 32 bits hold.
            out.pixels.resize(std::size_t{out.width} * out.height * 4);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    // Source rows may end in padding, so they are stepped by the stride, while the
                    // output is packed at four bytes a pixel. With width 5, three channels and a
                    // stride of 16, pixel x 2, y 1 is read at 16 + 6 = 22 and written at (5 + 2) *
                    // 4 = 28.
                    const guchar* p = pixels + std::size_t(y) * std::size_t(stride) + std::size_t(x * channels);
                    std::uint8_t* q = out.pixels.data() + (std::size_t(y) * out.width + std::size_t(x)) * 4;
                    q[0] = p[0];
                    q[1] = p[1];
                    q[2] = p[2];
                    // Without an alpha channel there is no fourth byte to take, and the pixel
                    // becomes opaque.
                    q[3] = alpha ? p[3] : 255;
                }
            picture = std::move(out);
        }
        // gtk_clipboard_wait_for_image gave us this reference, so it is released whether or not
        // the layout was accepted.
        g_object_unref(pixbuf);
    });
    return picture;
}

std::shared_ptr<Receiver<FileAnswer>> FakeServices::begin_file_request(const FileDialogAsk& ask) {
    // Null sends the caller to pick_by_kind, which ends in answer(). Nothing is recorded here in
    // that case, so the dialog appears in `asked` once.
    if (!answer_later) return nullptr;
    asked.push_back(build_file_dialog(ask.kind, ask.suggested_name, stored_));
    auto [sender, receiver] = make_channel<FileAnswer>();
    // A second request replaces the sender of the first, so a test can answer only the latest
    // dialog.
    later.emplace(std::move(sender));
    return std::make_shared<Receiver<FileAnswer>>(std::move(receiver));
}

std::optional<std::filesystem::path> FakeServices::answer(FileKind kind, std::optional<std::string> name) {
    asked.push_back(build_file_dialog(kind, name, stored_));
    // A used-up queue acts like a cancelled dialog, but the request has been recorded all the
    // same.
    if (answers.empty()) return std::nullopt;
    auto chosen = answers.front();
    answers.erase(answers.begin());
    return chosen;
}

std::uint64_t file_hash(std::string_view bytes) { return XXH3_64bits(bytes.data(), bytes.size()); }

std::uint64_t file_hash(std::string_view bytes, std::atomic<std::size_t>& hashed) {
    // Progress moves in steps of 4 MiB: for 10 MiB the counter shows 4, 8 and then 10 MiB. Empty
    // input never touches the counter. XXH3 gives the same value however the input is cut, so both
    // overloads agree.
    constexpr std::size_t piece = std::size_t{4} << 20;
    std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state(XXH3_createState(), XXH3_freeState);
    if (!state) throw std::bad_alloc();
    XXH3_64bits_reset(state.get());
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        const std::size_t length = std::min(piece, bytes.size() - at);
        XXH3_64bits_update(state.get(), bytes.data() + at, length);
        // The counter is set to the bytes done so far, not added to, so its earlier value does not
        // matter.
        hashed.store(at + length, std::memory_order_release);
    }
    return XXH3_64bits_digest(state.get());
}

FileWatch watch_of(std::string_view bytes, const std::optional<std::filesystem::file_time_type>& modified) {
    return FileWatch{bytes.size(), file_hash(bytes), modified};
}

namespace {

// Owns one descriptor and closes it on every way out, including the early error returns of the
// readers below. Copying is forbidden because two owners would close the same number twice.
struct OpenFile {
    int fd = -1;
    std::uint64_t size = 0;
    OpenFile() = default;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
};

std::expected<void, ReadError> open_regular_file(const std::filesystem::path& path, OpenFile& file) {
    // Not blocking on a FIFO; only regular files are read.
    file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file.fd < 0) return std::unexpected(ReadError{false, std::strerror(errno)});
    // Asks about the open descriptor rather than the path, so type and size belong to the very
    // file that will be read, even if the path is replaced meanwhile.
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) return std::unexpected(ReadError{false, std::strerror(errno)});
    if (!S_ISREG(info.st_mode)) {
        // A device or a pipe is not wrong, only not a file to read.
        const std::string reason = S_ISDIR(info.st_mode)
                                       ? std::string(std::strerror(EISDIR))
                                       : std::string(text::not_regular_file_label(text::current_language()));
        return std::unexpected(ReadError{false, reason});
    }
    file.size = static_cast<std::uint64_t>(info.st_size);
    return {};
}

// Appends what the file holds until its end or until more than `limit`
// bytes are there in all (then false).
std::expected<bool, ReadError> read_up_to(int fd, std::string& bytes, std::uint64_t limit) {
    char buffer[65536];
    for (;;) {
        // Room for one byte past the limit is what tells a full file from a too long one. With a
        // limit of 10 and 4 bytes present, up to 7 are asked for; reaching 11 returns false, while
        // end of file at 10 returns true. Callers must come with no more than `limit` bytes, or
        // the subtraction wraps.
        const std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, limit + 1 - bytes.size()));
        const ssize_t got = ::read(fd, buffer, room);
        if (got < 0) {
            // A signal interrupted the call before any byte came, so it is simply repeated.
            if (errno == EINTR) continue;
            return std::unexpected(ReadError{false, std::strerror(errno)});
        }
        if (got == 0) return true;
        bytes.append(buffer, static_cast<std::size_t>(got));
        if (bytes.size() > limit) return false;
    }
}

}  // namespace

std::expected<std::string, ReadError> read_file_limited(const std::filesystem::path& path, std::uint64_t limit) {
    OpenFile file;
    if (auto opened = open_regular_file(path, file); !opened) return std::unexpected(opened.error());
    // Refuses an oversized file before any memory is set aside for it.
    if (file.size > limit) return std::unexpected(ReadError{true, {}});
    // Straight into the text, the size the file had, unfilled beforehand.
    std::string bytes;
    int error = 0;
    bool grew = false;
    // The extra byte of room shows growth without a second stat. A file of 100 bytes gets 101:
    // normally 100 are filled and the next read meets the end, but filling all 101 means that the
    // file is longer than reported. The count returned by the lambda becomes the string's length.
    bytes.resize_and_overwrite(static_cast<std::size_t>(file.size) + 1, [&](char* data, std::size_t room) {
        core::advise_large_pages(data, room);
        std::size_t filled = 0;
        while (filled < room) {
            const ssize_t got = ::read(file.fd, data + filled, room - filled);
            if (got < 0 && errno == EINTR) continue;
            // The lambda can only return a length, so the error leaves through a variable and is
            // checked before the bytes are used.
            if (got < 0) error = errno;
            if (got <= 0) break;
            filled += static_cast<std::size_t>(got);
        }
        grew = filled == room;
        return filled;
    });
    if (error != 0) return std::unexpected(ReadError{false, std::strerror(error)});
    // A file that grows while it is read is held to the same limit.
    if (bytes.size() > limit) return std::unexpected(ReadError{true, {}});
    if (grew) {
        // Carries on from the descriptor's current position and appends. This also serves files
        // that report size 0 yet have content, as many under /proc do.
        auto ended = read_up_to(file.fd, bytes, limit);
        if (!ended) return std::unexpected(ended.error());
        if (!*ended) return std::unexpected(ReadError{true, {}});
    }
    return bytes;
}

std::expected<FileStart, ReadError> read_file_start(const std::filesystem::path& path, std::uint64_t count) {
    OpenFile file;
    if (auto opened = open_regular_file(path, file); !opened) return std::unexpected(opened.error());
    FileStart start;
    auto ended = read_up_to(file.fd, start.bytes, count);
    if (!ended) return std::unexpected(ended.error());
    start.whole = *ended;
    // read_up_to has gone past `count` to learn that more follows, so the surplus is cut off. A
    // file of exactly `count` bytes is whole and keeps them all.
    if (!start.whole) start.bytes.resize(static_cast<std::size_t>(count));
    return start;
}

// Everything the reading thread touches. It lives on the heap because that thread keeps a plain
// pointer to it, which must hold while the FileInPieces around it is moved.
struct FileInPieces::State {
    OpenFile file;
    std::shared_ptr<std::string> text;
    std::shared_ptr<io::TextArrival> arrival;
    // Written by the reading, read once it has ended.
    Read read;
    int error = 0;
    std::jthread thread;  // last: it ends before what it reads goes

    ~State() {
        // The thread may be waiting for room, and that wait does not see the stop token. The
        // arrival is therefore stopped before the thread member's destructor joins. It is null if
        // start failed early.
        if (arrival) arrival->stop();
    }
    void run(const std::stop_token& stop);
};

void FileInPieces::State::run(const std::stop_token& stop) {
    // Pieces small enough to be hashed while they are still in the cache.
    constexpr std::size_t piece = std::size_t{1} << 20;
    std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> hash(XXH3_createState(), XXH3_freeState);
    if (!hash) {
        error = ENOMEM;
        // The true flag says that no more bytes will come, so a reader of the text is not left
        // waiting.
        arrival->arrived(0, true);
        return;
    }
    XXH3_64bits_reset(hash.get());
    char* const data = text->data();
    const std::size_t size = text->size();
    std::size_t at = 0;
    read.ending = Ending::Whole;
    while (at < size) {
        // Checked before every piece. wait_for_room holds the thread back while it is too far
        // ahead of the parser, and its false answer is treated as a stop.
        if (stop.stop_requested() || !arrival->wait_for_room(at)) {
            read.ending = Ending::Stopped;
            break;
        }
        const ssize_t got = ::read(file.fd, data + at, std::min(piece, size - at));
        if (got < 0 && errno == EINTR) continue;
        // The ending still says Whole after a read error, so `error` has to be looked at first, as
        // finish does.
        if (got < 0) {
            error = errno;
            break;
        }
        if (got == 0) {
            read.ending = Ending::Resized;  // shorter than it was
            break;
        }
        XXH3_64bits_update(hash.get(), data + at, static_cast<std::size_t>(got));
        at += static_cast<std::size_t>(got);
        // Bytes are announced only once they are in place and hashed, and the parser must not look
        // past the announced count. The last piece is marked final before the check for growth
        // below, so a parser may finish a text that finish then reports as Resized.
        arrival->arrived(at, at == size);
    }
    if (at == size && error == 0 && read.ending == Ending::Whole) {
        // A byte more: the file grew while it was read.
        char more = 0;
        ssize_t got = 0;
        do got = ::read(file.fd, &more, 1);
        while (got < 0 && errno == EINTR);
        if (got < 0) error = errno;
        if (got > 0) read.ending = Ending::Resized;
        // Only a reading that reached the expected size stores a hash; otherwise it stays 0.
        read.hash = XXH3_64bits_digest(hash.get());
    } else {
        // Stopped, shortened or failed: the bytes so far are declared the last, which releases a
        // parser waiting for more.
        arrival->arrived(at, true);
    }
}

FileInPieces::FileInPieces(std::unique_ptr<State> state) : state_(std::move(state)) {}
FileInPieces::FileInPieces(FileInPieces&&) noexcept = default;
FileInPieces& FileInPieces::operator=(FileInPieces&&) noexcept = default;
FileInPieces::~FileInPieces() = default;

std::expected<FileInPieces, ReadError> FileInPieces::start(const std::filesystem::path& path, std::uint64_t limit,
                                                           std::size_t ahead) {
    auto state = std::make_unique<State>();
    // Errors in opening and a file over the limit are reported at once, before a thread exists;
    // later read errors come out of finish.
    if (auto opened = open_regular_file(path, state->file); !opened) return std::unexpected(opened.error());
    if (state->file.size > limit) return std::unexpected(ReadError{true, {}});
    const auto size = static_cast<std::size_t>(state->file.size);
    // The text's pages come in only as the reading fills them, large where
    // the system gives them: small fresh pages made the read twice as long.
    state->text = std::make_shared<std::string>();
    // Sets the length without writing the bytes, so their content means nothing until the arrival
    // announces them.
    state->text->resize_and_overwrite(size, [](char*, std::size_t n) { return n; });
    core::advise_large_pages(state->text->data(), size);
    state->arrival = std::make_shared<io::TextArrival>(size, ahead);
    State* running = state.get();
    // Started last, because run uses text, arrival and file without checking that they are there.
    state->thread = std::jthread([running](const std::stop_token& stop) { running->run(stop); });
    return FileInPieces(std::move(state));
}

// Ownership is shared, so the text can outlive this object, although dropping the object ends the
// reading.
std::shared_ptr<const std::string> FileInPieces::text() const { return state_->text; }
std::shared_ptr<io::TextArrival> FileInPieces::arrival() const { return state_->arrival; }

std::expected<FileInPieces::Read, ReadError> FileInPieces::finish(bool stop) {
    if (stop) {
        // Both signals are needed: the token is seen between pieces, the arrival ends a wait for
        // room.
        state_->thread.request_stop();
        state_->arrival->stop();
    }
    // After the join, error and ending can be read without a lock. A second call finds nothing to
    // join and returns the same result.
    if (state_->thread.joinable()) state_->thread.join();
    if (state_->error != 0) return std::unexpected(ReadError{false, std::strerror(state_->error)});
    return state_->read;
}

// Compares cheaply first and reads the file only in doubt. A file that cannot be examined or read,
// or that is over the project limit, is reported as unchanged.
bool file_changed_on_disk(const FileWatch& watch, const std::filesystem::path& path) {
    std::error_code error;
    const auto length = std::filesystem::file_size(path, error);
    if (error) return false;
    const auto modified = std::filesystem::last_write_time(path, error);
    if (error) return false;
    // Same length and same time settle it without reading. If no time was stored, the content is
    // always compared.
    if (length == watch.length && watch.modified && *watch.modified == modified) return false;
    auto bytes = read_file_limited(path, project_file_limit);
    if (!bytes) return false;
    // The content decides: a file saved again with the same bytes has a new time but the same
    // hash, and does not count as changed.
    return file_hash(*bytes) != watch.hash;
}

}  // namespace quillmere::app
