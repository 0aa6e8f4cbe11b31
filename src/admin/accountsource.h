#pragma once

#include "db/sqllexer.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// The source page of an account or role turned into the changes that make the account what the
// edited text says, without taking it away meanwhile: ALTER USER for its own clauses, GRANT for
// what the text adds, REVOKE for what it leaves out. An account dropped and created again is
// missing for everyone who signs in as it or holds it (a role's holders lose its privileges), and
// a creator who does not administer a role cannot even give it back. Statements are read word by
// word as the server reads them; what the user wrote runs as written where it can.

/// One change of a compile: the statement that makes it, and for a step that only adds (a grant,
/// a member, an option) the statements that take exactly that back (in order) when a later
/// statement of the compile fails. Taking back an addition leaves everyone with what they had;
/// nothing that was taken away or altered is ever given back after the fact.
struct TAccountStep {
    QString SQL;
    QStringList Undo;
};

/// The privileges an account holds on an object as the server lists them one by one (names in
/// capitals), for an object written as a statement of its text writes it ("`db`.*", "*.*",
/// "`db`.`t`", "PROCEDURE `db`.`p`"); nullopt when they cannot be told.
using TAccountHeld = std::function<std::optional<QSet<QString>>(const QString& Object)>;

struct TAccountChange {
    /// In the order that leaves nothing to give back when a step fails: first what is added
    /// (each with its undo), then the statements of the text the program does not read (as
    /// written), then the account's own clauses (one ALTER USER) and its default roles, and last
    /// what is taken away. A failure before the last part leaves what everyone holds untouched.
    std::vector<TAccountStep> Steps;
    /// Empty when the text can be applied; else why not: a statement of the account's text that
    /// the edited text leaves out and that the program cannot take back.
    QString Refusal;
};

/// The changes that turn the account User@Host (a role when Role; Host is then empty) whose
/// source text is Current into Edited; both are lists of statements, read as Options says the
/// session reads quotes. A CREATE USER or CREATE ROLE of another account is one of the statements
/// run as written. An unchanged text gives no step.
/// ALL PRIVILEGES narrowed to some of them takes away the rest by name when Held tells what ALL
/// holds there; else ALL goes and the rest is granted again.
TAccountChange BuildAccountSourceChange(const QStringList& Current, const QStringList& Edited, const QString& User,
                                        const QString& Host, bool Role, const db::detail::LexOptions& Options = {},
                                        const TAccountHeld& Held = {});

/// Of the statements SHOW GRANTS writes for User@Host (a role: Host empty), those that give
/// something to that account. SHOW GRANTS for a role also writes the grants of the roles it
/// holds, which belong to those roles, not to this one. Lines it cannot read are kept.
QStringList OwnGrantStatements(const QStringList& Lines, const QString& User, const QString& Host,
                               const db::detail::LexOptions& Options = {});

/// The IDENTIFIED clause of a CREATE USER statement as written (up to the next clause), or empty.
QString CreateUserAuthClause(const QString& Statement, const db::detail::LexOptions& Options = {});
