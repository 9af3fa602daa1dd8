/*
 * Holds the store code that does not depend on the kind of place. This covers comparing places,
 * recording a call's failure, choosing the store for a place, a one-off question analysis and the
 * waiting text.
 */
#include "resultsstore.h"

#include "errortext.h"
#include "fileresultsstore.h"
#include "messages.h"
#include "serverresultsstore.h"

namespace cb {

bool ResultsPlace::operator==(const ResultsPlace& other) const
{
    // Two places are equal only with the same file and, when both name a server, the same host,
    // port, database, role and password; the file is compared even while a server is set.
    if (file != other.file || server.has_value() != other.server.has_value())
        return false;
    if (!server)
        return true;
    const db::ServerLogin& a = *server;
    const db::ServerLogin& b = *other.server;
    return a.host == b.host && a.port == b.port && a.database == b.database && a.role == b.role &&
           a.password == b.password;
}

bool ResultsStore::failed(StoreFailure failure, const QString& message, QString* error)
{
    m_failure = failure;
    // A stop records its kind but leaves *error as it was, since a stopped call has no message.
    if (failure != StoreFailure::Stopped)
        setError(error, message);
    return false;
}

std::unique_ptr<ResultsStore> makeResultsStore(const ResultsPlace& place)
{
    if (place.server)
        return std::make_unique<ServerResultsStore>(*place.server);
    return std::make_unique<FileResultsStore>(place.file);
}

bool analyseQuestions(const ResultsPlace& place, const RunSelection& selection, QuestionAnalysis* out,
                      QString* error, const std::function<bool()>& stop)
{
    // The store lives only for this call and is destroyed on return, so each analysis connects
    // anew.
    const std::unique_ptr<ResultsStore> store = makeResultsStore(place);
    store->setStop(stop);
    return store->analyse(selection, out, error);
}

QString waitingText(const ResultsPlace& place)
{
    return place.server ? msg::text(msg::Id::StatsWaitingForServer).arg(place.server->serverName())
                        : msg::text(msg::Id::StatsReading);
}

} // namespace cb
