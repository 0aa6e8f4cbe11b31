#include "core/shortcut.h"

#include "core/optionitem.h"

std::array<QKeySequence, C_SHORTCUT_COUNT> G_ShortCuts;

static const std::array<TShortCutDef, C_SHORTCUT_COUNT> kDefs{{
    {"ファイルメニュー", "DBCommit", "actDBCommit", "コミット(&C)", ""},
    {"ファイルメニュー", "DBRollback", "actDBRollback", "ロールバック(&R)", ""},
    {"ファイルメニュー", "DBLogon", "actDBLogon", "データベース接続(&L)", ""},
    {"ファイルメニュー", "DBLogoff", "actDBLogoff", "データベース切断(&D)", ""},
    {"ファイルメニュー", "FileExit", "actFileExit", "終了(&X)", ""},
    {"編集メニュー", "EditUndo", "actEditUndo", "元に戻す(&U)", "Ctrl+Z"},
    {"編集メニュー", "EditRedo", "actEditRedo", "やり直し(&R)", "Ctrl+Y"},
    {"編集メニュー", "EditCut", "actEditCut", "切り取り(&T)", "Ctrl+X"},
    {"編集メニュー", "EditCopy", "actEditCopy", "コピー(&C)", "Ctrl+C"},
    {"編集メニュー", "EditPaste", "actEditPaste", "貼り付け(&P)", "Ctrl+V"},
    {"編集メニュー", "EditDelete", "actEditDelete", "削除(&D)", ""},
    {"編集メニュー", "EditSelectAll", "actEditSelectAll", "すべて選択(&L)", "Ctrl+A"},
    {"編集メニュー", "EditSelectMode", "actEditSelectMode", "矩形選択モード(&B)", ""},
    {"編集メニュー", "EditFind", "actEditFind", "検索(&F)", "Ctrl+F"},
    {"編集メニュー", "EditFindNext", "actEditFindNext", "次を検索(&S)", "F3"},
    {"編集メニュー", "EditFindPrev", "actEditFindPrev", "前を検索(&P)", "Shift+F3"},
    {"編集メニュー", "EditFindClear", "actEditFindClear", "検索クリア", ""},
    {"編集メニュー", "EditReplace", "actEditReplace", "置換(&E)...", "Ctrl+R"},
    {"編集メニュー", "EditJump", "actEditJump", "行ジャンプ(&J)...", "Ctrl+G"},
    {"編集メニュー", "EditUpperCase", "actEditUpperCase", "大文字に変更", ""},
    {"編集メニュー", "EditLowerCase", "actEditLowerCase", "小文字に変更", ""},
    {"編集メニュー", "EditHanToZen", "actEditHanToZen", "全角に変換", ""},
    {"編集メニュー", "EditZenToHan", "actEditZenToHan", "半角に変換", ""},
    {"編集メニュー", "EditIndentF", "actEditIndentF", "インデント", "Shift+Ctrl+I"},
    {"編集メニュー", "EditIndentR", "actEditIndentR", "逆インデント", "Shift+Ctrl+U"},
    {"編集メニュー", "EditComment", "actEditComment", "コメント挿入/削除", "Ctrl+-"},
    {"編集メニュー", "EditFormat", "actEditFormat", "SQL整形(&O)", ""},
    {"編集メニュー", "EditMacroRec", "actEditMacroRec", "キーマクロ記録開始", "Shift+Ctrl+M"},
    {"編集メニュー", "EditMacroExec", "actEditMacroExec", "キーマクロ実行", "Shift+Ctrl+L"},
    {"編集メニュー", "EditMacroSave", "actEditMacroSave", "キーマクロの保存", ""},
    {"編集メニュー", "EditMacroLoad", "actEditMacroLoad", "キーマクロを開く", ""},
    {"編集メニュー", "EditOpen", "actEditJumpDefine", "定義情報ジャンプ", "Ctrl+O"},
    {"オブジェクトリストメニュー", "ObjectNew", "actNew", "新規作成(&N)", ""},
    {"オブジェクトリストメニュー", "ObjectOpen", "actOpen", "開く(&O)", ""},
    {"オブジェクトリストメニュー", "ObjectRename", "actRename", "名前の変更(&M)", ""},
    {"オブジェクトリストメニュー", "ObjectOpenDefine", "actOpenDefine", "定義情報を開く", ""},
    {"オブジェクトリストメニュー", "ObjectOpenSource", "actOpenSource", "ソースを開く", ""},
    {"オブジェクトリストメニュー", "ObjectOpenData", "actOpenData", "データを開く", ""},
    {"オブジェクトリストメニュー", "ObjectOpenDataTop", "actOpenDataTop", "データを開く(件数指定)", ""},
    {"オブジェクトリストメニュー", "ObjectExec", "actExec", "実行(&E)", ""},
    {"オブジェクトリストメニュー", "ObjectCompile", "actCompile", "再コンパイル(&C)", ""},
    {"オブジェクトリストメニュー", "ObjectScript", "actScript", "スクリプト出力(&S)", ""},
    {"オブジェクトリストメニュー", "ObjectPrint", "actPrint", "印刷(&P)", ""},
    {"オブジェクトリストメニュー", "ObjectCross", "actCross", "クロスリファレンス(&F)", ""},
    {"オブジェクトリストメニュー", "ObjectMatrix", "actMatrix", "マトリックス表(&M)", ""},
    {"オブジェクトリストメニュー", "ObjectGrant", "actGrant", "権限(&G)", ""},
    {"オブジェクトリストメニュー", "ObjectAnalyze", "actAnalyze", "統計情報(&A)", ""},
    {"オブジェクトリストメニュー", "ObjectComment", "actComment", "コメントチェック(&O)", ""},
    {"オブジェクトリストメニュー", "ObjectDelete", "actDelete", "削除(&D)", "Del"},
    {"オブジェクトリストメニュー", "ObjectGrep", "actGrep", "全文検索", ""},
    {"オブジェクトリストメニュー", "ObjectExport", "actExport", "エクスポート(&R)", ""},
    {"オブジェクトリストメニュー", "ObjectLoad", "actLoad", "ロード(&L)", ""},
    {"表示メニュー", "ViewSQL", "actViewSQL", "SQL実行(&S)", "Ctrl+S"},
    {"表示メニュー", "ViewScript", "actViewScript", "スクリプト実行", ""},
    {"表示メニュー", "ViewField", "actViewField", "表・列", "Ctrl+T"},
    {"表示メニュー", "ViewTemplate", "actViewTemplate", "SQLテンプレート", "Ctrl+J"},
    {"管理メニュー", "AdminUser", "actAdminUser", "ユーザー情報(&U)", ""},
    {"管理メニュー", "AdminStorage", "actAdminStorage", "テーブルスペース情報(&T)", ""},
    {"管理メニュー", "AdminSession", "actAdminSession", "セッション情報(&S)", ""},
    {"管理メニュー", "AdminLock", "actAdminLock", "ロック情報(&L)", ""},
    {"管理メニュー", "AdminDatabase", "actAdminDatabase", "データベース情報(&D)", ""},
    {"管理メニュー", "AdminServer", "actAdminServer", "サーバ情報(&S)", ""},
    {"管理メニュー", "AdminPerform", "actAdminPerform", "パフォーマンス情報(&Q)", ""},
    {"管理メニュー", "AdminReplication", "actAdminReplication", "レプリケーション情報(&M)", ""},
    {"管理メニュー", "AdminExport", "actAdminExport", "エクスポート(&E)", ""},
    {"管理メニュー", "AdminImport", "actAdminImport", "インポート(&I)", ""},
    {"管理メニュー", "AdminLoad", "actAdminLoad", "ロード(&O)", ""},
    {"ツールメニュー", "ToolCommandSetup", "actToolCommandSetup", "ユーザー定義コマンドの登録(&M)", ""},
    {"ツールメニュー", "ToolReportSetup", "actToolReportSetup", "レポート定義の登録(&R)", ""},
    {"ツールメニュー", "ViewComp", "actViewComp", "オブジェクト比較(&C)", ""},
    {"ツールメニュー", "ToolIndexAdviser", "actToolIndexAdviser", "インデックスアドバイザ(&I)", ""},
    {"ツールメニュー", "ViewSQLCatch", "actViewSQLCatch", "SQLキャッチ(&T)", ""},
    {"ツールメニュー", "ViewSQLCRUD", "actViewSQLCRUD", "テーブルアクセス表(&A)", ""},
    {"ツールメニュー", "ToolDBTest", "actToolDBTest", "DB負荷テスト(&D)", ""},
    {"ツールメニュー", "ToolOption", "actToolOption", "オプション(&P)...", ""},
    {"ツールメニュー", "ToolEditorOption", "actToolEditorOption", "エディタオプション(&E)...", ""},
    {"ツールメニュー", "ToolScriptOption", "actToolScriptOption", "スクリプト出力オプション(&S)...", ""},
}};

