/*
 * Implements the texture interface on OpenGL 2, where each call binds its texture and then uploads
 * or sets parameters on it. Smaller levels come either from the driver, steered by each texture's
 * GL_GENERATE_MIPMAP flag, or from the caller, in which case the texture's name is kept in
 * own_levels_. That set and the flag must agree with the last upload, because set_options uses
 * both to decide whether levels have to be made. The calls need a current OpenGL context.
 */
#include "quillmere_app/ui/texture.hpp"

// glGenerateMipmap is no part of OpenGL 2; the framebuffer-object extension
// brings it, and libGL exports its entry point.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <string_view>
#include <vector>

#include "quillmere_text/failure.hpp"

namespace quillmere::app::ui {

namespace {

#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif
#ifndef GL_GENERATE_MIPMAP
#define GL_GENERATE_MIPMAP 0x8191
#endif

// Minification 1 filters linearly within a level; mipmap 0 takes the nearest level and 1 blends
// two. So minification 1 with mipmap 0 gives GL_LINEAR_MIPMAP_NEAREST. Any other mipmap value
// samples the first level alone.
GLint min_filter(TextureOptions options) {
    const bool linear = options.minification == 1;
    switch (options.mipmap) {
    case 0: return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    case 1: return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    default: return linear ? GL_LINEAR : GL_NEAREST;
    }
}

// Sets the sampling of the bound texture. Mipmaps are kept up to date by
// the driver on every upload (OpenGL 1.4), which OpenGL 2 has.
void apply_options(TextureOptions options) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, options.magnification == 1 ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filter(options));
    const GLint wrap = options.wrap == 1 ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    // The flag acts on uploads that follow, so the callers that upload an image set the options
    // first.
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, options.mipmap == 2 ? GL_FALSE : GL_TRUE);
}

// Asked once and remembered for the whole process, so the first call needs a current context; a
// failed query is remembered as no.
bool has_generate_mipmap() {
    static const bool yes = [] {
        const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        if (version && version[0] >= '3' && version[0] <= '9' && version[1] == '.') return true;
        const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        if (!extensions) return false;
        const std::string_view all(extensions);
        for (std::string_view name : {"GL_ARB_framebuffer_object", "GL_EXT_framebuffer_object"}) {
            for (std::size_t at = all.find(name); at != std::string_view::npos; at = all.find(name, at + 1)) {
                const std::size_t end = at + name.size();
                // Only a whole word in the space-separated list counts: a longer extension name
                // that merely contains this one is passed over and the search goes on.
                if ((at == 0 || all[at - 1] == ' ') && (end == all.size() || all[end] == ' ')) return true;
            }
        }
        return false;
    }();
    return yes;
}

// The bound texture's smaller levels made from its first: through the
// driver's call when it has one, else by giving it its own pixels again
// while it generates mipmaps on upload.
void remake_mipmaps() {
    if (has_generate_mipmap()) {
        glGenerateMipmap(GL_TEXTURE_2D);
        return;
    }
    // This path relies on GL_GENERATE_MIPMAP being on already, which set_options sees to through
    // apply_options before it calls here.
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    if (width <= 0 || height <= 0) return;
    std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * 4);
    // Rows are packed without padding, matching the buffer of width x height x 4 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
}

}  // namespace

TextureId GlTextures::create(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba,
                             TextureOptions options, std::string_view) {
    // Widening to size_t before multiplying keeps the product from wrapping at 32 bits: 65536 x
    // 65536 would otherwise come out as 0.
    if (rgba.size() != std::size_t{width} * height * 4) text::fail("a texture gets width x height pixels");
    GLuint name = 0;
    glGenTextures(1, &name);
    // OpenGL may hand out a deleted name again. A leftover entry would make set_options believe
    // that this texture brought its own levels.
    own_levels_.erase(name);
    glBindTexture(GL_TEXTURE_2D, name);
    apply_options(options);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, rgba.data());
    return TextureId{name};
}

void GlTextures::replace(TextureId id, std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba,
                         TextureOptions options) {
    if (rgba.size() != std::size_t{width} * height * 4) text::fail("a texture gets width x height pixels");
    // The new image comes without smaller levels, so from here on the driver makes them if the
    // options ask for mipmaps.
    own_levels_.erase(id.value);
    glBindTexture(GL_TEXTURE_2D, id.value);
    apply_options(options);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, rgba.data());
}

void GlTextures::replace_levels(TextureId id, std::span<const TextureLevel> levels, TextureOptions options) {
    if (levels.empty()) text::fail("a texture gets at least its first level");
    // Every level is checked before the texture is touched, so a wrong size is found before part
    // of the image has been swapped.
    for (const TextureLevel& level : levels) {
        if (level.rgba.size() != std::size_t{level.width} * level.height * 4)
            text::fail("a texture level gets width x height pixels");
    }
    // A lone image is no set of levels: replace leaves the driver's generation as the options want
    // it and takes the name out of own_levels_.
    if (levels.size() == 1) {
        replace(id, levels.front().width, levels.front().height, levels.front().rgba, options);
        return;
    }
    glBindTexture(GL_TEXTURE_2D, id.value);
    apply_options(options);
    // The caller keeps the levels up to date (update_levels), whatever the
    // sampling: the driver never makes them again.
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_FALSE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (std::size_t k = 0; k < levels.size(); ++k) {
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(k), GL_RGBA, static_cast<GLsizei>(levels[k].width),
                     static_cast<GLsizei>(levels[k].height), 0, GL_RGBA, GL_UNSIGNED_BYTE, levels[k].rgba.data());
    }
    // From now on set_options changes only the sampling of this texture and leaves generation off.
    own_levels_.insert(id.value);
}

