#pragma once

#include <QString>

// How to reach the project: shown by the login's help line and by the About box.
struct ContactInfo {
    static QString homePage() { return QStringLiteral("https://quorrin.example.org/"); }
    static QString homeHost() { return QStringLiteral("quorrin.example.org"); }
    static QString email() { return QStringLiteral("support@quorrin.example.org"); }
    static QString telephone() { return QStringLiteral("请通过电邮联系"); }
};
