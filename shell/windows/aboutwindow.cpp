/*
 * A fixed-size window that shows the edition's about text in a framed, centred, word-wrapped
 * label, with an optional Ок button that closes it.
 */
#include "aboutwindow.h"

#include "edition.h"
#include "windowgeometry.h"

#include <QLabel>
#include <QPushButton>

namespace cb {

AboutWindow::AboutWindow(const Edition& edition, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TForm5"));
    setWindowTitle(QString());
    // Position and size are fixed at these designed values, so the label and button geometries
    // below are absolute pixels inside the window.
    setFixedWindow(this, 192, 108, 369, 273);

    auto* text = new QLabel(edition.about.text, this);
    text->setObjectName(QStringLiteral("StaticText1"));
    text->setGeometry(16, 16, 329, 185);
    text->setFrameShape(QFrame::Box);
    text->setFrameShadow(QFrame::Sunken);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setFont(pixelFont(QStringLiteral("Palatino Linotype"), 19, true, true));
    // The selector names the label by its object name, so the colour reaches only this label.
    text->setStyleSheet(QStringLiteral("QLabel#StaticText1 { color: #000080; }"));

    // When the edition has no button, only the window frame can close the window.
    if (edition.about.hasOkButton) {
        auto* ok = new QPushButton(QStringLiteral("Ок"), this);
        ok->setObjectName(QStringLiteral("sButton1"));
        ok->setGeometry(144, 200, 75, 25);
        connect(ok, &QPushButton::clicked, this, &AboutWindow::sButton1Click);
    }
}

void AboutWindow::sButton1Click()
{
    close();
}

} // namespace cb
