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
    // The reading role's password is asked for once per run and kept in memory only.
    if (m_readPassword.isEmpty()) {
        bool given = false;
        const QString password = QInputDialog::getText(
            m_askParent, QStringLiteral("Сервер результатов"),
            QStringLiteral("Пароль роли «%1» на сервере %2:").arg(lab.readRole, lab.serverName()),
            QLineEdit::Password, QString(), &given);
        if (!given) {
            if (error)
                *error = msg::text(msg::Id::StatsPasswordNotGiven).arg(lab.serverName());
            return false;
        }
        login.password = password;
    }
    if (!m_connection.connectServer(login, error)) {
        // A refused password is asked for again at the next connecting.
        m_readPassword.clear();
        m_serverLogin.reset();
        return false;
    }
    m_readPassword = login.password;
    m_serverLogin = login;
    return true;
}

} // namespace cb
