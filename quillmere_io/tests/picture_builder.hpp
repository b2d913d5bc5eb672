/*
 * Builds encoded pictures in memory: a caller fills in a recipe or passes raw samples and gets the
 * finished file back as a byte vector. libpng and giflib push their output through callbacks that
 * append to that vector, while libjpeg fills a buffer of its own that is copied and freed. The PNG
 * and JPEG shorthands go through make_png and compress_jpeg, and the block from exif_block is what
 * make_jpeg takes as its exif argument. Calls share no state, so a test may build pictures in
 * whatever order it likes.
 */
#pragma once
// Small PNG, JPEG and GIF files for the tests, written with the same codec
// libraries the readers use. Any failure of the libraries here fails the test.
#include <cstdio>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace quillmere::io::testing {

using Bytes = std::vector<std::uint8_t>;

// --- PNG ------------------------------------------------------------------------

struct PngRecipe {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    int color_type = PNG_COLOR_TYPE_RGB_ALPHA;
    int bit_depth = 8;
    bool interlaced = false;
    // The stride is worked out from this length, so it must be height times the whole bytes of a
    // row: 10 pixels of 1 bit take 2 bytes, so 3 such rows are 6 bytes. Interlaced pictures give
    // full rows too.
    Bytes rows;                        // packed rows as the format stores them, top first
    std::vector<png_color> palette;    // palette pictures
    // Entry i belongs to palette entry i. The list may be shorter than the palette, and the
    // remaining colours are then opaque.
    std::vector<std::uint8_t> alphas;  // their transparency chunk
};

inline void png_builder_write(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// Nothing is buffered here, but a null flush function would make libpng use its default, which
// takes the io pointer for a FILE.
inline void png_builder_flush(png_structp) {}

inline Bytes make_png(const PngRecipe& recipe) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, so this must stand before the first call that
    // writes. The caller then gets an empty vector.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the test picture";
        return {};
    }
    png_set_write_fn(png, &out, png_builder_write, png_builder_flush);
    png_set_IHDR(png, info, recipe.width, recipe.height, recipe.bit_depth, recipe.color_type,
                 recipe.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The palette has to be set before the transparency that refers to it, and both before
    // png_write_info writes the header chunks.
    if (!recipe.palette.empty()) png_set_PLTE(png, info, recipe.palette.data(), static_cast<int>(recipe.palette.size()));
    if (!recipe.alphas.empty()) {
        png_set_tRNS(png, info, recipe.alphas.data(), static_cast<int>(recipe.alphas.size()), nullptr);
    }
    png_write_info(png, info);
    const std::size_t stride = recipe.rows.size() / recipe.height;
    std::vector<png_bytep> rows(recipe.height);
    for (std::uint32_t y = 0; y < recipe.height; ++y) rows[y] = const_cast<png_bytep>(recipe.rows.data() + stride * y);
    // Runs the seven Adam7 passes itself when the picture is interlaced, which is why it is given
    // the full set of rows at once.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

inline Bytes make_rgba_png(std::uint32_t width, std::uint32_t height, const Bytes& rgba) {
    // The values follow the field order of PngRecipe, so moving a field there changes what is set
    // here.
    return make_png({width, height, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, rgba, {}, {}});
}

// The signature, an IHDR chunk of that size and the start of an image data
// chunk, cut before its data: the header reads, the pixels cannot.
inline Bytes png_without_data(std::uint32_t width, std::uint32_t height) {
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Built apart from the output because the checksum covers the chunk's type and data but not
    // its length.
    Bytes chunk{'I', 'H', 'D', 'R'};
    for (std::uint32_t v : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<std::uint8_t>(v >> shift));
    }
    for (std::uint8_t b : {8, 6, 0, 0, 0}) chunk.push_back(b);  // 8-bit RGBA, not interlaced
    const std::uint32_t crc = png_uint_32(::crc32(0, chunk.data(), static_cast<unsigned>(chunk.size())));
    // The length counts the data alone: 4 + 4 bytes of size and 5 of format, without the 4 of the
    // type.
    for (std::uint32_t v : {13u}) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
    out.insert(out.end(), chunk.begin(), chunk.end());
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(crc >> shift));
    // Announces ten bytes of image data, of which none follow.
    out.insert(out.end(), {0, 0, 0, 10, 'I', 'D', 'A', 'T'});
    return out;
}

