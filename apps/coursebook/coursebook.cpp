#include "coursebook.h"

#include "aboutwindow.h"
#include "adminsigninwindow.h"
#include "adminwindow.h"
#include "datamodule.h"
#include "edition.h"
#include "errorbox.h"
#include "hubwindow.h"
#include "independentworkviewer.h"
#include "labsettings.h"
#include "mainmenuwindow.h"
#include "messages.h"
#include "pageview.h"
#include "programstart.h"
#include "readerplaces.h"
#include "registrationwindow.h"
#include "searchpanel.h"
#include "skin.h"
#include "statisticswindow.h"
#include "supplementaryviewer.h"
#include "theoryviewer.h"
#include "titlewindow.h"
#include "windowflow.h"
#include "windowplaces.h"

#include <QEvent>
#include <QTimer>

namespace cb {

// The objects of the running textbook, filled in creation order. Only the composition root sees
// them: the windows ask for one another through their signals.
struct ShellWindows
{
    TitleWindow* title = nullptr;                     // TForm2
    TheoryViewer* theory = nullptr;                   // TForm1
    DataModule* dataModule = nullptr;                 // TDataModule2
    HubWindow* hub = nullptr;                         // TForm3
    MainMenuWindow* mainMenu = nullptr;               // TForm4
    AboutWindow* about = nullptr;                     // TForm5
    RegistrationWindow* registration = nullptr;       // TAddUser
    AdminSignInWindow* adminSignIn = nullptr;         // TForm7
    AdminWindow* admin = nullptr;                     // TForm8
    IndependentWorkViewer* independentWork = nullptr; // TForm9
    SupplementaryViewer* supplementary = nullptr;     // TForm10
    StatisticsWindow* statistics = nullptr;           // TForm11
};

namespace {
template <typename T> T* keep(std::vector<std::unique_ptr<QObject>>& objects, T* object)
{
    objects.emplace_back(object);
    return object;
}
} // namespace

Coursebook::Coursebook(Anchors anchors, const Edition& edition, QObject* parent)
    : Coursebook(std::move(anchors), edition, ReaderPlaces::defaultFile(), parent)
{}

Coursebook::Coursebook(Anchors anchors, const Edition& edition, const QString& placesFile, QObject* parent)
    : QObject(parent)
    , m_anchors(std::move(anchors))
    , m_edition(edition)
    , m_windows(std::make_unique<ShellWindows>())
    , m_places(std::make_unique<ReaderPlaces>(placesFile))
{}

Coursebook::~Coursebook()
{
    // The windows still on screen keep their places too.
    for (WindowPlaceKeeper* keeper : m_placeKeepers)
        if (static_cast<QWidget*>(keeper->parent())->isVisible())
            keeper->keep();
    m_places->sync();
    while (!m_objects.empty())
        m_objects.pop_back();
}

bool Coursebook::start(OtherWindows when)
{
    // Title window; its creation sets up the skin from the program folder.
    m_windows->title = keep(m_objects, new TitleWindow(m_edition));
    applySkin(m_anchors.skinFile());
    connect(m_windows->title, &TitleWindow::closed, this, &Coursebook::quitRequested);
    connect(m_windows->title, &TitleWindow::registrationRequested, this, [this] {
        createOtherWindows();
        if (m_windows->registration) // null only while the other windows are still being made
            showModeless(m_windows->registration);
    });
    connect(m_windows->title, &TitleWindow::aboutRequested, this, [this] {
        createOtherWindows();
        if (m_windows->about)
            showModal(m_windows->about);
    });

    // Data module: content connection and the lectures query (and labs in the early edition). The
    // theory viewer only holds on to the query while it is made, so it is made with the other
    // windows, after the data module.
    m_windows->dataModule = keep(m_objects, new DataModule);
    QString error;
    if (!m_windows->dataModule->create(m_anchors, m_edition.dataModule.openLabsAtStart, &error)) {
        showError(nullptr, error);
        return false;
    }

    // test.txt of the current folder is opened for reading and held open for the whole run; a
    // failure is reported before the title window is shown.
    openQuestionFile();

    if (when == OtherWindows::AtStart)
        createOtherWindows();
    else
        m_windows->title->installEventFilter(this);
    return true;
}

bool Coursebook::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_windows->title && event->type() == QEvent::Paint) {
        m_windows->title->removeEventFilter(this);
        // Once the paint is on screen; then the page engine, so that the first page shown does
        // not wait for its libraries either.
        QTimer::singleShot(0, this, &Coursebook::createOtherWindows);
        QTimer::singleShot(0, this, [] { PageView::preloadEngine(); });
    }
    return QObject::eventFilter(watched, event);
}

