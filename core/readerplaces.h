#pragma once

#include <QByteArray>
#include <QList>
#include <QSettings>
#include <QString>

namespace cb {

// The names under which the reader's places are kept. Parts and window names are plain words
// (letters, digits, '-' and '_'); any other name gives "" and is never read or written, so a name
// can never reach into another group of the file.
namespace readerkeys {
QString lastPage(const QString& part);          // the page last shown in a part of the course
QString section(const QString& part);           // the key of the section last shown in a tree part
QString zoom();                                 // the page views' zoom factor
QString windowPlace(const QString& objectName); // a window's size and place (QWidget::saveGeometry)
QString bookmarks();                            // the array of bookmarks
QString bookmarkPart();                         // fields of one bookmark in that array
QString bookmarkPage();
QString bookmarkTitle();
} // namespace readerkeys

// A page the reader asked to keep: the part it was opened in, the page file's name inside the page
// folder and the title shown in the bookmark list.
struct Bookmark
{
    QString part;
    QString page;
    QString title;
    bool operator==(const Bookmark& other) const
    {
        return part == other.part && page == other.page && title == other.title;
    }
};

// Where the reader left off, per account: the settings file in the account's own configuration
// folder (never under the installation root), one file per edition of the textbook. Values that
// do not read back as what was written (a damaged or hand-edited file) count as never written.
class ReaderPlaces
{
public:
    // The file of the running program: <user config>/coursebook/<application name>.conf.
    ReaderPlaces();
    explicit ReaderPlaces(const QString& file);

    static QString defaultFile();
    QString file() const { return m_settings.fileName(); }

    static constexpr double kMinZoom = 0.25;
    static constexpr double kMaxZoom = 5.0;

    QString lastPage(const QString& part) const;
    void setLastPage(const QString& part, const QString& page);
    // False when none is kept.
    bool section(const QString& part, qint64* key) const;
    void setSection(const QString& part, qint64 key);
    // 1.0 when none is kept; always within kMinZoom..kMaxZoom.
    double zoom() const;
    void setZoom(double factor);
    QByteArray windowPlace(const QString& objectName) const;
    void setWindowPlace(const QString& objectName, const QByteArray& place);

    QList<Bookmark> bookmarks() const;
    // Adds the bookmark unless one of the same page is kept already; false then.
    bool addBookmark(const Bookmark& bookmark);
    // Removes the bookmarks of the page; false when there was none.
    bool removeBookmark(const QString& page);
    bool isBookmarked(const QString& page) const;

    // Writes what was changed to the file now.
    void sync() { m_settings.sync(); }

private:
    void writeBookmarks(const QList<Bookmark>& list);

    mutable QSettings m_settings;
};

} // namespace cb
