#pragma once

#include "anchors.h"

#include <QFile>
#include <QObject>

#include <memory>
#include <vector>

class QWidget;

namespace cb {
struct Edition;
struct ShellWindows;

// The running textbook: creates its fourteen objects in their fixed order, owns them until the
// program ends, and connects the windows' requests to the windows they open.
class Coursebook : public QObject
{
    Q_OBJECT
public:
    Coursebook(Anchors anchors, const Edition& edition, QObject* parent = nullptr);
    ~Coursebook() override;

    // Creates every object. Returns false when the data module cannot be built: the error box has
    // then been shown and the program must end without showing a window.
    bool start();

    // The title window (TForm2), the first one shown; null before start().
    QWidget* titleWindow() const;
    const Anchors& anchors() const { return m_anchors; }

signals:
    // The title window was closed: the program ends.
    void quitRequested();

private:
    void connectRequests();
    void openTheory();
    void openQuestionFile();

    Anchors m_anchors;
    const Edition& m_edition;
    std::unique_ptr<ShellWindows> m_windows;
    std::vector<std::unique_ptr<QObject>> m_objects; // in creation order, destroyed in reverse
    QFile m_questionFile;                            // kept open for reading for the whole run
};

} // namespace cb
