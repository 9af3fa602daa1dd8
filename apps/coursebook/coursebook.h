#pragma once

#include "anchors.h"
#include "theorycontroller.h"

#include <QFile>
#include <QObject>

#include <memory>
#include <vector>

class QWidget;

namespace cb {
class ReaderPlaces;
class WindowPlaceKeeper;
struct Edition;
struct ShellWindows;

// The running textbook: creates its fourteen objects, owns them until the program ends, and
// connects the windows' requests to the windows they open.
class Coursebook : public QObject
{
    Q_OBJECT
public:
    // When the windows that are not shown at start are made: at once, or right after the title
    // window first paints, so that the title window comes up without waiting for them. Either way
    // they exist before the title window asks for one: a request that comes first makes them.
    enum class OtherWindows { AtStart, AfterFirstPaint };

    // The reader's places (pages, zoom, window places, bookmarks) go to placesFile, by default the
    // account's own settings file.
    Coursebook(Anchors anchors, const Edition& edition, QObject* parent = nullptr);
    Coursebook(Anchors anchors, const Edition& edition, const QString& placesFile, QObject* parent = nullptr);
    ~Coursebook() override;

    // Creates the title window and the data module, opens the question file, then the other
    // windows as asked. Returns false when the data module cannot be built: the error box has then
    // been shown and the program must end without showing a window.
    bool start(OtherWindows when = OtherWindows::AtStart);

    // The title window (TForm2), the first one shown; null before start().
    QWidget* titleWindow() const;
    const Anchors& anchors() const { return m_anchors; }

signals:
    // The title window was closed: the program ends.
    void quitRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Makes the windows the title window does not show, in their fixed order; once only.
    void createOtherWindows();
    void connectRequests();
    void openTheory(PageKind part = PageKind::Lectures);
    void openQuestionFile();

    Anchors m_anchors;
    const Edition& m_edition;
    std::unique_ptr<ShellWindows> m_windows;
    std::unique_ptr<ReaderPlaces> m_places;
    std::vector<WindowPlaceKeeper*> m_placeKeepers;  // owned by their windows
    std::vector<std::unique_ptr<QObject>> m_objects; // in creation order, destroyed in reverse
    bool m_otherWindowsMade = false;
    QFile m_questionFile; // kept open for reading for the whole run
};

} // namespace cb
