#include "pageview.h"

#include "anchors.h"
#include "errorbox.h"
#include "messages.h"
#include "pageengine.h"
#include "pageengineloader.h"
#include "textfolding.h"

#include <QApplication>
#include <QChildEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace cb {

namespace {
// The find bar's line edit: Enter finds the next match, Shift+Enter the previous, Escape closes.
class FindEdit : public QLineEdit
{
public:
    FindEdit(PageView* view, std::function<void(bool)> findNext, QWidget* parent)
        : QLineEdit(parent)
        , m_view(view)
        , m_findNext(std::move(findNext))
    {}

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            m_findNext(event->modifiers() & Qt::ShiftModifier);
            return;
        case Qt::Key_Escape:
            m_view->closeFindBar();
            return;
        default:
            QLineEdit::keyPressEvent(event);
        }
    }

private:
    PageView* m_view;
    std::function<void(bool)> m_findNext;
};
} // namespace

PageView::PageView(QWidget* parent)
    : QWidget(parent)
    , m_folders(Anchors::system())
{
    setObjectName(QStringLiteral("WebBrowser1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch(1); // stands for the view until the engine starts

    m_findBar = new QWidget(this);
    m_findBar->setObjectName(QStringLiteral("FindBar"));
    auto* bar = new QHBoxLayout(m_findBar);
    bar->setContentsMargins(4, 2, 4, 2);
    m_findEdit = new FindEdit(
        this, [this](bool backward) { findNext(backward); }, m_findBar);
    m_findEdit->setObjectName(QStringLiteral("FindEdit"));
    m_findEdit->setClearButtonEnabled(true);
    auto* previous = new QToolButton(m_findBar);
    previous->setObjectName(QStringLiteral("FindPrevious"));
    previous->setArrowType(Qt::UpArrow);
    auto* next = new QToolButton(m_findBar);
    next->setObjectName(QStringLiteral("FindNext"));
    next->setArrowType(Qt::DownArrow);
    m_findStatus = new QLabel(m_findBar);
    m_findStatus->setObjectName(QStringLiteral("FindStatus"));
    m_findStatus->setMinimumWidth(48);
    auto* close = new QToolButton(m_findBar);
    close->setObjectName(QStringLiteral("FindClose"));
    close->setText(QStringLiteral("✕"));
    close->setAutoRaise(true);
    bar->addWidget(m_findEdit, 1);
    bar->addWidget(previous);
    bar->addWidget(next);
    bar->addWidget(m_findStatus);
    bar->addWidget(close);
    layout->addWidget(m_findBar);
    m_findBar->hide();

    connect(m_findEdit, &QLineEdit::textChanged, this, [this] { findNext(false); });
    connect(previous, &QToolButton::clicked, this, [this] { findNext(true); });
    connect(next, &QToolButton::clicked, this, [this] { findNext(false); });
    connect(close, &QToolButton::clicked, this, &PageView::closeFindBar);

    // Ctrl+F inside a view shown on its own opens the find bar, as the search command does; in a
    // viewer window the search command's own shortcut covers the whole window.
    m_findShortcut = new QShortcut(QKeySequence::Find, this);
    m_findShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(m_findShortcut, &QShortcut::activated, this, &PageView::find);
}

PageView::~PageView()
{
    // The engine's view goes first: it reports to this view while it is taken down.
    if (m_view)
        delete m_view->widget();
}

void PageView::preloadEngine()
{
    pageengine::engine(nullptr);
}

QWidget* PageView::engineWidget() const
{
    return m_view ? m_view->widget() : nullptr;
}

void PageView::ensureEngine()
{
    if (m_view || !m_engineError.isEmpty())
        return;
    QString error;
    PageEngine* engine = pageengine::engine(&error);
    if (!engine) {
        m_engineError = error;
        // Said once the window is up: this runs while the window is being shown.
        QTimer::singleShot(0, this, [this] { showError(window(), m_engineError); });
        return;
    }
    PageSurfaceEvents events;
    // The empty page that only starts the engine is no load of the view's.
    events.loadStarted = [this](const QUrl& url) {
        if (url != blankUrl())
            onLoadStarted();
    };
    events.loadFinished = [this](bool ok, const QUrl& url) {
        if (url != blankUrl())
            onLoadFinished(ok, url);
    };
    events.findFinished = [this](int active, int count) { onFindFinished(active, count); };
    events.printFinished = [this](bool ok) { emit printFinished(ok); };
    m_view = engine->createSurface(m_folders, std::move(events), this);
    m_view->setZoom(m_zoom);
    // Ctrl and the wheel zoom through this view, so that the zoom is known and kept; the engine
    // draws into a child of its widget, made later.
    m_view->widget()->installEventFilter(this);
    for (QWidget* child : m_view->widget()->findChildren<QWidget*>())
        child->installEventFilter(this);
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    delete layout->takeAt(0); // the stretch that stood for the view
    layout->insertWidget(0, m_view->widget(), 1);
    // Loading a page adds the engine's drawing surface to the view at once. Added later, after the
    // window is on screen, the surface would make the window be made anew. So a view with nothing
    // to show yet loads an empty page, which leaves the history when the first real page has loaded.
    if (!m_pendingUrl.isEmpty()) {
        const QUrl url = m_pendingUrl;
        m_pendingUrl.clear();
        m_view->load(url);
    } else {
        m_blankInHistory = true;
        m_view->load(blankUrl());
    }
}

void PageView::onFindFinished(int active, int count)
{
    if (!m_complete)
        return; // a find over the page before the one now loading
    if (m_findEdit->text().isEmpty())
        m_findStatus->clear();
    else
        m_findStatus->setText(QStringLiteral("%1/%2").arg(active).arg(count));
}

QUrl PageView::blankUrl()
{
    return QUrl(QStringLiteral("about:blank"));
}

void PageView::setVisible(bool visible)
{
    // A view shown as a window of its own starts the engine before its window is made.
    if (visible && isWindow())
        ensureEngine();
    m_findShortcut->setEnabled(isWindow());
    QWidget::setVisible(visible);
}

void PageView::setAnchors(const Anchors& anchors)
{
    Q_ASSERT_X(!m_view || PageFolders(anchors) == m_folders, "PageView::setAnchors",
               "the engine keeps the folders it started with");
    m_folders = PageFolders(anchors);
}

QUrl PageView::notFoundUrl(const QString& path)
{
    // No folder of the scheme bears this name: the engine shows its page for a page not found.
    QUrl url;
    url.setScheme(pageScheme());
    url.setHost(QStringLiteral("none"));
    url.setPath(
        QString::fromLatin1(QUrl::toPercentEncoding(QLatin1Char('/') + QFileInfo(path).fileName(), "/")),
        QUrl::StrictMode);
    return url;
}

void PageView::navigate(const QString& path)
{
    m_requested = true;
    m_complete = false;
    m_requestedPath = path;
    m_findWhenLoaded.clear();
    QUrl url = m_folders.urlOf(path);
    if (url.isEmpty())
        url = notFoundUrl(path);
    m_requestedUrl = url;
    if (m_view)
        m_view->load(url);
    else
        m_pendingUrl = url;
}

void PageView::goBack()
{
    if (m_view)
        m_view->back();
}

void PageView::goForward()
{
    if (m_view)
        m_view->forward();
}

void PageView::refresh()
{
    if (m_view)
        m_view->reload();
}

QUrl PageView::url() const
{
    if (!m_requested)
        return {};
    return m_view ? m_view->url() : m_pendingUrl;
}

void PageView::onLoadStarted()
{
    m_complete = false;
    m_findStatus->clear(); // the count was the page's before
    forgetPageText();
}

void PageView::forgetPageText()
{
    ++m_pageSerial;
    m_pageText.clear();
    m_pageTextReady = false;
    m_pageTextAsked = false;
}

void PageView::askPageText()
{
    if (m_pageTextAsked || !m_view)
        return;
    m_pageTextAsked = true;
    const quint64 serial = m_pageSerial;
    const QPointer<PageView> self(this);
    m_view->readPlainText([self, serial](const QString& text) {
        if (!self || serial != self->m_pageSerial)
            return; // another page was shown meanwhile
        self->m_pageText = text;
        self->m_pageTextReady = true;
        const FindWaiting waiting = std::exchange(self->m_findWaiting, FindWaiting::None);
        if (waiting != FindWaiting::None)
            self->findNext(waiting == FindWaiting::Backward);
    });
}

void PageView::onLoadFinished(bool ok, const QUrl& url)
{
    // A page that failed to load is complete as well: the engine shows its error page.
    m_complete = true;
    forgetPageText(); // any text read while it loaded was not all of it
    if (m_blankInHistory) {
        m_blankInHistory = false;
        m_view->clearHistory(); // keeps the page now shown
    }
    if (m_findPending) {
        m_findPending = false;
        openFindBarNow();
    }
    if (!m_findWhenLoaded.isEmpty() && url == m_requestedUrl) {
        const QString text = m_findWhenLoaded;
        m_findWhenLoaded.clear();
        showFindBarWith(text);
    }
    if (m_findWaiting != FindWaiting::None) {
        const FindWaiting waiting = std::exchange(m_findWaiting, FindWaiting::None);
        findNext(waiting == FindWaiting::Backward);
    }
    // A new page starts at the engine's own size: the view's zoom goes on.
    if (m_view->zoom() != m_zoom)
        m_view->setZoom(m_zoom);
    emit loadFinished(ok);
}

namespace {
// The sizes zoomIn and zoomOut step through, as browsers offer them.
constexpr double kZoomSteps[] = {0.25, 0.33, 0.5,  0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                 1.25, 1.5,  1.75, 2.0,  2.5,  3.0, 4.0, 5.0};
} // namespace

void PageView::setZoomFactor(double factor)
{
    if (!std::isfinite(factor))
        return;
    factor = std::clamp(factor, kZoomSteps[0], std::end(kZoomSteps)[-1]);
    if (qFuzzyCompare(factor, m_zoom))
        return;
    m_zoom = factor;
    if (m_view)
        m_view->setZoom(m_zoom);
    emit zoomChanged(m_zoom);
}

void PageView::zoomIn()
{
    for (double step : kZoomSteps)
        if (step > m_zoom + 0.001) {
            setZoomFactor(step);
            return;
        }
}

void PageView::zoomOut()
{
    for (auto step = std::rbegin(kZoomSteps); step != std::rend(kZoomSteps); ++step)
        if (*step < m_zoom - 0.001) {
            setZoomFactor(*step);
            return;
        }
}

QString PageView::shownPagePath() const
{
    const QUrl shown = url();
    if (shown.isEmpty() || shown == blankUrl())
        return QString();
    return m_folders.pathOf(shown);
}

bool PageView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ChildAdded) {
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            child->installEventFilter(this);
    } else if (event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            const int delta = wheel->angleDelta().y();
            if (delta > 0)
                zoomIn();
            else if (delta < 0)
                zoomOut();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PageView::find()
{
    if (!m_requested) {
        openFindBarNow();
        return;
    }
    ensureEngine();
    if (m_complete)
        openFindBarNow();
    else
        m_findPending = true;
}

void PageView::openFindBarNow()
{
    m_findBar->show();
    m_findEdit->setFocus(Qt::ShortcutFocusReason);
    m_findEdit->selectAll();
    if (!m_findEdit->text().isEmpty())
        findNext(false);
}

void PageView::findWhenLoaded(const QString& text)
{
    if (text.isEmpty())
        return;
    if (m_complete && m_view)
        showFindBarWith(text);
    else
        m_findWhenLoaded = text;
}

void PageView::showFindBarWith(const QString& text)
{
    {
        const QSignalBlocker quiet(m_findEdit);
        m_findEdit->setText(text);
    }
    m_findBar->show();
    findNext(false);
}

void PageView::closeFindBar()
{
    m_findPending = false;
    m_findWaiting = FindWaiting::None;
    m_findBar->hide();
    m_findStatus->clear();
    if (m_view) {
        m_view->findText(QString(), false); // clears the marks
        m_view->widget()->setFocus();
    }
}

bool PageView::findBarVisible() const
{
    return !m_findBar->isHidden();
}

void PageView::findNext(bool backward)
{
    if (!m_view)
        return;
    const QString typed = m_findEdit->text();
    if (typed.isEmpty()) {
        m_findWaiting = FindWaiting::None;
        m_view->findText(QString(), false); // clears the marks
        return;
    }
    // The engine finds text only as it is spelled: the page's own spelling of the typed text is
    // looked up in its folded text first. Waits for the load, then for the text.
    if (!m_complete || !m_pageTextReady) {
        m_findWaiting = backward ? FindWaiting::Backward : FindWaiting::Forward;
        if (m_complete)
            askPageText();
        return;
    }
    m_view->findText(folding::spellingIn(m_pageText, typed), backward);
}

void PageView::printTo(QPrinter* printer)
{
    ensureEngine();
    if (m_view)
        m_view->print(printer);
    else
        emit printFinished(false);
}

bool PageView::printAndWait(QPrinter* printer)
{
    if (!m_view)
        return false;
    QEventLoop loop;
    bool ok = false;
    auto connection = connect(this, &PageView::printFinished, &loop, [&](bool success) {
        ok = success;
        loop.quit();
    });
    m_view->print(printer);
    loop.exec();
    disconnect(connection);
    return ok;
}

void PageView::fitPreviewToolbar(QDialog* preview)
{
    // The preview's own size leaves the last tools (Print among them) behind the toolbar's
    // overflow arrow: widen it to the whole toolbar, within the screen.
    auto* bar = preview->findChild<QToolBar*>();
    if (!bar)
        return;
    preview->ensurePolished();
    const QMargins margins = preview->layout() ? preview->layout()->contentsMargins() : QMargins();
    QSize size = preview->sizeHint();
    size.setWidth(std::max(size.width(), bar->sizeHint().width() + margins.left() + margins.right() + 8));
    size.setHeight(std::max(size.height(), size.width() * 3 / 4));
    if (const QScreen* screen = window()->screen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.95);
    preview->resize(size);
}

bool PageView::beginPrinting()
{
    if (m_printing)
        return false;
    ensureEngine();
    if (!m_view) {
        showError(window(), m_engineError);
        return false;
    }
    m_printing = true;
    return true;
}

void PageView::printPreview()
{
    if (!beginPrinting())
        return;
    // The first preview takes a moment to paint: show that at once.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool busy = true;
    auto notBusy = [&busy] {
        if (busy) {
            busy = false;
            QApplication::restoreOverrideCursor();
        }
    };
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setResolution(kPreviewResolution);
    QPrintPreviewDialog dialog(&printer, window());
    dialog.setObjectName(QStringLiteral("PrintPreview"));
    fitPreviewToolbar(&dialog);
    bool failed = false;
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [&](QPrinter* target) {
        // The preview paints synchronously: wait here for the engine to finish painting. Each
        // request lays the page out anew for the target's page layout (landscape included).
        if (!printAndWait(target))
            failed = true;
        notBusy();
        QTimer::singleShot(0, this, &PageView::printPreviewPainted);
    });
    dialog.exec();
    notBusy();
    m_printing = false;
    if (failed)
        showError(window(), msg::text(msg::Id::PagePrintFailed));
}

void PageView::print()
{
    if (!beginPrinting())
        return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, window());
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    bool ok = true;
    if (dialog.exec() == QDialog::Accepted)
        ok = printAndWait(&printer);
    m_printing = false;
    if (!ok)
        showError(window(), msg::text(msg::Id::PagePrintFailed));
}

} // namespace cb
