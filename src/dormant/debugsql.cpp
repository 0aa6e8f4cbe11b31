/*
 * Builds the texts that a debug session sends to the server's debugging package and turns the
 * answers into data a window can show. A run attaches, synchronises and then continues step by
 * step; each continue reports a position, which ReconcileStack applies to the call stack and
 * RuntimeLogText prints. Variable names travel from the name query through DecodeUtf16BE and
 * VariableNameLines, and edited values go back through AssignmentStatement. The functions share no
 * state and work on their arguments alone; ReconcileStack changes the stack it is given.
 */
#include "dormant/debugsql.h"

#include "core/vlstrutil.h"
#include "dormant/depthlist.h"

#include <QRegularExpression>
#include <QStringDecoder>

static QString Lines(std::initializer_list<const char16_t*> Parts)
{
    QStringList out;
    for (const char16_t* p : Parts)
        out << QString::fromUtf16(p);
    return out.join(u'\n');
}

QString DebugSynchronizeSQL()
{
    // The timeout of 600 replaces the 10 that DebugAttachSQL sets on the same session, so the
    // short limit holds only until the target has synchronised.
    return Lines({u"DECLARE", u"  RUNTIME_INFO DBMS_DEBUG.RUNTIME_INFO;", u"BEGIN",
                  u"  :RET := DBMS_DEBUG.SYNCHRONIZE(RUNTIME_INFO, 14);", u"  DBMS_DEBUG.DEFAULT_TIMEOUT := 600;", u"END;"});
}

QString DebugContinueSQL()
{
    // RUNTIME_INFO is a record local to the block, so each field is copied to an output parameter
    // of its own. The added INFO_ constants choose what the package reports: stack depth,
    // breakpoint and line.
    return Lines({u"DECLARE", u"  RUNTIME_INFO DBMS_DEBUG.RUNTIME_INFO;", u"  RESULT BINARY_INTEGER;", u"BEGIN",
                  u"  :RET := DBMS_DEBUG.CONTINUE(RUNTIME_INFO, :FLAG, DBMS_DEBUG.INFO_GETSTACKDEPTH + "
                  u"DBMS_DEBUG.INFO_GETBREAKPOINT + DBMS_DEBUG.INFO_GETLINEINFO);",
                  u"  :LINE := RUNTIME_INFO.LINE#;", u"  :TERMINATED := RUNTIME_INFO.TERMINATED;",
                  u"  :BREAKPOINT := RUNTIME_INFO.BREAKPOINT;", u"  :STACKDEPTH := RUNTIME_INFO.STACKDEPTH;",
                  u"  :INTDEPTH := RUNTIME_INFO.INTERPRETERDEPTH;", u"  :REASON := RUNTIME_INFO.REASON;",
                  u"  :NAMESPACE := RUNTIME_INFO.PROGRAM.NAMESPACE;", u"  :NAME := RUNTIME_INFO.PROGRAM.NAME;",
                  u"  :OWNER := RUNTIME_INFO.PROGRAM.OWNER;", u"  :DBLINK := RUNTIME_INFO.PROGRAM.DBLINK;", u"END;"});
}

QString DebugSetBreakpointSQL()
{
    // PINFO stays unfilled, which the package takes as the unit now executing. A breakpoint can
    // therefore be set only in the unit where the target has stopped.
    return Lines({u"DECLARE", u"  PINFO DBMS_DEBUG.PROGRAM_INFO;", u"BEGIN",
                  u"  :RET := DBMS_DEBUG.SET_BREAKPOINT(PINFO, :LINENUM, :BREAK);", u"END;"});
}

QString DebugDeleteBreakpointSQL()
{
    return Lines({u"BEGIN", u"  :RET := DBMS_DEBUG.DELETE_BREAKPOINT(:BREAK);", u"END;"});
}

QString DebugShowBreakpointsSQL()
{
    return QStringLiteral(" DECLARE sListing  VARCHAR2(4000); BEGIN DBMS_DEBUG.SHOW_BREAKPOINTS(sListing); "
                          ":LISTING := sListing; END;");
}

QString DebugSourceSQL()
{
    // A package and its body share owner and name, so the specification types are left out to keep
    // the two texts from mixing. The order by LINE makes row i of the result source line i + 1.
    return QStringLiteral("SELECT TEXT FROM ALL_SOURCE WHERE OWNER = :OWNER AND NAME = :NAME AND TYPE NOT IN "
                          "('PACKAGE', 'TYPE') ORDER BY LINE");
}

