/*
 * Provides the helpers end-to-end tests use to drive the installed programs on their own X
 * display. These are paths under the installation root, a snapshot and restore of the data files
 * the programs write, predicates that pick windows by process, title and size, and a Session that
 * owns the display server, the X driver, the launched processes and per-session notes. A test
 * calls Session::start before launching anything. launch returns a pid, which the window
 * predicates and the student's-road helpers use to find that program's windows. Failed checks call
 * QTest::qFail and return a zero pid or a WindowInfo with id 0, so callers test the id and return
 * early.
 */
#include "e2efixture.h"

#include "codec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <csignal>
#include <sys/types.h>

namespace e2e {

QString installationRoot()
{
    return QString::fromUtf8(COURSEBOOK_ROOT);
}

QString rootPath(const QString& relative)
{
    return installationRoot() + QLatin1Char('/') + relative;
}

// ----- InstallationFiles -----

QStringList InstallationFiles::paths()
{
    // The two databases travel with their SQLite journal files.
    QStringList result = {QStringLiteral("Users.log"),     QStringLiteral("pas.log"),
                          QStringLiteral("Data/Users.db"), QStringLiteral("Data/User.tmp"),
                          QStringLiteral("Data/lab.conf"), QStringLiteral("test.txt")};
    // Each of the two databases is listed bare and with the -wal, -shm and -journal suffixes:
    // eight entries, fourteen paths in all.
    for (const char* db : {"Data/Base.mdb", "MDB.mdb"}) {
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            result << QString::fromLatin1(db) + QString::fromLatin1(suffix);
    }
    return result;
}

bool InstallationFiles::snapshot(QString* error)
{
    if (!m_copies.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    // m_present is rebuilt on every snapshot, so restore brings back only the files that existed
    // at the latest one.
    m_present.clear();
    for (const QString& path : paths()) {
        const QString source = rootPath(path);
        if (!QFileInfo::exists(source))
            continue;
        const QString copy = m_copies.filePath(path);
        QDir().mkpath(QFileInfo(copy).absolutePath());
        // QFile::copy does not overwrite an existing target, so a copy left by an earlier snapshot
        // is removed first.
        QFile::remove(copy);
        if (!QFile::copy(source, copy)) {
            *error = QStringLiteral("cannot copy ") + source;
            return false;
        }
        m_present << path;
    }
    return true;
}

bool InstallationFiles::restore(QString* error) const
{
    // Every listed path is deleted from the installation, even one created after the snapshot, and
    // only paths in m_present are copied back. The first failure stops the loop, leaving the paths
    // after it untouched.
    for (const QString& path : paths()) {
        const QString target = rootPath(path);
        if (QFileInfo::exists(target) && !QFile::remove(target)) {
            *error = QStringLiteral("cannot remove ") + target;
            return false;
        }
        if (m_present.contains(path) && !QFile::copy(m_copies.filePath(path), target)) {
            *error = QStringLiteral("cannot restore ") + target;
            return false;
        }
    }
    return true;
}

// ----- Window designs -----

WindowMatch matching(const WindowDesign& design, qint64 pid)
{
    // An empty title or an invalid size in the design matches any value, pid 0 matches any
    // process, and override-redirect windows never match.
    return [design, pid](const WindowInfo& w) {
        return !w.overrideRedirect && (pid == 0 || w.pid == pid) &&
               (design.title.isEmpty() || w.title == design.title) &&
               (!design.size.isValid() || w.geometry.size() == design.size);
    };
}

WindowMatch ofProcess(qint64 pid)
{
    return [pid](const WindowInfo& w) { return !w.overrideRedirect && w.pid == pid; };
}

WindowMatch notOfProcess(qint64 pid, const WindowMatch& match)
{
    // Only the pid is tested here; whether override-redirect windows count is left to match.
    return [pid, match](const WindowInfo& w) { return w.pid != pid && match(w); };
}

namespace designs {
// Designs with an empty title match by size alone, and those with an invalid QSize match by title
// alone.
const WindowDesign titleWindow{QString(), QSize(485, 586)};
const WindowDesign hub{QStringLiteral("Тіркелу"), QSize(412, 259)};
const WindowDesign mainMenu{QStringLiteral("Жумысты бастау"), QSize(313, 257)};
const WindowDesign registration{QString(), QSize(285, 209)};
const WindowDesign adminSignIn{QString(), QSize(226, 160)};
const WindowDesign admin{QString(), QSize(282, 196)};
const WindowDesign statistics{QStringLiteral("Form11"), QSize()};
const WindowDesign quizStart{QString(), QSize(233, 223)};
const WindowDesign quizTest{QStringLiteral("Тестілеу"), QSize(696, 480)};
const WindowDesign quizResults{QStringLiteral("Тест натижелері"), QSize(696, 480)};
const WindowDesign editor{QStringLiteral("Редактор содержания"), QSize()};
} // namespace designs

const ViewerDesign& theoryViewer()
{
    // Each viewer design is a function-local static, built on first call and returned by
    // reference, so all callers share one object; only the theory viewer passes the trailing
    // value.
    static const ViewerDesign d{"theory", {QStringLiteral("Теориялык болім"), QSize(895, 500)}, 239, 24, true,
                                24};
    return d;
}
const ViewerDesign& independentWorkViewer()
{
    static const ViewerDesign d{
        "independent work", {QStringLiteral("Озындык жумыс"), QSize(919, 493)}, 250, 152, false};
    return d;
}
const ViewerDesign& supplementaryViewer()
{
    static const ViewerDesign d{
        "supplementary", {QStringLiteral("Косымша"), QSize(870, 500)}, 238, 112, true};
    return d;
}

// ----- Session -----

Session::Session(bool withWindowManager)
    : m_withWindowManager(withWindowManager)
{}

Session::~Session()
{
    // The screenshot name joins the test function and data tag and replaces each run of other
    // characters with "_": "open-theory page" becomes "open-theory_page". Programs are ended
    // before their output is printed so it includes what they wrote up to the kill; the
    // unconditional call after this block then finds nothing left.
    if (m_driver && QTest::currentTestFailed()) {
        QString name = QString::fromLatin1(QTest::currentTestFunction());
        if (const char* tag = QTest::currentDataTag())
            name += QLatin1Char('-') + QString::fromUtf8(tag);
        name.replace(QRegularExpression(QStringLiteral("[^\\w.-]+")), QStringLiteral("_"));
        const QString path = screenshot(name);
        qWarning().noquote() << "Screenshot of the failure:" << path;
        qWarning().noquote() << "Windows on screen:\n" + m_driver->describeWindows();
        endPrograms();
        if (!m_output.trimmed().isEmpty())
            qWarning().noquote() << "Program output (last lines):\n" + m_output.right(3000);
    }
    endPrograms();
    // The driver's display connection is dropped before the server it talks to is stopped.
    m_driver.reset();
    m_server.stop();
}

// A second call keeps the running server and driver. QVERIFY2 only returns from start, so callers
// check QTest::currentTestFailed afterwards.
void Session::start()
{
    if (m_driver)
        return; // a second start of the programs in the same session
    QString error;
    QVERIFY2(m_server.start(m_withWindowManager, &error), qPrintable(error));
    m_driver = std::make_unique<Driver>(m_server.displayName());
    QVERIFY2(m_driver->isOpen(), "cannot open the display");
}

// Each program gets the server's environment with XDG_CONFIG_HOME pointed at the session's own
// config folder. Its stdout and stderr are merged and kept in m_programs until endPrograms
// collects them. On a failed start the test fails and 0 is returned.
qint64 Session::launch(const QString& relativePath, const QString& workingFolder)
{
    auto process = std::make_shared<QProcess>();
    QProcessEnvironment environment = m_server.environment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
    process->setProcessEnvironment(environment);
    process->setWorkingDirectory(workingFolder.isEmpty() ? installationRoot() : workingFolder);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(rootPath(relativePath), {});
    if (!process->waitForStarted(10000)) {
        QTest::qFail(
            qPrintable(QStringLiteral("cannot start %1: %2").arg(relativePath, process->errorString())),
            __FILE__, __LINE__);
        return 0;
    }
    m_programs << process;
    return process->processId();
}

// Non-positive pids and pids already adopted are ignored.
void Session::adopt(qint64 pid)
{
    if (pid > 0 && !m_adopted.contains(pid))
        m_adopted << pid;
}

bool Session::isRunning(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // pid (comm) state ...: the state follows the last ')'.
    const QByteArray line = stat.readAll();
    // /proc/<pid>/stat reads "pid (comm) state ...", and comm may itself contain ')', hence the
    // last one: in "42 (a) b) S 1", the character two after the final ')' is 'S'. A missing file,
    // a zombie ('Z') or a dead process ('X') count as not running.
    const int close = line.lastIndexOf(')');
    return close > 0 && close + 2 < line.size() && line.at(close + 2) != 'Z' && line.at(close + 2) != 'X';
}

void Session::endPrograms()
{
    // Running programs are killed and given up to 10 s to finish; the merged output is collected
    // whether they were killed or had already exited.
    for (const auto& p : std::as_const(m_programs)) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(10000);
        }
        m_output += QString::fromLocal8Bit(p->readAll());
    }
    m_programs.clear();
    // Programs our programs started: end only those that run from the installation root.
    const QString root = QFileInfo(installationRoot()).canonicalFilePath();
    for (qint64 pid : std::as_const(m_adopted)) {
        const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath();
        if (isRunning(pid) && exe.startsWith(root + QLatin1Char('/')))
            ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
    m_adopted.clear();
}

WindowInfo Session::waitFor(const WindowMatch& match, const QString& what, int timeoutMs)
{
    // On timeout the returned WindowInfo has id 0 and the failure lists the windows on screen; the
    // caller must test id.
    const WindowInfo w = m_driver->waitForWindow(match, timeoutMs);
    if (!w.id) {
        QTest::qFail(qPrintable(QStringLiteral("%1 did not appear within %2 ms; on screen:\n%3")
                                    .arg(what)
                                    .arg(timeoutMs)
                                    .arg(m_driver->describeWindows())),
                     __FILE__, __LINE__);
    }
    return w;
}

void Session::waitGone(const WindowMatch& match, const QString& what, int timeoutMs)
{
    if (!m_driver->waitForNoWindow(match, timeoutMs)) {
        QTest::qFail(qPrintable(QStringLiteral("%1 is still on screen after %2 ms; on screen:\n%3")
                                    .arg(what)
                                    .arg(timeoutMs)
                                    .arg(m_driver->describeWindows())),
                     __FILE__, __LINE__);
    }
}

QString Session::screenshot(const QString& name)
{
    // Screenshots go to e2e-screenshots in the current folder. "(no screenshot)" is returned when
    // there is no driver or saving fails.
    const QString folder = QDir::current().absoluteFilePath(QStringLiteral("e2e-screenshots"));
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    return m_driver && m_driver->saveScreenshot(path) ? path : QStringLiteral("(no screenshot)");
}

int Session::note(const QString& key) const
{
    // An unknown key gives 0, which clickTwoEntries reads as "not learnt yet".
    return m_notes.value(key);
}

void Session::setNote(const QString& key, int value)
{
    m_notes.insert(key, value);
}

// ----- The student's road -----

WindowMatch registrationQuestion(qint64 pid)
{
    // Any dialog of the process whose size is not the registration window's counts as its
    // question; override-redirect is not excluded here.
    return [pid](const WindowInfo& w) {
        return w.pid == pid && w.types.contains(QStringLiteral("_NET_WM_WINDOW_TYPE_DIALOG")) &&
               w.geometry.size() != designs::registration.size;
    };
}

namespace {
// The title window's "Тіркелу", the registration typed and confirmed: the hub. Returns the
// textbook's process id, 0 after a failed check.
qint64 startAndRegister(Session& s, const QString& program, const Student& student,
                        const QString& workingFolder)
{
    const qint64 pid = s.launch(program, workingFolder);
    if (!pid)
        return 0;
    const WindowInfo title =
        s.waitFor(matching(designs::titleWindow, pid), QStringLiteral("the title window"));
    if (!title.id)
        return 0;
    // "Тіркелу" (BitBtn1 at 112, 272, 249 x 73).
    s.x().clickAt(title, centreOf(112, 272, 249, 73));
    const WindowInfo reg =
        s.waitFor(matching(designs::registration, pid), QStringLiteral("the registration window"));
    if (!reg.id)
        return 0;

    // The size is taken before typing so that the records the registration adds can be read from
    // the old end onwards.
    const qint64 usersBefore = QFileInfo(rootPath(QStringLiteral("Data/Users.db"))).size();
    QString error;
    s.x().clickAt(reg, centreOf(136, 8, 128, 21)); // first name, Edit1
    if (!s.x().typeText(student.firstName, &error)) {
        QTest::qFail(qPrintable(error), __FILE__, __LINE__);
        return 0;
    }
    s.x().clickAt(reg, centreOf(136, 32, 128, 21)); // surname, Edit3
    if (!s.x().typeText(student.surname, &error)) {
        QTest::qFail(qPrintable(error), __FILE__, __LINE__);
        return 0;
    }
    s.x().clickAt(reg, centreOf(16, 120, 75, 25)); // "OK"
    // "Вы уверены, что хотите зарегистрироваться? ": Yes is the default button.
    const WindowInfo question =
        s.waitFor(registrationQuestion(pid), QStringLiteral("the registration question"));
    if (!question.id)
        return 0;
    s.x().pressKeys(QStringLiteral("Return"));
    if (!s.waitFor(matching(designs::hub, pid), QStringLiteral("the hub window")).id)
        return 0;
    s.waitGone(matching(designs::registration, pid), QStringLiteral("the registration window"));
    // Another account may register at the same time: this student's record is one of the new ones.
    QFile users(rootPath(QStringLiteral("Data/Users.db")));
    QByteArray added;
    // The read starts at usersBefore rounded down to a multiple of 119: 250 bytes gives offset
    // 238. If the file cannot be opened, added stays empty and the check below fails.
    if (users.open(QIODevice::ReadOnly) && users.seek(usersBefore / 119 * 119))
        added = users.readAll();
    // As the registration stores it: Kazakh letters the code page lacks as their stand-ins.
    QByteArray record;
    // The expected bytes are the encoded "surname firstName" behind a one-byte length; a 6-byte
    // encoding becomes byte 6 followed by those six bytes.
    cb::codec::encode(cb::codec::withStandIns(student.surname + QLatin1Char(' ') + student.firstName),
                      &record);
    record.prepend(char(record.size()));
    bool found = false;
    // Each whole 119-byte block of the new bytes is compared at offset 42 with the expected bytes,
    // stopping at the first match.
    for (qsizetype at = 0; at + 119 <= added.size() && !found; at += 119)
        found = added.mid(at + 42, record.size()) == record;
    // Fails when under one block was added, the added bytes are not whole blocks, or no block
    // holds the student; the reported size is the read offset plus the bytes read.
    if (added.size() < 119 || added.size() % 119 != 0 || !found) {
        QTest::qFail(
            qPrintable(QStringLiteral("Users.db grew from %1 to %2 bytes, without one record of the student")
                           .arg(usersBefore)
                           .arg(usersBefore / 119 * 119 + added.size())),
            __FILE__, __LINE__);
        return 0;
    }
    return pid;
}
} // namespace

void verifyMainMenuAlone(Session& s, qint64 pid)
{
    // The title, hub and registration windows hide while the main menu is active.
    if (!s.x().waitForNoWindow(
            [pid](const WindowInfo& w) {
                // Every non-override window of the process except the main menu must disappear
                // before the main menu itself is waited for.
                return w.pid == pid && !w.overrideRedirect && !matching(designs::mainMenu, pid)(w);
            },
            kWindowTimeoutMs)) {
        QTest::qFail(
            qPrintable(QStringLiteral("the main menu is not alone on screen:\n") + s.x().describeWindows()),
            __FILE__, __LINE__);
        return;
    }
    s.waitFor(matching(designs::mainMenu, pid), QStringLiteral("the main menu"));
}

WindowInfo openMainMenu(Session& s, qint64 pid)
{
    const WindowInfo hub = s.waitFor(matching(designs::hub, pid), QStringLiteral("the hub window"));
    if (!hub.id)
        return {};
    s.x().clickAt(hub, centreOf(82, 141, 209, 32)); // "Жумысты бастау", BitBtn5
    const WindowInfo menu = s.waitFor(matching(designs::mainMenu, pid), QStringLiteral("the main menu"));
    if (!menu.id)
        return {};
    verifyMainMenuAlone(s, pid);
    // The menu's details are fetched again after the wait for it to be alone on screen.
    return s.x().refresh(menu);
}

Registered startRegistered(Session& s, const Student& student, Until until, const QString& program,
                           const QString& workingFolder)
{
    // A failed start leaves pid 0 and an empty mainMenu.
    Registered result;
    s.start();
    if (QTest::currentTestFailed())
        return result;
    result.pid = startAndRegister(s, program, student, workingFolder);
    if (result.pid && until == Until::MainMenu)
        result.mainMenu = openMainMenu(s, result.pid);
    return result;
}

QRect pageArea(const WindowInfo& viewer, const ViewerDesign& design)
{
    // Below the menu bar (about 20 pixels), above the bottom panel (41), left of the list panel
    // and of the page's own scroll bar.
    const QSize size = viewer.geometry.size();
    // A 895×500 viewer with listWidth 239 gives an area at (10, 30) in window coordinates, mapped
    // to root, of 616×419.
    return QRect(viewer.toRoot(QPoint(10, 30)),
                 QSize(size.width() - design.listWidth - 40, size.height() - 30 - 41 - 10));
}

QRect listArea(const WindowInfo& viewer, const ViewerDesign& design)
{
    const QSize size = viewer.geometry.size();
    // With aboveList 24 the list starts 48 px down; it is inset 8 px on each side, so a 500 px
    // high viewer gives 403 px of height.
    const int top = 24 + design.aboveList;
    return QRect(viewer.toRoot(QPoint(size.width() - design.listWidth + 8, top)),
                 QSize(design.listWidth - 16, size.height() - top - 41 - 8));
}

WindowInfo openViewer(Session& s, qint64 pid, const WindowInfo& mainMenu, const ViewerDesign& design)
{
    // The button is the 249×33 rectangle at x 24, y mainMenuTop in the main menu; its centre is
    // clicked.
    s.x().clickAt(mainMenu, centreOf(24, design.mainMenuTop, 249, 33));
    return s.waitFor(matching(design.window, pid),
                     QStringLiteral("the %1 viewer").arg(QLatin1String(design.key)));
}

namespace {
// The rows of `after` that differ from `before`: the first run of them.
QPair<int, int> firstChangedBand(const QImage& before, const QImage& after)
{
    // Rows are compared by RGB with alpha masked off, over rows both images have; the result is
    // the first and last row of the first contiguous changed run, or (-1, -1) when none changed.
    int first = -1, last = -1;
    for (int y = 0; y < after.height() && y < before.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(before.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(after.constScanLine(y));
        bool changed = false;
        for (int x = 0; x < after.width() && !changed; ++x)
            changed = (a[x] & 0xffffff) != (b[x] & 0xffffff);
        if (changed) {
            if (first < 0)
                first = y;
            last = y;
        } else if (first >= 0) {
            break;
        }
    }
    return {first, last};
}

// The rows of a list drawn with the selection's colour across most of its width (the entry marked
// already): the first run of them, or (-1, -1).
QPair<int, int> selectedBand(const QImage& list)
{
    if (list.isNull())
        return {-1, -1};
    // The background is sampled at the middle column, two rows above the bottom. A row counts as
    // selected when at least 60% of its pixels differ, so a 200 px wide list needs 120.
    const QRgb background = list.pixel(list.width() / 2, list.height() - 2) & 0xffffff;
    int first = -1, last = -1;
    for (int y = 0; y < list.height(); ++y) {
        int differing = 0;
        for (int x = 0; x < list.width(); ++x)
            differing += (list.pixel(x, y) & 0xffffff) != background;
        if (differing * 10 >= list.width() * 6) {
            if (first < 0)
                first = y;
            last = y;
        } else if (first >= 0) {
            break;
        }
    }
    return {first, last};
}
} // namespace

QList<QImage> clickTwoEntries(Session& s, const WindowInfo& viewer, const ViewerDesign& design)
{
    Driver& x = s.x();
    const QRect list = listArea(viewer, design);
    const QRect page = pageArea(viewer, design);
    const int left = list.left() + 60;
    const QPoint first(left, list.top() + 6);
    const QString name = QLatin1String(design.key);
    auto failed = [&](const QString& what) {
        QTest::qFail(qPrintable(QStringLiteral("the %1 viewer's %2").arg(name, what)), __FILE__, __LINE__);
        return QList<QImage>();
    };

    // Where the second entry begins (entries wrap to any height): learnt from the selection of
    // the first entry at the first opening (clicked, or marked already as the entry shown). The list keeps
    // its selection while the viewer is hidden, so later openings use what was learnt.
    const QString placeKey = QStringLiteral("second entry of ") + name;
    // The offset is learnt once per viewer per session and kept as a note; 0 means not yet learnt.
    int secondOffset = s.note(placeKey);
    if (secondOffset <= 0) {
        x.movePointer(first);
        // The list image is taken only after the hover effect from moving the pointer has settled,
        // so the click is the only change measured.
        const QImage listBefore = x.waitForStill(list, kWindowTimeoutMs); // a hover effect settles first
        x.click(first);
        if (x.waitForChange(list, listBefore, kWindowTimeoutMs, 10)) {
            // The second entry is taken 6 px below the last row the selection of the first entry
            // changed, as the first entry is clicked 6 px below the top: a band of rows 0 to 17
            // gives 23.
            secondOffset = firstChangedBand(listBefore, x.waitForStill(list, kWindowTimeoutMs)).second + 6;
        } else {
            // A tree that marks the section shown has its first entry marked already.
            const QPair<int, int> band = selectedBand(listBefore);
            // A selection band not starting within the top 12 rows is not taken to be the first
            // entry's.
            if (band.first < 0 || band.first > 12)
                return failed(QStringLiteral("list does not answer a click on its first entry"));
            secondOffset = band.second + 6;
        }
        s.setNote(placeKey, secondOffset);
    }
    const QPoint second(left, list.top() + secondOffset);

    // The second entry: the page changes. The page the first click may have asked for is let
    // finish first.
    const QImage pageBefore = x.waitForStill(page, kWindowTimeoutMs, 1000);
    x.click(second);
    if (!x.waitForChange(page, pageBefore, kWindowTimeoutMs, 500))
        return failed(QStringLiteral("page does not change on a click on its second entry"));
    const QImage secondPage = x.waitForStill(page, kWindowTimeoutMs, 1000);

    // Back to the first entry: the page changes again.
    x.click(first);
    if (!x.waitForChange(page, secondPage, kWindowTimeoutMs, 500))
        return failed(QStringLiteral("page does not change back on a click on its first entry"));
    // Returns the second entry's page and the page after the return to the first entry, both taken
    // once still, for the caller to compare.
    return {secondPage, x.waitForStill(page, kWindowTimeoutMs, 1000)};
}

bool nearlySame(const QImage& a, const QImage& b)
{
    // Images of equal size count as nearly the same when at most 0.5% of their pixels differ: 1200
    // for 600×400.
    return a.size() == b.size() && differingPixels(a, b) <= a.width() * a.height() / 200;
}

bool pressIn(Session& s, const WindowInfo& window, const QStringList& chords)
{
    // Keys go only once the window has the keyboard focus; each chord is followed by an 80 ms
    // wait, and an unknown chord fails the test.
    if (!s.x().waitForFocus(window, kWindowTimeoutMs)) {
        QTest::qFail(qPrintable(QStringLiteral("no keyboard focus in %1; on screen:\n%2")
                                    .arg(window.describe(), s.x().describeWindows())),
                     __FILE__, __LINE__);
        return false;
    }
    for (const QString& chord : chords) {
        if (!s.x().pressKeys(chord)) {
            QTest::qFail(qPrintable(QStringLiteral("unknown key %1").arg(chord)), __FILE__, __LINE__);
            return false;
        }
        QTest::qWait(80);
    }
    return true;
}

} // namespace e2e
