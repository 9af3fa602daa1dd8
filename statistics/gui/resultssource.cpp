/*
 * Decides, on each place() call, where the statistics read from: the results file with no login
 * when there are no lab settings, otherwise the lab's server as its reading role. The password
 * asked for is kept in m_readPassword until forgetPassword() clears it. m_caption is set on every
 * call for the window's title.
 */
#include "resultssource.h"

#include "labsettings.h"
#include "messages.h"

#include <QInputDialog>
#include <QLineEdit>

namespace cb {

ResultsSource::ResultsSource(const Anchors& anchors, QWidget* askParent)
    : m_anchors(anchors)
    , m_askParent(askParent)
{}

std::optional<ResultsPlace> ResultsSource::place(QString* error, const QString& refusal)
{
    // The settings are read again on every call, so a changed file counts from the next call.
    const lab::Settings lab = lab::readSettings(m_anchors.labSettingsFile());
    if (!lab.present) {
        m_caption = QStringLiteral("Form11");
        return ResultsPlace{m_anchors.resultsDatabase(), {}};
    }
    // The caption is set before the usability check, so the title names the server even when it
    // cannot be used.
    m_caption = QStringLiteral("Form11 — сервер результатов %1, база %2").arg(lab.serverName(), lab.database);
    if (!lab.usableFor(lab::Role::Read, error))
        return std::nullopt;
    // The reading role's password is asked for once per run and kept in memory only; one the
    // server refused is asked for again, the prompt saying why.
    if (m_readPassword.isEmpty()) {
        bool given = false;
        const QString prompt = msg::text(msg::Id::StatsPasswordPrompt).arg(lab.readRole, lab.serverName());
        const QString password =
            QInputDialog::getText(m_askParent, msg::text(msg::Id::StatsPasswordTitle),
                                  refusal.isEmpty() ? prompt : refusal + QStringLiteral("\n\n") + prompt,
                                  QLineEdit::Password, QString(), &given);
        if (!given) {
            if (error)
                *error = msg::text(msg::Id::StatsPasswordNotGiven).arg(lab.serverName());
            return std::nullopt;
        }
        // An empty password that is accepted is used this time, but being empty it is asked for
        // again on the next call.
        m_readPassword = password;
    }
    return ResultsPlace{m_anchors.resultsDatabase(),
                        db::ServerLogin{lab.host, lab.port, lab.database, lab.readRole, m_readPassword}};
}

} // namespace cb
