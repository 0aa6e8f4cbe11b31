#pragma once

#include <QString>

/// What error marking needs of an SQL editor; the editor control implements it.
class ISQLErrorEditor {
public:
    virtual ~ISQLErrorEditor() = default;
    virtual QString SelText() const = 0;
    /// Selects the whole lines SP to EP (0-based), as a drag over the line-number margin does.
    virtual void MultiLineSelect(int SP, int EP) = 0;
};

/// Shows the user which statement failed before the error message appears: selects the
/// statement's lines FirstLine to LastLine (0-based editor lines) unless the user has a
/// selection of their own, which is kept. The error text is not interpreted: every failure of
/// the statement is marked the same way.
void LocateSQLErrorToken(ISQLErrorEditor& Editor, int FirstLine, int LastLine, const QString& ErrorText);
