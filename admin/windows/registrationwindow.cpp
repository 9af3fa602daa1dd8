/*
 * Builds the registration dialog and keeps the course text in a dynamic Qt property named course,
 * which the setter and getter share.
 */
#include "registrationwindow.h"

namespace cb {

RegistrationWindow::RegistrationWindow(const Anchors&, const Edition&, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TAddUser"));
    setWindowTitle(QStringLiteral("Регистрациялау"));
    resize(285, 209);
}

// Until the setter runs, courseText returns an empty string, because the property is unset.
void RegistrationWindow::setCourseText(const QString& text) { setProperty("course", text); }
QString RegistrationWindow::courseText() const { return property("course").toString(); }

} // namespace cb
