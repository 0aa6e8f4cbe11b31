#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

struct st_mysql;

// Setting up and checking server tests through the client library itself, so that the setup
// never goes through the code a test is about.
namespace testsupport {

/// Cells of a result as text; a NULL is an empty optional.
using Rows = std::vector<std::vector<std::optional<QString>>>;

/// A session on the sandbox server as its administrator (over the socket when there is one),
/// in utf8mb4. Error() tells why the connection or the last statement failed.
class AdminSession {
public:
    explicit AdminSession(const QString& Database = QString());
    ~AdminSession();
    AdminSession(const AdminSession&) = delete;
    AdminSession& operator=(const AdminSession&) = delete;

    bool IsOpen() const { return m_mysql != nullptr; }
    QString Error() const { return m_error; }
    /// Runs one statement and drops any result; the server's message, or empty.
    QString Exec(const QString& Sql);
    /// The rows of a query (none on an error, which Error() then tells).
    Rows Query(const QString& Sql);
    /// The first column of the first row; empty when there is none or on an error.
    QString Value(const QString& Sql);
    /// Value as a quoted string literal, escaped by the client library.
    QString Literal(const QString& Value) const;
    /// The client library's handle, for what the methods above do not cover.
    st_mysql* Handle() const { return m_mysql; }

private:
    /// Sends Sql; false with Error() set when the session or the statement failed.
    bool Run(const QString& Sql);

    st_mysql* m_mysql = nullptr;
    QString m_error;
};

/// A database of the test's own on the sandbox server, `<Prefix>_<random>`, created by the
/// constructor and dropped by the destructor (a failed drop fails the test).
class ScratchDatabase {
public:
    explicit ScratchDatabase(const QString& Prefix);
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    QString Name() const { return m_name; }
    /// Why the database could not be made; empty when it exists.
    QString Error() const { return m_error; }

private:
    QString m_name;
    QString m_error;
    bool m_created = false;
};

/// The fixture of a test on a scratch database: skips without a sandbox server (fails under
/// CI=true), makes the database in SetUp and drops it in TearDown. A derived SetUp calls this
/// one first and returns when IsSkipped() or HasFatalFailure().
class ScratchDatabaseTest : public ::testing::Test {
protected:
    explicit ScratchDatabaseTest(const char* Prefix) : m_prefix(QString::fromLatin1(Prefix)) {}
    void SetUp() override;
    void TearDown() override;

    /// A session of the administrator on the scratch database, opened on first use (a failed
    /// open fails the test; its statements then answer with the error).
    AdminSession& Server();

    /// The scratch database's name.
    QString m_database;

private:
    QString m_prefix;
    std::optional<ScratchDatabase> m_scratch;
    std::unique_ptr<AdminSession> m_server;
};

}  // namespace testsupport
