#include "questionfigures.h"

#include "labclient.h"
#include "storesql.h"

// The question analysis on a results server: plain SQL any server reads.

namespace cb::analysis {

namespace {

// The runs selected as the analysis reads them on a server: id and Prav (none read as 0).
QString selectedRuns(const store::Sql& where)
{
    return QStringLiteral(
               "(select \"RunId\" as id, coalesce(\"Prav\", 0) as p from public.\"Statistics\"%1) r")
        .arg(where.text);
}

} // namespace

// The selected runs that have answers counted by Prav, from which the groups are taken here, then
// one grouped pass over their answers. Both are read in one snapshot. Choices and keys outside 1 to 5 count
// as none, as on the file.
bool analyseOnServer(lab::Client& client, const RunSelection& selection, QuestionAnalysis* out,
                     lab::CallError* error)
{
    // Only ever read: the transaction is rolled back when the analysis is over or has failed.
    struct Rollback
    {
        lab::Client& client;
        ~Rollback()
        {
            if (client.isConnected())
                client.exec(QStringLiteral("rollback"), {});
        }
    } rollback{client};
    if (!client.exec(QStringLiteral("begin isolation level repeatable read, read only"), {}, nullptr, error))
        return false;
    const store::Sql where = store::where(selection);
    QList<QStringList> rows;
    const QString inRange = QStringLiteral("between 1 and %1").arg(kMaxQuestion);
    const QString runsSql =
        QStringLiteral("select r.p, count(*) from %1 where r.p between 0 and %2 and exists (select 1 from "
                       "public.\"Answers\" a where a.\"RunId\" = r.id and a.\"Question\" %3) group by r.p")
            .arg(selectedRuns(where), QString::number(kMaxPrav), inRange);
    if (!client.exec(store::numbered(runsSql), store::textValues(where.values), &rows, error))
        return false;
    std::vector<qint64> runsByPrav(kMaxPrav + 1, 0);
    for (const QStringList& row : rows) {
        const int prav = row.value(0).toInt();
        if (prav >= 0 && prav <= kMaxPrav)
            runsByPrav[size_t(prav)] = row.value(1).toLongLong();
    }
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
                       "from public.\"Answers\" where \"Question\" %3) a on a.id = r.id "
                       "cross join (select cast(? as integer) as best, cast(? as integer) as worst) l "
                       "where r.p between 0 and %4 group by a.q order by a.q")
            .arg(sums, selectedRuns(where), inRange, QString::number(kMaxPrav), QString::number(kChoices));
    if (!client.exec(store::numbered(answersSql),
                     store::textValues(where.values + QVariantList{limits.best, limits.worst}), &rows, error))
        return false;
    for (const QStringList& row : rows) {
        QuestionCounts counts;
        int column = 1;
        const auto next = [&] { return row.value(column++).toLongLong(); };
        counts.runs = next();
        counts.right = next();
        counts.unanswered = next();
        for (size_t choice = 1; choice <= kChoices; ++choice)
            counts.wrongChoices[choice] = next();
        counts.bestRuns = next();
        counts.bestRight = next();
        counts.worstRuns = next();
        counts.worstRight = next();
        addQuestion(row.value(0).toInt(), counts, &result);
    }
    sortHardestFirst(&result);
    *out = result;
    return true;
}

} // namespace cb::analysis
