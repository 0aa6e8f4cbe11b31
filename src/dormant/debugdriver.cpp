#include "dormant/debugdriver.h"

#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/dataset.h"
#include "db/query.h"

#include <QVariant>

namespace {

using TBinds = QList<QPair<QString, QVariant>>;

class TConnectionDebugDriver : public IDebugDriver {
public:
    explicit TConnectionDebugDriver(const db::ConnectParams& Params) : FParams(Params) {}

    bool Connected() const override { return FConnection.isOpen(); }
    void Connect() override { FConnection.open(FParams); }
    void Execute(const QString& SQL) override { FConnection.execute(SQL); }

    int Synchronize() override { return Run(DebugSynchronizeSQL(), {{QStringLiteral("RET"), 0}}).value(0).toInt(); }

    int Continue(int Flag, TRInfo& Info) override
    {
        const QStringList outs{QStringLiteral("RET"),        QStringLiteral("LINE"),      QStringLiteral("TERMINATED"),
                               QStringLiteral("BREAKPOINT"), QStringLiteral("STACKDEPTH"), QStringLiteral("INTDEPTH"),
                               QStringLiteral("REASON"),     QStringLiteral("NAMESPACE"),  QStringLiteral("NAME"),
                               QStringLiteral("OWNER"),      QStringLiteral("DBLINK")};
        TBinds binds{{QStringLiteral("FLAG"), Flag}};
        for (const QString& name : outs)
            binds.append({name, name == QLatin1String("NAME") || name == QLatin1String("OWNER")
                                        || name == QLatin1String("DBLINK")
                                    ? QVariant(QString())
                                    : QVariant(0)});
        const QVariantList v = Run(DebugContinueSQL(), binds, outs);
        Info.Line = v[1].toInt();
        Info.Terminated = v[2].toInt();
        Info.Breakpoint = v[3].toInt();
        Info.StackDepth = v[4].toInt();
        Info.InterpreterDepth = v[5].toInt();
        Info.Reason = v[6].toInt();
        Info.PRG_Namespace = v[7].toInt();
        Info.PRG_Name = v[8].toString();
        Info.PRG_Owner = v[9].toString();
        Info.PRG_DBLink = v[10].toString();
        return v[0].toInt();
    }

    int SetBreakpoint(int LineNum, int& Break) override
    {
        const QVariantList v = Run(DebugSetBreakpointSQL(),
                                   {{QStringLiteral("RET"), 0}, {QStringLiteral("LINENUM"), LineNum}, {QStringLiteral("BREAK"), 0}},
                                   {QStringLiteral("RET"), QStringLiteral("BREAK")});
        Break = v[1].toInt();
        return v[0].toInt();
    }

    int DeleteBreakpoint(int Break) override
    {
        return Run(DebugDeleteBreakpointSQL(), {{QStringLiteral("RET"), 0}, {QStringLiteral("BREAK"), Break}}).value(0).toInt();
    }

    QString ShowBreakpoints() override
    {
        return Run(DebugShowBreakpointsSQL(), {{QStringLiteral("LISTING"), QString()}}, {QStringLiteral("LISTING")})
            .value(0)
            .toString();
    }

    QStringList SourceRows(const QString& Owner, const QString& Name) override
    {
        db::Query query(FConnection, DebugSourceSQL());
        query.setParam(QStringLiteral("OWNER"), Owner);
        query.setParam(QStringLiteral("NAME"), Name);
        const std::unique_ptr<db::DataSet> ds = query.open();
        ds->fetchAll();
        QStringList rows;
        for (qsizetype r = 0; r < ds->recordCount(); ++r)
            rows << ds->value(r, 0).toString();
        return rows;
    }

    int GetValueByFrame(int Frame, const QString& ValName, QString& Value) override
    {
        return GetValue(DebugGetValueByFrameSQL(), {{QStringLiteral("FRAME"), Frame}}, ValName, Value);
    }

    int GetValueByPackage(int NameSpace, const QString& ObjName, const QString& Schema, const QString& ValName,
                          QString& Value) override
    {
        return GetValue(DebugGetValueByPackageSQL(),
                        {{QStringLiteral("NAMESPACE"), NameSpace}, {QStringLiteral("OBJNAME"), ObjName},
                         {QStringLiteral("SCHEMA"), Schema}},
                        ValName, Value);
    }

    int SetValueByFrame(int Frame, const QString& Statement) override
    {
        return Run(DebugSetValueByFrameSQL(), {{QStringLiteral("RET"), 0}, {QStringLiteral("FRAME"), Frame},
                                               {QStringLiteral("STATEMENT"), Statement}})
            .value(0)
            .toInt();
    }

    int SetValueByPackage(int NameSpace, const QString& ObjName, const QString& Schema, const QString& Statement) override
    {
        return Run(DebugSetValueByPackageSQL(),
                   {{QStringLiteral("NAMESPACE"), NameSpace}, {QStringLiteral("OBJNAME"), ObjName},
                    {QStringLiteral("SCHEMA"), Schema}, {QStringLiteral("RET"), 0}, {QStringLiteral("STATEMENT"), Statement}})
            .value(0)
            .toInt();
    }

    QList<QByteArray> VariableNames(const QString& SQL, const QMap<QString, QString>& Params) override
    {
        db::Query query(FConnection, SQL);
        for (auto it = Params.begin(); it != Params.end(); ++it)
            query.setParam(it.key(), it.value());
        const std::unique_ptr<db::DataSet> ds = query.open();
        ds->fetchAll();
        QList<QByteArray> rows;
        for (qsizetype r = 0; r < ds->recordCount(); ++r)
            rows << ds->bytes(r, 0);
        return rows;
    }

    void KeepAlive() override
    {
        const std::unique_ptr<db::DataSet> ds = FConnection.openDataSet(DebugKeepAliveSQL());
        ds->fetchAll();
    }

private:
    int GetValue(const QString& SQL, TBinds Binds, const QString& ValName, QString& Value)
    {
        Binds.append({QStringLiteral("RET"), 0});
        Binds.append({QStringLiteral("VALNAME"), ValName});
        Binds.append({QStringLiteral("PVAR"), QString()});
        const QVariantList v = Run(SQL, Binds, {QStringLiteral("RET"), QStringLiteral("PVAR")});
        Value = v[1].toString();
        return v[0].toInt();
    }

    // Sends SQL with Binds and reads Outputs (RET alone when none are named) from the first row
    // of its answer by name.
    QVariantList Run(const QString& SQL, const TBinds& Binds, QStringList Outputs = {})
    {
        if (Outputs.isEmpty())
            Outputs << QStringLiteral("RET");
        db::Query query(FConnection, SQL);
        for (const auto& [name, value] : Binds)
            query.setParam(name, value);
        const std::unique_ptr<db::DataSet> ds = query.open();
        ds->fetchAll();
        QVariantList out;
        for (const QString& name : Outputs) {
            const int field = ds->fieldIndex(name);
            if (field < 0 || ds->recordCount() == 0)
                throw db::DatabaseError(db::DatabaseError::UnknownName, QString(),
                                        QStringLiteral("The server returned no value for %1.").arg(name), SQL);
            out << ds->value(0, field);
        }
        return out;
    }

    db::ConnectParams FParams;
    db::Connection FConnection;
};

}  // namespace

std::unique_ptr<IDebugDriver> NewConnectionDebugDriver(const db::ConnectParams& Params)
{
    return std::make_unique<TConnectionDebugDriver>(Params);
}
