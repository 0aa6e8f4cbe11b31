/*
 * Opens the network module on first use and keeps its interface pointer or error text until exit.
 */
#include "core/netmodule.h"

#include "platform/vlmodule.h"

namespace {
struct TLoaded {
    INetModule* Module = nullptr;
    QString Error;
};

const TLoaded& Loaded()
{
    // Initialised once, so a failed open is remembered and not retried.
    static const TLoaded loaded = [] {
        TLoaded l;
        // The cast must match the entry point's real signature; nothing checks it.
        if (const QFunctionPointer entry = ModuleEntry(QStringLiteral(VLM_NET_MODULE_FILE), VLM_NET_MODULE_ENTRY, &l.Error))
            l.Module = reinterpret_cast<INetModule* (*)()>(entry)();
        return l;
    }();
    return loaded;
}
}  // namespace

INetModule* NetModule()
{
    return Loaded().Module;
}

QString NetModuleError()
{
    return Loaded().Error;
}
