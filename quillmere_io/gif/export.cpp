/*
 * Advances a GIF export one step per call, through the stages Scanning, Encoding and Finished kept
 * in the job. Scanning fetches each frame in turn, has it measured on the worker pool and folds
 * the results, in frame order, into one colour table; its last step opens the writer and swaps the
 * scan for an encoder. Encoding fetches every frame a second time and keeps one pending, whose
 * image goes to the writer when a different frame or the end comes. So the frame source must give
 * the same frames on both passes.
 */
#include "quillmere_io/gif/export.hpp"

#include <algorithm>
#include <limits>
#include <new>
#include <optional>
#include <utility>

#include "quillmere_render/render.hpp"
#include "quillmere_text/failure.hpp"

namespace quillmere::io {

namespace {

using K = GifError::Kind;

// Frames come at scale 1, the size of the screen divided by the scale.
void check_size(const GifExport& job, const GifFrame* given) {
    if (given == nullptr) text::fail("GIF frame missing");
    const GifFrame& frame = *given;
    // The products are taken in 64 bits, so they cannot wrap round to a matching size. At scale 3
    // a 960 by 480 export takes frames of 320 by 160, with 204,800 bytes of pixels.
    if (std::uint64_t{frame.width} * job.scale != job.width || std::uint64_t{frame.height} * job.scale != job.height ||
        frame.pixels.size() != std::size_t{frame.width} * frame.height * 4) {
        text::fail("GIF frame of another size than the export's");
    }
}

// Frame k of the drawing over the whole canvas, all layers, at scale 1.
GifResult<GifSourceFrame> render_gif_frame(GifExport& job, std::uint64_t k) {
    const core::Document& document = *job.document;
    if (k >= document.frames.size()) return std::unexpected(GifError::internal(GifFault::MissingFrame));
    const auto planes = core::compose_frame(document, k, core::ComposeRect{0, 0, document.width, document.height},
                                            std::nullopt, std::nullopt, job.cache.get());
    auto picture = render::render_planes(document, planes, 1);
    if (!picture) {
        if (picture.error() == render::RenderError::OutOfMemory) return std::unexpected(GifError::OutOfMemory);
        return std::unexpected(GifError::internal(GifFault::RenderFailed));
    }
    return GifSourceFrame{std::make_shared<const GifFrame>(std::move(*picture)), document.frames[k]};
}

// After the last frame: the transparent entry, and the writer with the
// shared palette as its global table.
GifResult<GifEncoder> start_encoding(GifExport& job, GifScan& scan) {
    // The transparent entry takes the next free index: after 255 colours it is index 255 and the
    // table is full. After 256 there is none left, and the images get tables of their own.
    if (scan.shared_palette) {
        if (scan.transparency) {
            if (scan.table.count() == ColorTable::max_colors) {
                scan.shared_palette = false;  // no room for a transparent entry
            } else {
                scan.table.transparent = static_cast<std::uint8_t>(scan.table.count());
                scan.table.append_black();
            }
        } else if (scan.table.count() == 0) {
            scan.table.append_black();
        }
    }
    // The palette is written before the table is moved into the encoder below.
    auto writer = GifWriter::open(job.width, job.height, scan.shared_palette ? &scan.table.palette() : nullptr,
                                  job.looping);
    if (!writer) return std::unexpected(gif_encoding_error(writer.error()));
    return GifEncoder{std::move(*writer), std::move(scan.table), scan.shared_palette, {}, {}, 0, 0, {},
                      scan.transparency, false, job.pool, {}, {}, std::move(scan.repeats), {}};
}

// Frame k against frame k - 1 (none for the first).
GifFrameFacts frame_facts(const GifFrame& frame, const GifFrame* previous) {
    GifFrameFacts facts;
    // A repeat adds no image, so its colours and areas stay at their defaults and take_scanned
    // passes over them.
    if (previous != nullptr && *previous == frame) {
        facts.repeat = true;
        return facts;
    }
    const std::uint64_t whole = std::uint64_t{frame.width} * frame.height;
    // An empty rectangle counts as 1 pixel, for the 1 by 1 image that prepare_gif_frame falls back
    // to when a frame has no opaque pixel.
    const auto area = [](std::optional<GifRect> r) { return r ? std::uint64_t{r->width} * r->height : 1; };
    facts.colours = frame_colours(frame);
    facts.clear = has_transparent_pixel(frame);
    facts.changed_pixels = previous != nullptr ? area(changed_bounds(frame, *previous)) : whole;
    // A frame without a clear pixel is opaque all over.
    facts.opaque_pixels = facts.clear ? area(opaque_bounds(frame)) : whole;
    return facts;
}

// The oldest frame's facts, into the scan.
GifResult<void> take_scanned(GifScan& scan) {
    // Taken off the queue before the wait, so that index 0 below is the next frame's task, which
    // this thread may work on meanwhile. The queue must not be empty.
    GifScanning oldest = std::move(scan.scanning.front());
    scan.scanning.pop_front();
    core::work_while_waiting(*oldest.task, [&](std::size_t i) -> const core::WorkerTask* {
        return i < scan.scanning.size() ? scan.scanning[i].task.get() : nullptr;
    });
    try {
        oldest.task->wait();
    } catch (const std::bad_alloc&) {
        return std::unexpected(GifError::OutOfMemory);
    }
    const GifFrameFacts& facts = *oldest.facts;
    // Recorded for repeats too, so that repeats[k] is frame k's answer when the encoder asks for
    // it.
    scan.repeats.push_back(facts.repeat);
    if (facts.repeat) return {};
    if (scan.shared_palette && !scan.table.add_all(facts.colours)) scan.shared_palette = false;
    if (facts.clear) scan.transparency = true;
    scan.changed_pixels += facts.changed_pixels;
    scan.opaque_pixels += facts.opaque_pixels;
    return {};
}

// Takes facts until at most `kept` scans are outstanding, and stops at the first error, that of
// the oldest frame.
GifResult<void> take_scanned_beyond(GifScan& scan, std::size_t kept) {
    while (scan.scanning.size() > kept) {
        if (auto taken = take_scanned(scan); !taken) return taken;
    }
    return {};
}

// The step that fetches the last frame also drains the queue and moves the job on to Encoding;
// with no frames the first step does so.
GifResult<GifStep> scan_step(GifExport& job, std::uint64_t frame_count, const GifFrameSource& source) {
    GifScan& scan = *job.scan;
    std::uint64_t work = 0;
    if (scan.next_frame < frame_count) {
        auto frame = source(scan.next_frame);
        if (!frame) {
            // A fault of a frame still being scanned came first.
            if (auto taken = take_scanned_beyond(scan, 0); !taken) return std::unexpected(taken.error());
            return std::unexpected(frame.error());
        }
        check_size(job, frame->pixels.get());
        work = std::uint64_t{frame->pixels->width} * frame->pixels->height;
        const std::size_t frame_bytes = frame->pixels->pixels.size();
        std::shared_ptr<const GifFrame> current = std::move(frame->pixels);
        GifScanning scanning{std::make_shared<GifFrameFacts>(), nullptr};
        // The task shares ownership of the facts and of both frames. scan.last is copied into it
        // before it is replaced below, so each frame is compared with its direct predecessor.
        scanning.task = std::make_unique<core::WorkerTask>(
            job.pool, [facts = scanning.facts, current, previous = scan.last] {
                *facts = frame_facts(*current, previous.get());
            });
        scan.scanning.push_back(std::move(scanning));
        if (!scan.first) scan.first = current;
        scan.last = std::move(current);
        ++scan.next_frame;
        if (auto taken = take_scanned_beyond(scan, gif_frames_in_flight(job.pool, frame_bytes)); !taken) {
            return std::unexpected(taken.error());
        }
    }
    if (scan.next_frame >= frame_count) {
        if (auto taken = take_scanned_beyond(scan, 0); !taken) return std::unexpected(taken.error());
        scan.last.reset();
        auto encoder = start_encoding(job, scan);
        if (!encoder) return std::unexpected(encoder.error());
        // A file far too large is refused now rather than at the end of the work.
        if (scan.first) {
            // With transparency each image covers the bounds of its frame's opaque pixels, without
            // it the bounds of what changed; the estimate needs the matching sum.
            const std::uint64_t pixels = encoder->transparency ? scan.opaque_pixels : scan.changed_pixels;
            // The first frame is really compressed here. Its image is kept in the encoder, and
            // start_gif_image uses it instead of compressing that frame again.
            auto estimate = estimate_gif_bytes(*encoder, *scan.first, job.scale, pixels, &encoder->first_image);
            if (!estimate) return std::unexpected(estimate.error());
            if (*estimate > gif_estimate_limit) return std::unexpected(GifError::FileTooLarge);
        }
        // `scan` refers into job.scan, so it must not be used after the reset below.
        job.encoder = std::move(*encoder);
        job.scan.reset();
        job.stage = GifExport::Stage::Encoding;
    }
    return GifProgress{work};
}

// Writes the pending frame's image, begun when the frame came; the frame
// itself stays pending, for the next one's image to be prepared against.
GifResult<void> write_pending_image(GifEncoder& encoder) {
    // Writing moves the image out and leaves a null pointer, so a second call before another image
    // is begun ends in LostState.
    if (!encoder.pending_image) return std::unexpected(GifError::internal(GifFault::LostState));
    return write_gif_image(encoder, std::move(encoder.pending_image));
}

// Each step fetches one frame until all are taken; one more step writes what is pending, closes
// the file and returns its bytes. Frames A, A, B of 40 ms each give one image of A with 80 ms and
// one of B with 40 ms.
GifResult<GifStep> encode_step(GifExport& job, std::uint64_t frame_count, const GifFrameSource& source) {
    if (!job.encoder) return std::unexpected(GifError::internal(GifFault::LostState));
    GifEncoder& encoder = *job.encoder;
    if (encoder.next_frame >= frame_count) {
        if (encoder.pending) {
            if (auto written = write_pending_image(encoder); !written) return std::unexpected(written.error());
            encoder.previous = std::move(encoder.pending);
        }
        if (auto written = write_queued_images(encoder); !written) return std::unexpected(written.error());
        auto bytes = encoder.writer.finish();
        if (!bytes) return std::unexpected(gif_encoding_error(bytes.error()));
        GifFinished done{std::move(*bytes), encoder.inexact};
        job.encoder.reset();
        job.stage = GifExport::Stage::Finished;
        return done;
    }
    auto frame = source(encoder.next_frame);
    if (!frame) {
        // A fault of an image still being compressed came first.
        if (auto written = write_queued_images(encoder); !written) return std::unexpected(written.error());
        return std::unexpected(frame.error());
    }
    check_size(job, frame->pixels.get());
    const std::uint64_t w1h1 = std::uint64_t{frame->pixels->width} * frame->pixels->height;
    std::uint64_t work = w1h1;
    const std::uint64_t k = encoder.next_frame;
    // The scan's answer saves comparing the pixels again; the comparison serves frames for which
    // the scan has none.
    const bool repeat =
        k < encoder.repeats.size() ? encoder.repeats[k] : encoder.pending && *encoder.pending == *frame->pixels;
    if (encoder.pending && repeat) {
        encoder.pending_ms += frame->duration_ms;  // a run of identical frames is one image
    } else {
        // The pending frame's image goes to the writer; the new frame's is
        // begun against it.
        if (encoder.pending) {
            // The image is written first, since its delay is taken from pending_ms, which then
            // restarts for the new frame.
            if (auto put = write_pending_image(encoder); !put) return std::unexpected(put.error());
            encoder.previous = encoder.pending;
            encoder.pending_ms = 0;
            work += std::uint64_t{job.width} * job.height + 3 * w1h1;
        }
        std::shared_ptr<const GifFrame> current = std::move(frame->pixels);
        // Begun before the new frame takes the place of encoder.pending. For the first frame that
        // is null, which lets start_gif_image hand over the image made for the estimate.
        encoder.pending_image = start_gif_image(encoder, current, encoder.pending, job.scale);
        encoder.pending = std::move(current);
        encoder.pending_ms += frame->duration_ms;
    }
    ++encoder.next_frame;
    return GifProgress{work};
}

}  // namespace

GifResult<GifExport> prepare_gif_export(std::shared_ptr<const core::Document> document, std::uint32_t scale,
                                        bool looping, core::WorkerPool* pool) {
    if (scale < 1 || scale > max_gif_scale) return std::unexpected(GifError::BadScale);
    if (!document || !document->font) text::fail("GIF export without a drawing");
    const render::CellBox box = render::cell_box(*document->font, render::document_square(*document));
    const std::uint64_t width = std::uint64_t{scale} * document->width * box.width;
    const std::uint64_t height = std::uint64_t{scale} * document->height * box.height;
    // The sides are tested first, so the product is formed once both are within max_gif_side. The
    // casts to 16 bits below depend on this check too.
    if (width > max_gif_side || height > max_gif_side || width * height > max_gif_pixels) {
        return std::unexpected(GifError::TooLarge);
    }
    GifExport job;
    job.scan = GifScan{};
    job.scale = scale;
    job.looping = looping;
    // Each frame is stepped through twice and one step closes the file: 10 frames make 21 steps.
    // Counted before `document` is moved into the job, which leaves the pointer null.
    const std::uint64_t steps = 2 * std::uint64_t{document->frames.size()} + 1;
    job.steps_total = static_cast<std::uint32_t>(std::min<std::uint64_t>(steps, std::numeric_limits<std::uint32_t>::max()));
    job.document = std::move(document);
    job.cache = std::make_unique<core::LiveCache>();
    job.width = static_cast<std::uint16_t>(width);
    job.height = static_cast<std::uint16_t>(height);
    job.pool = pool;
    return job;
}

// Runs one step of the current stage. An error ends the export: both states are dropped, and later
// calls get GifError::Finished rather than the first error again.
GifResult<GifStep> export_gif_frames(GifExport& job, std::uint64_t frame_count, const GifFrameSource& source) {
    GifResult<GifStep> result = std::unexpected(GifError::Finished);
    switch (job.stage) {
        case GifExport::Stage::Finished: return std::unexpected(GifError::Finished);
        case GifExport::Stage::Scanning:
            if (!job.scan) {
                result = std::unexpected(GifError::internal(GifFault::LostState));
            } else {
                result = scan_step(job, frame_count, source);
            }
            break;
        case GifExport::Stage::Encoding: result = encode_step(job, frame_count, source); break;
    }
    if (!result) {
        job.scan.reset();
        job.encoder.reset();
        job.stage = GifExport::Stage::Finished;
        return result;
    }
    if (job.steps_done < std::numeric_limits<std::uint32_t>::max()) ++job.steps_done;
    return result;
}

GifResult<GifStep> export_gif(GifExport& job) {
    if (!job.document) return std::unexpected(GifError::internal(GifFault::LostState));
    return export_gif_frames(job, job.document->frames.size(),
                             [&job](std::uint64_t k) { return render_gif_frame(job, k); });
}

}  // namespace quillmere::io