// --- JPEG -----------------------------------------------------------------------

// The samples (`components` bytes a pixel, of `input` colours) through the
// encoder at quality 100; `settings` may change the encoder's defaults, and
// an EXIF block (the TIFF data) goes into an APP1 marker.
template <class Settings>
inline Bytes compress_jpeg(std::uint32_t width, std::uint32_t height, const Bytes& samples, int components,
                           J_COLOR_SPACE input, Settings settings, const std::optional<Bytes>& exif = std::nullopt) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0 the library allocates the memory, enlarges it as needed, and
    // leaves it to the caller to free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = input;
    // Reads in_color_space, so that is set first. It would also overwrite earlier changes, so
    // settings runs after it.
    jpeg_set_defaults(&info);
    settings(info);
    // Comes after settings, so quality 100 holds whatever tables that chose.
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    // A marker can only be written between the start of compression and the first scanline.
    if (exif) {
        Bytes app1{'E', 'x', 'i', 'f', 0, 0};
        app1.insert(app1.end(), exif->begin(), exif->end());
        jpeg_write_marker(&info, JPEG_APP0 + 1, app1.data(), static_cast<unsigned>(app1.size()));
    }
    const std::size_t stride = std::size_t{width} * static_cast<unsigned>(components);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + stride * info.next_scanline);
        jpeg_write_scanlines(&info, &row, 1);
    }
    // The final buffer address and size are only stored here, so the copy has to wait for it.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// RGB (3 bytes a pixel) or grey (1) samples.
inline Bytes make_jpeg(std::uint32_t width, std::uint32_t height, const Bytes& samples, int components,
                       const std::optional<Bytes>& exif = std::nullopt, bool progressive = false) {
    return compress_jpeg(width, height, samples, components, components == 1 ? JCS_GRAYSCALE : JCS_RGB,
                         [progressive](jpeg_compress_struct& info) {
                             if (progressive) jpeg_simple_progression(&info);
                         },
                         exif);
}

// Four-ink samples (4 bytes a pixel) stored as they are, as CMYK or YCCK,
// with or without Adobe's marker (which says they are inverted).
inline Bytes make_cmyk_jpeg(std::uint32_t width, std::uint32_t height, const Bytes& samples, J_COLOR_SPACE stored,
                            bool adobe_marker) {
    return compress_jpeg(width, height, samples, 4, JCS_CMYK, [&](jpeg_compress_struct& info) {
        // This call sets write_Adobe_marker itself, so the flag is assigned after it.
        jpeg_set_colorspace(&info, stored);
        info.write_Adobe_marker = adobe_marker ? TRUE : FALSE;
    });
}

// A big-endian TIFF block whose first directory holds these entries
// (tag, type, count, first 16-bit value).
struct ExifEntry {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    std::uint16_t value;
};

