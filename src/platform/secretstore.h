#pragma once

#include <QString>

namespace platform {

/// Passwords kept in the desktop's secret service (through the keychain library, in its module
/// platform/keychainmodule.h, opened at the first call), one entry per settings
/// value: the entry's key is the registry path of the value's key and the value name
/// ("\Software\Kestrine\VLM24\EXPORT\Pass"). The settings store itself never holds them.
///
/// The calls are synchronous: each runs a local event loop until the secret service answers.
/// When no secret service can be reached the calls report NoService, and the store remembers
/// that for the rest of the run so later calls answer at once; callers then simply do not
/// keep the password. A module that cannot be opened makes every call Failed, lastError() saying
/// why. Interface thread only.
class SecretStore {
public:
    enum class Status {
        Ok,          ///< done (read: the password was found)
        NotFound,    ///< read/remove: no entry under that key (for a read: the secret
                     ///< service itself said it holds none, locked or not)
        NoService,   ///< no secret service is running or reachable
        Failed,      ///< the service refused or failed; see lastError()
    };

    /// The service name the entries are filed under ("VLM24").
    static QString serviceName();
    /// Files later entries under another service name (keeps test runs apart from each other).
    static void setServiceName(const QString& name);
    /// The entry key of a settings value: its key path, a backslash and the value name.
    static QString entryKey(const QString& keyPath, const QString& valueName);

    static Status store(const QString& keyPath, const QString& valueName, const QString& password);
    /// Reads into `password` (left empty unless the result is Ok). An entry the service has but
    /// does not give (a locked collection), or whose absence it does not confirm, is Failed.
    static Status read(const QString& keyPath, const QString& valueName, QString* password);
    /// Removes the entry; NotFound when there was none.
    static Status remove(const QString& keyPath, const QString& valueName);

    /// True when the last read of the entry in this run failed with Failed (the service
    /// refused, or the keyring is locked): the password is then unknown, not absent, and a
    /// caller must not take its empty field for a cleared password. A later read that
    /// succeeds or finds nothing, a store or a remove of the entry clears it.
    static bool readFailed(const QString& keyPath, const QString& valueName);

    /// Makes every read fail with Failed and `why` without asking the service (a non-empty
    /// `why`), as a refusing or locked keyring does; an empty `why` ends it. For tests.
    static void setReadFailureForTesting(const QString& why);

    /// Opens the module from File in place of the program's own, for a test that needs it
    /// missing; takes effect only before the first call of the run.
    static void setModuleFileForTesting(const QString& File);

    /// False once a call found no secret service in this run.
    static bool serviceKnownMissing();
    /// The message of the last failed call, or empty.
    static QString lastError();
    /// Forgets a missing service found earlier (tests that start one later).
    static void resetServiceState();
};

}  // namespace platform
