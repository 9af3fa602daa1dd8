#pragma once

#include "anchors.h"
#include "database.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace cb {

class SectionTreeModel;

// What the theory section shows; the values are the designed selectors 1..5. Any other value
// shows nothing and changes nothing.
enum class PageKind : quint8 {
    Lectures = 1,        // tree over the lectures, then the page of the first section
    LaboratoryWorks = 2, // tree over the laboratory works, then the page of the first section
    Glossary = 3,        // the glossary page; browsing mode none
    ExamQuestions = 4,   // the list of exam questions
    Bibliography = 5,    // the bibliography
};

// The name a part of the course is kept under in the reader's places ("" for no part).
QString partName(PageKind kind);
// Whether the part shows a tree of sections (lectures, laboratory works).
inline bool isTreePart(PageKind kind)
{
    return kind == PageKind::Lectures || kind == PageKind::LaboratoryWorks;
}

// What the theory section browses; decides which query a change of the tree's selection reads.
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

    // Chooses what the theory section shows (FileCaption in the design). Lectures and laboratory
    // works bind the tree to their table, then ask for the page of its first row; with openQuery
    // the table's query is opened first when it is closed. The fixed pages leave tree and queries
    // alone. On failure *error holds the data layer's text; the steps done so far stay done.
    bool browse(PageKind kind, bool openQuery, QString* error = nullptr);

    // Asks for the page of the current row of the lectures or laboratory-works query (Webput in
    // the design); any other kind, or an empty page name, asks for nothing.
    bool showCurrentSectionPage(PageKind table, QString* error = nullptr);

    // The tree's selection changed (the query already stands on the selected row): asks for that
    // section's page according to the browsing mode.
    bool showSelectedSectionPage(QString* error = nullptr);

    // The caption of the selected section in the browsed query ("" when none).
    QString currentSectionName() const;

    // The first row of the lectures or laboratory works whose page name is page (-1 for none).
    int rowOfPage(PageKind table, const QString& page) const;
    // The part browse() showed last (lectures at start).
    PageKind part() const { return m_part; }

    BrowsingMode mode() const { return m_mode; }
    QString panelCaption() const { return m_panelCaption; }

signals:
    void pageRequested(const QString& path);
    void panelCaptionChanged(const QString& caption);

private:
    db::Dataset* query(PageKind table) const;

    Anchors m_anchors;
    QPointer<db::Dataset> m_lectures;
    QPointer<db::Dataset> m_labs;
    QPointer<SectionTreeModel> m_tree;
    BrowsingMode m_mode;
    PageKind m_part = PageKind::Lectures;
    QString m_panelCaption;
};

} // namespace cb
