#pragma once
// GL textures of pictures that arrived at run time (profile pictures in a list's rows): each
// Image widget's picture is uploaded once, and its texture goes when the widget's picture
// changes or the widget is destroyed. Only the render system uses this; it needs a current
// GL context.

#include <epoxy/gl.h>

#include <memory>
#include <vector>

#include "platform/ui/Widgets.h"

class UiPictureTextures {
public:
    UiPictureTextures() = default;
    UiPictureTextures(const UiPictureTextures&) = delete;
    UiPictureTextures& operator=(const UiPictureTextures&) = delete;
    ~UiPictureTextures();

    // Drops the textures whose widget is gone or shows another picture now. Once per frame,
    // before any Texture call.
    void Sweep();
    // The texture of the widget's picture, uploaded on first use; 0 when it has none, or one
    // that is malformed or larger than the driver takes (the widget is drawn as without it).
    GLuint Texture(Image& widget);

    int live() const;
    int uploadsSinceSweep() const { return uploads_; }

private:
    struct Entry {
        Ref<Image> widget;
        std::shared_ptr<const ImagePixels> pixels;  // what was uploaded, kept alive with it
        GLuint texture = 0;                         // 0: refused, and not tried again each frame
    };
    std::vector<Entry> entries_;
    int uploads_ = 0;
    GLint maxSide_ = 0;
};
