#include "connections/recreatejournal.h"

#include "core/vlstrutil.h"
#include "db/connectparams.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QJsonArray Array(const QStringList& List)
{
    QJsonArray out;
    for (const QString& s : List)
        out.append(s);
    return out;
}

QStringList List(const QJsonValue& Value)
{
    QStringList out;
    for (const QJsonValue& v : Value.toArray())
        out << v.toString();
    return out;
}

const char* const C_KINDS[] = {"trigger", "own key", "reference", "grant"};

}  // namespace

QByteArray TRecreateJournal::ToJson() const
{
    QJsonArray dependents;
    for (const TRecreateDependent& d : Dependents)
        dependents.append(QJsonObject{{QStringLiteral("kind"), QLatin1String(C_KINDS[d.Kind])},
                                      {QStringLiteral("schema"), d.Schema},
                                      {QStringLiteral("table"), d.Table},
                                      {QStringLiteral("names"), Array(d.Names)},
                                      {QStringLiteral("objects"), Array(d.Objects)},
                                      {QStringLiteral("add"), Array(d.Add)}});
    return QJsonDocument(QJsonObject{{QStringLiteral("schema"), Schema},
                                     {QStringLiteral("table"), Table},
                                     {QStringLiteral("backup"), Backup},
                                     {QStringLiteral("dependents"), dependents}})
        .toJson();
}

std::optional<TRecreateJournal> TRecreateJournal::FromJson(const QByteArray& Json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(Json);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    TRecreateJournal j;
    j.Schema = o.value(QStringLiteral("schema")).toString();
    j.Table = o.value(QStringLiteral("table")).toString();
    j.Backup = o.value(QStringLiteral("backup")).toString();
    if (j.Table.isEmpty() || j.Backup.isEmpty())
        return std::nullopt;
    for (const QJsonValue& v : o.value(QStringLiteral("dependents")).toArray()) {
        const QJsonObject d = v.toObject();
        TRecreateDependent dep;
        const QString kind = d.value(QStringLiteral("kind")).toString();
        int k = 0;
        while (k < 4 && kind != QLatin1String(C_KINDS[k]))
            ++k;
        if (k == 4)
            return std::nullopt;
        dep.Kind = TRecreateDependent::TKind(k);
        dep.Schema = d.value(QStringLiteral("schema")).toString();
        dep.Table = d.value(QStringLiteral("table")).toString();
        dep.Names = List(d.value(QStringLiteral("names")));
        dep.Objects = List(d.value(QStringLiteral("objects")));
        dep.Add = List(d.value(QStringLiteral("add")));
        j.Dependents.push_back(std::move(dep));
    }
    return j;
}

QStringList PutBackStatements(const TRecreateJournal& Journal, const TRecreateDependent& Dependent,
                              const std::vector<TDependentPlace>& Places)
{
    bool whole = true;
    for (const TDependentPlace p : Places)
        whole &= p == TDependentPlace::OnTable;
    if (whole)
        return {};
    const auto qualified = [](const QString& Schema, const QString& Name) {
        return QuoteIdentifierIfNeeded(Schema) + u'.' + QuoteIdentifierIfNeeded(Name);
    };
    QStringList out;
    for (size_t i = 0; i < Places.size() && i < size_t(Dependent.Names.size()); ++i) {
        const QString& name = Dependent.Names[qsizetype(i)];
        const TDependentPlace place = Places[i];
        switch (Dependent.Kind) {
        case TRecreateDependent::Trigger:
            if (place != TDependentPlace::Missing)
                out << QStringLiteral("drop trigger ") + qualified(Dependent.Schema, name);
            break;
        case TRecreateDependent::OwnKey:
            if (place != TDependentPlace::Missing)
                out << QStringLiteral("alter table ")
                           + qualified(Journal.Schema, place == TDependentPlace::OnTable ? Journal.Table : Journal.Backup)
                           + QStringLiteral(" drop foreign key ") + QuoteIdentifierIfNeeded(name);
            break;
        case TRecreateDependent::Reference:
            // A referencing table's keys go back in one statement that also puts its indexes
            // in their places: every one of them comes off first.
            if (place != TDependentPlace::Missing)
                out << QStringLiteral("alter table ") + qualified(Dependent.Schema, Dependent.Table)
                           + QStringLiteral(" drop foreign key ") + QuoteIdentifierIfNeeded(name);
            break;
        case TRecreateDependent::Grant:
            break;  // a grant given again changes nothing that is there
        }
    }
    return out << Dependent.Add;
}

QString RecreateJournalPath(const QString& Folder, const QString& Server, const QString& Schema, const QString& Table)
{
    const QByteArray key = (Server + u'\n' + Schema + u'\n' + Table).toUtf8();
    return Folder + QStringLiteral("recreate-")
           + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex()) + QStringLiteral(".json");
}

QString RecreateJournalServer(const db::ConnectParams& Params)
{
    return Params.host.isEmpty() || Params.host == QLatin1String("localhost") ? QStringLiteral("socket:") + Params.socket
                                                                              : Params.host + u':' + QString::number(Params.port);
}

std::vector<TRecreateJournal> RecreateJournals(const QString& Folder, const QString& Server)
{
    std::vector<TRecreateJournal> out;
    const QDir dir(Folder);
    for (const QString& name : dir.entryList({QStringLiteral("recreate-*.json")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        std::optional<TRecreateJournal> journal = TRecreateJournal::FromJson(file.readAll());
        // A file is named after its server, schema and table: one of another server's names
        // another file.
        if (journal && QFileInfo(RecreateJournalPath(Folder, Server, journal->Schema, journal->Table)).fileName() == name)
            out.push_back(std::move(*journal));
    }
    return out;
}
