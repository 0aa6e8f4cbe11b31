#pragma once

// Statements written by others for the server: the SQL of the server's own regression suite
// (Debian package mariadb-test-data, installed by scripts/setup), read from its .test files the way
// its test driver reads them, with the driver's own commands left out.

#include <QString>
#include <QStringList>

#include <vector>

namespace mysqltestcorpus {

/// Where the package puts the suite.
QString DefaultRoot();

/// The .test files under Root, sorted; empty when it holds none.
QStringList Files(const QString& Root);

/// Every distinct SQL statement of the .test files listed, in their order; statements that are
/// not valid UTF-8 are left out.
std::vector<QString> Statements(const QStringList& Files);

/// Statements of one file's text, for the reader's own tests.
std::vector<QString> StatementsOfText(const QByteArray& Text);

/// Count statements of List picked without repetition by a generator seeded with Seed (all of
/// them, in order, when Count is not smaller than the list).
std::vector<QString> Sample(const std::vector<QString>& List, size_t Count, unsigned Seed);

}  // namespace mysqltestcorpus
