#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The text of a user-defined command run once per selected object: its placeholders replaced by
// the object's name and list details. No widgets, no server.

/// True when Text is run once per selected object (it holds "&").
bool IsPerObjectCommand(const QString& Text);

/// How the values go into the statement, by where a placeholder stands in Text.
struct TCommandQuoting {
    /// Escapes a value for the inside of a single-quoted literal (the client library's
    /// escaping, which knows the session's sql_mode and character set).
    std::function<QString(const QString&)> EscapeLiteral;
    /// False under the server's NO_BACKSLASH_ESCAPES: backslashes in quoted text are plain.
    bool BackslashEscapes = true;
    /// Non-ASCII letters count as identifier characters. Only for a UTF-8 session: under cp932,
    /// sjis, gbk or big5 many characters end in an ASCII-range byte, where the server would end
    /// a bare name; in backticks it reads whole characters.
    bool NonAsciiBare = true;
};

/// Text with "&NAME" and "&0" replaced by Name, "&OWNER" by SubItems[0] (schema), "&TYPE" by
/// SubItems[1] (type name) and "&k" by SubItems[k-1] for k from 1 to SubItems.size()-1, the
/// longest such number after the "&" winning ("&12" needs 13 sub-items; with fewer it is "&1"
/// and the digit 2). Letter case is ignored, and a value put in is never searched again.
///
/// Each value is written for its place, so that no value can change the statement around it:
/// inside a '…' literal escaped by EscapeLiteral; inside "…" with `"` and (BackslashEscapes)
/// `\` doubled; inside `…` with backticks doubled; inside a comment without line breaks and
/// "*/"; anywhere else as it stands when it is made of identifier characters (A–Z a–z 0–9 _ $,
/// non-ASCII letters by NonAsciiBare), else in backticks.
QString SubstituteCommand(const QString& Text, const QString& Name, const QStringList& SubItems,
                          const TCommandQuoting& Quoting);
