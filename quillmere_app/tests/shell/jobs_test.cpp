#include "quillmere_app/shell/jobs.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "quillmere_convert/engine/engine.hpp"
#include "quillmere_core/grid.hpp"
#include "quillmere_core/worker_pool.hpp"
#include "quillmere_core/tests/document_fixtures.hpp"
#include "quillmere_io/project/project.hpp"

namespace quillmere::app {
namespace {

TEST(PictureImport, APictureSourceIsDecodedOnce) {
    PictureSource source;
    source.source = PicturePixels{2, 1, std::vector<std::uint8_t>(8, 200)};
    auto first = decode_picture_source(source);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(source.stage, 1u);
    ASSERT_TRUE(std::holds_alternative<io::FittedPicture>(*first));
    EXPECT_EQ(std::get<io::FittedPicture>(*first).picture.width, 2u);
    auto second = decode_picture_source(source);
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error(), io::PictureError::unreadable(text::ErrorMessageKind::ReadAlready));
    // Bad bytes give the reader's error; all frames of clipboard pixels are one frame.
    PictureSource bytes;
    bytes.source = PictureFileBytes{std::make_shared<const std::string>("not a picture")};
    EXPECT_FALSE(decode_picture_source(bytes).has_value());
    EXPECT_EQ(bytes.stage, 0u);
    PictureSource frames;
    frames.all_frames = true;
    frames.source = PicturePixels{1, 1, std::vector<std::uint8_t>(4, 9)};
    auto decoded = decode_picture_source(frames);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(std::get<std::vector<io::PictureFrame>>(*decoded).size(), 1u);
}

// For the workshop the import makes the conversion's lists ready beside the
// decoding, over a pool with threads to spare; a failed decoding hands on
// nothing, and the reference picture gets no lists.
TEST(PictureImport, TheWorkshopsListsAreMadeReadyBesideTheDecoding) {
    const auto pool = std::make_shared<core::WorkerPool>(3);
    struct Case {
        const char* what;
        std::shared_ptr<core::WorkerPool> pool;
        bool all_frames;
        std::uint64_t lists_for;
        bool pixels;
        std::uint64_t lists;
    };
    for (const Case& c : {Case{"for the workshop", pool, true, 4096, true, 4096},
                          Case{"none asked for", pool, true, 0, true, 0},
                          Case{"no pool", nullptr, true, 4096, true, 0},
                          Case{"a pool of one thread", std::make_shared<core::WorkerPool>(1), true, 4096, true, 0},
                          Case{"for the reference", pool, false, 4096, true, 0},
                          Case{"not a picture", pool, true, 4096, false, 0}}) {
        PictureSource source;
        if (c.pixels) source.source = PicturePixels{2, 1, std::vector<std::uint8_t>(8, 200)};
        else source.source = PictureFileBytes{std::make_shared<const std::string>("not a picture")};
        source.all_frames = c.all_frames;
        source.pool = c.pool;
        source.lists_for = c.lists_for;
        auto step = step_picture_import(source);
        ASSERT_TRUE(step) << c.what;
        if (!c.pixels) {
            EXPECT_FALSE(step->has_value()) << c.what;
            continue;
        }
        ASSERT_TRUE(step->has_value()) << c.what;
        const std::shared_ptr<convert::GridLists>& lists = (*step)->lists;
        EXPECT_EQ(lists ? lists->colours.size() : 0, c.lists) << c.what;
        if (lists) {
            EXPECT_EQ(lists->sample_weights.size(), c.lists);
            EXPECT_EQ(lists->adjusted.size(), c.lists);
        }
    }
}

TEST(PathOpen, TheTextIsLetGoAsItIsParsedAndHashed) {
    // 48 frames of 64 x 1024 cells: a text of about 20 MiB, more than two of
    // the reader's batches, so that some are checked before the end.
    std::string frames;
    for (char c = 'A'; frames.size() < 48; ++c) frames.push_back(c);
    core::Document drawing = core::fixtures::doc_from_blocks({frames}, 64, 1024);
    for (std::size_t k = 0; k < drawing.cels.size(); ++k) {
        std::vector<core::Cell> cells(64 * 1024);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            cells[i] = (i + k) % 3 == 0 ? core::fixtures::glyph_cell(7, static_cast<core::ColorId>(i % 11))
                                        : core::fixtures::back_cell(static_cast<core::ColorId>((i * 7 + k) % 13));
        }
        drawing.cels[k] = core::grid_from_cells(64, 1024, std::move(cells));
    }
    const std::string text = io::write_project_text(drawing);
    const auto path = std::filesystem::temp_directory_path() / ("quillmere-path-open-" + std::to_string(::getpid()));
    std::ofstream(path, std::ios::binary) << text;

