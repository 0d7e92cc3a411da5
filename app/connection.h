#pragma once

#include "database.h"

#include <QObject>
#include <memory>

class QSettings;

// The connection module: the one database connection of the program, configured by the
// settings file ([Database] Kind=sqlite|postgresql, File, Host, Port, Name, User, Password,
// Options). Without a settings file the program works on a SQLite file in the user's data
// folder. The connection is the shared one while this object lives.
class TFmConnection : public QObject
{
    Q_OBJECT
public:
    explicit TFmConnection(QObject *parent = nullptr);
    ~TFmConnection() override;

    // FREIGHT_SETTINGS names another file (tests, several installations on one machine).
    static QString settingsFile();
    static ConnectionSettings readSettings(QSettings &settings);
    // What to tell the user of files others may read: the settings file when it holds the
    // server's password, the SQLite database. They are left as they are (a wider mode may be
    // the administrator's choice); files the program creates are its owner's only.
    static QStringList filesOpenToOthers(const QSettings &settings, const ConnectionSettings &chosen);

    // How PostgreSQL lists the program's session: "freight/<workstation>", and after the
    // login "freight/<workstation>/<operator>".
    static QString applicationName(const QString &operatorName = {});

    void connect(ConnectionSettings settings);
    Database &database() { return *m_database; }

private:
    std::unique_ptr<Database> m_database;
};
