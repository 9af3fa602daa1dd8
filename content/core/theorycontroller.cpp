#include "theorycontroller.h"

#include "database.h"
#include "errortext.h"
#include "sectiontreemodel.h"

namespace cb {

TheoryController::TheoryController(Anchors anchors, db::Dataset* lectures, db::Dataset* labs,
                                   SectionTreeModel* tree, QObject* parent)
    : QObject(parent)
    , m_anchors(std::move(anchors))
    , m_lectures(lectures)
    , m_labs(labs)
    , m_tree(tree)
{}

QString TheoryController::glossaryPage()
{
    return QStringLiteral("Глоссарий");
}
QString TheoryController::examQuestionsPage()
{
    return QStringLiteral("Перечень вопросов к экзамену");
}
// Two blanks inside and one at the end: the page file bears exactly this name.
QString TheoryController::bibliographyPage()
{
    return QStringLiteral("Список  литературы ");
}

db::Dataset* TheoryController::query(quint8 selector) const
{
    if (selector == 1)
        return m_lectures;
    if (selector == 2)
        return m_labs;
    return nullptr;
}

bool TheoryController::fileCaption(quint8 selector, bool openQuery, QString* error)
{
    switch (selector) {
    case 1:
    case 2: {
        db::Dataset* q = query(selector);
        if (!q || !m_tree) {
            setError(error, QStringLiteral("The content query is not available."));
            return false;
        }
        q->disableControls();
        m_tree->setDataset(q);
        m_tree->setListFieldName(QStringLiteral("Name"));
        m_tree->setKeyFieldName(QStringLiteral("Key"));
        m_tree->setParentFieldName(QStringLiteral("Parent"));
        m_tree->setHasChildrenFieldName(QStringLiteral("HasChildren"));
        q->enableControls();

        m_panelCaption = selector == 1 ? QStringLiteral("Лекции") : QStringLiteral("Лабораторные");
        emit panelCaptionChanged(m_panelCaption);

        if (openQuery && !q->open(error))
            return false;
        if (!q->first(error))
            return false;
        if (!webput(selector, error))
            return false;
        m_mode.lectures = selector == 1;
        m_mode.labs = selector == 2;
        return true;
    }
    case 3:
        emit pageRequested(m_anchors.programPage(glossaryPage()));
        m_mode.lectures = false;
        m_mode.labs = false;
        return true;
    case 4:
        emit pageRequested(m_anchors.programPage(examQuestionsPage()));
        return true;
    case 5:
        emit pageRequested(m_anchors.programPage(bibliographyPage()));
        return true;
    default:
        return true;
    }
}

bool TheoryController::webput(quint8 selector, QString* error)
{
    db::Dataset* q = query(selector);
    if (!q)
        return true;
    QString fieldError;
    const QString put = q->fieldText(QStringLiteral("put"), &fieldError);
    if (!fieldError.isEmpty()) {
        setError(error, fieldError);
        return false;
    }
    if (put.isEmpty())
        return true;
    emit pageRequested(m_anchors.programPage(put));
    return true;
}

bool TheoryController::treeChanged(QString* error)
{
    switch (m_mode.value()) {
    case BrowsingMode::Lectures:
        return webput(1, error);
    case BrowsingMode::Labs:
        return webput(2, error);
    case BrowsingMode::None:
        return true;
    }
    return true;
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
