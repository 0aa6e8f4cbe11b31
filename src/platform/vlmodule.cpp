/*
 * Resolves a function from a module file, trying the executable's folder before the build folder.
 */
#include "platform/vlmodule.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#ifndef VLM_MODULE_BUILD_DIR
#error "VLM_MODULE_BUILD_DIR (the folder the build puts modules in) is set by src/platform/CMakeLists.txt"
#endif

QFunctionPointer ModuleEntry(const QString& File, const char* Entry, QString* Error)
{
    QStringList tried;
    for (const QString& dir : {QCoreApplication::applicationDirPath(), QStringLiteral(VLM_MODULE_BUILD_DIR)}) {
        const QString path = QDir(dir).filePath(File);
        if (!QFile::exists(path))
            continue;
        // Destroying a QLibrary does not unload the module, so the returned pointer outlives this
        // local.
        QLibrary library(path);
        if (const QFunctionPointer entry = library.resolve(Entry))
            return entry;
        tried << library.errorString();
    }
    // The list is empty only when neither folder has the file; otherwise it holds one load or
    // resolve error per copy tried.
    if (Error)
        *Error = tried.isEmpty() ? QStringLiteral("%1 が見つかりません").arg(File) : tried.join(QLatin1Char('\n'));
    return nullptr;
}
