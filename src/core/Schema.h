#pragma once
// The eleven tables of the business database, defined in one place.

#include <string>
#include <vector>

namespace kv {
class Db;

enum class ColumnKind { Text, Date, Integer };

struct ColumnDef {
    const char* name;
    ColumnKind kind;
};

struct TableDef {
    const char* name;
    std::vector<ColumnDef> columns;
};

const std::vector<TableDef>& schemaTables();
// Creates every table and the lookup indexes in an empty database, in one transaction.
void createSchema(Db& db);
// Brings a database made by an earlier version up to this one: the columns and tables added
// since are created (existing data untouched), in one transaction. Throws DbError.
void upgradeSchema(Db& db);
// One-time upgrade steps: whether `step` has run on this database, and the mark that it has
// (inside the caller's transaction, so the mark and the step's changes land together).
inline constexpr const char* kUpgradeBedNumbers = "bed-numbers";
bool upgradeDone(Db& db, const char* step);
void markUpgradeDone(Db& db, const char* step);
// Adds the lookup indexes a database from an older installation may lack.
void ensureLookupIndexes(Db& db);
// How many of those indexes the database lacks: each is built over its whole table, once,
// which on a large house takes long enough to tell the operator first.
int missingLookupIndexes(Db& db);

} // namespace kv
