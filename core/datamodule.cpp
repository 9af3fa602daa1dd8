/*
 * Holds one content connection and two datasets over the Lekci and Lab tables. create must run
 * before either dataset is read, because opening a dataset needs the connection to be up.
 */
#include "datamodule.h"

#include "anchors.h"
#include "schema.h"

namespace cb {

// Both datasets share the module's connection and the same declared content fields, with no
// ordering field. They are children of the module and are deleted with it.
DataModule::DataModule(QObject* parent)
    : QObject(parent)
    , m_lectures(
          new db::Dataset(&m_connection, QStringLiteral("Lekci"), schema::contentTableFields(), {}, this))
    , m_labs(new db::Dataset(&m_connection, QStringLiteral("Lab"), schema::contentTableFields(), {}, this))
{
    setObjectName(QStringLiteral("TDataModule2"));
    m_lectures->setObjectName(QStringLiteral("ADOQuery1"));
    m_labs->setObjectName(QStringLiteral("ADOQuery2"));
}

bool DataModule::create(const Anchors& anchors, bool openLabs, QString* error)
{
    // The connection comes first because Dataset::open fails on a closed connection. A failure at
    // any step returns false with *error filled by that step, and whatever had already opened
    // stays open.
    if (!m_connection.connect(anchors.contentDatabase(), error))
        return false;
    if (!m_lectures->open(error))
        return false;
    if (openLabs && !m_labs->open(error))
        return false;
    return true;
}

} // namespace cb
