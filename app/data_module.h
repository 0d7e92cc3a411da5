#pragma once

#include "database.h"

#include <stdexcept>

// A data module of the shared connection, created on first use (after the login) as a
// child of the connection, so that it lives until the connection ends and every window
// works on the same data sets. Module(Database *db, QObject *parent) is its constructor.
//   TDMZldj &DMZldj() { return dataModule<TDMZldj>(); }
template <typename Module> Module &dataModule()
{
    Database *db = Database::shared();
    if (!db)
        throw std::logic_error("A data module needs the shared database.");
    if (auto *module = db->findChild<Module *>(QString(), Qt::FindDirectChildrenOnly))
        return *module;
    return *new Module(db, db);
}
