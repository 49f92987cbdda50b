// Pictures: allocation, wrapping of caller buffers and copies.
#include <cstdlib>
#include <cstring>
#include <new>

#include "Layout.h"

using namespace quillon;

extern "C" {

// Makes, wraps, copies and frees pixel buffers described by a Picture record. LayoutOf supplies
// the size and stride in each case, and the owned flag set here tells quillon_free_picture later
// whether the pixels are its to release. A created picture starts black and carries its own
// memory, while a wrapped one only points at the caller's.
Picture* quillon_create_picture(int32_t width, int32_t height, int32_t format) {
    const Layout l = LayoutOf(format, width, height);
    if (!l.size)
        return nullptr;
    auto* picture = new (std::nothrow) Picture{};
    if (!picture)
        return nullptr;
    // Room past the last row: libswscale may write a little beyond the end of a row.
    picture->data = static_cast<uint8_t*>(std::aligned_alloc(64, ((l.size + 63) & ~63) + 64));
    if (!picture->data) {
        delete picture;
        return nullptr;
    }
    FillBlack(picture->data, format, width, height);
    picture->width = width;
    picture->height = height;
    picture->format = format;
    // The layout's bytes, without the padding: a layout of 100 bytes gets 128 + 64 = 192
    // allocated, yet size stays 100.
    picture->size = l.size;
    picture->stride = l.stride[0];
    picture->owned = 1;
    return picture;
}

void quillon_free_picture(Picture* picture) {
    if (!picture)
        return;
    // Wrapped pixels stay with the caller, but the record itself is deleted either way, so it must
    // come from new.
    if (picture->owned)
        std::free(picture->data);
    delete picture;
}

void quillon_wrap_picture(Picture* record, uint8_t* buffer, int32_t format, int32_t width,
                          int32_t height) {
    if (!record)
        return;
    const Layout l = LayoutOf(format, width, height);
    *record = Picture{};
    // The reset above left owned at 0, and the buffer must outlive the record.
    record->data = buffer;
    record->width = width;
    record->height = height;
    record->format = format;
    record->size = l.size;
    record->stride = l.stride[0];
}

void quillon_copy_picture(const Picture* source, Picture* target, int32_t format, int32_t width,
                          int32_t height) {
    if (!source || !target || !source->data || !target->data)
        return;
    const Layout l = LayoutOf(format, width, height);
    // Never past the end of either buffer, whatever the caller claims.
    int bytes = l.size;
    if (source->size > 0 && source->size < bytes)
        bytes = source->size;
    if (target->size > 0 && target->size < bytes)
        bytes = target->size;
    // The smallest of the three sizes wins: layout 300, source 200 and target 250 copy 200 bytes.
    // Overlapping buffers are fine with memmove.
    if (bytes > 0)
        std::memmove(target->data, source->data, static_cast<size_t>(bytes));
}

}  // extern "C"
