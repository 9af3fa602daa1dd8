#pragma once

#include "resultstore.h"
#include "testengine.h"

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace cb::quiz {

// The results window (TForm4): the count of correct answers and the grade, storing the result
// or leaving without it. Not modal; shown beside the other windows of the program.
class ResultsWindow : public QWidget
{
    Q_OBJECT
public:
    ResultsWindow(const TestEngine& engine, ResultsDatabase& results, std::function<QString()> identity,
                  QWidget* parent = nullptr);

    // Writes the engine's count and grade into the two value labels (not in lab mode).
    void showScore();
    // Lab mode: the count and grade are the server's, shown when it has graded the run; the run
    // went to the server when the test finished, so the store button only ends the program.
    void setServerGraded();
    void showServerScore(int count, int grade);
    // Lab mode: the run is on its way to the server.
    void showPending();
    // "Жауаптарын сактау": stores one row, then the program ends. A failed post keeps the window,
    // and so does an identity without a name: the student is asked to register first.
    void storeResult();
    // "Багдарламадан ныгу": the program ends without storing. The close box does the same after
    // asking.
    void leave();

signals:
    void endProgram();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    const TestEngine& m_engine;
    ResultsDatabase& m_results;
    std::function<QString()> m_identity;
    bool m_ending = false;
    bool m_serverGraded = false;

    QLabel* m_count;      // Label1
    QLabel* m_grade;      // Label2
    QPushButton* m_store; // Button1
    QPushButton* m_leave; // Button2
};

} // namespace cb::quiz
