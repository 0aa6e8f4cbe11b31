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

namespace {

// The order's triggers, group by group where each group's first stood, in the order that makes
// their action order.
QList<int> TriggersInReplayOrder(const QList<int>& Order, const QList<TScriptOrderItem>& Items,
                                 const TScriptDependencies& Dependencies, QSet<int>* WithoutOrderClause)
{
    QStringList groups;
    QHash<QString, QList<int>> members;
    for (const int i : Order) {
        if (Items[i].ObjectType != otTrigger)
            continue;
        const auto it = Dependencies.Triggers.constFind(ScriptObjectKey(Items[i].Database, Items[i].Name));
        if (it == Dependencies.Triggers.cend())
            continue;
        const QString group = ScriptObjectKey(Items[i].Database, it->Group);
        if (!members.contains(group))
            groups << group;
        members[group] << i;
    }
    if (groups.isEmpty())
        return Order;
    const auto orderOf = [&](int i) { return Dependencies.Triggers.value(ScriptObjectKey(Items[i].Database, Items[i].Name)); };
    QHash<QString, QList<int>> replayed;
    for (const QString& group : groups) {
        QList<int> inAction = members[group];
        std::stable_sort(inAction.begin(), inAction.end(),
                         [&](int a, int b) { return orderOf(a).ActionOrder < orderOf(b).ActionOrder; });
        QList<TTriggerOrder> triggers;
        for (const int i : inAction) {
            triggers << orderOf(i);
        }
        const QList<int> replay = TriggerReplayOrder(triggers);
        QList<int>& out = replayed[group];
        if (replay.isEmpty()) {
            out = inAction;
            if (WithoutOrderClause)
                for (const int i : inAction)
                    if (orderOf(i).Clause != TTriggerClause::None)
                        WithoutOrderClause->insert(i);
        } else {
            for (const int n : replay)
                out << inAction[n];
        }
    }
    QList<int> result;
    QSet<QString> placed;
    for (const int i : Order) {
        const auto it = Items[i].ObjectType == otTrigger
                            ? Dependencies.Triggers.constFind(ScriptObjectKey(Items[i].Database, Items[i].Name))
                            : Dependencies.Triggers.cend();
        if (it == Dependencies.Triggers.cend()) {
            result << i;
            continue;
        }
        const QString group = ScriptObjectKey(Items[i].Database, it->Group);
        if (!placed.contains(group)) {
            placed.insert(group);
            result << replayed[group];
        }
    }
    return result;
}

}  // namespace

QList<int> ScriptWritingOrder(const QList<TScriptOrderItem>& Items, const TScriptDependencies& Dependencies,
                              QSet<int>* WithoutOrderClause)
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
    return TriggersInReplayOrder(order, Items, Dependencies, WithoutOrderClause);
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

QList<int> TriggerReplayOrder(const QList<TTriggerOrder>& Triggers)
{
    // A state is the set made so far (in
    // action order, which every step keeps); a step is right when the clause puts the trigger
    // where the action order has it among those made. States that lead nowhere are remembered.
    const int n = int(Triggers.size());
    if (n == 0 || n > 24)
        return {};
    QHash<QString, int> at;
    for (int i = 0; i < n; ++i)
        at.insert(Triggers[i].Name, i);
    const auto fits = [&](quint32 made, int t) {
        const TTriggerOrder& trigger = Triggers[t];
        if (trigger.Clause == TTriggerClause::None)
            return (made >> t) == 0;  // nothing made after it
        const auto it = at.constFind(trigger.Target);
        if (it == at.cend() || !(made & (1u << *it)))
            return false;
        const int x = *it;
        if (trigger.Clause == TTriggerClause::Follows) {
            if (x >= t)
                return false;
            for (int s = x + 1; s < t; ++s)
                if (made & (1u << s))
                    return false;
            return true;
        }
        if (x <= t)
            return false;
        for (int s = t + 1; s < x; ++s)
            if (made & (1u << s))
                return false;
        return true;
    };
    QSet<quint32> dead;
    QList<int> path;
    const quint32 all = n == 32 ? ~0u : (1u << n) - 1;
    const std::function<bool(quint32)> walk = [&](quint32 made) {
        if (made == all)
            return true;
        if (dead.contains(made))
            return false;
        for (int t = 0; t < n; ++t) {
            if ((made & (1u << t)) || !fits(made, t))
                continue;
            path << t;
            if (walk(made | (1u << t)))
                return true;
            path.removeLast();
        }
        dead.insert(made);
        return false;
    };
    return walk(0) ? path : QList<int>();
}

namespace {

// Position after a quoted run that starts at From (a backtick, quote or double quote).
qsizetype AfterQuoted(const QString& Text, qsizetype From)
{
    const QChar q = Text[From];
    for (qsizetype i = From + 1; i < Text.size(); ++i) {
        if (Text[i] == u'\\' && q != u'`') {
            ++i;
            continue;
        }
        if (Text[i] == q) {
            if (i + 1 < Text.size() && Text[i + 1] == q) {
                ++i;
                continue;
            }
            return i + 1;
        }
    }
    return Text.size();
}

}  // namespace

QPair<TTriggerClause, QString> TriggerOrderClause(const QString& CreateText)
{
    static const QRegularExpression forEachRow(QStringLiteral("\\Gfor\\s+each\\s+row\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression clause(QStringLiteral("\\G\\s*(follows|precedes)\\s+(`(?:[^`]|``)*`|[^\\s`]+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    for (qsizetype i = 0; i < CreateText.size();) {
        const QChar c = CreateText[i];
        if (c == u'`' || c == u'\'' || c == u'"') {
            i = AfterQuoted(CreateText, i);
            continue;
        }
        const bool wordStart = i == 0 || !(CreateText[i - 1].isLetterOrNumber() || CreateText[i - 1] == u'_');
        if (wordStart && (c == u'f' || c == u'F')) {
            const QRegularExpressionMatch m = forEachRow.match(CreateText, i);
            if (m.hasMatch()) {
                const QRegularExpressionMatch k = clause.match(CreateText, m.capturedEnd());
                if (!k.hasMatch())
                    return {TTriggerClause::None, QString()};
                QString name = k.captured(2);
                if (name.startsWith(u'`'))
                    name = name.mid(1, name.size() - 2).replace(QStringLiteral("``"), QStringLiteral("`"));
                return {k.captured(1).compare(QLatin1String("follows"), Qt::CaseInsensitive) == 0 ? TTriggerClause::Follows
                                                                                                    : TTriggerClause::Precedes,
                        name};
            }
        }
        ++i;
    }
    return {TTriggerClause::None, QString()};
}

QString TriggerTextWithoutOrderClause(const QString& Text)
{
    // The clause is a line of its own after the "on … for each row" line of the writer.
    static const QRegularExpression line(QStringLiteral("(for each row *\\r?\\n)(?:follows|precedes) [^\\r\\n]*\\r?\\n"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString out = Text;
    const QRegularExpressionMatch m = line.match(out);
    if (m.hasMatch())
        out.replace(m.capturedStart(), m.capturedLength(), m.captured(1));
    return out;
}
