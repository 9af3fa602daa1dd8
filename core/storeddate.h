#pragma once

#include <QString>
#include <QVariant>

namespace cb {

// A date as the databases keep it: "yyyy-MM-dd" gives a QDate; an ISO 8601 date and time, with a
// 'T' or a space between the two, gives a QDateTime. Anything else gives an invalid QVariant.
QVariant parseStoredDate(const QString& text);

} // namespace cb
