#pragma once

#include "pagefolders.h"
#include "searchindex.h"

namespace cb::search {

// The pages a reader can reach: each listed page that the page folders let a viewer show (a
// regular file inside one of the two html folders, links followed; see PageFolders), and every
// .htm or .html page reached from those by links, however many links away, under the same rule.
// Each file once (the first listing of it is kept, links followed breadth first); a page reached
// by a link takes the kind and place of the page that first links to it, and a path under its
// folder that the page view opens (PageFolders::urlOf) as it would by following the link. Listed
// pages that may not be shown are left out and named in *refused; missing ones are kept (the
// index names them unreadable). Reads every page once, up to kPageReadLimit bytes; stop is asked
// before each page is read, and true ends the reading with the pages found so far.
QList<PageSource> reachablePages(const PageFolders& folders, const QList<PageSource>& listed,
                                 QStringList* refused = nullptr, const Canceled& stop = {});

} // namespace cb::search
