/*
 * Builds the SQL of a stored-program debugging run and wraps the debugged call in a target object.
 * The text functions only return strings; the caller binds their named markers and runs them. The
 * two target builders number their markers by parameter node and the target binds under those same
 * names, so both sides must keep one numbering. The function that starts a debugger is held here
 * too, empty until one is set.
 */
#include "editors/routine/debugrunner.h"

#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/dataset.h"
#include "db/query.h"

QString DebugProbeVersionSQL()
{
    return QStringLiteral("BEGIN\n  DBMS_DEBUG.PROBE_VERSION(:MAJOR, :MINOR);\nEND;");
}

QString DebugInfoFlagSQL()
{
    return QStringLiteral("SELECT DEBUGINFO FROM SYS.ALL_PROBE_OBJECTS WHERE OWNER = :OWNER AND OBJECT_NAME = :NAME "
                          "AND OBJECT_TYPE = :TYPE");
}

QString DebugOutputEnableSQL(int OutputBuf)
{
    return QStringLiteral("BEGIN DBMS_OUTPUT.ENABLE(") + QString::number(OutputBuf) + QStringLiteral("); END;");
}

QString DebugInitializeSQL()
{
    return QStringLiteral("BEGIN\n  :RET := DBMS_DEBUG.INITIALIZE;\nEND;");
}

QString DebugDefaultTimeoutSQL()
{
    return QStringLiteral("BEGIN DBMS_DEBUG.DEFAULT_TIMEOUT := 600; END;");
}

QString DebugOnSQL()
{
    return QStringLiteral("BEGIN DBMS_DEBUG.DEBUG_ON; END;");
}

QString DebugOffSQL()
{
    return QStringLiteral("BEGIN DBMS_DEBUG.DEBUG_OFF; END;");
}

double DebugVersionOf(int Major, int Minor)
{
    return Major + Minor / 10.0;
}

namespace {

// Holds the connection by reference, so the connection must outlive the target.
class TQueryDebugTarget : public IDebugTarget {
public:
    TQueryDebugTarget(db::Connection& Connection, const QString& SQL, const QList<QPair<QString, QVariant>>& Binds)
        : FConnection(Connection), FQuery(Connection, SQL)
    {
        const QStringList names = FQuery.paramNames();
        // Binds the statement has no marker for are skipped, so one list serves both call forms:
        // the query form has neither :0 nor :VL_DEBUG_ERROR.
        for (const auto& [name, value] : Binds)
            if (names.contains(name, Qt::CaseInsensitive))
                FQuery.setParam(name, value);
    }

    void Open() override
    {
        const std::unique_ptr<db::DataSet> ds = FQuery.open();
        ds->fetchAll();
    }
    void Execute() override { FQuery.execute(); }
    QString DebugErrorText() override
    {
        const QString name = QStringLiteral("VL_DEBUG_ERROR");
        if (!FQuery.paramNames().contains(name, Qt::CaseInsensitive))
            throw db::DatabaseError(db::DatabaseError::UnknownName, QString(),
                                    QStringLiteral("Parameter '%1' not found").arg(name));
        return FQuery.param(name).toString();
    }
    void DebugOff() override { FConnection.execute(DebugOffSQL()); }

private:
    db::Connection& FConnection;
    db::Query FQuery;
};

// A function-local static is built on first use, so a starter can be set even during static
// initialization.
TDebugSessionStarter& Starter()
{
    static TDebugSessionStarter starter;
    return starter;
}

}  // namespace

std::unique_ptr<IDebugTarget> NewQueryDebugTarget(db::Connection& Connection, const QString& SQL,
                                                  const QList<QPair<QString, QVariant>>& Binds)
{
    return std::make_unique<TQueryDebugTarget>(Connection, SQL, Binds);
}

void SetDebugSessionStarter(TDebugSessionStarter Value)
{
    Starter() = std::move(Value);
}

const TDebugSessionStarter& DebugSessionStarter()
{
    return Starter();
}

QString DebugRecompileSQL(const QString& ObjectType, const QString& ObjectName)
{
    return QStringLiteral("ALTER ") + ObjectType + u' ' + ObjectName + QStringLiteral(" COMPILE DEBUG");
}

QString DebugDependenciesSQL()
{
    return QStringLiteral("SELECT REFERENCED_OWNER, REFERENCED_NAME, REFERENCED_TYPE FROM ALL_DEPENDENCIES WHERE OWNER = "
                          ":OWNER AND NAME = :NAME AND REFERENCED_TYPE IN ('PROCEDURE', 'FUNCTION', 'PACKAGE')");
}

// Markers From up to but not including To: (0, 3) gives "(:0, :1, :2)", (1, 3) gives "(:1, :2)".
// An empty range gives no parentheses at all.
static QString Arguments(int From, int To)
{
    QStringList args;
    for (int n = From; n < To; ++n)
        args << u':' + QString::number(n);
    return args.isEmpty() ? QString() : u'(' + args.join(QStringLiteral(", ")) + u')';
}

QString DebugTargetBlockSQL(const QString& ObjectName, int ParamCount)
{
    // The handler swallows the routine's exception, so Execute can return normally after a failed
    // call; the error is then found only in VL_DEBUG_ERROR, which stays NULL when nothing was
    // raised.
    return QStringLiteral("BEGIN\n  :VL_DEBUG_ERROR := NULL;\n  ") + ObjectName + Arguments(0, ParamCount)
        + QStringLiteral(";\nEXCEPTION\n  WHEN OTHERS THEN\n    :VL_DEBUG_ERROR := DBMS_UTILITY.FORMAT_ERROR_STACK;\nEND;");
}

QString DebugTargetQuerySQL(const QString& ObjectName, int ParamCount)
{
    // ParamCount includes the result node: a function with two arguments passes 3.
    return QStringLiteral("SELECT ") + ObjectName + Arguments(1, ParamCount) + QStringLiteral(" FROM DUAL");
}