QString DebugGetValueByPackageSQL()
{
    return Lines({u"DECLARE", u"  PHND DBMS_DEBUG.PROGRAM_INFO;", u"BEGIN", u"  PHND.NAMESPACE := :NAMESPACE;",
                  u"  PHND.NAME := :OBJNAME;", u"  PHND.OWNER := :SCHEMA;",
                  u"  :RET := DBMS_DEBUG.GET_VALUE(:VALNAME, PHND, :PVAR);", u"END;"});
}

QString DebugGetValueByFrameSQL()
{
    return Lines({u"BEGIN", u"  :RET := DBMS_DEBUG.GET_VALUE(:VALNAME, :FRAME, :PVAR);", u"END;"});
}

QString DebugSetValueByPackageSQL()
{
    return Lines({u"DECLARE", u"  PHND DBMS_DEBUG.PROGRAM_INFO;", u"BEGIN", u"  PHND.NAMESPACE := :NAMESPACE;",
                  u"  PHND.NAME := :OBJNAME;", u"  PHND.OWNER := :SCHEMA;",
                  u"  :RET := DBMS_DEBUG.SET_VALUE(PHND, :STATEMENT);", u"END;"});
}

QString DebugSetValueByFrameSQL()
{
    return Lines({u"BEGIN", u"   :RET := DBMS_DEBUG.SET_VALUE(:FRAME, :STATEMENT);", u"END;"});
}

// Newer servers get the arguments and then the declared variables, each in an inner query because
// the arms of a UNION ALL cannot be ordered on their own. A double quote is appended to every name
// there, since VariableNameLines splits at it. An unnamed argument at position 0 is a function's
// result and is listed as _return.
QString DebugVariableNamesSQL(int DBVer, bool WithSubProgram)
{
    if (DBVer < 120000)
        return QStringLiteral("SELECT PIECE FROM SYS.ORA_KGLR7_IDL_CHAR WHERE OWNER = :OWNER AND NAME = :NAME AND PART > 0");
    return QStringLiteral("SELECT NAME FROM (SELECT (CASE WHEN (ARGUMENT_NAME IS NULL AND POSITION = 0) THEN '_return' "
                          "ELSE ARGUMENT_NAME END) || '\"' AS NAME FROM ALL_ARGUMENTS WHERE OWNER = :OWNER ")
        + (WithSubProgram ? QStringLiteral("AND PACKAGE_NAME = :NAME AND OBJECT_NAME = :SUBNAME ")
                          : QStringLiteral("AND OBJECT_NAME = :NAME "))
        + QStringLiteral("ORDER BY SEQUENCE) UNION ALL SELECT NAME FROM (SELECT NAME || '\"' AS NAME FROM ALL_IDENTIFIERS "
                         "WHERE OWNER = :OWNER AND OBJECT_NAME = :NAME AND TYPE = 'VARIABLE' AND USAGE = "
                         "'DECLARATION'ORDER BY LINE, COL)");
}

// These statements carry their values in the text instead of in parameters, so Serial must pass
// through QuoteString to become a literal.
QStringList DebugAttachSQL(int OutputBuf, const QString& Serial)
{
    return {QStringLiteral("BEGIN DBMS_OUTPUT.ENABLE(") + QString::number(OutputBuf) + QStringLiteral("); END;"),
            QStringLiteral("BEGIN DBMS_DEBUG.DEFAULT_TIMEOUT := 10; END;"),
            QStringLiteral("BEGIN DBMS_DEBUG.ATTACH_SESSION(") + QuoteString(Serial) + QStringLiteral("); END;")};
}

QString DebugDetachSQL()
{
    return QStringLiteral("BEGIN DBMS_DEBUG.DETACH_SESSION; END;");
}

QString DebugKeepAliveSQL()
{
    return QStringLiteral("SELECT 1 FROM DUAL");
}

// An integer of the whole trimmed text, or Default.
static int IntOr(const QString& Text, int Default)
{
    bool ok = false;
    const int n = Text.trimmed().toInt(&ok);
    return ok ? n : Default;
}

