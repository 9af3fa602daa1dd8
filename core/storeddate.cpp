#include "storeddate.h"

#include <QDate>
#include <QDateTime>

namespace cb {

QVariant parseStoredDate(const QString& text)
{
    if (text.size() == 10) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        return date.isValid() ? QVariant(date) : QVariant();
    }
    // Qt's ISO reading takes a space as well as a 'T' between the date and the time.
    const QDateTime dateTime = QDateTime::fromString(text, Qt::ISODate);
    return dateTime.isValid() ? QVariant(dateTime) : QVariant();
}

} // namespace cb
