#pragma once

#include "pagelistviewer.h"

namespace cb {
struct Edition;

// TForm10: the supplementary viewer, seven fixed pages and a start page.
class SupplementaryViewer : public PageListViewer
{
    Q_OBJECT
public:
    SupplementaryViewer(const Anchors& anchors, const Edition& edition, QWidget* parent = nullptr);

    // Asks for the start page, from the program folder (FormCreate in the design).
    void showStartPage();
};

} // namespace cb
