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

bool ResultsSource::connectServerIfLab(QString* error)
{
    if (m_serverLogin || !lab::readSettings(m_anchors.labSettingsFile()).present)
        return true;
    return connect(error);
}

bool ResultsSource::connect(QString* error)
{
    const lab::Settings lab = lab::readSettings(m_anchors.labSettingsFile());
    if (!lab.present) {
        m_serverLogin.reset();
        m_caption = QStringLiteral("Form11");
        return m_connection.connect(m_anchors.resultsDatabase(), error);
    }
    m_caption = QStringLiteral("Form11 — сервер результатов %1, база %2").arg(lab.serverName(), lab.database);
    if (!lab.usableFor(lab::Role::Read, error))
        return false;
    db::ServerLogin login{lab.host, lab.port, lab.database, lab.readRole, m_readPassword};
    // The reading role's password is asked for once per run and kept in memory only. One the
    // server refuses is asked for again at once, the prompt saying why.
    QString refusal;
    for (;;) {
        if (login.password.isEmpty()) {
            bool given = false;
            const QString prompt =
                msg::text(msg::Id::StatsPasswordPrompt).arg(lab.readRole, lab.serverName());
            const QString password =
                QInputDialog::getText(m_askParent, msg::text(msg::Id::StatsPasswordTitle),
                                      refusal.isEmpty() ? prompt : refusal + QStringLiteral("\n\n") + prompt,
                                      QLineEdit::Password, QString(), &given);
            if (!given) {
                if (error)
                    *error = msg::text(msg::Id::StatsPasswordNotGiven).arg(lab.serverName());
                return false;
            }
            login.password = password;
        }
        QString failure;
        QString state;
        if (m_connection.connectServer(login, &failure, &state))
            break;
        m_readPassword.clear();
        m_serverLogin.reset();
        if (!state.startsWith(QLatin1String("28"))) {
            if (error)
                *error = failure;
            return false;
        }
        refusal = failure;
        login.password.clear();
    }
    m_readPassword = login.password;
    m_serverLogin = login;
    return true;
}

} // namespace cb
