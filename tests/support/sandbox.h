#pragma once

#include <QString>
#include <QStringList>

namespace testsupport {

/// Where the sandbox server listens, from the environment that scripts/test sets.
struct SandboxServer {
    QString host;
    int port = 0;
    QString socket;
    QString user;
    QString password;
    bool available = false;
};

SandboxServer sandbox();

/// Runs the script file FileName with the server's command-line client (an argument list, the
/// file as its input, the password in the environment) on Database of Server; the client's
/// output when it fails, else empty. Options go before the database's name (--comments keeps
/// the comments of a routine's body, which the client drops by default).
QString RunClientScript(const SandboxServer& Server, const QString& FileName, const QString& Database,
                        const QStringList& Options = {});

/// True under CI=true, where a missing server is a failure, never a skip.
bool serverRequired();

}  // namespace testsupport

// Skips the test when no sandbox server is configured (fails instead under CI=true).
#define VLM_REQUIRE_SERVER()                                                                 \
    do {                                                                                     \
        if (!testsupport::sandbox().available) {                                             \
            if (testsupport::serverRequired())                                               \
                FAIL() << "the sandbox server is required (run the tests with scripts/test)"; \
            GTEST_SKIP() << "no sandbox server (run the tests with scripts/test)";           \
        }                                                                                    \
    } while (0)