const std::array<TShortCutDef, C_SHORTCUT_COUNT>& ShortCutDefs()
{
    return kDefs;
}

int ShortCutIndex(const QString& name)
{
    for (int i = 0; i < C_SHORTCUT_COUNT; ++i)
        if (name == QLatin1String(kDefs[i].Action) || name == QLatin1String(kDefs[i].Value))
            return i;
    return -1;
}

namespace {
struct NamedKey {
    const char* Text;
    Qt::Key Key;
};
// The first entry for a key is the name written; Return and Enter both read as "Enter".
const NamedKey kNamedKeys[] = {
    {"BkSp", Qt::Key_Backspace}, {"Tab", Qt::Key_Tab},       {"Esc", Qt::Key_Escape},
    {"Enter", Qt::Key_Return},   {"Enter", Qt::Key_Enter},   {"Space", Qt::Key_Space},
    {"PgUp", Qt::Key_PageUp},    {"PgDn", Qt::Key_PageDown}, {"End", Qt::Key_End},
    {"Home", Qt::Key_Home},      {"Left", Qt::Key_Left},     {"Up", Qt::Key_Up},
    {"Right", Qt::Key_Right},    {"Down", Qt::Key_Down},     {"Ins", Qt::Key_Insert},
    {"Del", Qt::Key_Delete},
};
}  // namespace

