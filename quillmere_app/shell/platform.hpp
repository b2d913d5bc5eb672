#pragma once
// The few things of the operating system the application reaches through
// one object: file dialogs by file kind, the clipboard image and one stored
// text (the folder where the next file dialog starts).
#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "quillmere_app/shell/job_thread.hpp"
#include "quillmere_core/font.hpp"
#include "quillmere_io/picture.hpp"
#include "quillmere_io/tokeniser.hpp"

namespace quillmere::app {

// The native file dialog's answer: the chosen path, or none when cancelled.
using FileAnswer = std::optional<std::filesystem::path>;

enum class FileKind : std::uint8_t {
    OpenProject = 0,
    SaveProject = 1,
    SavePng = 2,
    SaveGif = 3,
    SaveText = 4,
    OpenFont = 5,
    SaveFont = 6,
    OpenPicture = 7,
};

bool is_save_kind(FileKind kind);
// The kind's one extension for saving, and its filter's extensions.
std::string_view kind_extension(FileKind kind);
std::vector<std::string_view> filter_extensions(FileKind kind);
std::string filter_name(FileKind kind);  // current language

enum class FollowUpKind : std::uint8_t { New, Open, OpenPath, Quit };
struct FollowUp {
    FollowUpKind kind = FollowUpKind::New;
    std::filesystem::path path;  // OpenPath
    friend bool operator==(const FollowUp&, const FollowUp&) = default;
};

// Where a picture goes once imported.
enum class PictureDestination : std::uint8_t { Reference = 0, Workshop = 1 };

// A file-dialog request with the data its work needs, carried whole through
// the dialog, the file-changed question and the replace question.
struct FileRequest {
    FileKind kind = FileKind::OpenProject;
    std::optional<FollowUp> follow_up;                   // 1
    std::uint32_t scale = 1;                             // 2
    std::shared_ptr<const std::string> bytes;            // 3, 4
    core::FontHandle font;                               // 6
    std::string font_name;                               // 6
    PictureDestination destination = PictureDestination::Reference;  // 7
};

inline FileRequest make_request(FileKind kind) {
    FileRequest request;
    request.kind = kind;
    return request;
}

struct FileDialogAsk {
    FileKind kind = FileKind::OpenProject;
    std::optional<std::string> suggested_name;  // saving kinds, without extension
};

// A file dialog as it would be shown: for the fake and for checking the desktop's.
struct FileDialogShape {
    bool save = false;
    std::optional<std::filesystem::path> folder;
    std::optional<std::string> file_name;
    std::string filter_name;
    std::vector<std::string_view> extensions;
    // What the dialog is for and its accept button, in the current language.
    std::string title;
    std::string accept_label;
};
FileDialogShape build_file_dialog(FileKind kind, const std::optional<std::string>& suggested_name,
                             const std::optional<std::string>& stored_text);

class PlatformServices {
public:
    virtual ~PlatformServices() = default;
    virtual std::optional<std::filesystem::path> pick_project_to_open() = 0;
    virtual std::optional<std::filesystem::path> pick_project_save_path(const std::string& name) = 0;
    virtual std::optional<std::filesystem::path> pick_png_save_path(const std::string& name) = 0;
    virtual std::optional<std::filesystem::path> pick_gif_save_path(const std::string& name) = 0;
    virtual std::optional<std::filesystem::path> pick_text_save_path(const std::string& name) = 0;
    virtual std::optional<std::filesystem::path> pick_font_to_open() = 0;
    virtual std::optional<std::filesystem::path> pick_font_save_path(const std::string& name) = 0;
    virtual std::optional<std::filesystem::path> pick_picture_to_open() = 0;
    virtual std::optional<io::Picture> clipboard_image() = 0;
    virtual std::optional<std::string> stored_text() const = 0;
    virtual void set_stored_text(std::string text) = 0;
    virtual bool file_dialog_failed(const FileRequest&, const std::optional<std::filesystem::path>&) { return false; }
    // Opens the file dialog on the GTK thread: the answer comes later on the
    // channel returned; none when the dialog is answered at once instead
    // (through pick_by_kind).
    virtual std::shared_ptr<Receiver<FileAnswer>> begin_file_request(const FileDialogAsk&) { return nullptr; }
};

// Answers the dialog operation of a kind.
std::optional<std::filesystem::path> pick_by_kind(PlatformServices& services, FileKind kind,
                                                  const std::optional<std::string>& name);

// GTK 3 dialogs and clipboard, all on the GTK thread.
class DesktopServices final : public PlatformServices {
public:
    DesktopServices() = default;
    explicit DesktopServices(unsigned long owner_x_window) : owner_(owner_x_window) {}
    std::optional<std::filesystem::path> pick_project_to_open() override;
    std::optional<std::filesystem::path> pick_project_save_path(const std::string& name) override;
    std::optional<std::filesystem::path> pick_png_save_path(const std::string& name) override;
    std::optional<std::filesystem::path> pick_gif_save_path(const std::string& name) override;
    std::optional<std::filesystem::path> pick_text_save_path(const std::string& name) override;
    std::optional<std::filesystem::path> pick_font_to_open() override;
    std::optional<std::filesystem::path> pick_font_save_path(const std::string& name) override;
    std::optional<std::filesystem::path> pick_picture_to_open() override;
    std::optional<io::Picture> clipboard_image() override;
    std::optional<std::string> stored_text() const override { return stored_; }
    void set_stored_text(std::string text) override { stored_ = std::move(text); }
    std::shared_ptr<Receiver<FileAnswer>> begin_file_request(const FileDialogAsk& ask) override;

private:
    std::optional<std::filesystem::path> run(FileKind kind, const std::optional<std::string>& name);
    unsigned long owner_ = 0;
    std::optional<std::string> stored_;
};

// For tests: answers from a queue and records what was asked.
class FakeServices final : public PlatformServices {
public:
    std::vector<std::optional<std::filesystem::path>> answers;  // taken from the front
    std::vector<FileDialogShape> asked;
    std::optional<io::Picture> clipboard;

