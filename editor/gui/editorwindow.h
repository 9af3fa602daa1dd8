#pragma once

#include "anchors.h"
#include "database.h"
#include "editorbuild.h"

#include <QWidget>

#include <memory>

class QLabel;

namespace cb::editor {

class DbGrid;
class DbNavigator;
class TableEditor;

// The editor's only window (TForm1). Every build opens Lekci, Lab and Primer on one connection to
// the content database and shows the grids and navigators of its own layout. The window can be
// resized; the controls keep their designed places and sizes.
class EditorWindow : public QWidget
{
    Q_OBJECT
public:
    EditorWindow(const Anchors& anchors, EditorBuild build, QWidget* parent = nullptr);
    ~EditorWindow() override;

    // Applies the skin, connects to the content database (again, if connected) and opens Lekci,
    // Lab and Primer, in this order (FormCreate in the design). False, with the error, when the
    // database or a table is missing. A table that could not be read whole is shown in the error
    // box and stays open read-only.
    bool openTables(QString* error = nullptr);

    EditorBuild build() const { return m_build; }
    TableEditor* lectures() const { return m_lectures; } // ADOTable3, Lekci
    TableEditor* labs() const { return m_labs; }         // ADOTable4, Lab
    TableEditor* examples() const { return m_examples; } // ADOTable1, Primer

protected:
    // A row still in editing is posted before the window closes; if it cannot be, the error is
    // shown and the window stays open for the user to correct or cancel the row.
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* addLabel(const char* name, const QString& text, int left, int top);
    void addGrid(const char* grid, const char* navigator, TableEditor* table, const QRect& gridRect,
                 const QPoint& navigatorPos, int navigatorWidth);
    void closeTables();

    Anchors m_anchors;
    EditorBuild m_build;
    db::Connection m_connection;
    TableEditor* m_lectures;
    TableEditor* m_labs;
    TableEditor* m_examples;
};

// Builds the window for a build and runs its creation; on failure the error is shown and no
// window is returned (the program then ends without showing one).
std::unique_ptr<EditorWindow> startEditor(const Anchors& anchors, EditorBuild build);

} // namespace cb::editor
