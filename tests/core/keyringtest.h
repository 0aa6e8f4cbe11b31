#pragma once

#include "platform/secretstore.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

namespace testsupport {

/// True when a secret service takes and gives back an entry (scripts/test starts one).
inline bool KeyringWorks()
{
    using platform::SecretStore;
    const QString key = QStringLiteral("\\VelmoraTestProbe");
    if (SecretStore::store(key, QStringLiteral("probe"), QStringLiteral("x")) != SecretStore::Status::Ok)
        return false;
    SecretStore::remove(key, QStringLiteral("probe"));
    return true;
}

}  // namespace testsupport

// Skips without a working secret service (fails under CI=true, like the server tests).
#define VLM_REQUIRE_KEYRING()                                                                  \
    do {                                                                                       \
        if (!testsupport::KeyringWorks()) {                                                    \
            if (testsupport::serverRequired())                                                 \
                FAIL() << "a secret service is required: "                                    \
                       << qPrintable(platform::SecretStore::lastError());                      \
            GTEST_SKIP() << "no secret service (run the tests with scripts/test)";             \
        }                                                                                      \
    } while (0)
