#pragma once

class Database;
class QSettings;

// Makes the connected database ready for the program. A new database gets every table and
// the standard rows; the super user's password comes from [Setup] SuperUserPassword of the
// settings (an unattended set-up; the key is removed afterwards) or is asked for twice,
// and then the company's name and details (CompanyDialog). False when the operator cancels
// a question; nothing is created then. An older database is upgraded (database_upgrade.h).
bool prepareDatabase(Database &db, QSettings &settings);