    std::optional<std::filesystem::path> pick_project_to_open() override { return answer(FileKind::OpenProject, {}); }
    std::optional<std::filesystem::path> pick_project_save_path(const std::string& n) override {
        return answer(FileKind::SaveProject, n);
    }
    std::optional<std::filesystem::path> pick_png_save_path(const std::string& n) override {
        return answer(FileKind::SavePng, n);
    }
    std::optional<std::filesystem::path> pick_gif_save_path(const std::string& n) override {
        return answer(FileKind::SaveGif, n);
    }
    std::optional<std::filesystem::path> pick_text_save_path(const std::string& n) override {
        return answer(FileKind::SaveText, n);
    }
    std::optional<std::filesystem::path> pick_font_to_open() override { return answer(FileKind::OpenFont, {}); }
    std::optional<std::filesystem::path> pick_font_save_path(const std::string& n) override {
        return answer(FileKind::SaveFont, n);
    }
    std::optional<std::filesystem::path> pick_picture_to_open() override { return answer(FileKind::OpenPicture, {}); }
    std::optional<io::Picture> clipboard_image() override { return clipboard; }
    std::optional<std::string> stored_text() const override { return stored_; }
    void set_stored_text(std::string text) override { stored_ = std::move(text); }
    // With answer_later, a dialog stays open while the window runs until the
    // test sends its answer through `later`.
    bool answer_later = false;
    std::optional<Sender<FileAnswer>> later;
    std::shared_ptr<Receiver<FileAnswer>> begin_file_request(const FileDialogAsk& ask) override;

private:
    std::optional<std::filesystem::path> answer(FileKind kind, std::optional<std::string> name);
    std::optional<std::string> stored_;
};

// What the program last read from or wrote to the drawing's file.
struct FileWatch {
    std::uint64_t length = 0;
    std::uint64_t hash = 0;  // XXH3, 64 bits
    std::optional<std::filesystem::file_time_type> modified;
    friend bool operator==(const FileWatch&, const FileWatch&) = default;
};
std::uint64_t file_hash(std::string_view bytes);
// The same hash in pieces, saying after each how many bytes it has read.
std::uint64_t file_hash(std::string_view bytes, std::atomic<std::size_t>& hashed);
FileWatch watch_of(std::string_view bytes, const std::optional<std::filesystem::file_time_type>& modified);
bool file_changed_on_disk(const FileWatch& watch, const std::filesystem::path& path);

// The largest project file opened; past it the file is refused unread.
inline constexpr std::uint64_t project_file_limit = 1ull << 30;
// Enough to hold a project's first line, which is read before the rest.
inline constexpr std::uint64_t project_start_bytes = 65'536;
// Reads a regular file of at most `limit` bytes: the bytes, or the error
// text "{path}: {reason}" (a file over the limit gives the too-big text).
struct ReadError {
    bool too_big = false;
    std::string reason;  // the system's text when not too big
};
std::expected<std::string, ReadError> read_file_limited(const std::filesystem::path& path, std::uint64_t limit);
// The first `count` bytes of a regular file, or all of a shorter one.
struct FileStart {
    std::string bytes;
    bool whole = false;  // nothing follows them
};
std::expected<FileStart, ReadError> read_file_start(const std::filesystem::path& path, std::uint64_t count);

// A regular file within a limit read on a thread of its own in pieces,
// each hashed as it comes, so that its text is parsed while the rest is
// read; the reading keeps at most `ahead` bytes past what its reader has
// let go (TextArrival). Dropping it stops the reading.
class FileInPieces {
public:
    static std::expected<FileInPieces, ReadError> start(const std::filesystem::path& path, std::uint64_t limit,
                                                        std::size_t ahead);
    FileInPieces(FileInPieces&&) noexcept;
    FileInPieces& operator=(FileInPieces&&) noexcept;
    ~FileInPieces();

    // The size the file had when it was opened, its bytes in place as the
    // arrival says.
    std::shared_ptr<const std::string> text() const;
    std::shared_ptr<io::TextArrival> arrival() const;

    enum class Ending : std::uint8_t { Whole, Resized, Stopped };
    struct Read {
        Ending ending = Ending::Whole;
        std::uint64_t hash = 0;  // file_hash of the whole file, when whole
    };
    // Waits for the reading's end (with `stop`, stops it first): how it
    // ended (the file's size changed while it was read, or it was stopped),
    // or the system's error.
    std::expected<Read, ReadError> finish(bool stop);

private:
    struct State;
    explicit FileInPieces(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace quillmere::app
