#pragma once

#include "anchors.h"
#include "database.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace cb {

class SectionTreeModel;

// What the theory section browses; decides which query the tree's change handler reads.
// Held in two flags, tested lectures first.
struct BrowsingMode
{
    bool lectures = true;
    bool labs = false;

    enum Value { Lectures, Labs, None };
    Value value() const { return lectures ? Lectures : labs ? Labs : None; }
};

// The theory section without its window: which table the section tree shows, and which page the
// page view is asked for. The window wires pageRequested to its page view and shows the errors
// that the operations return.
class TheoryController : public QObject
{
    Q_OBJECT
public:
    TheoryController(Anchors anchors, db::Dataset* lectures, db::Dataset* labs, SectionTreeModel* tree,
                     QObject* parent = nullptr);

    // Chooses what the theory section shows, by selector:
    //   1 lectures, 2 laboratory works (tree over the table, then the page of its first row),
    //   3 glossary (browsing mode none), 4 exam questions, 5 bibliography; any other: nothing.
    // With openQuery the query of selector 1 or 2 is opened first when it is closed.
    // On failure *error holds the data layer's text; the steps done so far stay done.
    bool fileCaption(quint8 selector, bool openQuery, QString* error = nullptr);

    // Asks for the page of the current row of the lectures (1) or laboratory-works (2) query.
    // An empty page name asks for nothing.
    bool webput(quint8 selector, QString* error = nullptr);

    // The tree's selection changed (the query already stands on the selected row): asks for that
    // section's page according to the browsing mode.
    bool treeChanged(QString* error = nullptr);

    // The caption of the selected section in the browsed query ("" when none).
    QString currentSectionName() const;

    BrowsingMode mode() const { return m_mode; }
    void setMode(BrowsingMode mode) { m_mode = mode; }
    QString panelCaption() const { return m_panelCaption; }
    const Anchors& anchors() const { return m_anchors; }

    // Page names of the three fixed pages under the program folder's html folder.
    static QString glossaryPage();
    static QString examQuestionsPage();
    static QString bibliographyPage();

signals:
    void pageRequested(const QString& path);
    void panelCaptionChanged(const QString& caption);

private:
    db::Dataset* query(quint8 selector) const;

    Anchors m_anchors;
    QPointer<db::Dataset> m_lectures;
    QPointer<db::Dataset> m_labs;
    QPointer<SectionTreeModel> m_tree;
    BrowsingMode m_mode;
    QString m_panelCaption;
};

} // namespace cb
