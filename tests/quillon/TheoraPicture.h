#pragma once

// Theora files whose picture is a region of a larger coded frame, as some encoders write them:
// ffmpeg's encoder always puts it at the corner, so the region is moved in the header after.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "support/Media.h"

namespace reelcast::test {

// The checksum of an Ogg page (with its own checksum field zero).
inline uint32_t OggChecksum(const QByteArray& page) {
    uint32_t crc = 0;
    for (const char c : page) {
        crc ^= static_cast<uint32_t>(static_cast<uint8_t>(c)) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 0x80000000u ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

// Makes path: a Theora file of width x height pictures (testsrc2, 2 s at 25 per second) at x, y
// (from the top) in a coded frame of frameWidth x frameHeight, multiples of 16, black around.
inline bool MakeOffsetTheora(const QString& path, int width, int height, int x, int y,
                             int frameWidth, int frameHeight) {
    const QString coded = path + ".coded.ogv";
    const QString filter = QString("testsrc2=size=%1x%2:rate=25:duration=2,pad=%3:%4:%5:%6:black")
                               .arg(width)
                               .arg(height)
                               .arg(frameWidth)
                               .arg(frameHeight)
                               .arg(x)
                               .arg(y);
    if (!RunFfmpeg({"-f", "lavfi", "-i", filter, "-c:v", "libtheora", "-q:v", "8", "-y", coded}))
        return false;
    QFile in(coded);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = in.readAll();
    in.close();
    QFile::remove(coded);
    // The identification header is alone on the first page.
    const qsizetype header = bytes.indexOf("\x80theora");
    if (!bytes.startsWith("OggS") || header < 0 || bytes.size() < header + 22)
        return false;
    auto put = [&bytes](qsizetype at, uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes[at + i] = static_cast<char>(value >> (8 * (size - 1 - i)));
    };
    put(header + 14, width, 3);
    put(header + 17, height, 3);
    put(header + 20, x, 1);
    put(header + 21, frameHeight - height - y, 1);  // Theora counts from the bottom
    const int segments = static_cast<uint8_t>(bytes[26]);
    int size = 27 + segments;
    for (int i = 0; i < segments; ++i)
        size += static_cast<uint8_t>(bytes[27 + i]);
    QByteArray page = bytes.left(size);
    page.replace(22, 4, QByteArray(4, '\0'));
    const uint32_t crc = OggChecksum(page);
    for (int i = 0; i < 4; ++i)
        bytes[22 + i] = static_cast<char>(crc >> (8 * i));
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

}  // namespace reelcast::test
