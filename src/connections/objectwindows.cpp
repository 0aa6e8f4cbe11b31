#include "connections/objectwindows.h"

#include "core/vlconst.h"
#include "core/vlfileutil.h"

#include <QBuffer>
#include <QHash>
#include <QStringList>

#include <cstring>

static QHash<QString, TObjectWindowClass>& Classes()
{
    static QHash<QString, TObjectWindowClass> classes;
    return classes;
}

void RegisterObjectWindowClass(const QString& ClassName, const TObjectWindowClass& Class)
{
    Classes().insert(ClassName, Class);
}

void UnregisterObjectWindowClass(const QString& ClassName)
{
    Classes().remove(ClassName);
}

const TObjectWindowClass* FindObjectWindowClass(const QString& ClassName)
{
    const auto it = Classes().constFind(ClassName);
    return it == Classes().constEnd() ? nullptr : &it.value();
}

bool IsWindowAbort(const std::exception& E)
{
    return std::strcmp(E.what(), "aborted") == 0;
}

static QHash<QString, TObjectScriptPreparer>& Preparers()
{
    static QHash<QString, TObjectScriptPreparer> preparers;
    return preparers;
}

void RegisterObjectScriptPreparer(const QString& ClassName, const TObjectScriptPreparer& Preparer)
{
    Preparers().insert(ClassName, Preparer);
}

QStringList SchemasWithSeveral(const QList<TObjectScriptArgs>& Objects)
{
    QHash<QString, int> counts;
    QStringList schemas;
    for (const TObjectScriptArgs& a : Objects) {
        const int before = counts.value(a.Database);
        const int now = before + (a.ObjectName.isEmpty() ? 2 : 1);
        counts[a.Database] = now;
        if (before < 2 && now >= 2)
            schemas << a.Database;
    }
    return schemas;
}

std::vector<std::shared_ptr<void>> PrepareObjectScripts(TfrmObject& Owner, const QList<TObjectScriptArgs>& Objects)
{
    QStringList order;
    QHash<QString, QList<TObjectScriptArgs>> byClass;
    for (const TObjectScriptArgs& a : Objects) {
        const QString name = ObjectScriptClassName(a.ObjectType);
        if (!byClass.contains(name))
            order << name;
        byClass[name].append(a);
    }
    std::vector<std::shared_ptr<void>> held;
    for (const QString& name : order) {
        const auto prepare = Preparers().constFind(name);
        // A preparer serves only the writer it was registered with.
        const TObjectWindowClass* cls = FindObjectWindowClass(name);
        if (prepare == Preparers().constEnd() || !*prepare || !cls || !cls->GetScript)
            continue;
        try {
            if (std::shared_ptr<void> h = (*prepare)(Owner, byClass.value(name)))
                held.push_back(std::move(h));
        } catch (...) {
            // Only a shortcut: each script is then read on its own, and reports its own failure.
        }
    }
    return held;
}

QString ObjectWindowClassName(int ObjectType)
{
    switch (ObjectType) {
    case otLoginDatabase:
    case otDatabase:
        return QStringLiteral("TfrmDatabase");
    case otTable:
        return QStringLiteral("TfrmTable");
    case otIndex:
        return QStringLiteral("TfrmIndex");
    case otView:
        return QStringLiteral("TfrmView");
    case otProcedure:
    case otFunction:
        return QStringLiteral("TfrmSource");
    case otTrigger:
        return QStringLiteral("TfrmTrigger");
    case otConstraint:
        return QStringLiteral("TfrmConst");
    case otTablespace:
        return QStringLiteral("TfrmTBS");
    default:
        return QString();
    }
}

QString ObjectScriptClassName(int ObjectType)
{
    switch (ObjectType) {
    case otUser:
    case otUserAccount:
        return QStringLiteral("TfrmUser");
    // The table window's invisible indexes are scripted as any other index.
    case otInvisibleIndex:
        return QStringLiteral("TfrmIndex");
    case otResourceGroups:
    case otResourceGroup:
        return QStringLiteral("TfrmResourceGroup");
    default:
        return ObjectWindowClassName(ObjectType);
    }
}

void WriteScriptText(QIODevice& Stream, const QString& Text)
{
    if (qobject_cast<QBuffer*>(&Stream)) {
        Stream.write(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2);
        return;
    }
    Stream.write(GetTextEncoding().Encode(Text));
}
