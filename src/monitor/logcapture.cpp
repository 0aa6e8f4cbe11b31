/*
 * Holds the steps the log-capture windows share: warning on cloud servers, running the statements
 * that switch logging, and copying the captured rows. The first two return a bool that tells the
 * caller whether to go on. For a copy, CopyRowsToClipboard settles the separator and
 * CaptureClipboardText builds the text from rows that OneLineValues has flattened.
 */
#include "monitor/logcapture.h"

#include "admin/listwindow.h"
#include "connections/fobject.h"
#include "core/imainwindow.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "db/databaseerror.h"
#include "db/query.h"
#include "ui/vlui.h"

#include <QApplication>
#include <QClipboard>
#include <QRegularExpression>

bool ExplainCloudLogs(IConnectionWindow* Owner, const QString& Text)
{
    // An Owner that is null or not a TfrmObject fails the cast and counts as no cloud server.
    auto* owner = dynamic_cast<TfrmObject*>(Owner);
    if (!owner || !(owner->IsAurora() || owner->IsRDS()))
        return false;
    MsgBox(Text, MB_ICONWARNING);
    return true;
}

bool RunLogSwitches(IConnectionWindow* Owner, const QStringList& Statements, const QString& Denied)
{
    if (!Owner)
        return false;
    try {
        for (const QString& sql : Statements)
            db::Query(Owner->dbsMain(), sql).execute();
    } catch (const db::DatabaseError& e) {
        // Only an error that ShowIfRefusal does not take as a refusal is thrown on, so callers
        // must still expect a DatabaseError.
        if (!ShowIfRefusal(Denied, e))
            throw;
        return false;
    }
    return true;
}

QString OneLine(const QString& Text)
{
    // A statement's lines end as its client wrote them: CR LF, LF alone or CR alone.
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|[\\n\\r\\x{2028}\\x{2029}]"));
    // The pattern tries CR LF before the single characters, so that pair becomes one blank and not
    // two.
    QString out = Text;
    return out.replace(lineBreak, QStringLiteral(" "));
}

TListTable OneLineValues(TListTable Table)
{
    // Table is a by-value copy, so the caller's rows keep their line breaks.
    for (QStringList& row : Table.Rows)
        for (qsizetype c = 1; c < row.size(); ++c)
            row[c] = OneLine(row[c]);
    return Table;
}

QString CaptureClipboardText(const TListTable& Table, bool Comma)
{
    const QChar separator = Comma ? u',' : u'\t';
    QString text;
    for (const QStringList& row : OneLineValues(Table).Rows) {
        QStringList cells;
        for (const QString& value : row) {
            // A statement may hold the separator itself (a tab, a comma) or a double quote: the
            // value goes in double quotes, as a spreadsheet reads a pasted field, so every row
            // keeps its columns and the statement its text.
            if (value.contains(separator) || value.contains(u'"'))
                cells << u'"' + QString(value).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
            else
                cells << value;
        }
        text += cells.join(separator) + QStringLiteral("\r\n");
    }
    return text;
}

void CopyRowsToClipboard(const TListTable& Table)
{
    bool comma = G_Option.PasteColumn == 1;
    if (G_Option.PasteDialog) {
        const int answer =
            MsgBoxWithChecks(QStringLiteral("結果をクリップボードにコピーしますか？"), MB_YESNO | MB_ICONQUESTION,
                             {TvlCheckItem{QStringLiteral("カンマ区切りにする(非チェック時はタブ区切り)"), &comma}});
        if (answer != IDYES)
            return;
    }
    // Reached only when the copy goes ahead: answering no leaves the remembered separator as it
    // was, even if the box was changed.
    G_Option.PasteColumn = comma ? 1 : 0;
    QApplication::clipboard()->setText(CaptureClipboardText(Table, comma));
    const QString done = QStringLiteral("クリップボードに出力しました。");
    if (G_Option.PasteCompDialog) {
        MsgBox(done, MB_ICONINFORMATION);
        if (MainWindow())
            MainWindow()->SetDefMessage();
    } else if (MainWindow()) {
        MainWindow()->SetStatusPanelText(2, done);
    }
}
