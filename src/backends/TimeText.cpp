#include "backends/TimeText.h"

#include <QRegularExpression>
#include <cstdint>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/parseutils.h>
}

namespace reelcast {

std::optional<double> ParseTimeText(const QString& text) {
    const QString t = text.trimmed();
    // The forms taken; FFmpeg's parser reads them (and would take a few more, such as "1:2").
    static const QRegularExpression kForm(
        QStringLiteral(R"(^(?:(?:\d+:)?\d{1,2}:\d{2}|\d+)(?:\.\d+)?$|^\.\d+$)"));
    if (!kForm.match(t).hasMatch())
        return std::nullopt;
    int64_t micro = 0;
    if (av_parse_time(&micro, t.toLatin1().constData(), 1) < 0 || micro < 0)
        return std::nullopt;
    return static_cast<double>(micro) / AV_TIME_BASE;
}

}  // namespace reelcast
