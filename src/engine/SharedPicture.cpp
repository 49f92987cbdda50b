/*
 * Makes a separate copy of a picture in the same size and format, held by a shared pointer whose
 * deleter frees it through quillon.
 */
#include "engine/SharedPicture.h"

namespace reelcast {

TSharedPicture SharePicture(const Picture& picture) {
    Picture* copy = quillon_create_picture(picture.width, picture.height, picture.format);
    if (!copy)
        return nullptr;
    quillon_copy_picture(&picture, copy, copy->format, copy->width, copy->height);
    return TSharedPicture(copy,
                          [](const Picture* p) { quillon_free_picture(const_cast<Picture*>(p)); });
}

}  // namespace reelcast
