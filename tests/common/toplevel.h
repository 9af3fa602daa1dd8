#pragma once

#include <QApplication>
#include <QWidget>

namespace cbtest {

// The application's top-level window with that objectName, or null.
inline QWidget* topLevel(const QString& objectName)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == objectName)
            return top;
    }
    return nullptr;
}

} // namespace cbtest
