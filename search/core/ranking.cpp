/*
 * Scores each row that an FTS5 query matches and registers that scorer on a connection. For each
 * query, the mean page length is computed once and kept with the query; for each row, the scorer
 * walks every query phrase through the columns that hold it and adds up those columns' weights
 * from the function's arguments. registerRanking gets FTS5's API by binding a pointer into a
 * "select fts5(?1)" statement.
 */
#include "ranking.h"

#include <sqlite3.h>

#include <algorithm>

namespace cb::search {

namespace {

constexpr double kK1 = 1.2;
// Less length normalisation than BM25's usual 0.75: a long page that holds a word is no worse
// for being long, as its word counts are not known.
constexpr double kB = 0.3;

// What one query needs for every row: the mean length of a page.
struct QueryData
{
    double meanLength = 1;
};

QueryData* queryData(const Fts5ExtensionApi* api, Fts5Context* fts, int* code)
{
    // Auxdata slot 0 is set on the first row of a query, so every later row reuses the same mean.
    if (auto* data = static_cast<QueryData*>(api->xGetAuxdata(fts, 0)))
        return data;
    auto* data = new QueryData;
    sqlite3_int64 rows = 0;
    sqlite3_int64 total = 0;
    *code = api->xRowCount(fts, &rows);
    if (*code == SQLITE_OK)
        *code = api->xColumnTotalSize(fts, -1, &total);
    if (*code == SQLITE_OK && rows > 0)
        data->meanLength = std::max(1.0, double(total) / double(rows));
    if (*code == SQLITE_OK)
        *code = api->xSetAuxdata(fts, data, [](void* p) { delete static_cast<QueryData*>(p); });
    else
        delete data;
    return *code == SQLITE_OK ? data : nullptr;
}

void courseRank(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* context, int argc,
                sqlite3_value** argv)
{
    int code = SQLITE_OK;
    const QueryData* data = queryData(api, fts, &code);
    int length = 0;
    if (code == SQLITE_OK)
        code = api->xColumnSize(fts, -1, &length);
    if (code != SQLITE_OK || !data) {
        sqlite3_result_error_code(context, code == SQLITE_OK ? SQLITE_ERROR : code);
        return;
    }
    // Example: length 50 and mean 100 give norm = 1.2 × (0.7 + 0.3 × 0.5) = 1.02.
    const double norm = kK1 * (1 - kB + kB * double(length) / data->meanLength);
    double score = 0;
    const int phrases = api->xPhraseCount(fts);
    for (int i = 0; i < phrases; ++i) {
        double weighted = 0;
        Fts5PhraseIter it;
        int column = -1;
        for (code = api->xPhraseFirstColumn(fts, i, &it, &column); code == SQLITE_OK && column >= 0;
             api->xPhraseNextColumn(fts, &it, &column))
            weighted += column < argc ? sqlite3_value_double(argv[column]) : 1.0;
        if (code != SQLITE_OK) {
            sqlite3_result_error_code(context, code);
            return;
        }
        // Example: a word only in the title (weight 10) with norm 1.02 adds 10 × 2.2 / 11.02 ≈
        // 2.0.
        score += weighted * (kK1 + 1) / (weighted + norm);
    }
    // Negated so that an ascending order by rank puts the best page first.
    sqlite3_result_double(context, -score);
}

fts5_api* fts5Of(sqlite3* db)
{
    fts5_api* api = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "select fts5(?1)", -1, &statement, nullptr) == SQLITE_OK) {
        // fts5() writes its API pointer into api only for this pointer type; if preparing fails,
        // api stays null.
        sqlite3_bind_pointer(statement, 1, &api, "fts5_api_ptr", nullptr);
        sqlite3_step(statement);
    }
    sqlite3_finalize(statement);
    return api;
}

} // namespace

bool registerRanking(sqlite3* db)
{
    fts5_api* api = fts5Of(db);
    // Fails on a missing module, an API below version 2, or a failed registration.
    return api && api->iVersion >= 2 &&
           api->xCreateFunction(api, kRankingFunction, nullptr, courseRank, nullptr) == SQLITE_OK;
}

} // namespace cb::search
