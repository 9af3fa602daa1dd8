#pragma once

#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>

namespace cbtest {

// Answers every message box that a window opens while the watcher lives, and keeps their texts.
// Question boxes get the answer set with setAnswer (Yes by default); other boxes are closed with
// their only button.
class MessageBoxWatcher : public QObject
{
    Q_OBJECT
public:
    explicit MessageBoxWatcher(QObject* parent = nullptr);

    void setAnswer(QMessageBox::StandardButton answer) { m_answer = answer; }
    const QStringList& texts() const { return m_texts; }
    void clear() { m_texts.clear(); }

private:
    void poll();

    QTimer m_timer;
    QMessageBox::StandardButton m_answer = QMessageBox::Yes;
    QStringList m_texts;
};

} // namespace cbtest