void Coursebook::createOtherWindows()
{
    if (m_otherWindowsMade)
        return;
    m_otherWindowsMade = true;
    ShellWindows& w = *m_windows;
    w.theory = keep(m_objects, new TheoryViewer(m_anchors, m_edition, w.dataModule));
    w.hub = keep(m_objects, new HubWindow);
    w.mainMenu = keep(m_objects, new MainMenuWindow(m_edition));
    w.about = keep(m_objects, new AboutWindow(m_edition));
    w.registration = keep(m_objects, new RegistrationWindow(m_anchors, m_edition));
    w.adminSignIn = keep(m_objects, new AdminSignInWindow(m_anchors, m_edition));
    // The administrator window is a window of its own that belongs to the sign-in window, so the
    // two can be used side by side while the sign-in window is shown modal (it is destroyed before
    // the sign-in window, in reverse creation order).
    w.admin = keep(m_objects, new AdminWindow(m_anchors, m_edition, w.adminSignIn));
    w.independentWork = keep(m_objects, new IndependentWorkViewer(m_anchors, m_edition));
    w.supplementary = keep(m_objects, new SupplementaryViewer(m_anchors, m_edition));
    w.statistics = keep(m_objects, new StatisticsWindow(m_anchors));

    connectRequests();

    // The reader's places: the viewers' zoom, and the size and place of the windows a reader
    // sizes (the shell windows keep their designed ones).
    for (ViewerWindow* viewer :
         std::initializer_list<ViewerWindow*>{w.theory, w.independentWork, w.supplementary})
        viewer->setPlaces(m_places.get());
    for (QWidget* window :
         std::initializer_list<QWidget*>{w.theory, w.independentWork, w.supplementary, w.statistics})
        m_placeKeepers.push_back(new WindowPlaceKeeper(window, m_places.get()));

    // "0" is written into the registration window's course box.
    w.registration->setCourseText(QStringLiteral("0"));
}

QWidget* Coursebook::titleWindow() const
{
    return m_windows->title;
}

void Coursebook::connectRequests()
{
    const ShellWindows& w = *m_windows;

    connect(w.registration, &RegistrationWindow::registered, w.hub, [&w] { showModeless(w.hub); });

    connect(w.hub, &HubWindow::registrationRequested, this, [&w] { setVisibleFlag(w.registration, true); });
    connect(w.hub, &HubWindow::statisticsRequested, this, [&w] { showModeless(w.statistics); });
    connect(w.hub, &HubWindow::adminSignInRequested, this, [&w] { showModal(w.adminSignIn); });
    connect(w.hub, &HubWindow::mainMenuRequested, this, [&w] { showModal(w.mainMenu); });
    connect(w.hub, &HubWindow::activated, this, [&w] { setVisibleFlag(w.registration, false); });

    connect(w.adminSignIn, &AdminSignInWindow::signedIn, w.admin, [&w] { showModeless(w.admin); });
    connect(w.admin, &AdminWindow::editorRequested, this,
            [] { startProgram(Anchors::editorProgram()); }); // nothing is reported when it cannot start

    // The whole-course search of the theory viewer: its result list stands in the tree's place.
    auto* search = new search::SearchPanel(m_anchors, m_edition, w.dataModule->lectures());
    w.theory->setSearchResults(search, [search](int key) { return search->handleKey(key); });
    connect(w.theory, &TheoryViewer::searchRequested, search, &search::SearchPanel::search);
    connect(search, &search::SearchPanel::pageChosen, w.theory, &TheoryViewer::showFoundPage);

    connect(w.mainMenu, &MainMenuWindow::theoryRequested, this, [this] { openTheory(PageKind::Lectures); });
    connect(w.mainMenu, &MainMenuWindow::theoryPartRequested, this, &Coursebook::openTheory);
    connect(w.mainMenu, &MainMenuWindow::independentWorkRequested, this,
            [&w] { showModal(w.independentWork); });
    connect(w.mainMenu, &MainMenuWindow::supplementaryRequested, this, [&w] { showModal(w.supplementary); });
    connect(w.mainMenu, &MainMenuWindow::testRequested, this,
            [] { startProgram(Anchors::testProgram()); }); // nothing is reported when it cannot start
    // While the main menu is active only it is on screen; closing it brings the title and hub back.
    connect(w.mainMenu, &MainMenuWindow::activated, this, [&w] {
        setVisibleFlag(w.hub, false);
        setVisibleFlag(w.title, false);
        setVisibleFlag(w.registration, false);
    });
    connect(w.mainMenu, &MainMenuWindow::closed, this, [&w] {
        setVisibleFlag(w.title, true);
        setVisibleFlag(w.hub, true);
    });
}

void Coursebook::openTheory(PageKind part)
{
    // The content tables as they are now (the editor may have changed them), then the part, with
    // its query opened first, at the page the reader left it.
    m_windows->theory->reloadContent();
    m_windows->theory->openPart(part);
    m_windows->theory->setWindowTitle(QStringLiteral("Теориялык болім"));
    showModal(m_windows->theory);
}

void Coursebook::openQuestionFile()
{
    // A lab's PCs hold no question file: the lab's server keeps the questions and their keys.
    if (lab::readSettings(m_anchors.labSettingsFile()).present)
        return;
    m_questionFile.setFileName(m_anchors.questionFile());
    if (!m_questionFile.open(QIODevice::ReadOnly))
        showError(nullptr, msg::withDetails(msg::text(msg::Id::FileCannotOpen).arg(m_anchors.questionFile()),
                                            m_questionFile.errorString()));
}

} // namespace cb
