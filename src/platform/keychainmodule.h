#pragma once

// The keychain library lives in a module of its own (velmora_keychain.so beside the program),
// opened when a password is first stored, read or removed: the first window keeps none, and the
// library was one more to load and relocate at every start. This interface carries only Qt Core
// types.

#include <QString>

/// What the keychain library answered about one job, in the store's own terms.
struct TKeychainAnswer {
    enum class TResult {
        NoAnswer,   ///< the job did not end within the time allowed
        Ok,
        NotFound,   ///< the library found no entry (it says so for a locked one too)
        NoBackend,  ///< no secret service, or none the library can use
        Other,      ///< another error; ErrorText tells which (a missing bus ends up here)
        Failed,     ///< the service refused or failed
    };
    TResult Result = TResult::NoAnswer;
    QString ErrorText;
    QString Text;  ///< a read's password
};

class IKeychainModule {
public:
    enum class TJob { Write, Read, Delete };
    virtual ~IKeychainModule() = default;
    /// Runs one job on entry Key of Service to its end in a local event loop that takes no user
    /// input, for at most TimeoutMs; Text is the password a Write keeps. The library is never
    /// allowed to fall back to keeping the password in clear text.
    virtual TKeychainAnswer Run(TJob Job, const QString& Service, const QString& Key, const QString& Text,
                                int TimeoutMs) = 0;
};

/// The file name of the module and of its entry point, for the module's own source.
#define VLM_KEYCHAIN_MODULE_FILE "velmora_keychain.so"
#define VLM_KEYCHAIN_MODULE_ENTRY "VelmoraKeychainModule"