TBreakpoints ParseBreakpointListing(const QString& Listing)
{
    TBreakpoints out;
    for (const QString& raw : Listing.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        // This sentence stands for an empty listing, so reading ends here.
        if (line == QLatin1String("No breakpoints currently set"))
            break;
        const qsizetype dot = line.indexOf(u'.');
        const QString rest = dot < 0 ? line : line.mid(dot + 1);
        // A freed slot keeps its number in the listing but gets no entry. Positions in the result
        // therefore differ from breakpoint numbers; use nBreakpointNo.
        if (rest.trimmed() == QLatin1String("unused"))
            continue;
        TBreakpoint bp;
        bp.nBreakpointNo = IntOr(dot < 0 ? QString() : line.left(dot), -1);
        const qsizetype comma = rest.indexOf(u',');
        bp.sProgramName = (comma < 0 ? rest : rest.left(comma)).trimmed();
        const QString where = comma < 0 ? QString() : rest.mid(comma + 1);
        // Searched only behind the comma, so a program whose name contains "Line" does not match.
        const qsizetype at = where.indexOf(QLatin1String("Line"));
        if (at >= 0) {
            const QString after = where.mid(at + 4);
            const qsizetype bracket = after.indexOf(u'[');
            bool ok = false;
            const int n = bracket < 0 ? 0 : after.left(bracket).trimmed().toInt(&ok);
            // Server lines count from 1 and rows from 0. Without a bracket or a readable number,
            // ok is false and nLine stays -1.
            if (ok)
                bp.nLine = n - 1;
        }
        out.push_back(bp);
    }
    return out;
}

QString StripSourceRow(const QString& Text)
{
    // The pair is tested first; testing for LF alone would leave the CR in the row. One line break
    // at most is removed.
    if (Text.endsWith(QLatin1String("\r\n")))
        return Text.chopped(2);
    if (Text.endsWith(u'\n'))
        return Text.chopped(1);
    return Text;
}

QString BreakpointKey(const TRInfo& Info, int Row)
{
    // Row counts like TBreakpoint::nLine, one less than TRInfo::Line for the same place. The unit
    // is part of the key because the same row occurs in many units.
    return Info.PRG_Name + Info.PRG_Owner + Info.PRG_DBLink + QString::number(Row);
}

// The report names only the unit on top, so the frames below are kept, cut or filled in. From 3
// entries to depth 1, entries 2 and 1 go and entry 0 takes the reported unit. From 1 entry to
// depth 4, two unknown frames are added and then the reported unit.
bool ReconcileStack(TDepthList& Depth, const TRInfo& Info)
{
    const int n = Depth.Count();
    const int d = Info.StackDepth;
    if (n > d) {
        // Deleting from the top keeps the remaining indexes valid, and the test for i >= 0 ends
        // the loop should the depth be negative.
        for (int i = n - 1; i >= d && i >= 0; --i)
            Depth.Delete(i);
        if (Depth.Count() > 0) {
            Depth.SetSchema(Depth.Count() - 1, Info.PRG_Owner);
            Depth.SetObjectName(Depth.Count() - 1, Info.PRG_Name);
        }
        return true;
    }
    if (n < d) {
        const QString unknown = QStringLiteral("<不明>");
        for (int i = n; i < d - 1; ++i)
            Depth.Add(1, unknown, unknown);
        Depth.Add(Info.PRG_Namespace, Info.PRG_Owner, Info.PRG_Name);
        return true;
    }
    // With both depths 0 there is no top frame; last would be -1 and GetSchema would throw.
    if (n == 0)
        return false;
    const int last = n - 1;
    // Same depth and same unit: only the line has moved, so the loaded source still fits.
    if (Depth.GetSchema(last) == Info.PRG_Owner && Depth.GetObjectName(last) == Info.PRG_Name)
        return false;
    Depth.SetSchema(last, Info.PRG_Owner);
    Depth.SetObjectName(last, Info.PRG_Name);
    return true;
}

