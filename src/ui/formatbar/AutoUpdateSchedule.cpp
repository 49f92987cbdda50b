/*
 * Decides whether the automatic update check runs today and keeps the date of the last one in the
 * settings file. RunAutoUpdateSchedule reads the stored date, hands it with the choice to
 * AutoUpdateDue and, on a yes, starts the check and writes today back. Dates are written in one
 * fixed format but read in two, so a record in the desktop's format still counts.
 */
#include "ui/formatbar/AutoUpdateSchedule.h"

#include <QLocale>

#include "core/IniFile.h"
#include "core/Settings.h"

namespace reelcast {

namespace {
const QString kSection = QStringLiteral("Settings");
const QString kLastDateKey = QStringLiteral("LastUpdateDate");
const QString kIsoFormat = QStringLiteral("yyyy-MM-dd");
}  // namespace

TAutoUpdate AutoUpdateFromNumber(int value) {
    switch (value) {
        case 0:
            return TAutoUpdate::Never;
        case 2:
            return TAutoUpdate::EveryWeek;
        case 3:
            return TAutoUpdate::EveryMonth;
        default:
            return TAutoUpdate::EveryDay;
    }
}

int AutoUpdatePeriodDays(TAutoUpdate choice) {
    switch (choice) {
        case TAutoUpdate::Never:
            return 0;
        case TAutoUpdate::EveryDay:
            return 1;
        case TAutoUpdate::EveryWeek:
            return 7;
        case TAutoUpdate::EveryMonth:
            return 30;
    }
    // Reached by a value outside the enumeration, which then counts as daily, like an unknown
    // stored number.
    return 1;
}

QString UpdateDateText(const QDate& date) {
    return date.toString(kIsoFormat);
}

std::optional<QDate> ParseUpdateDate(const QString& text) {
    const QString trimmed = text.trimmed();
    QDate date = QDate::fromString(trimmed, kIsoFormat);
    if (!date.isValid()) {
        date = QLocale::system().toDate(trimmed, QLocale::ShortFormat);
        // Short formats often carry two-digit years, which read as the 1900s.
        if (date.isValid() && date.year() < 1970)
            date = date.addYears(100);
    }
    if (!date.isValid())
        return std::nullopt;
    return date;
}

bool AutoUpdateDue(TAutoUpdate choice, const QString& lastDate, const QDate& today) {
    const int period = AutoUpdatePeriodDays(choice);
    if (period == 0)
        return false;
    if (period == 1 || lastDate.trimmed().isEmpty())
        return true;
    const std::optional<QDate> last = ParseUpdateDate(lastDate);
    if (!last || *last > today)
        return true;
    // Strictly more than the period: with a weekly choice and a check on the 1st, the 8th gives 7
    // and is not due, the 9th gives 8 and is.
    return last->daysTo(today) > period;
}

bool RunAutoUpdateSchedule(TAutoUpdate choice, const QDate& today,
                           const std::function<void()>& startCheck) {
    if (choice == TAutoUpdate::Never)
        return false;
    IniFile ini(GetSettingsFilePath());
    if (!AutoUpdateDue(choice, ini.ReadString(kSection, kLastDateKey, QString()), today))
        return false;
    // startCheck returns nothing, so today is recorded whatever the check finds.
    startCheck();
    ini.WriteString(kSection, kLastDateKey, UpdateDateText(today));
    // A date that is not kept only makes the next start check again.
    static_cast<void>(ini.Flush());
    return true;
}

}  // namespace reelcast
