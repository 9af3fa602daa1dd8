#pragma once

#include "searchindex.h"

namespace cb {
class Anchors;
struct Edition;
namespace db {
class Dataset;
}
} // namespace cb

namespace cb::search {

// What a result names as the place of a page: the theory section at the top of the tree, and the
// two fixed lists by the captions of their windows.
QString theorySectionName();
QString independentWorkListName();
QString supplementaryListName();

// Every page the textbook's viewers open by name: the page of each lecture section and of each
// laboratory work that has one (program folder; the place shown is the parent section's caption,
// or the theory section at the top level), the theory viewer's glossary, exam questions and
// bibliography and the supplementary viewer's start page (program folder), and the pages of the
// edition's two fixed lists (current folder). The pages these link to are added by
// reachablePages (reachablepages.h), which also leaves out what a viewer would not show. lectures
// must be open (null or closed lists no lectures); the laboratory works are read from the content
// database of anchors (none when it cannot be read).
QList<PageSource> coursePages(const Anchors& anchors, const Edition& edition, const db::Dataset* lectures);

// The same, reading the lectures and laboratory works from the content database of anchors.
// Returns false with *error set when that database or one of its tables cannot be read; *pages
// then holds the rest.
bool coursePages(const Anchors& anchors, const Edition& edition, QList<PageSource>* pages,
                 QString* error = nullptr);

// The copy of the index in the user's cache folder, used when the installation's index file
// cannot be written. One per installation root.
QString cachedIndexFile(const Anchors& anchors);

} // namespace cb::search
