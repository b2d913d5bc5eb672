// The job starters of the shell: opening a project, importing a picture and
// writing a file.
#include <atomic>
#include <format>
#include <utility>

#include "quillmere_app/shell/app.hpp"
#include "quillmere_app/shell/jobs.hpp"
#include "quillmere_app/workshop/source.hpp"
#include "quillmere_convert/engine/engine.hpp"
#include "quillmere_core/worker_pool.hpp"
#include "quillmere_core/large_pages.hpp"
#include "quillmere_io/image_import.hpp"
#include "quillmere_io/project/project.hpp"
#include "quillmere_io/safe_write.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/error_message.hpp"
#include "quillmere_text/shell_text.hpp"

namespace quillmere::app {
namespace {

using text::ShellText;

// One step per started 512 KiB of text, and at least one, so an empty file still has a total to
// count towards. 1,300,000 bytes give (1,300,000 + 524,287) / 524,288 = 3 steps. The count is
// capped before it is narrowed, since a plain cast would wrap a huge one.
std::uint32_t parse_steps(std::uint64_t size) {
    const std::uint64_t steps = std::max<std::uint64_t>(1, (size + 524'287) / 524'288);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(steps, 0xFFFF'FFFF));
}

// The text's pages that both the parse and the hash are past: a file at the
// cell limit otherwise stays whole in memory beside all the cells made from
// it.
void release_parsed_text(PathOpenJob& job) {
    const std::string& text = *job.parse->text;
    const std::size_t parsed = io::project_text_done(*job.parse);
    // The reader hears of the parse's progress at any file size, so this comes before the size
    // test that ends the function for smaller texts.
    if (job.reading) job.reading->arrival()->let_go(parsed);
    if (text.size() < job.release_from) return;
    std::size_t hashed = 0;
    // When the file is read in pieces there is no separate hash task, and what has arrived counts
    // as hashed. Otherwise the hash task's own counter is read. With neither, the count stays 0
    // and nothing is released.
    if (job.parse->arrival) hashed = job.parse->arrival->available();
    else if (job.hash) hashed = job.hash->hashed.load(std::memory_order_acquire);
    const std::size_t done = std::min(parsed, hashed);
    // Works in strides so that pages are not released in tiny bits. With a step of 8 MiB and
    // nothing released yet, a parse at 20 MiB and a hash at 6 MiB release nothing; once the hash
    // reaches 12 MiB, the first 12 MiB go, and the next release waits until both are at 20 MiB or
    // more.
    if (done < job.released + job.release_step) return;
    core::release_pages(text.data() + job.released, done - job.released);
    job.released = done;
}

// Turns a failed read into the job's error result. The limit is kept in bytes and shifted by 20 to
// be shown in MiB.
OpenJobResult read_error_result(const std::filesystem::path& path, const ReadError& e) {
    return OpenJobResult(std::unexpected(file_error_text(
        path, e.too_big ? file_too_big_text(text::ShellTextKind::ProjectFile, project_file_limit >> 20) : e.reason)));
}

void begin_parse(PathOpenJob& job, std::shared_ptr<const std::string> text,
                 std::shared_ptr<const io::TextArrival> arrival) {
    // The size is taken before the text is moved into the parse job, after which the pointer here
    // is empty.
    const std::uint64_t size = text->size();
    job.parse = io::new_project_open_job(std::move(text), job.pool.get(), std::move(arrival));
    job.parse->steps_in_all = parse_steps(size);
    job.progress = Progress{0, job.parse->steps_in_all};
    // Matters for the second parse after a resize: it has a new text, and an offset left from the
    // old one would keep that much of it from being released.
    job.released = 0;
}

// The first step: the file's start checked, then the reading begun.
std::optional<OpenJobResult> start_path_open(PathOpenJob& job) {
    std::error_code error;
    // The time is taken before the contents are read. If the file is written meanwhile, the watch
    // holds the older time rather than a new time beside old text. A failure here is not an error
    // of the opening; the watch just has no time.
    auto modified = std::filesystem::last_write_time(job.path, error);
    std::optional<std::filesystem::file_time_type> when;
    if (!error) when = modified;
    // A file that is no project is refused from its first line, unread.
    auto start = read_file_start(job.path, project_start_bytes);
    if (!start) return read_error_result(job.path, start.error());
    if (auto refusal = io::project_start_refusal(start->bytes, start->whole)) {
        return OpenJobResult(
            std::unexpected(std::format("{}: {}", job.path.string(), text::format_error_text(*refusal))));
    }
    // Only a regular file within the limit: a device or a huge file is refused unread.
    if (!job.read_whole && job.pool && job.pool->size() > 1) {
        auto reading = FileInPieces::start(job.path, project_file_limit, job.read_ahead);
        if (!reading) return read_error_result(job.path, reading.error());
        // The hash is 0 for now, as nothing is read yet; end_reading puts the real one in.
        job.watch = FileWatch{reading->text()->size(), 0, when};
        // The parse gets its text and arrival before the reading is moved into the job on the next
        // line; the other way round they would be taken from a moved-from object.
        begin_parse(job, reading->text(), reading->arrival());
        job.reading = std::move(*reading);
        return std::nullopt;
    }
    auto bytes = read_file_limited(job.path, project_file_limit);
    if (!bytes) return read_error_result(job.path, bytes.error());
    auto text = std::make_shared<const std::string>(std::move(*bytes));
    job.watch = FileWatch{text->size(), 0, when};
    // The hash is made on one of the pool's threads while the text is parsed.
    job.hash = std::make_shared<TextHash>();
    // The task holds its own shared pointers to the text and the hash record, so both last as long
    // as it runs, even if the parse has ended. It must be made before the text is moved into
    // begin_parse, or it would capture an empty pointer.
    job.hashing = std::make_shared<core::WorkerTask>(
        job.pool.get(), [text, hash = job.hash] { hash->value = file_hash(*text, hash->hashed); });
    begin_parse(job, std::move(text), nullptr);
    return std::nullopt;
}

// The reading's end once the parse has ended. False when the file changed
// size while it was read: it is read again, whole.
std::expected<bool, ReadError> end_reading(PathOpenJob& job, bool parsed) {
    // Called whether the parse succeeded or failed, and told which. The reading is dropped
    // straight after, so a job has its reading ended only once.
    auto read = job.reading->finish(!parsed);
    job.reading.reset();
    if (!read) return std::unexpected(read.error());
    // Without a parse, the next step_path_open starts over in start_path_open, and read_whole
    // sends it past the reading in pieces. That path sets no reading, so this restart happens once
    // at most.
    if (read->ending == FileInPieces::Ending::Resized) {
        job.parse.reset();
        job.read_whole = true;
        return false;
    }
    job.watch.hash = read->hash;
    return true;
}

}  // namespace

// The job's state is carried by its fields: no parse means the opening has yet to begin. An empty
// result asks for another call; a value, be it project or error, ends the job.
StepResult<OpenJobResult> step_path_open(PathOpenJob& job) {
    if (!job.parse) return start_path_open(job);
    auto outcome = io::open_project_job(*job.parse);
    // The total is only an estimate from the size, so it is raised when the parse takes more
    // steps: 5 steps done of an estimated 3 show as 5 of 5, not 5 of 3.
    job.progress = Progress{job.parse->steps_done, std::max(job.parse->steps_done, job.parse->steps_in_all)};
    if (outcome && !outcome->document) {
        release_parsed_text(job);
        return std::nullopt;
    }
    // A fault of the reading comes before the parse's.
    if (job.reading) {
        auto read = end_reading(job, outcome.has_value());
        if (!read) return read_error_result(job.path, read.error());
        // The file changed size, so whatever the parse made of it, even an error, is thrown away
        // and the next step reads it again.
        if (!*read) return std::nullopt;
    }
    if (!outcome) {
        return OpenJobResult(
            std::unexpected(std::format("{}: {}", job.path.string(), text::format_error_text(outcome.error()))));
    }
    if (job.hashing) {
        // The hash value is a plain field written by the task, so it may be read only after the
        // wait. The parse can well finish first.
        job.hashing->wait();
        job.watch.hash = job.hash->value;
        job.hashing.reset();
    }
    return OpenJobResult(OpenedProject{std::move(*outcome->document), job.path, job.watch});
}

namespace {

// A file written from the worker: the project's text first when there is
// one, then the file, written safely.
struct WriteJob {
    std::filesystem::path path;
    WriteSource source;
    std::shared_ptr<core::WorkerPool> pool;  // kept alive for the formatting
    Progress progress{0, 1};
    bool project = false;  // its watch is kept
};

// A project takes two calls: the first turns it into bytes and clears the project pointer, which
// makes the second call go on to the writing. Ready bytes are written in the first call.
StepResult<WriteJobResult> step_write(WriteJob& job) {
    if (job.source.project) {
        job.source.bytes =
            std::make_shared<const std::string>(io::write_project_text(*job.source.project, job.pool.get()));
        job.source.project.reset();  // the copy's cells are let go at once
        job.progress = Progress{1, 2};
        return std::nullopt;
    }
    // No bytes at all are written as an empty file. The view stays valid to the end because the
    // job keeps the string.
    const std::string_view bytes = job.source.bytes ? std::string_view(*job.source.bytes) : std::string_view();
    if (auto written = io::write_file_safely(job.path, bytes); !written)
        return WriteJobResult(std::unexpected(file_error_text(job.path, written.error().message)));
    job.progress = Progress{job.progress.total, job.progress.total};
    WrittenFile out{job.path, std::nullopt};
    if (job.project) {
        std::error_code error;
        // Read after the write, so that the watch describes the file just written. If the time
        // can't be read the save still counts, and the watch goes without one.
        const auto modified = std::filesystem::last_write_time(job.path, error);
        out.watch = watch_of(bytes, error ? std::nullopt : std::optional(modified));
    }
    return WriteJobResult(std::move(out));
}

}  // namespace

void spawn_write_job(App& app, const std::filesystem::path& path, WriteSource source,
                     std::optional<SaveOrigin> save) {
    const dialog::JobKind kind = save ? dialog::JobKind::ProjectSave : dialog::JobKind::FileWrite;
    // Must be read before the source is moved into the job on the next line. It sets the total
    // too: 2 for formatting and writing, 1 for writing alone.
    const bool project = source.project != nullptr;
    WriteJob job{path, std::move(source), app.pool, Progress{0, project ? 2u : 1u}, project};
    auto count = [](const WriteJob& j) { return j.progress; };
    // The job is passed as a copy, so this one is still complete if no thread starts and the loop
    // below has to run the steps itself. Copying is cheap, as the project and the bytes are shared
    // pointers.
    auto handle = spawn_job<WriteJobResult>(job, step_write, count);
    if (!handle) {
        // Without a worker the file is still written, here.
        std::optional<WriteJobResult> result;
        while (!result) result = step_write(job);
        if (*result) run_command(app, command::FileWritten{std::move(**result), std::move(save)});
        else show_error(app, std::move(result->error()));
        return;
    }
    dialog::Working working;
    working.kind = kind;
    working.target = path;
    working.file_name = path.string();
    working.handle = std::move(*handle);
    working.save = std::move(save);
    working.unseen_until = std::chrono::steady_clock::now() + unseen_write;
    // Nothing is in front of a write: whatever was waits behind it.
    if (app.shown_dialog) put_waiting(app, std::move(*app.shown_dialog));
    app.shown_dialog = std::move(working);
}

io::PictureResult<DecodedPicture> decode_picture_source(PictureSource& record) {
    // Taking the source out leaves the record empty, which is how a second call is told apart. The
    // local variable also keeps the bytes alive for the span made from them below.
    auto source = std::exchange(record.source, std::monostate{});
    if (std::holds_alternative<std::monostate>(source))
        return std::unexpected(io::PictureError::unreadable(text::ErrorMessageKind::ReadAlready));
    // Only a placeholder, since the type needs a value or an error; each branch below replaces it.
    io::PictureResult<DecodedPicture> decoded = std::unexpected(io::PictureError(io::PictureError::Kind::NotAnImage));
    if (auto* file = std::get_if<PictureFileBytes>(&source)) {
        const std::span bytes(reinterpret_cast<const std::uint8_t*>(file->bytes->data()), file->bytes->size());
        if (record.all_frames) {
            if (auto frames = io::read_picture_frames(bytes, record.pool.get())) decoded = DecodedPicture(std::move(*frames));
            else decoded = std::unexpected(frames.error());
        } else {
            if (auto picture = io::read_picture(bytes, record.pool.get())) decoded = DecodedPicture(std::move(*picture));
            else decoded = std::unexpected(picture.error());
        }
    } else {
        auto& pixels = std::get<PicturePixels>(source);
        if (record.all_frames) {
            if (auto frames = io::picture_from_rgba(pixels.width, pixels.height, pixels.rgba))
                decoded = DecodedPicture(std::move(*frames));
            else
                decoded = std::unexpected(frames.error());
        } else {
            if (auto picture = io::fit_picture(pixels.width, pixels.height, pixels.rgba))
                decoded = DecodedPicture(std::move(*picture));
            else
                decoded = std::unexpected(picture.error());
        }
    }
    // Stays 0 after a failure, so the progress reaches 1 of 1 only for a decoded picture.
    if (decoded) record.stage = 1;
    return decoded;
}

void spawn_path_open_job(App& app, const std::filesystem::path& path) {
    auto count = [](const PathOpenJob& job) { return job.progress; };
    PathOpenJob job;
    job.path = path;
    job.pool = app.pool;
    auto handle = spawn_job<OpenJobResult>(std::move(job), step_path_open, count);
    if (!handle) {
        show_error(app, text::current_text(ShellText::read_start_failed(path.string(), handle.error())));
        return;
    }
    dialog::Working working;
    working.kind = dialog::JobKind::ProjectOpen;
    working.file_name = path.string();
    working.handle = std::move(*handle);
    app.shown_dialog = std::move(working);
}

void spawn_open_job(App& app, std::string name, std::string bytes, std::filesystem::path path, FileWatch watch) {
    // Taken before the bytes are moved away; the number of steps is worked out from it below.
    const std::uint64_t size = bytes.size();
    io::ProjectOpenJob job = io::new_project_open_job(std::make_shared<const std::string>(std::move(bytes)), app.pool.get());
    job.pool_owner = app.pool;  // the job may outlive the application's hold on it
    const std::uint64_t steps = std::max<std::uint64_t>(1, (size + 524'287) / 524'288);
    job.steps_in_all = static_cast<std::uint32_t>(std::min<std::uint64_t>(steps, 0xFFFF'FFFF));
    // Small projects open in this first step, with no thread and no dialog.
    auto first = io::open_project_job(job);
    if (!first) {
        show_error(app, std::format("{}: {}", name, text::format_error_text(first.error())));
        return;
    }
    if (first->document) {
        run_command(app, command::ProjectOpened{OpenedProject{std::move(*first->document), path, watch}});
        return;
    }
    // Captures by value, because the step runs after this function has returned. The watch comes
    // from the caller and is passed through unchanged.
    auto step = [name, path, watch](io::ProjectOpenJob& state) -> StepResult<OpenJobResult> {
        auto outcome = io::open_project_job(state);
        if (!outcome) return OpenJobResult(std::unexpected(std::format("{}: {}", name, text::format_error_text(outcome.error()))));
        if (!outcome->document) return std::nullopt;
        return OpenJobResult(OpenedProject{std::move(*outcome->document), path, watch});
    };
    auto count = [](const io::ProjectOpenJob& state) {
        return Progress{state.steps_done, std::max(state.steps_done, state.steps_in_all)};
    };
    auto handle = spawn_job<OpenJobResult>(std::move(job), step, count);
    if (!handle) {
        show_error(app, text::current_text(ShellText::read_start_failed(name, handle.error())));
        return;
    }
    dialog::Working working{dialog::JobKind::ProjectOpen, std::nullopt, name, PictureDestination::Reference,
                            std::move(*handle)};
    app.shown_dialog = std::move(working);
}

void spawn_picture_import_job(App& app, std::string name, std::shared_ptr<const std::string> bytes,
                              PictureDestination destination) {
    PictureSource source;
    source.source = PictureFileBytes{std::move(bytes)};
    spawn_picture_import_job(app, std::move(name), std::move(source), destination);
}

StepResult<PictureJobResult> step_picture_import(PictureSource& job) {
    io::PictureResult<DecodedPicture> decoded = std::unexpected(io::PictureError(io::PictureError::Kind::NotAnImage));
    std::shared_ptr<convert::GridLists> lists;
    const bool lists_beside = job.lists_for > 0 && job.pool && job.pool->size() > 1;
    std::atomic<bool> decoding_done{false};
    // Both functions write to locals of this step by reference, and the result is read right after
    // the call, so the code relies on both having ended when it returns. The flag tells the list
    // making that the decoding is over, whether or not it succeeded.
    core::run_on_worker(
        job.pool.get(),
        [&] {
            decoded = decode_picture_source(job);
            decoding_done.store(true, std::memory_order_release);
        },
        [&] {
            if (!lists_beside) return;
            // Fresh memory the first sampling would otherwise wait for,
            // cleared meanwhile by threads the decoding leaves idle; what
            // they have not cleared by its end, the stages' writers do.
            try {
                lists = std::make_shared<convert::GridLists>(
                    convert::ready_grid_lists(job.lists_for, job.pool.get(), &decoding_done));
            } catch (const std::bad_alloc&) {
                lists.reset();  // only a head start: the engine makes its own
            }
        });
    if (!decoded) return PictureJobResult(std::unexpected(io::picture_error_text(decoded.error())));
    ImportedPicture out;
    // The variant follows all_frames: a single fitted picture, or the list of frames. The lists go
    // along only with the frames; for a fitted picture they are dropped here.
    if (auto* fitted = std::get_if<io::FittedPicture>(&*decoded)) {
        out.picture.width = fitted->picture.width;
        out.picture.height = fitted->picture.height;
        if (fitted->picture.pixels) out.picture.pixels = *fitted->picture.pixels;
        out.reduced = fitted->scaled;
    } else {
        out.frames = std::move(std::get<std::vector<io::PictureFrame>>(*decoded));
        out.lists = std::move(lists);
    }
    return PictureJobResult(std::move(out));
}

void spawn_picture_import_job(App& app, std::string name, PictureSource source, PictureDestination destination) {
    // The workshop converts every frame of an animated picture.
    source.all_frames = destination == PictureDestination::Workshop;
    source.pool = app.pool;
    if (destination == PictureDestination::Workshop) source.lists_for = conversion_samples(app.editor.session.document);
    auto count = [](const PictureSource& job) { return Progress{job.stage, 1}; };
    auto handle = spawn_job<PictureJobResult>(std::move(source), step_picture_import, count);
    if (!handle) {
        show_error(app, text::current_text(ShellText::image_read_start_failed(handle.error())));
        return;
    }
    app.shown_dialog = dialog::Working{dialog::JobKind::PictureImport, std::nullopt, std::move(name), destination,
                                std::move(*handle)};
}

}  // namespace quillmere::app
