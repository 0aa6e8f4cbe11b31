#include "sqltext/vlerrpos.h"

void LocateSQLErrorToken(ISQLErrorEditor& Editor, int FirstLine, int LastLine, const QString& ErrorText)
{
    Q_UNUSED(ErrorText);
    // A selection means the user ran only that part; moving it would lose what they chose.
    if (!Editor.SelText().isEmpty())
        return;
    Editor.MultiLineSelect(FirstLine, LastLine);
}
