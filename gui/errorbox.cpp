/*
 * Three modal message boxes built the same way: the application's name as title, a fixed icon and
 * buttons, and an object name that tests can find the box by; each blocks in exec() until the box
 * closes.
 */
#include "errorbox.h"

#include <QApplication>
#include <QMessageBox>

namespace cb {

namespace {
QString boxTitle()
{
    return QApplication::applicationName();
}
} // namespace

void showError(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, boxTitle(), text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.exec();
}

void showNotice(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Information, boxTitle(), text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("NoticeBox"));
    box.exec();
}

bool askYesNo(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Information, boxTitle(), text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(QStringLiteral("QuestionBox"));
    // Any result but Yes, including a box closed without pressing a button, answers false.
    return box.exec() == QMessageBox::Yes;
}

} // namespace cb
