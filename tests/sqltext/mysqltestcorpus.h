#pragma once

// Statements written by others for the server: the SQL of the server's own regression suite
// (Debian package mariadb-test-data, installed by scripts/setup), read from its .test files the way
// its test driver reads them, with the driver's own commands left out.

#include <QString>

#include <vector>

namespace mysqltestcorpus {

/// Where the package puts the suite.
QString DefaultRoot();

/// Every distinct SQL statement of the .test files under Root, in the order of the sorted file
/// paths; statements that are not valid UTF-8 are left out. Empty when Root holds no .test file.
std::vector<QString> Statements(const QString& Root);

/// Statements of one file's text, for the reader's own tests.
std::vector<QString> StatementsOfText(const QByteArray& Text);

/// Count statements of List picked without repetition by a generator seeded with Seed (all of
/// them, in order, when Count is not smaller than the list).
std::vector<QString> Sample(const std::vector<QString>& List, size_t Count, unsigned Seed);

}  // namespace mysqltestcorpus
