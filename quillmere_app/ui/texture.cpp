#include "quillmere_app/ui/texture.hpp"

#include <GL/gl.h>

#include "quillmere_text/failure.hpp"

namespace quillmere::app::ui {

TextureId GlTextures::create(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba) {
    if (rgba.size() != std::size_t{width} * height * 4) text::fail("a texture gets width x height pixels");
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, rgba.data());
    return TextureId{name};
}

void GlTextures::update(TextureId id, std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
                        std::span<const std::uint8_t> rgba) {
    if (rgba.size() != std::size_t{width} * height * 4) text::fail("a texture update gets width x height pixels");
    glBindTexture(GL_TEXTURE_2D, id.value);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(width),
                    static_cast<GLsizei>(height), GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
}

void GlTextures::destroy(TextureId id) {
    GLuint name = id.value;
    if (name) glDeleteTextures(1, &name);
}

}  // namespace quillmere::app::ui
