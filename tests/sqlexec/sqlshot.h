#pragma once

#include "db/connection.h"
#include "db/connectparams.h"
#include "ui/fakes.h"

#include <functional>
#include <initializer_list>

class TfrmSQL;

// What the screenshot programs of the SQL window and its frames share. They are not tests: each
// runs under xvfb-run with the sandbox's settings in the environment (eval "$(scripts/sandbox
// env)") and the output file as argument.

/// The sandbox's administrator from that environment, on Database ("" for none).
db::ConnectParams ShotParams(const QString& Database);

/// A stand-in connection window with a session of its own on Login's database that reports the
/// server's version.
class ShotConnection : public FakeConnection {
public:
    explicit ShotConnection(const QString& Login);
    db::Connection& dbsMain() override { return FConn; }
    int DBVer() const override { return FVer; }

private:
    db::Connection FConn;
    int FVer = 0;
};

/// The run of an SQL window picture: Setup makes Database (its first statements drop and create
/// it), an SQL window on it comes up maximised in a fake main window with the user's options and
/// the keyword list, Drive puts the statement in and runs it, and the main window's picture goes
/// to the file argv[1]. Database is dropped again afterwards. Returns the program's exit code.
int ShootSQLWindow(int argc, char** argv, const QString& Database, std::initializer_list<const char*> Setup,
                   const std::function<void(TfrmSQL*)>& Drive);
