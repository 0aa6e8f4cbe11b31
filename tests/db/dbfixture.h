#pragma once

#include "db/connection.h"
#include "db/connectparams.h"
#include "support/server.h"

/// Connects to the sandbox server and works in a scratch database of its own (vlm_db_<random>).
class DbTest : public testsupport::ScratchDatabaseTest {
protected:
    DbTest() : ScratchDatabaseTest("vlm_db") {}
    void SetUp() override;
    void TearDown() override;

    /// The sandbox's address and login, without a database.
    static db::ConnectParams serverParams();
    /// serverParams() with the scratch database.
    db::ConnectParams params() const;
    /// A login of its own for TCP on 127.0.0.1 (created once per test, dropped in TearDown),
    /// allowed SELECT and INSERT on the scratch database only. Empty params without a port.
    db::ConnectParams tcpUserParams(const QString& password);
    /// A second session on the scratch database.
    std::unique_ptr<db::Connection> secondConnection() const;

    db::Connection m_conn;
    QString m_tcpUser;
};
