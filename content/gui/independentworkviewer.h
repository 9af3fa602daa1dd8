#pragma once

#include "pagelistviewer.h"

namespace cb {
struct Edition;

// TForm9: the independent-work viewer, seven fixed task pages.
class IndependentWorkViewer : public PageListViewer
{
    Q_OBJECT
public:
    IndependentWorkViewer(const Anchors& anchors, const Edition& edition, QWidget* parent = nullptr);
};

} // namespace cb