TextureId GlTextures::create_with_levels(std::span<const TextureLevel> levels, TextureOptions options,
                                         std::string_view) {
    if (levels.empty()) text::fail("a texture gets at least its first level");
    GLuint name = 0;
    glGenTextures(1, &name);
    // Cleared for the new name first; replace_levels then enters it again if more than one level
    // was given.
    own_levels_.erase(name);
    replace_levels(TextureId{name}, levels, options);
    return TextureId{name};
}

void GlTextures::update_levels(TextureId id, std::uint32_t x, std::uint32_t y, std::span<const TextureLevel> levels) {
    if (levels.empty()) text::fail("a texture update gets at least its first level");
    for (const TextureLevel& level : levels) {
        if (level.rgba.size() != std::size_t{level.width} * level.height * 4)
            text::fail("a texture level gets width x height pixels");
    }
    glBindTexture(GL_TEXTURE_2D, id.value);
    // The driver would make every level again from the whole first one.
    GLint generate = GL_FALSE;
    // The flag is saved here and put back after the uploads, so a texture that had its levels made
    // by the driver still gets them on later updates.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, &generate);
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_FALSE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (std::size_t k = 0; k < levels.size(); ++k) {
        // The corner is halved per level and rounded down: x 12, y 6 lands at (3, 1) on level 2.
        // Corners that are multiples of the last level's scale stay exact.
        glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(k), static_cast<GLint>(x >> k), static_cast<GLint>(y >> k),
                        static_cast<GLsizei>(levels[k].width), static_cast<GLsizei>(levels[k].height), GL_RGBA,
                        GL_UNSIGNED_BYTE, levels[k].rgba.data());
    }
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, generate);
}

TextureId GlTextures::create_levels(std::span<const LevelSize> sizes, TextureOptions options, std::string_view) {
    if (sizes.empty()) text::fail("a texture gets at least its first level");
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // Sampled through mipmaps while its first level is made, the texture
    // gets room for every level at once, not one level at a time.
    apply_options(TextureOptions{options.magnification, options.minification, options.wrap, 1});
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_FALSE);
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        // A null pointer reserves storage only; the texels are undefined until update_level writes
        // them.
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(k), GL_RGBA, static_cast<GLsizei>(sizes[k].width),
                     static_cast<GLsizei>(sizes[k].height), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    // The caller's sampling replaces the temporary one. apply_options may switch generation on
    // again, so it has to be switched off after it.
    apply_options(options);
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_FALSE);
    // A single level is not recorded, so a later set_options that asks for mipmaps finds
    // generation off and has the smaller levels made.
    if (sizes.size() > 1) own_levels_.insert(name);
    else own_levels_.erase(name);
    return TextureId{name};
}

// Leaves the generation flag alone. On a texture from create_levels it is off, so writing the
// first level does not overwrite the others.
void GlTextures::update_level(TextureId id, std::uint32_t level, std::uint32_t x, std::uint32_t y,
                              std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba) {
    if (rgba.size() != std::size_t{width} * height * 4) text::fail("a texture update gets width x height pixels");
    glBindTexture(GL_TEXTURE_2D, id.value);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), static_cast<GLint>(x), static_cast<GLint>(y),
                    static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA, GL_UNSIGNED_BYTE,
                    rgba.data());
}

std::uint32_t GlTextures::max_side() const {
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    // The result stays 0 when the query gives nothing.
    return side > 0 ? static_cast<std::uint32_t>(side) : 0;
}

// Writes the first level only. With generation on, the driver then renews the smaller levels; a
// texture with its own levels keeps the old ones, which is why those go through update_levels.
void GlTextures::update(TextureId id, std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
                        std::span<const std::uint8_t> rgba) {
    if (rgba.size() != std::size_t{width} * height * 4) text::fail("a texture update gets width x height pixels");
    glBindTexture(GL_TEXTURE_2D, id.value);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(width),
                    static_cast<GLsizei>(height), GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
}

void GlTextures::set_options(TextureId id, TextureOptions options) {
    glBindTexture(GL_TEXTURE_2D, id.value);
    // Must be read before apply_options overwrites it: it tells whether the last upload had its
    // levels made. Going from mipmap 2 to 1 finds it off and remakes them; going from 0 to 1 finds
    // it on and needs no work.
    GLint before = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, &before);
    apply_options(options);
    // Levels of its own are there and current: only the sampling changes.
    if (own_levels_.contains(id.value)) {
        glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_FALSE);
        return;
    }
    // Mipmaps are only made on upload: the levels may be missing or stale.
    if (options.mipmap != 2 && before == GL_FALSE) remake_mipmaps();
}

// Judged by the renderer's name, looked up once per process; without a name the answer is false
// and stays so.
bool GlTextures::textures_in_memory() const {
    static const bool yes = [] {
        const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        if (!renderer) return false;
        const std::string_view name(renderer);
        for (std::string_view software : {"llvmpipe", "softpipe", "swrast"}) {
            if (name.find(software) != std::string_view::npos) return true;
        }
        return false;
    }();
    return yes;
}

void GlTextures::destroy(TextureId id) {
    GLuint name = id.value;
    // Forgotten along with the texture, as the name may come back for another one.
    own_levels_.erase(name);
    if (name) glDeleteTextures(1, &name);
}

}  // namespace quillmere::app::ui
