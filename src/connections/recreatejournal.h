#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace db {
struct ConnectParams;
}

/// Something that hangs on a table and is moved across while the table is re-created, with the
/// statements that put it on the table as the run writes them (a trigger's body byte for byte).
struct TRecreateDependent {
    enum TKind { Trigger, OwnKey, Reference, Grant };
    TKind Kind = Trigger;
    /// Triggers and keys: their schema; a reference: its table's schema.
    QString Schema;
    /// A reference: the table that holds it.
    QString Table;
    /// Triggers and keys: their names (a referencing table's keys go back together); grants:
    /// "grantee|privilege".
    QStringList Names;
    /// For the user, one a name.
    QStringList Objects;
    /// The statements that put it on the table.
    QStringList Add;
};

/// Where a dependent's name is found after a stopped re-creation.
enum class TDependentPlace { OnTable, OnBackup, Missing };

/// What a re-creation moves across, written before its first statement and removed after its
/// last: a run that a kill stops still leaves it, and the next open of the table reads it.
struct TRecreateJournal {
    QString Schema;
    QString Table;
    QString Backup;
    std::vector<TRecreateDependent> Dependents;

    QByteArray ToJson() const;
    /// Null for a text that is not a journal.
    static std::optional<TRecreateJournal> FromJson(const QByteArray& Json);
};

/// The statements that put Dependent back on the journal's table, its names found at Places (one
/// a name): off the backup or the table first where needed, so that what goes back is the
/// definition written in the journal. Empty when everything is on the table.
QStringList PutBackStatements(const TRecreateJournal& Journal, const TRecreateDependent& Dependent,
                              const std::vector<TDependentPlace>& Places);

/// The journal's file for a table of a server (Server: the connection's address, as
/// RecreateJournalServer gives it), in Folder.
QString RecreateJournalPath(const QString& Folder, const QString& Server, const QString& Schema, const QString& Table);

/// The address of a connection's server that names its journals.
QString RecreateJournalServer(const db::ConnectParams& Params);

/// The journals in Folder that re-creations on Server left, in the order of their file names.
std::vector<TRecreateJournal> RecreateJournals(const QString& Folder, const QString& Server);
