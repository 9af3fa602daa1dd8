#pragma once

#include "database.h"

#include <QObject>

namespace cb {

class Anchors;

// The non-visual holder of the content connection and the two content queries
// (ADOQuery1: "select * from Lekci", ADOQuery2: "select * from Lab").
class DataModule : public QObject
{
    Q_OBJECT
public:
    explicit DataModule(QObject* parent = nullptr);

    // Connects to root/MDB.mdb and opens the lectures query (and the labs query when asked).
    // A failure here ends start-up.
    bool create(const Anchors& anchors, bool openLabs, QString* error = nullptr);

    db::Dataset* lectures() { return m_lectures; } // ADOQuery1
    db::Dataset* labs() { return m_labs; }         // ADOQuery2

private:
    db::Connection m_connection;
    db::Dataset* m_lectures;
    db::Dataset* m_labs;
};

} // namespace cb