QString ShortCutToText(const QKeySequence& shortCut)
{
    if (shortCut.isEmpty())
        return {};
    const QKeyCombination combo = shortCut[0];
    const Qt::KeyboardModifiers mods = combo.keyboardModifiers();
    const Qt::Key key = combo.key();
    if (key == Qt::Key_unknown || key == 0)
        return {};
    QString text;
    if (mods & Qt::ShiftModifier)
        text += QLatin1String("Shift+");
    if (mods & Qt::ControlModifier)
        text += QLatin1String("Ctrl+");
    if (mods & Qt::AltModifier)
        text += QLatin1String("Alt+");
    for (const NamedKey& k : kNamedKeys)
        if (k.Key == key)
            return text + QLatin1String(k.Text);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return text + QLatin1Char('F') + QString::number(key - Qt::Key_F1 + 1);
    return text + QKeySequence(key).toString(QKeySequence::PortableText);
}

QKeySequence TextToShortCut(const QString& text)
{
    QString rest = text.trimmed();
    if (rest.isEmpty())
        return {};
    Qt::KeyboardModifiers mods;
    // The modifier words may come in any order; the key is what follows the last of them.
    for (bool found = true; found;) {
        found = false;
        for (const auto& [word, mod] : {std::pair{"Shift+", Qt::ShiftModifier},
                                       std::pair{"Ctrl+", Qt::ControlModifier},
                                       std::pair{"Alt+", Qt::AltModifier}}) {
            const QLatin1String w(word);
            if (rest.size() > w.size() && rest.startsWith(w, Qt::CaseInsensitive)) {
                mods |= mod;
                rest = rest.mid(w.size());
                found = true;
            }
        }
    }
    int key = 0;
    for (const NamedKey& k : kNamedKeys)
        if (rest.compare(QLatin1String(k.Text), Qt::CaseInsensitive) == 0) {
            key = k.Key;
            break;
        }
    if (!key && rest.size() == 1) {
        const QChar c = rest[0].toUpper();
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            key = c.unicode();
    }
    if (!key && rest.size() >= 2 && rest[0].toUpper() == QLatin1Char('F')) {
        bool ok = false;
        const int n = rest.mid(1).toInt(&ok);
        if (ok && n >= 1 && n <= 35)
            key = Qt::Key_F1 + n - 1;
    }
    if (!key && !rest.contains(QLatin1Char('+')) && !rest.contains(QLatin1Char(',')) ) {
        const QKeySequence seq = QKeySequence::fromString(rest, QKeySequence::PortableText);
        if (seq.count() == 1 && seq[0].keyboardModifiers() == Qt::NoModifier &&
            seq[0].key() != Qt::Key_unknown)
            key = seq[0].key();
    }
    if (!key && rest == QLatin1String("+"))
        key = Qt::Key_Plus;
    if (!key)
        return {};
    return QKeySequence(QKeyCombination(mods, static_cast<Qt::Key>(key)));
}

std::vector<TOptionItem> ShortCutOptionItems()
{
    std::vector<TOptionItem> items;
    items.reserve(C_SHORTCUT_COUNT);
    for (int i = 0; i < C_SHORTCUT_COUNT; ++i) {
        TOptionItem item;
        item.Value = QString::fromLatin1(kDefs[i].Value);
        item.Kind = TOptionKind::ShortCut;
        item.Default = QString::fromLatin1(kDefs[i].Designed);
        QKeySequence& field = G_ShortCuts[i];
        item.Get = [&field] { return QVariant(ShortCutToText(field)); };
        item.Set = [&field](const QVariant& v) { field = TextToShortCut(v.toString()); };
        items.push_back(std::move(item));
    }
    return items;
}
