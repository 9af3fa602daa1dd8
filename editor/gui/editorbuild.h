#pragma once

#include <QRect>
#include <QString>

namespace cb::editor {

// The editor is one program built three times; each build shows other tables in its window.
enum class EditorBuild {
    Content,  // Pravkor: lectures, laboratory works and examples
    Examples, // PravkorExamples: examples only
    Labs      // PravkorLabs: laboratory works only
};

QString buildCaption(EditorBuild build);
// The window's designed position and size.
QRect buildGeometry(EditorBuild build);

} // namespace cb::editor
