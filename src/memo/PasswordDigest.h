#pragma once

#include <QString>

// The 20-character digest stored for the account's password. The password is read as its
// GB18030 bytes (the same bytes as GBK for every GBK character), so digests stored by earlier
// releases for the same password still match.
QString passwordDigest(const QString& password);
