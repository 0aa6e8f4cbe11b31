#pragma once

#include <QList>
#include <QString>

#include <vector>

// The parts of the object comparison that need no window: the catalog query of a side, the
// pairing of the two sides' objects and the removal of database qualifiers from scripts.

/// One object of one comparison side, as its catalog row gives it.
struct TCompEntry {
    QString SchemaName;
    QString ObjectName;
    /// "TABLE", "INDEX", "VIEW", "PROCEDURE", "FUNCTION" or "TRIGGER".
    QString ObjectType;
    /// The table of an index or trigger; a routine's parameter signature; empty otherwise.
    QString ParentObject;
};

/// The object type codes a comparison covers, in the order of the catalog query.
const QList<int>& CompObjectTypes();

/// The catalog query of a side over the kinds Types (empty: all six). With a database, every
/// kind's condition compares against the one parameter :DB, which the caller binds. Each select
/// gives the type name, object name, database and extra key; a routine's extra key is its
/// parameter modes, names and types, each in parameter order. MariaDB (told by the server's
/// version text) also lists its system-versioned tables as tables.
QString BuildCatalogQuery(const QList<int>& Types, bool WithDatabase, bool MariaDB = false);

/// The key two entries match on: type, name, extra key and, unless SchemaFree, database.
QString CompMatchKey(const TCompEntry& Entry, bool SchemaFree);

/// A pair of entries found on both sides (indexes into the two lists).
struct TCompPair {
    int Index1;
    int Index2;
};

/// Pairs Side1 with Side2 by CompMatchKey: each side-1 entry from the last to the first takes
/// the last not yet taken side-2 entry of its key. Only1 and Only2 get the unpaired entries of
/// each side in their order. Linear in the sizes of the lists.
std::vector<TCompPair> PairCompEntries(const QList<TCompEntry>& Side1, const QList<TCompEntry>& Side2,
                                       bool SchemaFree, std::vector<int>* Only1, std::vector<int>* Only2);

/// Script with the qualifiers naming Database removed: the name (bare or in backticks, letter
/// case ignored) directly followed by "." and an identifier, where it does not itself follow a
/// ".". Literals, comments and other identifiers keep every occurrence of the name.
QString RemoveSchemaQualifiers(const QString& Script, const QString& Database);
