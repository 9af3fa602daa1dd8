#include "theoryviewer.h"

#include "anchors.h"
#include "datamodule.h"
#include "edition.h"
#include "errorbox.h"
#include "pageview.h"
#include "sectiontreemodel.h"
#include "sectiontreeview.h"

#include <QItemSelectionModel>

namespace cb {

namespace {
ViewerWindow::Design theoryDesign(const Edition& edition)
{
    ViewerWindow::Design d;
    d.objectName = QStringLiteral("TForm1");
    d.caption = QStringLiteral("Теориялык болім");
    d.geometry = QRect(192, 114, 895, 500);
    d.listPanelWidth = 239;
    d.bottomRightWidth = 240;
    d.menu = {QStringLiteral("Файл"),   QStringLiteral("Предварительный просмотр"),
              QStringLiteral("Печать"), QStringLiteral("Выход"),
              QStringLiteral("Правка"), QStringLiteral("Назад"),
              QStringLiteral("Вперед"), QStringLiteral("Обновить"),
              QStringLiteral("Поиск")};
    d.splitter = edition.theoryViewer.hasSplitterAndButtons;
    d.buttons = edition.theoryViewer.hasSplitterAndButtons;
    d.backButton = QPoint(29, 8);
    d.forwardButton = QPoint(143, 7);
    return d;
}
} // namespace

TheoryViewer::TheoryViewer(const Anchors& anchors, const Edition& edition, DataModule* dataModule,
                           QWidget* parent)
    : ViewerWindow(theoryDesign(edition), parent)
    , m_model(new SectionTreeModel(this))
    , m_controller(new TheoryController(anchors, dataModule ? dataModule->lectures() : nullptr,
                                        dataModule ? dataModule->labs() : nullptr, m_model, this))
    , m_tree(new SectionTreeView(listPanel()))
{
    // Bound to the lectures from the start; the tree is built when the query opens.
    m_model->setDataset(dataModule ? dataModule->lectures() : nullptr);
    m_tree->setModel(m_model);
    setListWidget(m_tree);

    pageView()->setAnchors(anchors);
    connect(m_controller, &TheoryController::pageRequested, pageView(), &PageView::navigate);
    connect(m_controller, &TheoryController::panelCaptionChanged, listPanel(), &Panel::setCaption);
    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TheoryViewer::onTreeSelectionChanged);
    connect(m_tree, &SectionTreeView::mouseMoved, this, &TheoryViewer::updateTreeToolTip);
}

TheoryViewer::~TheoryViewer() = default;

void TheoryViewer::browse(PageKind kind, bool openQuery)
{
    QString error;
    if (!m_controller->browse(kind, openQuery, &error))
        showError(this, error);
}

void TheoryViewer::prepare(PageKind kind)
{
    browse(kind, true);
}
void TheoryViewer::browse(PageKind kind)
{
    browse(kind, false);
}

void TheoryViewer::showCurrentSectionPage(PageKind table)
{
    QString error;
    if (!m_controller->showCurrentSectionPage(table, &error))
        showError(this, error);
}

void TheoryViewer::onTreeSelectionChanged()
{
    // The query moves to the selected section's row first; then the change handler runs.
    const QModelIndexList selected = m_tree->selectionModel()->selectedIndexes();
    if (!selected.isEmpty())
        m_model->selectNode(selected.first());
    onSectionChanged();
}

void TheoryViewer::onSectionChanged()
{
    QString error;
    if (!m_controller->showSelectedSectionPage(&error))
        showError(this, error);
}

void TheoryViewer::updateTreeToolTip()
{
    if (m_controller->mode().value() == BrowsingMode::None)
        return;
    m_tree->setToolTip(m_controller->currentSectionName());
}

} // namespace cb