    for (const unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        PathOpenJob job;
        job.path = path;
        job.pool = std::make_shared<core::WorkerPool>(threads);
        job.release_from = 0;
        job.release_step = 64 * 1024;
        // The file is read and its hash begun (with threads, both in pieces
        // while the parse goes on); with the hash done, the parse alone says
        // what may go.
        std::optional<OpenJobResult> result = step_path_open(job);
        ASSERT_FALSE(result);
        if (threads == 1) {
            ASSERT_TRUE(job.hashing);
            job.hashing->wait();
        } else {
            ASSERT_TRUE(job.reading);
        }
        while (!result) result = step_path_open(job);
        ASSERT_TRUE(*result) << result->error();
        EXPECT_EQ(io::write_project_text((*result)->document), text);
        ASSERT_TRUE((*result)->watch);
        EXPECT_EQ((*result)->watch->length, text.size());
        EXPECT_EQ((*result)->watch->hash, file_hash(text));
        EXPECT_GT(job.released, 0u);
    }
    std::filesystem::remove(path);
}

// A project of `frames` frames of 64 x 1024 cells, about 400 KiB of text a frame.
std::string project_text(std::size_t frames) {
    std::string names;
    for (char c = 'A'; names.size() < frames; ++c) names.push_back(c);
    core::Document drawing = core::fixtures::doc_from_blocks({names}, 64, 1024);
    for (std::size_t k = 0; k < drawing.cels.size(); ++k) {
        std::vector<core::Cell> cells(64 * 1024);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            cells[i] = core::fixtures::glyph_cell(static_cast<core::GlyphId>(1 + (i + k) % 7),
                                                  static_cast<core::ColorId>(i % 11));
        }
        drawing.cels[k] = core::grid_from_cells(64, 1024, std::move(cells));
    }
    return io::write_project_text(drawing);
}

OpenJobResult open_path(const std::filesystem::path& path, unsigned threads) {
    PathOpenJob job;
    job.path = path;
    job.pool = std::make_shared<core::WorkerPool>(threads);
    std::optional<OpenJobResult> result;
    while (!result) result = step_path_open(job);
    return std::move(*result);
}

// Read in pieces while it is parsed or whole before, a file gives the same
// drawing, or the same first fault with the same message.
TEST(PathOpen, InPiecesOrWholeTheSameDrawingOrTheSameFault) {
    const std::string text = project_text(16);
    const std::size_t row = text.find("\ncel 0 3\n") + 10;
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::vector<Case> cases{
        {"whole", text},
        {"a bad cell far in", text.substr(0, row) + "!!" + text.substr(row + 2)},
        {"cut in a row", text.substr(0, text.size() - 1000)},
        {"trailing words", text + "\nmore\n"},
    };
    const auto path = std::filesystem::temp_directory_path() / ("quillmere-pieces-" + std::to_string(::getpid()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        const OpenJobResult whole = open_path(path, 1);
        const OpenJobResult pieces = open_path(path, 4);
        ASSERT_EQ(whole.has_value(), pieces.has_value());
        if (!whole) {
            EXPECT_EQ(pieces.error(), whole.error());
            EXPECT_NE(whole.error().find(path.string()), std::string::npos);
            continue;
        }
        EXPECT_EQ(io::write_project_text(pieces->document), io::write_project_text(whole->document));
        EXPECT_EQ(pieces->watch, whole->watch);
        EXPECT_EQ(pieces->watch->hash, file_hash(c.bytes));
    }
    std::filesystem::remove(path);
}

// The reading waits past the first piece until the parse needs more, so
// the file can be changed between the first step and the rest: a file that
// grew or shrank while read in pieces is read again whole, its watch and
// its fault those of what it holds now.
TEST(PathOpen, AFileChangedInSizeWhileReadIsReadAgainWhole) {
    const std::string text = project_text(16);
    ASSERT_GT(text.size(), std::size_t{3} << 20);
    const auto path = std::filesystem::temp_directory_path() / ("quillmere-resized-" + std::to_string(::getpid()));
    struct Case {
        const char* what;
        std::string now;
    };
    for (const Case& c : {Case{"grown", text + "\n\n"}, Case{"shrunk", text.substr(0, text.size() / 2)}}) {
        SCOPED_TRACE(c.what);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        PathOpenJob job;
        job.path = path;
        job.pool = std::make_shared<core::WorkerPool>(4);
        job.read_ahead = 0;
        std::optional<OpenJobResult> result = step_path_open(job);
        ASSERT_FALSE(result);
        ASSERT_TRUE(job.reading);
        std::filesystem::resize_file(path, c.now.size());
        std::ofstream(path, std::ios::binary | std::ios::in | std::ios::out) << c.now;
        while (!result) result = step_path_open(job);
        EXPECT_TRUE(job.read_whole);
        const OpenJobResult expected = open_path(path, 1);
        ASSERT_EQ(result->has_value(), expected.has_value());
        if (expected) {
            EXPECT_EQ(io::write_project_text((*result)->document), text);
            EXPECT_EQ((*result)->watch->length, c.now.size());
            EXPECT_EQ((*result)->watch->hash, file_hash(c.now));
        } else {
            EXPECT_EQ(result->error(), expected.error());
        }
    }
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace quillmere::app
