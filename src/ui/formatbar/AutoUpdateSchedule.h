#pragma once

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

namespace reelcast {

// How often the program looks for a newer version by itself; stored as its number.
enum class TAutoUpdate { Never = 0, EveryDay = 1, EveryWeek = 2, EveryMonth = 3 };

// A stored number as a choice; anything unknown is EveryDay.
TAutoUpdate AutoUpdateFromNumber(int value);
// Days between checks: 0 (never), 1, 7 or 30.
int AutoUpdatePeriodDays(TAutoUpdate choice);

// The date of the last check as stored, and back. Written as yyyy-MM-dd; the desktop's short
// date format is read too.
QString UpdateDateText(const QDate& date);
std::optional<QDate> ParseUpdateDate(const QString& text);

// Whether an automatic check is due today. Every Day checks at every start; the longer periods
// when more than their days have passed, when no check is recorded, or when the record cannot be
// read or lies in the future (a clock that was wrong must not stop checks for good).
[[nodiscard]] bool AutoUpdateDue(TAutoUpdate choice, const QString& lastDate, const QDate& today);

// One run of the schedule against the settings file: when due, starts the check and records
// today. Returns whether it started one. Errors writing the file are ignored.
[[nodiscard]] bool RunAutoUpdateSchedule(TAutoUpdate choice, const QDate& today,
                                         const std::function<void()>& startCheck);

}  // namespace reelcast
