#include "connections/scriptorder.h"

#include "core/vlconst.h"

#include <QRegularExpression>

#include <algorithm>
#include <functional>

QString ScriptObjectKey(const QString& Database, const QString& Name)
{
    return Database + u'\x1f' + Name;
}

TScriptStage ScriptStageOf(const TScriptOrderItem& Item, const TScriptDependencies& Dependencies)
{
    switch (Item.ObjectType) {
    case otTable:
        return Dependencies.Sequences.contains(ScriptObjectKey(Item.Database, Item.Name)) ? TScriptStage::Sequence
                                                                                           : TScriptStage::Table;
    case otIndex:
    case otInvisibleIndex:
    case otConstraint:
        return TScriptStage::TablePart;
    case otProcedure:
    case otFunction:
        return TScriptStage::Routine;
    case otView:
        return TScriptStage::View;
    case otTrigger:
        return TScriptStage::Trigger;
    default:
        return TScriptStage::Other;
    }
}

QList<int> ScriptWritingOrder(const QList<TScriptOrderItem>& Items, const TScriptDependencies& Dependencies)
{
    constexpr int stages = int(TScriptStage::Other) + 1;
    QList<int> byStage[stages];
    for (int i = 0; i < Items.size(); ++i)
        byStage[int(ScriptStageOf(Items[i], Dependencies))] << i;

    QList<int> order;
    order.reserve(Items.size());
    for (const QList<int>& stage : byStage) {
        // Depth first in the given order: each item after the items of its stage it needs. An
        // item met again while its own needs are being written closes a cycle and waits for
        // nothing more.
        QHash<QString, int> at;
        for (const int i : stage)
            at.insert(ScriptObjectKey(Items[i].Database, Items[i].Name), i);
        QSet<int> done;
        QSet<int> open;
        const std::function<void(int)> place = [&](int i) {
            if (done.contains(i) || open.contains(i))
                return;
            open.insert(i);
            const auto needs = Dependencies.Needs.constFind(ScriptObjectKey(Items[i].Database, Items[i].Name));
            if (needs != Dependencies.Needs.cend()) {
                // The needs in the given order of the items, not the hash's.
                QList<int> first;
                for (const QString& key : *needs) {
                    const auto it = at.constFind(key);
                    if (it != at.cend() && *it != i)
                        first << *it;
                }
                std::sort(first.begin(), first.end());
                for (const int n : first)
                    place(n);
            }
            open.remove(i);
            done.insert(i);
            order << i;
        };
        for (const int i : stage)
            place(i);
    }
    return order;
}

namespace {

QString UnquotedUnionName(QString Name)
{
    Name = Name.trimmed();
    if (Name.size() >= 2 && Name.startsWith(u'`') && Name.endsWith(u'`'))
        return Name.mid(1, Name.size() - 2).replace(QStringLiteral("``"), QStringLiteral("`"));
    return Name;
}

}  // namespace

QList<QPair<QString, QString>> MergeUnionTables(const QString& CreateText, const QString& Database)
{
    // A name: in backticks (doubled inside) or bare, optionally after a schema and a dot.
    static const QString part = QStringLiteral("(?:`(?:[^`]|``)*`|[^\\s,.()`]+)");
    static const QRegularExpression unionList(QStringLiteral("\\bUNION\\s*=?\\s*\\(((?:\\s*%1(?:\\s*\\.\\s*%1)?\\s*,?)*)\\)")
                                                  .arg(part),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression name(QStringLiteral("(%1)(?:\\s*\\.\\s*(%1))?").arg(part));
    QList<QPair<QString, QString>> out;
    const QRegularExpressionMatch m = unionList.match(CreateText);
    if (!m.hasMatch())
        return out;
    for (auto it = name.globalMatch(m.captured(1)); it.hasNext();) {
        const QRegularExpressionMatch n = it.next();
        if (n.captured(2).isEmpty())
            out.append(qMakePair(Database, UnquotedUnionName(n.captured(1))));
        else
            out.append(qMakePair(UnquotedUnionName(n.captured(1)), UnquotedUnionName(n.captured(2))));
    }
    return out;
}

bool ViewDefinitionReads(const QString& Definition, const QString& Database, const QString& Name)
{
    const auto quoted = [](QString s) { return u'`' + s.replace(QStringLiteral("`"), QStringLiteral("``")) + u'`'; };
    const QString qualified = quoted(Database) + u'.' + quoted(Name);
    // A column reference (`db`.`t`.`c`) names its table the same way, which is as good.
    return Definition.contains(qualified);
}
