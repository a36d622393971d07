/*
 * Divides by 1024 until the number would show below 1024.0 or the unit is GB: 1536 gives "1.5 KB",
 * 1048576 gives "1.0 MB".
 */
#include "DataSize.h"

QString DataSize::text(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 字节").arg(bytes);
    double size = double(bytes) / 1024;
    const char* unit = "KB";
    for (const char* larger : {"MB", "GB"}) {
        // Rounded as shown, so 1023.96 KB reads "1.0 MB", not "1024.0 KB".
        if (size < 1023.95)
            break;
        size /= 1024;
        unit = larger;
    }
    return QStringLiteral("%1 %2").arg(QString::number(size, 'f', 1), QLatin1String(unit));
}
