/*
 * A 10 ms timer polls the application's top-level widgets for visible QMessageBox windows and
 * answers each new one once. The box's text is recorded, and the button clicked is the set answer,
 * else Ok, else the first button; a box with no buttons is rejected.
 */
#include "messageboxwatcher.h"

#include <QAbstractButton>
#include <QApplication>

namespace cbtest {

MessageBoxWatcher::MessageBoxWatcher(QObject* parent)
    : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &MessageBoxWatcher::poll);
    m_timer.start(10);
}

void MessageBoxWatcher::poll()
{
    const auto widgets = QApplication::topLevelWidgets();
    for (QWidget* w : widgets) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->isVisible() || box->property("cbtestAnswered").toBool())
            continue;
        // The box is marked before it is answered, so a box still visible on the next tick is
        // neither recorded nor clicked again.
        box->setProperty("cbtestAnswered", true);
        m_texts << box->text();
        QAbstractButton* button = box->button(m_answer);
        if (!button)
            button = box->button(QMessageBox::Ok);
        if (!button && !box->buttons().isEmpty())
            button = box->buttons().constFirst();
        if (button)
            button->click();
        else
            box->reject();
    }
}

} // namespace cbtest
