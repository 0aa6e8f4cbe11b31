#include "core/typedname.h"

#include "core/vlmsg.h"
#include "core/vlstrutil.h"




QString UndisguisedName(const QString& Name)
{
    // The controls go first: a blank behind a zero-width space is still a blank at the end.
    return WithoutInvisibleControls(Name).trimmed();
}

QString TypedNameQuestion(const QString& Kind, const QString& Name)
{
    const bool controls = HasInvisibleControl(Name);
    const QString bare = WithoutInvisibleControls(Name);
    const bool blanks = bare != bare.trimmed();
    const QString shown = VisibleControls(Name);
    if (controls && blanks)
        return QStringLiteral("%1「%2」の前後に空白があり、見えない文字が含まれています。空白と見えない文字を取り除きますか？")
            .arg(Kind, shown);
    if (controls)
        return QStringLiteral("%1「%2」に見えない文字が含まれています。見えない文字を取り除きますか？").arg(Kind, shown);
    if (blanks)
        return QStringLiteral("%1「%2」の前後に空白があります。空白を取り除きますか？").arg(Kind, shown);
    return QString();
}

bool ConfirmTypedName(const QString& Kind, QString& Name)
{
    if (UndisguisedName(Name).isEmpty()) {
        Name.clear();
        return true;
    }
    const QString question = TypedNameQuestion(Kind, Name);
    if (question.isEmpty())
        return true;
    switch (MsgBox(question, MB_ICONQUESTION | MB_YESNOCANCEL)) {
    case IDYES:
        Name = UndisguisedName(Name);
        return true;
    case IDNO:
        return true;
    default:
        return false;
    }
}