inline Bytes exif_block(const std::vector<ExifEntry>& entries, bool big_endian = true) {
    Bytes out;
    // 0x0112 becomes 01 12 in big-endian order and 12 01 in little-endian.
    auto u16 = [&](std::uint16_t v) {
        if (big_endian) {
            out.push_back(static_cast<std::uint8_t>(v >> 8));
            out.push_back(static_cast<std::uint8_t>(v));
        } else {
            out.push_back(static_cast<std::uint8_t>(v));
            out.push_back(static_cast<std::uint8_t>(v >> 8));
        }
    };
    auto u32 = [&](std::uint32_t v) {
        if (big_endian) {
            u16(static_cast<std::uint16_t>(v >> 16));
            u16(static_cast<std::uint16_t>(v));
        } else {
            u16(static_cast<std::uint16_t>(v));
            u16(static_cast<std::uint16_t>(v >> 16));
        }
    };
    out.push_back(big_endian ? 'M' : 'I');
    out.push_back(big_endian ? 'M' : 'I');
    u16(42);
    // The directory starts right after the header of 2 + 2 + 4 bytes.
    u32(8);
    u16(static_cast<std::uint16_t>(entries.size()));
    for (const ExifEntry& e : entries) {
        u16(e.tag);
        u16(e.type);
        u32(e.count);
        // An entry is 12 bytes and its value field 4. A 16-bit value fills the first two in either
        // byte order, and zeros pad the rest.
        u16(e.value);
        u16(0);
    }
    // No further directory follows. One entry makes a block of 8 + 2 + 12 + 4 = 26 bytes.
    u32(0);
    return out;
}

// --- GIF ------------------------------------------------------------------------

struct GifRecipeFrame {
    int left = 0;
    int top = 0;
    int width = 1;
    int height = 1;
    // Rows run top to bottom for interlaced frames as well; make_gif reorders them.
    std::vector<std::uint8_t> indices;  // width x height
    int delay = 0;                      // centiseconds
    int disposal = DISPOSAL_UNSPECIFIED;
    int transparent = NO_TRANSPARENT_COLOR;
    bool interlaced = false;
};

struct GifRecipe {
    int width = 1;
    int height = 1;
    // giflib makes no colour map for other sizes.
    std::vector<GifColorType> colours{{0, 0, 0}, {255, 255, 255}};  // a power of two in size
    std::vector<GifRecipeFrame> frames;
};

inline int gif_builder_write(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    // giflib takes a count other than the one it asked for as a failed write.
    return length;
}

inline Bytes make_gif(const GifRecipe& recipe) {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, gif_builder_write, &error);
    EXPECT_NE(gif, nullptr);
    if (!gif) return {};
    // Must precede the screen descriptor, since the version is written with it, and graphics
    // control blocks belong to GIF89a.
    EGifSetGifVersion(gif, true);
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(recipe.colours.size()), recipe.colours.data());
    EXPECT_EQ(EGifPutScreenDesc(gif, recipe.width, recipe.height, 8, 0, map), GIF_OK);
    for (const GifRecipeFrame& f : recipe.frames) {
        // Applies to the image that follows, so it is written before that frame's descriptor.
        GraphicsControlBlock control{f.disposal, false, f.delay, f.transparent};
        GifByteType extension[4];
        const std::size_t length = EGifGCBToExtension(&control, extension);
        EXPECT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension), GIF_OK);
        EXPECT_EQ(EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlaced, nullptr), GIF_OK);
        // The writer takes rows in the order they are stored.
        std::vector<int> order;
        // Four passes: for height 10 the order is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9. A
        // pass starting beyond the height adds nothing.
        if (f.interlaced) {
            for (int pass = 0; pass < 4; ++pass) {
                const int start[] = {0, 4, 2, 1};
                const int step[] = {8, 8, 4, 2};
                for (int y = start[pass]; y < f.height; y += step[pass]) order.push_back(y);
            }
        } else {
            for (int y = 0; y < f.height; ++y) order.push_back(y);
        }
        for (int y : order) {
            // A copy, because EGifPutLine takes a writable row and may mask its pixels in place.
            std::vector<GifPixelType> row(f.indices.begin() + y * f.width, f.indices.begin() + (y + 1) * f.width);
            EXPECT_EQ(EGifPutLine(gif, row.data(), f.width), GIF_OK);
        }
    }
    // Writes the trailer and frees the writer, so the output is complete only after this. The
    // colour map is still ours to free.
    EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
    GifFreeMapObject(map);
    return out;
}

}  // namespace quillmere::io::testing
