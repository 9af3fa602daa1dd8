#pragma once

class QWidget;

namespace cb::editor {

// "Удалить запись?" with OK and Cancel; true only for OK.
bool confirmDelete(QWidget* parent);

} // namespace cb::editor
