#include "connections/fobject.h"

#include "connections/objectcommands.h"
#include "connections/selectionwalk.h"
#include "connections/usercommandtext.h"
#include "core/imainwindow.h"
#include "core/usercmd.h"
#include "core/vldoc.h"
#include "core/vlmsg.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "ui/vlui.h"

#include <QAction>
#include <QMenu>
#include <QTreeWidget>

void TfrmObject::SetCommandList()
{
    mnuCommand->clear();
    if (FHost) {
        for (const QAction* item : FHost->CommandItems()) {
            QAction* a = mnuCommand->addAction(item->text());
            a->setData(item->data());
            a->setShortcut(item->shortcut());
            // The key is shown here and taken by the main window's item, which runs the command
            // on the current connection window: two live actions on one key would both be dead.
            a->setShortcutContext(Qt::WidgetShortcut);
            connect(a, &QAction::triggered, this, [this, a] { UserCommandClick(a); });
        }
    }
    mnuCommand->setEnabled(!mnuCommand->actions().isEmpty());
}

void TfrmObject::GetCommandValue(const QString& AName, bool& Dialog, bool& SQLWindow, bool& Error, QString& SQL)
{
    const TUserCommand command = ReadUserCommand(AName, TVLDocMissingVersion::Refused);
    Dialog = command.Dialog;
    SQLWindow = command.SQLWindow;
    Error = command.Error;
    SQL = command.SQL;
}

namespace {

const QString kDone = QStringLiteral("コマンドを実行しました。");

// A statement that failed and was not to be ignored: shown once the run has let go of the list.
struct TRunFailure {
    QString Message;
    QString Statement;
};

void ShowRunFailure(const TRunFailure& Failure)
{
    MsgBox(Failure.Message + QStringLiteral("\n\n") + Failure.Statement, MB_ICONERROR);
}

void RunInSQLWindow(QObject* Owner, const QString& Text)
{
    if (!G_RunInSQLWindow)
        throw std::logic_error("the SQL window is not part of this program");
    G_RunInSQLWindow(Owner, Text);
}

}  // namespace

void TfrmObject::UserCommandClick(const QAction* Sender)
{
    if (!Sender)
        return;
    const QString name = Sender->data().toString();
    bool dialog = false;
    bool sqlWindow = false;
    bool ignoreError = false;
    QString sql;
    // The menu was built from the files as they were; one that went bad since (removed, made
    // unreadable, rewritten in a form this program cannot read) is told, never run half-read.
    const auto unusable = [&name](const QString& Why) {
        MsgBox(QStringLiteral("ユーザー定義コマンド「%1」を実行できません。\n%2\n\nファイル: %3")
                   .arg(name, Why, VLDocPath(TVLDocKind::UserCmd, name)),
               MB_ICONERROR);
    };
    try {
        GetCommandValue(name, dialog, sqlWindow, ignoreError, sql);
    } catch (const std::exception& e) {
        unusable(QString::fromStdString(e.what()));
        return;
    }
    if (sql.trimmed().isEmpty()) {
        unusable(QStringLiteral("ファイルに実行する SQL がありません。"));
        return;
    }
    if (dialog && MsgBox(name + QStringLiteral(" を実行しますか？"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;

    // ExecuteSQL and the walk show the wait cursor while statements run, not under the messages.
    try {
        if (!IsPerObjectCommand(sql)) {
            if (sqlWindow) {
                RunInSQLWindow(this, sql);
                return;
            }
            try {
                ExecuteSQL(sql);
            } catch (const db::DatabaseError& e) {
                if (!ignoreError) {
                    ShowRunFailure({e.message(), sql});
                    return;
                }
            }
            MsgBox(kDone, MB_ICONINFORMATION);
            return;
        }

        if (SelectedRowCount(lstObject) == 0)
            return;
        TCommandQuoting quoting;
        quoting.BackslashEscapes = FConnection->backslashEscapes();
        quoting.NonAsciiBare = FConnection->codec().isUtf8();
        // Escaped in the session's character set and read back: the escaping adds only
        // backslashes or quotes before whole characters, so the text encodes to those bytes.
        quoting.EscapeLiteral = [this](const QString& Value) {
            return FConnection->decode(FConnection->escape(FConnection->encode(Value)));
        };
        int done = 0;
        int failed = 0;
        bool finished = true;
        const TListCommand busy(this);
        try {
            TSelectionWalk walk(lstObject, FHost);
            finished = walk.Pass(
                [&](QTreeWidgetItem* row) {
                    QStringList subItems;
                    for (int c = 1; c < row->columnCount(); ++c)
                        subItems << row->text(c);
                    QString statement;
                    try {
                        statement = SubstituteCommand(sql, ObjectItem(row).Name, subItems, quoting);
                        if (sqlWindow)
                            RunInSQLWindow(this, statement);
                        else
                            ExecuteSQL(statement);
                    } catch (const db::DatabaseError& e) {
                        if (!ignoreError)
                            throw TRunFailure{e.message(), statement.isEmpty() ? sql : statement};
                        ++failed;
                        return TWalkOutcome::KeepSelected;
                    }
                    ++done;
                    return TWalkOutcome::Done;
                },
                true);
        } catch (const TRunFailure& failure) {
            ShowRunFailure(failure);
            return;
        }
        if (finished && failed == 0) {
            if (!sqlWindow)
                MsgBox(kDone, MB_ICONINFORMATION);
            return;
        }
        // Stopped by Esc, or errors ignored: what was done, never plain success.
        MsgBox(QStringLiteral("%1\n実行: %2 件\nエラー: %3 件\n未処理: %4 件")
                   .arg(finished ? QStringLiteral("コマンドの実行を終了しました。")
                                 : QStringLiteral("コマンドの実行を中断しました。"))
                   .arg(done)
                   .arg(failed)
                   .arg(SelectedRowCount(lstObject) - failed),
               MB_ICONINFORMATION);
    } catch (const std::exception& e) {
        ShowException(e);
    }
}
