#pragma once

// The memos both table view suites (tst_tableediting, tst_tablefiltersort) open, and their helpers.

#include "DataFixture.h"

#include <QString>
#include <QStringList>
#include <vector>

inline const QString kTitle = QStringLiteral("标题");

// Stored order: Apple, 北京, 中文, 阿姨, apple, banana. The first row's date carries a time part on
// the same day as the third row's; 北京 and banana share a day too.
inline const std::vector<fixture::Memo> kMemos = {
    {QStringLiteral("2024-03-05 09:30"), QStringLiteral("Apple"), QStringLiteral("Quarterly PLAN review"), 1,
     true},
    {QStringLiteral("2024-01-10"), QStringLiteral("北京"), QStringLiteral("会议 at 10% off"), 1, false},
    {QStringLiteral("2024-03-05"), QStringLiteral("中文"), QStringLiteral("it's a_b in C:\\temp"), 2, true},
    {QStringLiteral("2023-12-31"), QStringLiteral("阿姨"), QStringLiteral("Ярмарка banana bread"), 2, false},
    {QStringLiteral("2024-02-01"), QStringLiteral("apple"), QStringLiteral("plan b"), 1, false},
    {QStringLiteral("2024-01-10"), QStringLiteral("banana"), QStringLiteral("plan: two words"), 2, false},
};

inline const QStringList kStored = {QStringLiteral("Apple"), QStringLiteral("北京"),
                                    QStringLiteral("中文"),  QStringLiteral("阿姨"),
                                    QStringLiteral("apple"), QStringLiteral("banana")};

inline QStringList list(const char* spaceSeparated)
{
    return QString::fromUtf8(spaceSeparated).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}
