/*
 * Builds the fixed-layout registration dialog and runs its OK step. The constructor places labels,
 * four boxes, a hint label and two buttons at fixed pixel positions. It gives the three free-text
 * boxes a CodePageValidator, whose adjusted signal fills the hint through showAdjusted, and
 * connects every box's textChanged to boxChanged, which clears that hint on the next change.
 * registerStudent asks whether to record the student and opens the users file. It then checks and
 * encodes the record, writes the candidate identity file, and only after that appends the record;
 * it emits registered before hiding.
 */
#include "registrationwindow.h"

#include "codepagevalidator.h"
#include "edition.h"
#include "errorbox.h"
#include "messages.h"
#include "userfiles.h"
#include "windowgeometry.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace cb {

namespace {
const QString kQuestion = msg::text(msg::Id::RegistrationQuestion);
const QString kCannotOpenUsers = msg::text(msg::Id::RegistrationCannotOpenUsers);
const QString kEmptyFirstName = msg::text(msg::Id::RegistrationEmptyFirstName);
} // namespace

RegistrationWindow::RegistrationWindow(const Anchors& anchors, const Edition& edition, QWidget* parent)
    : QDialog(parent)
    , m_anchors(anchors)
{
    setObjectName(QStringLiteral("TAddUser"));
    setWindowTitle(edition.registration.caption);
    // A caption bar without buttons: no system menu, no close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The block below centres a rectangle of this client size on the primary screen's available
    // area. Example: on a 1920 by 1040 area the centre is (959, 519), so the top left lands at
    // (817, 415). With no primary screen the window keeps its default position.
    resize(285, 209);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }

    // The label loop below reads and sets pixelSize, so these fonts are sized in pixels.
    const QFont labelFont = pixelFont(QStringLiteral("MS Sans Serif"), 16);
    const QFont boxFont = pixelFont(QStringLiteral("MS Sans Serif"), 11);
    // Places a black label at left, top and shrinks it until it fits the room left of the boxes,
    // which start at x 136.
    auto label = [&](const QString& text, int left, int top) {
        auto* l = new QLabel(text, this);
        l->setFont(labelFont);
        l->setStyleSheet(QStringLiteral("color: black"));
        l->move(left, top);
        l->adjustSize();
        // A long label (the early edition's "Специальность") must not run under its box.
        const int room = 136 - left - 2;
        // The room ends 2 pixels short of the boxes: at left 8 that is 126 pixels. Each pass takes
        // 1 pixel off the font, from 16 down to no less than 9, so a label still too wide at 9
        // pixels keeps that width.
        for (QFont f = labelFont; l->width() > room && f.pixelSize() > 9;) {
            f.setPixelSize(f.pixelSize() - 1);
            l->setFont(f);
            l->adjustSize();
        }
        return l;
    };
    // Every box is 21 pixels high, and its object name lets findChild locate it.
    auto box = [&](const char* name, int left, int top, int width) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setFont(boxFont);
        e->setGeometry(left, top, width, 21);
        return e;
    };

    label(edition.registration.firstNameLabel, 8, 8)->setObjectName(QStringLiteral("Label1"));
    label(QStringLiteral("Фамилия"), 8, 32)->setObjectName(QStringLiteral("Label2"));
    label(edition.registration.specialtyLabel, 8, 56)->setObjectName(QStringLiteral("Label3"));
    label(QStringLiteral("Курс"), 9, 85)->setObjectName(QStringLiteral("Label4"));

    // The object names do not follow the top-to-bottom order: the surname box is Edit3 and the
    // specialty box is Edit2.
    m_firstName = box("Edit1", 136, 8, 128);
    m_surname = box("Edit3", 136, 32, 128);
    m_specialty = box("Edit2", 136, 56, 128);
    m_course = box("MaskEdit3", 137, 82, 125);
    // One optional digit; a blank position is drawn as "_".
    m_course->setInputMask(QStringLiteral("0;_"));
    m_course->setMaxLength(1);

    // Says which typed characters were replaced or refused.
    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("HintLabel"));
    // Below the buttons, which end at y 145, and as wide as the dialog less 8-pixel margins: 8 +
    // 269 = 277 of 285.
    m_hint->setGeometry(8, 152, 269, 48);
    m_hint->setWordWrap(true);
    m_hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_hint->setStyleSheet(QStringLiteral("color: #a00000"));

    // Only the three free-text boxes get a validator; the course box is already limited by its
    // mask.
    for (QLineEdit* e : {m_firstName, m_surname, m_specialty}) {
        auto* validator = new CodePageValidator(e);
        connect(validator, &CodePageValidator::adjusted, this,
                [this, e](const QStringList& replaced, const QString& refused, const QString& result) {
                    showAdjusted(e, replaced, refused, result);
                });
        e->setValidator(validator);
    }
    // The course box is included so that a change there also clears a hint left by another box.
    for (QLineEdit* e : {m_firstName, m_surname, m_specialty, m_course})
        connect(e, &QLineEdit::textChanged, this, [this, e](const QString& text) { boxChanged(e, text); });

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Button1"));
    ok->setGeometry(16, 120, 75, 25);
    // No button is auto-default and none is set as default, so Enter in a box presses nothing; OK
    // has to be clicked or activated from the keyboard focus.
    ok->setAutoDefault(false);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("Button2"));
    cancel->setGeometry(144, 120, 75, 25);
    cancel->setAutoDefault(false);

    // Tab goes as the eye reads: the boxes top to bottom, then OK and Отмена.
    setTabOrder(m_firstName, m_surname);
    setTabOrder(m_surname, m_specialty);
    setTabOrder(m_specialty, m_course);
    setTabOrder(m_course, ok);
    setTabOrder(ok, cancel);

    connect(ok, &QPushButton::clicked, this, &RegistrationWindow::registerStudent);
    connect(cancel, &QPushButton::clicked, this, &RegistrationWindow::cancelRegistration);

    clearBoxes();
}

