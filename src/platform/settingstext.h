#pragma once

#include "platform/settingsstore.h"

#include <QByteArray>
#include <QString>

#include <memory>

// Pieces of the store's text-export reader that the settings transfer file reads with too, so
// both read a quoted text or a hex list the same way.
namespace platform::detail {

/// Names of keys and values compare without case, as the registry's do.
bool sameName(const QString& a, const QString& b);
/// Reads a quoted text starting at s[pos] == '"'; pos ends after the closing quote.
bool readQuoted(const QString& s, qsizetype& pos, QString& out);
/// Reads a comma-separated list of two-digit hex bytes (line continuations already joined).
bool readHex(const QString& text, QByteArray& out);
/// A deep copy of a key with its values and subkeys.
std::unique_ptr<SettingsKey> clone(const SettingsKey& key);

}  // namespace platform::detail
