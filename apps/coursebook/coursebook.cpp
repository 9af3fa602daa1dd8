#include "coursebook.h"

#include "aboutwindow.h"
#include "adminsigninwindow.h"
#include "adminwindow.h"
#include "datamodule.h"
#include "edition.h"
#include "errorbox.h"
#include "hubwindow.h"
#include "independentworkviewer.h"
#include "mainmenuwindow.h"
#include "registrationwindow.h"
#include "skin.h"
#include "statisticswindow.h"
#include "supplementaryviewer.h"
#include "theoryviewer.h"
#include "titlewindow.h"
#include "windowflow.h"

namespace cb {

namespace {
template <typename T> T* keep(std::vector<std::unique_ptr<QObject>>& objects, T* object)
{
    objects.emplace_back(object);
    return object;
}
} // namespace

Coursebook::Coursebook(Anchors anchors, const Edition& edition, QObject* parent)
    : QObject(parent)
    , m_anchors(std::move(anchors))
    , m_edition(edition)
{}

Coursebook::~Coursebook()
{
    while (!m_objects.empty())
        m_objects.pop_back();
}

bool Coursebook::start()
{
    // 1. Title window; its creation sets up the skin from the program folder.
    m_windows.title = keep(m_objects, new TitleWindow(m_edition, m_windows));
    applySkin(m_anchors.skinFile());
    connect(m_windows.title, &TitleWindow::closed, this, &Coursebook::quitRequested);

    // 2. Theory viewer, bound to the data module's lectures query.
    auto* dataModule = new DataModule;
    m_windows.theory = keep(m_objects, new TheoryViewer(m_anchors, m_edition, dataModule));

    // 3. Data module: content connection and the lectures query (and labs in the early edition).
    m_windows.dataModule = keep(m_objects, dataModule);
    QString error;
    if (!dataModule->create(m_anchors, m_edition.dataModule.openLabsAtStart, &error)) {
        showError(nullptr, error);
        return false;
    }

    // 4.-12. The other windows.
    m_windows.hub = keep(m_objects, new HubWindow(m_windows));
    m_windows.mainMenu = keep(m_objects, new MainMenuWindow(m_edition, m_windows));
    m_windows.about = keep(m_objects, new AboutWindow(m_edition));
    m_windows.registration = keep(m_objects, new RegistrationWindow(m_anchors, m_edition));
    m_windows.adminSignIn = keep(m_objects, new AdminSignInWindow(m_anchors, m_edition));
    // The administrator window is a window of its own that belongs to the sign-in window, so the
    // two can be used side by side while the sign-in window is shown modal (it is destroyed before
    // the sign-in window, in reverse creation order).
    m_windows.admin = keep(m_objects, new AdminWindow(m_anchors, m_edition, m_windows.adminSignIn));
    m_windows.independentWork = keep(m_objects, new IndependentWorkViewer(m_anchors, m_edition));
    m_windows.supplementary = keep(m_objects, new SupplementaryViewer(m_anchors, m_edition));
    m_windows.statistics = keep(m_objects, new StatisticsWindow(m_anchors));

    connect(m_windows.registration, &RegistrationWindow::registered, m_windows.hub,
            [this] { showModeless(m_windows.hub); });
    connect(m_windows.adminSignIn, &AdminSignInWindow::signedIn, m_windows.admin,
            [this] { showModeless(m_windows.admin); });

    // 13. The hidden copy of the test window opens the question file of the current folder.
    openQuestionFile();
    // 14. The hidden copy of the results window writes "0" into the registration course box.
    m_windows.registration->setCourseText(QStringLiteral("0"));
    return true;
}

void Coursebook::openQuestionFile()
{
    m_questionFile.setFileName(m_anchors.questionFile());
    if (!m_questionFile.open(QIODevice::ReadOnly))
        showError(nullptr, QStringLiteral("Cannot open file \"%1\". %2")
                               .arg(m_anchors.questionFile(), m_questionFile.errorString()));
}

} // namespace cb
