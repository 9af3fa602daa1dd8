#include "aboutwindow.h"

#include "edition.h"
#include "windowgeometry.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace cb {

AboutWindow::AboutWindow(const Edition& edition, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TForm5"));
    setEmptyCaption(this);
    setFixedWindow(this, 192, 108, 369, 273);

    auto* text = new QLabel(edition.about.text, this);
    text->setObjectName(QStringLiteral("StaticText1"));
    text->setGeometry(16, 16, 329, 169);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setFont(pixelFont(QStringLiteral("Palatino Linotype"), 19, true, true));
    // A single border with a soft lowered bevel: darker above and left, lighter below and right.
    // Set on the label itself so that the skin's borderless labels do not take it away.
    text->setStyleSheet(QStringLiteral("QLabel#StaticText1 { color: #000080; border: 1px solid #8e9bb0;"
                                       " border-right-color: #e4e9f1; border-bottom-color: #e4e9f1;"
                                       " border-radius: 2px; padding: 2px; }"));

    if (edition.about.hasOkButton) {
        auto* ok = new QPushButton(QStringLiteral("Ок"), this);
        ok->setObjectName(QStringLiteral("sButton1"));
        ok->setGeometry(144, 200, 75, 25);
        connect(ok, &QPushButton::clicked, this, &QWidget::close); // sButton1Click in the design
    }
}

void AboutWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace cb
