#pragma once

#include <QFunctionPointer>
#include <QString>

/// The entry function Entry of this program's module File (a shared object built with it),
/// looked for beside the executable and then in the build folder, where test programs in
/// folders below find it. nullptr when neither opens or has the entry; Error then tells why.
/// A module stays loaded for the rest of the run.
QFunctionPointer ModuleEntry(const QString& File, const char* Entry, QString* Error);
