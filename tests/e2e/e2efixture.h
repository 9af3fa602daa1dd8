#pragma once

// What every end-to-end test shares: the installation root and the files the programs write
// there, a session (own X server, the programs started on it, a screenshot when a check fails),
// the windows' designed titles, sizes and control places, and the steps of a student's road.

#include "xdriver.h"

#include <QHash>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace e2e {

// Deadline for a window to appear or to change (the web engine may take seconds to start on a
// busy machine).
constexpr int kWindowTimeoutMs = 20000;
// How long a click is watched for a window it must not open.
constexpr int kQuietPeriodMs = 2000;

QString installationRoot();
QString rootPath(const QString& relative);

// The files under the root that the programs write. Copied once before the first test, put back
// before each test and at the end.
class InstallationFiles
{
public:
    bool snapshot(QString* error);
    bool restore(QString* error) const;
    static QStringList paths();

private:
    QTemporaryDir m_copies;
    QStringList m_present;
};

// A window as designed: its title (empty: any) and its client size.
struct WindowDesign
{
    QString title;
    QSize size;
};

WindowMatch matching(const WindowDesign& design, qint64 pid = 0);
WindowMatch ofProcess(qint64 pid);
WindowMatch notOfProcess(qint64 pid, const WindowMatch& match);

namespace designs {
extern const WindowDesign titleWindow;
extern const WindowDesign hub;
extern const WindowDesign mainMenu;
extern const WindowDesign registration;
extern const WindowDesign adminSignIn;
extern const WindowDesign admin;
extern const WindowDesign statistics;
extern const WindowDesign quizStart;
extern const WindowDesign quizTest;
extern const WindowDesign quizResults;
extern const WindowDesign editor;
} // namespace designs

// Buttons by their designed rectangle in the client area; clicks go to the centre.
inline QPoint centreOf(int left, int top, int width, int height)
{
    return QPoint(left + width / 2, top + height / 2);
}

// The three page viewers, and the main-menu button that opens each.
struct ViewerDesign
{
    const char* key;
    WindowDesign window;
    int listWidth;     // the list or tree panel on the right
    int mainMenuTop;   // top of its button in the main menu (left 24, 249 x 33)
    bool hasStartPage; // shows a page before the first click in its list
    int aboveList = 0; // height of what stands above the list in its panel (a search box)
};
const ViewerDesign& theoryViewer();
const ViewerDesign& independentWorkViewer();
const ViewerDesign& supplementaryViewer();

// One run: a private X server (with openbox when asked), the programs started on it, and on a
// failed check a screenshot into the test's folder. Everything it started is ended when it goes.
class Session
{
public:
    explicit Session(bool withWindowManager = false);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Starts the server (once; later calls do nothing); fails the running test when it cannot.
    void start();
    Driver& x() { return *m_driver; }

    // Starts an installed program (path relative to the root) with the root as its working
    // folder, as the run command does, or with another one (a student's own folder). Returns its
    // process id, 0 after failing the test.
    qint64 launch(const QString& relativePath, const QString& workingFolder = QString());
    // A program started by one of ours (Test, Pravkor): ended with the session.
    void adopt(qint64 pid);
    // True while the process runs (a zombie counts as ended).
    static bool isRunning(qint64 pid);

    // Waits for a viewable window; fails the running test (naming `what` and the windows on
    // screen) when none comes in time.
    WindowInfo waitFor(const WindowMatch& match, const QString& what, int timeoutMs = kWindowTimeoutMs);
    // Waits until no viewable window matches; fails the running test otherwise.
    void waitGone(const WindowMatch& match, const QString& what, int timeoutMs = kWindowTimeoutMs);

    // The account's settings folder of the programs started by launch() (XDG_CONFIG_HOME): one of
    // the session's own, so that what the reader's places keep lasts from one start to the next
    // within a session, and never reaches the real account's settings.
    QString configFolder() const { return m_config.path(); }

    // Saves a screenshot as <folder>/<name>.png and returns its path.
    QString screenshot(const QString& name);
    // Places learnt on screen during the run (0 when not learnt yet).
    int note(const QString& key) const;
    void setNote(const QString& key, int value);

private:
    void endPrograms();

    bool m_withWindowManager;
    QTemporaryDir m_config;
    XServer m_server;
    std::unique_ptr<Driver> m_driver;
    QList<std::shared_ptr<class QProcess>> m_programs;
    QList<qint64> m_adopted;
    QString m_output; // of the programs started by launch(), shown when a check fails
    QHash<QString, int> m_notes;
};

// ----- The student's road in coursebook (and coursebook-early) -----

struct Student
{
    QString firstName;
    QString surname;

    // The candidate identity the programs store: first name, a space, the surname.
    QString fullName() const { return firstName + QLatin1Char(' ') + surname; }
};

// How far startRegistered() takes the textbook.
enum class Until { Hub, MainMenu };

// The textbook as startRegistered() left it: its process and, when it went that far, its main menu.
// After a failed check the pid or the main menu's id is 0.
struct Registered
{
    qint64 pid = 0;
    WindowInfo mainMenu;
};

// Starts the session's X server and the textbook (`program`, in the root or in workingFolder),
// registers the student (typed through the clipboard) answering Yes, waits for the hub and, unless
// told to stop there, opens the main menu from it. Fails the running test at the first check that
// does not hold.
Registered startRegistered(Session& s, const Student& student, Until until = Until::MainMenu,
                           const QString& program = QStringLiteral("coursebook"),
                           const QString& workingFolder = QString());
// The textbook's "Вы уверены, что хотите зарегистрироваться?" question.
WindowMatch registrationQuestion(qint64 pid);
// From the hub: "Жумысты бастау"; waits for the main menu alone on screen.
WindowInfo openMainMenu(Session& s, qint64 pid);
// Checks that of the textbook's windows only the main menu is on screen.
void verifyMainMenuAlone(Session& s, qint64 pid);

// The page area of a viewer (left of its list, below the menu bar, above the bottom panel) and
// its list or tree, both on the root window.
QRect pageArea(const WindowInfo& viewer, const ViewerDesign& design);
QRect listArea(const WindowInfo& viewer, const ViewerDesign& design);

// Opens a viewer from the main menu and waits for it.
WindowInfo openViewer(Session& s, qint64 pid, const WindowInfo& mainMenu, const ViewerDesign& design);
// Clicks the second entry of the viewer's list or tree, then the first, and checks that each click
// changes the page. Returns the page images after the two clicks, in this order.
QList<QImage> clickTwoEntries(Session& s, const WindowInfo& viewer, const ViewerDesign& design);

// Keys go where the focus is: waits for the window to have it, then presses the chords one after
// another. Fails the running test (and returns false) when the focus does not come or a key is
// unknown.
bool pressIn(Session& s, const WindowInfo& window, const QStringList& chords);

// Fails the running test when `a` and `b` differ in more than a few pixels.
bool nearlySame(const QImage& a, const QImage& b);

} // namespace e2e
