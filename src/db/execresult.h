#pragma once

#include <QtGlobal>

namespace db {

/// What a statement without rows reports.
struct ExecResult {
    quint64 affectedRows = 0;  ///< rows matched by UPDATE (found rows), inserted or deleted
    quint64 insertId = 0;      ///< the AUTO_INCREMENT value generated, 0 when none
    unsigned warningCount = 0;
};

}  // namespace db