void RegistrationWindow::clearBoxes()
{
    m_firstName->clear();
    m_specialty->clear();
    m_course->clear();
}

// Text set here still passes through the box's input mask, so only one digit can stay.
void RegistrationWindow::setCourseText(const QString& text)
{
    m_course->setText(text);
}
QString RegistrationWindow::courseText() const
{
    return m_course->text();
}

void RegistrationWindow::showAdjusted(QLineEdit* box, const QStringList& replaced, const QString& refused,
                                      const QString& result)
{
    // Joins up to three sentences with blanks: the replaced characters listed with commas, the
    // refused ones as given, and always the code-page note. Example: two replacements and nothing
    // refused give two sentences.
    QStringList parts;
    if (!replaced.isEmpty())
        parts << msg::text(msg::Id::RegistrationReplaced).arg(replaced.join(QStringLiteral(", ")));
    if (!refused.isEmpty())
        parts << msg::text(msg::Id::RegistrationRefused).arg(refused);
    parts << msg::text(msg::Id::RegistrationCodePage);
    m_hint->setText(parts.join(QLatin1Char(' ')));
    // Remembers the box and the final text the hint describes, so that the textChanged carrying
    // that text does not erase the hint at once.
    m_hintBox = box;
    m_hintResult = result;
}

void RegistrationWindow::boxChanged(QLineEdit* box, const QString& text)
{
    // The change the hint was just written for keeps it; any later change clears it.
    const bool sameChange = box == m_hintBox && text == m_hintResult;
    // The remembered pair is spent on the first change of any box, matching or not. Example: the
    // validator reports "abc" for the first-name box, the following change to "abc" there keeps
    // the hint, and the next keystroke clears it.
    m_hintBox = nullptr;
    m_hintResult.clear();
    if (!sameChange)
        m_hint->clear();
}

void RegistrationWindow::registerStudent()
{
    // The answer only decides whether a users record is written. The users file is opened either
    // way, so a users file that cannot be opened stops the step even on "no".
    const bool yes = askYesNo(this, kQuestion);

    UsersFile users;
    QString error;
    if (!users.open(m_anchors.usersFile(), &error)) {
        // An empty error text from open falls back to the fixed message.
        showError(this, error.isEmpty() ? kCannotOpenUsers : error);
        return;
    }

    // Everything is checked and encoded before the first byte is written, so a bad course
    // or text leaves both files as they were.
    QByteArray record;
    if (yes) {
        quint8 course = 0;
        if (!parseCourse(m_course->text(), &course, &error)) {
            showError(this, error);
            return;
        }
        const UserRecord r =
            UserRecord::student(m_firstName->text(), m_surname->text(), m_specialty->text(), course);
        if (!r.encode(&record, &error)) {
            showError(this, error);
            return;
        }
    }

    // Without a first name the identity stays the previous student's, and the next result would
    // be stored under that name: the step ends here, with nothing written.
    if (m_firstName->text().isEmpty()) {
        showNotice(this, kEmptyFirstName);
        m_firstName->setFocus();
        return;
    }
    // Reached on both answers: on "no" the candidate file is still written and only the users
    // record is skipped.
    const QString identity = candidateIdentity(m_firstName->text(), m_surname->text());
    if (!writeCandidateFile(m_anchors.candidateFile(), identity, &error)) {
        showError(this, error);
        return;
    }

    // The record is appended only after the candidate file is written. On "no" the record stays
    // empty and append is not called.
    if (yes && !users.append(record, &error)) {
        showError(this, error);
        return;
    }

    // registered goes out while the window is still shown and the users file still open; with
    // direct connections the receivers run before the file is closed and the window hidden.
    emit registered();
    users.close();
    hide();
}

void RegistrationWindow::cancelRegistration()
{
    // The boxes are left as they are, so a later show finds what was typed.
    hide();
}

} // namespace cb
