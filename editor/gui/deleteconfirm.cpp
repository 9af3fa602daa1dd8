/*
 * Asks the delete-record question in a modal box titled with the application name and returns true
 * only when the box is closed with OK.
 */
#include "deleteconfirm.h"

#include "messages.h"

#include <QApplication>
#include <QMessageBox>

namespace cb::editor {

bool confirmDelete(QWidget* parent)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationName(),
                    msg::text(msg::Id::EditorDeleteRecord), QMessageBox::Ok | QMessageBox::Cancel, parent);
    box.setObjectName(QStringLiteral("DeleteConfirmBox"));
    // Enter chooses OK; Escape, or closing the box, counts as Cancel and so gives false.
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

} // namespace cb::editor
