#pragma once

class Database;

// Brings an older database up to the program's version at start (SchemaUpgrade), waiting
// with the wait cursor while another workstation does it, and tells the user what was done
// and where the copy from before lies. False when the user chose not to upgrade without a
// backup; throws DbError for a database newer than the program, which is left alone.
bool upgradeDatabase(Database &db);
