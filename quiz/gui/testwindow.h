#pragma once

#include "anchors.h"
#include "testengine.h"

#include <QWidget>

class QButtonGroup;
class QKeyEvent;
class QLabel;
class QPushButton;
class QRadioButton;

namespace cb::quiz {

// The test window (TForm3): the banner, the start/next button, the title, the letters A to E with
// their five choices and the 50 question pictures. Closing it only hides it; the test goes on
// where it was when it is shown again.
// Keys: A to E (or 1 to 5) choose an answer, Enter moves on as the start/next button does. A
// second press of the mouse on the start/next button within the double-click interval is ignored,
// so a double click answers one question, not two.
class TestWindow : public QWidget
{
    Q_OBJECT
public:
    TestWindow(const Anchors& anchors, TestEngine& engine, QWidget* parent = nullptr);

    // The start/next button (Button1Click in the design): scores the question on display, then
    // shows the next one or, at the end of the test, asks for the results.
    void nextStep();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // After every step that read a block or met the end of the file: the counts have changed.
    void stepFinished();
    // The question file is used up: the results are to be shown.
    void testFinished();

private:
    // Opens the question file when the window is made; a missing file is reported and every
    // step then reports it again.
    void openQuestionFile();
    // Shows the picture the title names and hides the one numbered just below it.
    void showTitledPicture();
    // 1 to 5 for the selected choice A to E, 0 for none.
    int selectedChoice() const;
    void clearChoice();
    void loadPicture(int number);

    // Where picture files are looked up: the program folder's "pictures" folder, "N.jpg".
    static QString picturePath(const Anchors& anchors, int number);
    // The notice shown at creation when the question file has blocks that cannot be asked as
    // written; empty when it has none.
    static QString faultNotice(const QuestionFileFaults& faults, const QString& path);

    Anchors m_anchors;
    TestEngine& m_engine;

    QLabel* m_banner;     // sLabel2
    QPushButton* m_next;  // Button1
    QLabel* m_title;      // Label1
    QLabel* m_extra;      // Label2, never shown
    QLabel* m_letters[5]; // Label3 .. Label6, Label7
    QLabel* m_secondE;    // sLabel1, never shown
    QRadioButton* m_choices[5];
    QButtonGroup* m_group;
    QLabel* m_pictures[kQuestionCount];
    bool m_loaded[kQuestionCount] = {};
    // When the mouse last pressed the start/next button (the event's time stamp).
    bool m_pressedBefore = false;
    quint64 m_lastPress = 0;
};

} // namespace cb::quiz
