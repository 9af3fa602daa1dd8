#pragma once

#include <QString>

namespace cb::lab {

// The role a program reaches the lab's results server as: Test stores rows, the statistics window
// and the export read them.
enum class Role { Store, Read };

// The lab setting root/Data/lab.conf (INI):
//   [server]
//   host=...            name or address of the results server (required)
//   port=5432           optional
//   database=...        required
//   store_role=...      the role Test stores rows as (required for storing)
//   store_password=...  its password; that role can only start and submit runs
//   read_role=...       the role the statistics window reads as (required for reading); its
//                       password is asked for and never kept in this file
// No file means the embedded results database Data/Base.mdb, as without a lab.
struct Settings
{
    bool present = false; // the file exists
    QString file;         // its path
    QString error;        // set when the file is there but cannot be used; names the file and key
    QString host;
    int port = 5432;
    QString database;
    QString storeRole;
    QString storePassword;
    QString readRole;

    // The server's name as messages show it: host and port.
    QString serverName() const;
    // False with *why (naming the file and the key) when the settings cannot serve the role.
    bool usableFor(Role role, QString* why = nullptr) const;
};

// Reads the file. A missing file gives present == false; a damaged or incomplete one gives
// present == true and a non-empty error.
Settings readSettings(const QString& file);

} // namespace cb::lab
