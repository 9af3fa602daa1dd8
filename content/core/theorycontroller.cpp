/*
 * Runs the theory section. browse() either binds the shared section tree to the lectures or labs
 * query and asks for the first row's page, or asks for one of the fixed pages through the anchors.
 * The mode flags that browse() leaves behind tell showSelectedSectionPage() and
 * currentSectionName() which query to read once the tree's selection moves. Page requests leave as
 * pageRequested signals. Failures come back as error text, and steps already done are not undone.
 */
#include "theorycontroller.h"

#include "database.h"
#include "errortext.h"
#include "messages.h"
#include "pagenames.h"
#include "sectiontreemodel.h"

namespace cb {

QString partName(PageKind kind)
{
    switch (kind) {
    case PageKind::Lectures:
        return QStringLiteral("lectures");
    case PageKind::LaboratoryWorks:
        return QStringLiteral("labs");
    case PageKind::Glossary:
        return QStringLiteral("glossary");
    case PageKind::ExamQuestions:
        return QStringLiteral("exam-questions");
    case PageKind::Bibliography:
        return QStringLiteral("bibliography");
    }
    // Values outside the enumeration give an empty name.
    return QString();
}

TheoryController::TheoryController(Anchors anchors, db::Dataset* lectures, db::Dataset* labs,
                                   SectionTreeModel* tree, QObject* parent)
    : QObject(parent)
    , m_anchors(std::move(anchors))
    , m_lectures(lectures)
    , m_labs(labs)
    , m_tree(tree)
{}

db::Dataset* TheoryController::query(PageKind table) const
{
    if (table == PageKind::Lectures)
        return m_lectures;
    if (table == PageKind::LaboratoryWorks)
        return m_labs;
    // The fixed pages have no query; callers treat null as nothing to show.
    return nullptr;
}

bool TheoryController::browse(PageKind kind, bool openQuery, QString* error)
{
    switch (kind) {
    case PageKind::Lectures:
    case PageKind::LaboratoryWorks: {
        db::Dataset* q = query(kind);
        if (!q || !m_tree) {
            setError(error, msg::text(msg::Id::ContentQueryMissing));
            return false;
        }
        // setDataset() rebuilds the tree, and each field setter rebuilds it again only when its
        // name differs from the stored one.
        q->disableControls();
        m_tree->setDataset(q);
        m_tree->setListFieldName(QStringLiteral("Name"));
        m_tree->setKeyFieldName(QStringLiteral("Key"));
        m_tree->setParentFieldName(QStringLiteral("Parent"));
        m_tree->setHasChildrenFieldName(QStringLiteral("HasChildren"));
        q->enableControls();

        m_panelCaption =
            kind == PageKind::Lectures ? QStringLiteral("Лекции") : QStringLiteral("Лабораторные");
        // The caption is sent before the query opens, so it changes even when opening fails.
        emit panelCaptionChanged(m_panelCaption);

        if (openQuery && !q->open(error))
            return false;
        // The first row's put field names the page to show.
        if (!q->first(error))
            return false;
        if (!showCurrentSectionPage(kind, error))
            return false;
        // Mode and part change only after every step succeeds. On failure the tree is already
        // rebound, but the previous part stays.
        m_mode.lectures = kind == PageKind::Lectures;
        m_mode.labs = kind == PageKind::LaboratoryWorks;
        m_part = kind;
        return true;
    }
    case PageKind::Glossary:
        m_part = kind;
        emit pageRequested(m_anchors.programPage(pagenames::glossary()));
        // Both flags are cleared, so tree selections ask for nothing. Exam questions and
        // bibliography keep the previous mode.
        m_mode.lectures = false;
        m_mode.labs = false;
        return true;
    case PageKind::ExamQuestions:
        m_part = kind;
        emit pageRequested(m_anchors.programPage(pagenames::examQuestions()));
        return true;
    case PageKind::Bibliography:
        m_part = kind;
        emit pageRequested(m_anchors.programPage(pagenames::bibliography()));
        return true;
    }
    // Reached only by values outside 1..5 that were cast to PageKind.
    return true; // any other value shows nothing
}

bool TheoryController::showCurrentSectionPage(PageKind table, QString* error)
{
    db::Dataset* q = query(table);
    if (!q)
        return true;
    QString fieldError;
    const QString put = q->fieldText(QStringLiteral("put"), &fieldError);
    // A failure to read the field, such as a missing put column, fails the call with the data
    // layer's text.
    if (!fieldError.isEmpty()) {
        setError(error, fieldError);
        return false;
    }
    // An empty page name is a success that asks for nothing.
    if (put.isEmpty())
        return true;
    emit pageRequested(m_anchors.programPage(put));
    return true;
}

bool TheoryController::showSelectedSectionPage(QString* error)
{
    // value() tests the lectures flag first, so it wins when both flags are set.
    switch (m_mode.value()) {
    case BrowsingMode::Lectures:
        return showCurrentSectionPage(PageKind::Lectures, error);
    case BrowsingMode::Labs:
        return showCurrentSectionPage(PageKind::LaboratoryWorks, error);
    case BrowsingMode::None:
        return true;
    }
    return true;
}

int TheoryController::rowOfPage(PageKind table, const QString& page) const
{
    db::Dataset* q = query(table);
    if (!q || !q->isOpen() || page.isEmpty())
        return -1;
    const int column = q->fieldIndex(QStringLiteral("put"));
    if (column < 0)
        return -1;
    // A linear scan comparing page names as text; the first match wins.
    for (int row = 0; row < q->rowCount(); ++row)
        if (q->value(row, column).toString() == page)
            return row;
    return -1;
}

QString TheoryController::currentSectionName() const
{
    db::Dataset* q = m_mode.value() == BrowsingMode::Lectures ? m_lectures.data()
                     : m_mode.value() == BrowsingMode::Labs   ? m_labs.data()
                                                              : nullptr;
    if (!q || !q->isOpen())
        return {};
    return q->fieldText(QStringLiteral("Name"));
}

} // namespace cb
