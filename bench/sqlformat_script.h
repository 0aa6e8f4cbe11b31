#pragma once

#include <QString>

// A deterministic MySQL script of about `bytes` UTF-8 bytes: queries with joins, conditions,
// grouping and CASE, inserts, updates, deletes, line and block comments, quoted literals and
// backtick names; one statement per line, each ended by a semicolon.
QString GenerateMySQLScript(qsizetype bytes);

// `count` statements of the same mix.
QString GenerateMySQLStatements(int count);

// `count` statements as code completion parses them: comments stripped, lines joined by CR LF,
// a mix of joined queries, updates and deletes that the lenient parser takes without an error.
// Each statement names two tables (queries) or one.
QString GenerateParserStatements(int count, int* tableCount);
