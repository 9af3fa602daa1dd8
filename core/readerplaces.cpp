/*
 * Keeps a reader's last pages, section keys, zoom, window geometry and bookmarks in one INI file
 * through QSettings. Building keys in readerkeys gates every read and write: a part or window name
 * that is not a plain word yields an empty key, and the methods then do nothing or return the
 * empty value. Values are checked as they come back, so a wrong type, an unparsable number or a
 * non-finite zoom reads as absent. Bookmarks live in a QSettings array, and each change rewrites
 * it whole.
 */
#include "readerplaces.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace cb {

namespace readerkeys {
namespace {
bool plainName(const QString& name)
{
    // The pattern is anchored, so the whole name must consist of ASCII letters, digits, '_' or
    // '-', and a '/' can never add a group level.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return plain.match(name).hasMatch();
}
QString under(const QString& group, const QString& name, const QString& leaf = QString())
{
    // Example: under("parts", "a/b", "page") gives "" rather than "parts/a/b/page".
    if (!plainName(name))
        return QString();
    QString key = group + QLatin1Char('/') + name;
    if (!leaf.isEmpty())
        key += QLatin1Char('/') + leaf;
    return key;
}
} // namespace

QString lastPage(const QString& part)
{
    return under(QStringLiteral("parts"), part, QStringLiteral("page"));
}
QString section(const QString& part)
{
    return under(QStringLiteral("parts"), part, QStringLiteral("section"));
}
QString zoom()
{
    return QStringLiteral("view/zoom");
}
QString windowPlace(const QString& objectName)
{
    return under(QStringLiteral("windows"), objectName);
}
QString bookmarks()
{
    return QStringLiteral("bookmarks");
}
QString bookmarkPart()
{
    return QStringLiteral("part");
}
QString bookmarkPage()
{
    return QStringLiteral("page");
}
QString bookmarkTitle()
{
    return QStringLiteral("title");
}
} // namespace readerkeys

ReaderPlaces::ReaderPlaces()
    : ReaderPlaces(defaultFile())
{}

ReaderPlaces::ReaderPlaces(const QString& file)
    : m_settings(file, QSettings::IniFormat)
{}

QString ReaderPlaces::defaultFile()
{
    QString program = QCoreApplication::applicationName();
    // Example: an application named "course book" fails the plain-word test, so its file is
    // coursebook.conf.
    if (readerkeys::windowPlace(program).isEmpty()) // not a plain word: one name for all
        program = QStringLiteral("coursebook");
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/coursebook/") + program + QStringLiteral(".conf");
}

QString ReaderPlaces::lastPage(const QString& part) const
{
    const QString key = readerkeys::lastPage(part);
    if (key.isEmpty())
        return QString();
    const QVariant value = m_settings.value(key);
    // Only a string value counts; a value that reads back as any other type returns "".
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

void ReaderPlaces::setLastPage(const QString& part, const QString& page)
{
    const QString key = readerkeys::lastPage(part);
    if (!key.isEmpty())
        m_settings.setValue(key, page);
}

bool ReaderPlaces::section(const QString& part, qint64* key) const
{
    const QString name = readerkeys::section(part);
    if (name.isEmpty() || !m_settings.contains(name))
        return false;
    bool ok = false;
    // The key is stored as text and parsed back, so "12x" or a number out of range gives false and
    // leaves *key untouched.
    const qint64 value = m_settings.value(name).toString().toLongLong(&ok);
    if (ok && key)
        *key = value;
    return ok;
}

void ReaderPlaces::setSection(const QString& part, qint64 key)
{
    const QString name = readerkeys::section(part);
    if (!name.isEmpty())
        m_settings.setValue(name, QString::number(key));
}

double ReaderPlaces::zoom() const
{
    bool ok = false;
    const double factor = m_settings.value(readerkeys::zoom()).toString().toDouble(&ok);
    // An unparsable or non-finite value gives 1.0; a kept "9" comes back clamped to 5.0.
    if (!ok || !std::isfinite(factor))
        return 1.0;
    return std::clamp(factor, kMinZoom, kMaxZoom);
}

void ReaderPlaces::setZoom(double factor)
{
    if (!std::isfinite(factor))
        return;
    m_settings.setValue(readerkeys::zoom(), QString::number(std::clamp(factor, kMinZoom, kMaxZoom)));
}

QByteArray ReaderPlaces::windowPlace(const QString& objectName) const
{
    const QString key = readerkeys::windowPlace(objectName);
    if (key.isEmpty())
        return QByteArray();
    const QVariant value = m_settings.value(key);
    // Geometry is written as a QByteArray; anything that reads back as another type gives an empty
    // array.
    return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : QByteArray();
}

void ReaderPlaces::setWindowPlace(const QString& objectName, const QByteArray& place)
{
    const QString key = readerkeys::windowPlace(objectName);
    if (!key.isEmpty())
        m_settings.setValue(key, place);
}

QList<Bookmark> ReaderPlaces::bookmarks() const
{
    QList<Bookmark> list;
    const int count = m_settings.beginReadArray(readerkeys::bookmarks());
    for (int i = 0; i < count; ++i) {
        m_settings.setArrayIndex(i);
        Bookmark b{m_settings.value(readerkeys::bookmarkPart()).toString(),
                   m_settings.value(readerkeys::bookmarkPage()).toString(),
                   m_settings.value(readerkeys::bookmarkTitle()).toString()};
        // Entries without a page are skipped, so an empty entry never reaches the list.
        if (!b.page.isEmpty())
            list << b;
    }
    m_settings.endArray();
    return list;
}

void ReaderPlaces::writeBookmarks(const QList<Bookmark>& list)
{
    // Removing the old array first ensures that no stale entries beyond the new size stay in the
    // file.
    m_settings.remove(readerkeys::bookmarks());
    m_settings.beginWriteArray(readerkeys::bookmarks(), int(list.size()));
    for (int i = 0; i < list.size(); ++i) {
        m_settings.setArrayIndex(i);
        m_settings.setValue(readerkeys::bookmarkPart(), list[i].part);
        m_settings.setValue(readerkeys::bookmarkPage(), list[i].page);
        m_settings.setValue(readerkeys::bookmarkTitle(), list[i].title);
    }
    m_settings.endArray();
}

bool ReaderPlaces::isBookmarked(const QString& page) const
{
    // Reads the whole array from the settings on every call.
    const QList<Bookmark> list = bookmarks();
    return std::any_of(list.begin(), list.end(), [&](const Bookmark& b) { return b.page == page; });
}

bool ReaderPlaces::addBookmark(const Bookmark& bookmark)
{
    // Duplicates are detected by page alone, whatever their part or title.
    if (bookmark.page.isEmpty() || isBookmarked(bookmark.page))
        return false;
    QList<Bookmark> list = bookmarks();
    list << bookmark;
    writeBookmarks(list);
    return true;
}

bool ReaderPlaces::removeBookmark(const QString& page)
{
    QList<Bookmark> list = bookmarks();
    // Removes every bookmark of that page, not only the first one.
    const auto removed = list.removeIf([&](const Bookmark& b) { return b.page == page; });
    if (removed == 0)
        return false;
    writeBookmarks(list);
    return true;
}

} // namespace cb
