#pragma once

#include "db/sqllexer.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

/// The source tab's statements for a table, cut so that a re-creation can run them beside the
/// table under a temporary name first: a typo then stops the run before anything has moved.
struct TRecreateSource {
    /// A constraint taken out of the CREATE because its name is unique per schema (a foreign
    /// key; a check where the server keeps check names per schema): the table still holds one
    /// of that name while the new table is made. It is added to the table after the swap.
    struct TMovedKey {
        /// Its name as written; empty when the text gives none.
        QString Name;
        bool Foreign = true;
        /// The ALTER that adds it to the table, as the user wrote it.
        QString Add;
    };
    /// The statements that make and change the table, on the temporary name, in their order.
    std::vector<QStringList> Make;
    std::vector<TMovedKey> Moved;
    /// The statements about anything else, as written, for after the swap.
    std::vector<QStringList> Others;
    /// Whether one of the statements is the CREATE TABLE of the table.
    bool Creates = false;
    /// The CREATE's columns that take a written value (not computed ones), their names unquoted.
    QStringList Columns;
};

/// Cuts Statements (the source as the execution window would run it, one entry a statement) for a
/// re-creation of Schema.Table beside it under the name Temporary. A CREATE TABLE, CREATE INDEX
/// or ALTER TABLE of the table (named with or without its schema) is turned onto Schema.Temporary;
/// the CREATE loses its foreign keys (and, with ChecksPerSchema, its named checks), and where the
/// server would have made an index for such a key itself, a plain index of the key's name and
/// columns stands in its place, so that the keys come out in the same order once the key is
/// added. Quotes are read as Options say.
TRecreateSource SplitRecreationSource(const std::vector<QStringList>& Statements, const QString& Schema, const QString& Table,
                                      const QString& Temporary, bool ChecksPerSchema,
                                      const db::detail::LexOptions& Options = {});

/// A source edit that ALTER TABLE can make on the table where it stands, as the statements that
/// make it: nothing when the table must be made anew. Shown is the source as the window wrote it,
/// Edited the user's (each a statement as the execution window runs it). A CREATE TABLE changed
/// line for line (a column's line, a table option's line) is one ALTER TABLE modifying those; a
/// statement the user rewrote in place of a shown one of its kind (the comment's ALTER TABLE, an
/// index's CREATE INDEX) replaces it; a statement added runs as written. An empty list: nothing
/// changed.
std::optional<std::vector<QStringList>> SourceEditAsAlter(const std::vector<QStringList>& Shown,
                                                          const std::vector<QStringList>& Edited, const QString& Schema,
                                                          const QString& Table, const db::detail::LexOptions& Options = {});
