/*
 * Maps each build to its window caption and its designed geometry; a value the switches do not
 * list gets an empty caption and a null rectangle.
 */
#include "editorbuild.h"

namespace cb::editor {

QString buildCaption(EditorBuild build)
{
    switch (build) {
    case EditorBuild::Content:
        return QStringLiteral("Редактор содержания");
    case EditorBuild::Examples:
        return QStringLiteral("Редактор примеров");
    case EditorBuild::Labs:
        return QStringLiteral("Редактор лабораторных");
    }
    return {};
}

QRect buildGeometry(EditorBuild build)
{
    switch (build) {
    case EditorBuild::Content:
        // QRect takes left, top, width and height, so this window is 665 by 610 with its corner at
        // (275, 113).
        return QRect(275, 113, 665, 610);
    case EditorBuild::Examples:
        return QRect(275, 113, 720, 325);
    case EditorBuild::Labs:
        return QRect(294, 200, 846, 245);
    }
    return {};
}

} // namespace cb::editor
