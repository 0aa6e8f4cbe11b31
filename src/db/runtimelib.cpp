/*
 * Binds a shared library's functions at run time through dlopen and dlsym, reporting the first
 * failure as text.
 */
#include "db/runtimelib.h"

#include <dlfcn.h>

namespace db {

QString loadFunctions(const char* File, std::initializer_list<std::pair<const char*, void**>> Functions)
{
    void* handle = ::dlopen(File, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return QString::fromLocal8Bit(::dlerror());
    for (const auto& [name, slot] : Functions) {
        *slot = ::dlsym(handle, name);
        // On a missing name, earlier slots stay filled, this one is null and later ones are
        // untouched.
        if (!*slot)
            return QStringLiteral("%1: %2 がありません").arg(QString::fromLocal8Bit(File), QLatin1String(name));
    }
    return QString();
}

}  // namespace db
