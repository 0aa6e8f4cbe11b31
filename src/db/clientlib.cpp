#include "db/clientlib.h"

#include "db/databaseerror.h"
#include "db/runtimelib.h"

#include <errmsg.h>

#ifndef VLM_CLIENT_LIBRARY
#error "VLM_CLIENT_LIBRARY (the client library's file name) is set by src/db/CMakeLists.txt"
#endif

namespace db {

static ClientLibrary load()
{
    ClientLibrary lib;
#define VLM_CLIENT_ENTRY(name) VLM_RUNTIME_FUNCTION(lib, name)
    const QString error = loadFunctions(VLM_CLIENT_LIBRARY, {VLM_CLIENT_FUNCTIONS(VLM_CLIENT_ENTRY)});
#undef VLM_CLIENT_ENTRY
    if (!error.isEmpty())
        throw DatabaseError(CR_UNKNOWN_ERROR, QStringLiteral("HY000"),
                            QStringLiteral("クライアントライブラリを読み込めません: ") + error);
    // mysql_init would do this on the first connection, but not under a lock of ours: two threads
    // opening their first connections at once would both run it.
    if (lib.mysql_server_init(0, nullptr, nullptr) != 0)
        throw DatabaseError(CR_UNKNOWN_ERROR, QStringLiteral("HY000"),
                            QStringLiteral("クライアントライブラリを初期化できません。"));
    return lib;
}

std::atomic<const ClientLibrary*> detail::g_client{nullptr};

const ClientLibrary& detail::loadClient()
{
    // A throwing initialiser leaves the static uninitialised: the next call tries again.
    static const ClientLibrary lib = load();
    g_client.store(&lib, std::memory_order_release);
    return lib;
}

ClientThread::ClientThread()
{
    if (client().mysql_thread_init() != 0)
        throw DatabaseError(CR_UNKNOWN_ERROR, QStringLiteral("HY000"),
                            QStringLiteral("クライアントライブラリにスレッドを登録できません。"));
}

ClientThread::~ClientThread()
{
    client().mysql_thread_end();
}

}  // namespace db