QString RuntimeLogText(const TRInfo& Info, const TDepthList& Depth)
{
    QStringList lines{QStringLiteral("<プログラム実行情報>"),
                      QStringLiteral("Namespace  : ") + QString::number(Info.PRG_Namespace),
                      QStringLiteral("Program    : ") + Info.PRG_Name,
                      QStringLiteral("Owner      : ") + Info.PRG_Owner,
                      QStringLiteral("DBLink     : ") + Info.PRG_DBLink,
                      QStringLiteral("Line       : ") + QString::number(Info.Line),
                      QStringLiteral("Terminated : ") + QString::number(Info.Terminated),
                      QStringLiteral("Breakpoint : ") + QString::number(Info.Breakpoint),
                      QStringLiteral("StackDepth : ") + QString::number(Info.StackDepth),
                      QStringLiteral("Reason     : ") + QString::number(Info.Reason),
                      QStringLiteral("<コールスタック情報>")};
    // Entry 0 is left out of the log. The indent shows the depth: entry 1 gets two blanks, entry 2
    // four.
    for (int i = 1; i < Depth.Count(); ++i)
        lines << QString(2 * i, u' ') + Depth.GetSchema(i) + u'.' + Depth.GetObjectName(i);
    return lines.join(u'\n');
}

QString DecodeUtf16BE(const QByteArray& Bytes)
{
    QStringDecoder decoder(QStringConverter::Utf16BE);
    // Clearing the lowest bit rounds the length down to whole 16-bit units, so 7 bytes are decoded
    // as 6.
    return decoder.decode(Bytes.left(Bytes.size() & ~qsizetype(1)));
}

QStringList VariableNameLines(const QString& Joined)
{
    QStringList out;
    // Splitting the joined text keeps a name whole even when it was cut between two rows. A"B"
    // splits into A, B and an empty rest, which is dropped.
    for (const QString& line : Joined.split(u'"')) {
        const QString name = line.trimmed();
        if (!name.isEmpty())
            out << name;
    }
    return out;
}

void SplitPackageFrame(const QString& Frame, QString& Schema, QString& Object)
{
    // Only the first dot counts: A.B.C gives schema A and object B.C.
    const qsizetype dot = Frame.indexOf(u'.');
    Schema = dot < 0 ? QString() : Frame.left(dot);
    Object = dot < 0 ? Frame : Frame.mid(dot + 1);
}

QString AssignmentStatement(const QString& Name, const QString& Value)
{
    // The value goes in as a PL/SQL expression, just as it was typed, so a string needs its own
    // quotes.
    const QString value = Value.isEmpty() || Value == QLatin1String("(null)") ? QStringLiteral("NULL") : Value;
    return QuoteIdentifierIfNeeded(Name) + QStringLiteral(" := ") + value + u';';
}

QString SetValueMessage(int Result, bool ByPackage)
{
    switch (Result) {
    case drIllegalValue:
        return QStringLiteral("指定した値を設定できません。");
    case drNullValue:
        return QStringLiteral("変数はNOT NULLで指定されているため、NULLは設定できません。");
    case drValueMalformed:
        return QStringLiteral("値が正しくありません。 ");
    case drOtherError:
        return QStringLiteral("エラーが発生しました。 ");
    case drNoScalar:
        return QStringLiteral("代入文をスカラーに変換できません。");
    case drUnknownValue:
        return ByPackage ? QStringLiteral("その変数には値を設定できません。")
                         : QStringLiteral("その変数に値を書き込むことはできません。");
    default:
        // Success ends here, but so do results without a wording, such as drTimeout. An empty
        // message is thus no proof that the value was set.
        return {};
    }
}

bool SetValueStopsSearch(int Result)
{
    // drUnknownValue is missing from this list on purpose of the search: another namespace may
    // still hold the variable.
    return Result == drSuccess || Result == drIllegalValue || Result == drNullValue || Result == drValueMalformed
        || Result == drOtherError || Result == drNoScalar;
}

QString VariableNotFoundText()
{
    return QStringLiteral("(変数名が正しくないか、現フレームから参照できません)");
}

QString DebugErrorWarning(const QStringList& ErrorLines)
{
    // The heading ends with a line break and each line brings one in front, so one blank line
    // separates the two.
    QString text = QStringLiteral("デバッグ実行時にエラーが発生しました。\r\nデバッグ実行画面を終了します。\r\n");
    for (const QString& line : ErrorLines)
        text += QStringLiteral("\r\n") + line;
    return text;
}

QStringList DebugErrorLines(const QString& Text)
{
    // CR LF comes first in the pattern so that the pair counts as one break. An empty text gives
    // an empty list.
    QStringList lines = Text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // A final line break ends the last line; it starts no empty one.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool IsDebugEndError(const QString& Message)
{
    // Searched for anywhere in the message, since an Oracle error text can hold several stacked
    // errors.
    return Message.contains(QLatin1String("ORA-06543"));
}
