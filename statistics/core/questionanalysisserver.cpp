#include "questionfigures.h"

#include "errortext.h"
#include "resultsquery.h"
#include "serverdeadline.h"

#include <QSqlError>

#include <optional>

// The question analysis on a results server: plain SQL any server reads.

namespace cb::analysis {

namespace {

// The runs selected as the analysis reads them on a server: id and Prav (none read as 0).
QString selectedRuns(const RunSelection& selection)
{
    return QStringLiteral("(select \"RunId\" as id, coalesce(\"Prav\", 0) as p from \"Statistics\"%1) r")
        .arg(selection.whereClause());
}

} // namespace

// The selected runs that have answers counted by Prav, from which the groups are taken here, then
// one grouped pass over their answers. Both are read in one snapshot. Choices and keys outside 1 to 5 count
// as none, as on the file.
bool analyseOnServer(const db::Connection& connection, const RunSelection& selection, QuestionAnalysis* out,
                     QString* error, const std::function<bool()>& stop)
{
    // Asked before each statement: a statement sent runs to its end (or its deadline).
    const auto stopped = [&stop] { return stop && stop(); };
    // A server that stops answering ends the analysis at a deadline, made anew for each statement,
    // instead of holding it (and the window that waits for it) for good. It outlives the rollback.
    std::optional<db::ServerDeadline> deadline(std::in_place, connection);
    QString problem;
    if (!connection.checkTable(QStringLiteral("Answers"), {}, &problem)) {
        setError(error, deadline->errorText(problem));
        return false;
    }
    QSqlDatabase database = connection.database();
    if (!database.transaction()) {
        setError(error, deadline->errorText(database.lastError()));
        return false;
    }
    // Only ever read: whatever happens, the transaction is rolled back, after the query has gone.
    struct Rollback
    {
        QSqlDatabase& database;
        ~Rollback() { database.rollback(); }
    } rollback{database};
    ResultsQuery query(connection);
    const auto failed = [&] {
        setError(error, deadline->errorText(query.errorText()));
        return false;
    };
    if (!query.exec(QStringLiteral("set transaction isolation level repeatable read, read only")))
        return failed();

    const QString inRange = QStringLiteral("between 1 and %1").arg(kMaxQuestion);
    const QString runsSql =
        QStringLiteral("select r.p, count(*) from %1 where r.p between 0 and %2 and exists (select 1 from "
                       "\"Answers\" a where a.\"RunId\" = r.id and a.\"Question\" %3) group by r.p")
            .arg(selectedRuns(selection), QString::number(kMaxPrav), inRange);
    if (stopped())
        return false;
    deadline.emplace(connection);
    if (!query.exec(runsSql, selection.values))
        return failed();
    std::vector<qint64> runsByPrav(kMaxPrav + 1, 0);
    while (query.next()) {
        const int prav = query.value(0).toInt();
        if (prav >= 0 && prav <= kMaxPrav)
            runsByPrav[size_t(prav)] = query.value(1).toLongLong();
    }
    if (query.failed())
        return failed();
    QuestionAnalysis result;
    const GroupLimits limits = takeGroups(runsByPrav, &result);

    // c and k: the choice and the key, 0 for none.
    QString sums = QStringLiteral("count(*), sum(case when c <> 0 and c = k then 1 else 0 end), "
                                  "sum(case when c = 0 then 1 else 0 end)");
    for (int choice = 1; choice <= kChoices; ++choice)
        sums += QStringLiteral(", sum(case when c = %1 and k <> %1 then 1 else 0 end)").arg(choice);
    sums += QStringLiteral(", sum(case when r.p >= l.best then 1 else 0 end), "
                           "sum(case when r.p >= l.best and c <> 0 and c = k then 1 else 0 end), "
                           "sum(case when r.p <= l.worst then 1 else 0 end), "
                           "sum(case when r.p <= l.worst and c <> 0 and c = k then 1 else 0 end)");
    const QString answersSql =
        QStringLiteral("select a.q, %1 from %2 join (select \"RunId\" as id, \"Question\" as q, "
                       "case when \"Choice\" between 1 and %5 then \"Choice\" else 0 end as c, "
                       "case when \"Key\" between 1 and %5 then \"Key\" else 0 end as k "
                       "from \"Answers\" where \"Question\" %3) a on a.id = r.id "
                       "cross join (select cast(? as integer) as best, cast(? as integer) as worst) l "
                       "where r.p between 0 and %4 group by a.q order by a.q")
            .arg(sums, selectedRuns(selection), inRange, QString::number(kMaxPrav),
                 QString::number(kChoices));
    if (stopped())
        return false;
    deadline.emplace(connection);
    if (!query.exec(answersSql, selection.values + QVariantList{limits.best, limits.worst}))
        return failed();
    while (query.next()) {
        QuestionCounts counts;
        int column = 1;
        const auto next = [&] { return query.value(column++).toLongLong(); };
        counts.runs = next();
        counts.right = next();
        counts.unanswered = next();
        for (size_t choice = 1; choice <= kChoices; ++choice)
            counts.wrongChoices[choice] = next();
        counts.bestRuns = next();
        counts.bestRight = next();
        counts.worstRuns = next();
        counts.worstRight = next();
        addQuestion(query.value(0).toInt(), counts, &result);
    }
    if (query.failed())
        return failed();
    sortHardestFirst(&result);
    *out = result;
    return true;
}

} // namespace cb::analysis
