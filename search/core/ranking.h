#pragma once

struct sqlite3;

namespace cb::search {

// The name of the index's ranking function, as its rank setting calls it.
constexpr const char* kRankingFunction = "course_rank";

// Registers the ranking function on a connection; every connection that searches the index or
// builds it needs it. False when SQLite's full-text module is missing.
//
// The index keeps only which column holds a word, not how often: the ranking is BM25's term
// saturation over that, each column that holds a query word counting once with the column's
// weight (the first argument for the title, the second for the body), shorter pages a little
// ahead. Every found page holds every word, so the words' rarity (BM25's IDF, which would cost
// a second pass over each word's pages) is left out. Lower is better, as for FTS5's bm25().
bool registerRanking(sqlite3* db);

} // namespace cb::search
