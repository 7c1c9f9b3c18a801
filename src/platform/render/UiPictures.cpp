/*
 * Keeps one GL texture entry per Image widget so that drawing can ask for it repeatedly and pay
 * for the upload once. Sweep resets the upload count and drops entries that no longer match their
 * widget; Texture then returns whatever entry it finds without comparing pictures, so a changed
 * picture shows only after the next Sweep.
 */
#include "platform/render/UiPictures.h"

#include <algorithm>

UiPictureTextures::~UiPictureTextures() {
    for (Entry& e : entries_)
        glDeleteTextures(1, &e.texture);
}

void UiPictureTextures::Sweep() {
    uploads_ = 0;
    // Comparing pointers is enough because the entry shares ownership of the old pixels: their
    // address can't be reused for a new picture while the entry lives.
    auto stale = [](const Entry& e) { return !e.widget || e.widget->pixels != e.pixels; };
    for (Entry& e : entries_)
        if (stale(e) && e.texture) glDeleteTextures(1, &e.texture);
    std::erase_if(entries_, stale);
}

int UiPictureTextures::live() const {
    return int(std::count_if(entries_.begin(), entries_.end(),
                             [](const Entry& e) { return e.texture != 0; }));
}

GLuint UiPictureTextures::Texture(Image& widget) {
    const ImagePixels* pic = widget.pixels.get();
    if (!pic) return 0;
    for (const Entry& e : entries_)
        if (e.widget.get() == &widget) return e.texture;
    if (!maxSide_) glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide_);
    const bool whole = pic->width > 0 && pic->height > 0 &&
                       pic->rgba.size() >= size_t(pic->width) * size_t(pic->height) * 4;
    if (!whole || pic->width > maxSide_ || pic->height > maxSide_) {
        // The refusal is remembered with texture 0, so the checks above run again only after the
        // widget's picture changes.
        entries_.push_back({&widget, widget.pixels, 0});
        return 0;
    }
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // Mipmapped, so a large picture shrunk into a small square stays smooth instead of
    // sparkling.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pic->width, pic->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pic->rgba.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    entries_.push_back({&widget, widget.pixels, tex});
    ++uploads_;
    return tex;
}
