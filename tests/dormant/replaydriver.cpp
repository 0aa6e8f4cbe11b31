/*
 * Stands in for a live debug session, so debugger code can run with no server behind it. Each
 * overridden method that talks to the session passes a line of text to Call, which records it and
 * may throw, before any answer is looked up; a failing call is therefore still in the recorded
 * list. Counters kept in the object decide which answer comes next, so the order of calls matters
 * and a new driver starts again from the first answers. The connected state changes only in
 * Connect and KeepAlive, and no other method here checks it.
 */
#include "replaydriver.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <stdexcept>

QJsonObject ReplayDriver::Fixture(const QString& File, const QString& Name)
{
    // VLM_DEBUG_FIXTURES must expand to a string literal, because it is joined with the slash at
    // compile time.
    QFile file(QStringLiteral(VLM_DEBUG_FIXTURES "/") + File);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("no fixture " + File.toStdString());
    // Text that is not valid JSON gives an empty object here, so a broken file is reported below
    // as a missing name.
    const QJsonObject all = QJsonDocument::fromJson(file.readAll()).object();
    if (!all.contains(Name))
        throw std::runtime_error("no fixture " + Name.toStdString() + " in " + File.toStdString());
    return all.value(Name).toObject();
}

// Calls is borrowed, not owned: a list passed in must outlive the driver, and null turns recording
// off.
ReplayDriver::ReplayDriver(const QJsonObject& Fixture, QStringList* Calls)
    : F(Fixture), FCalls(Calls), FConnected(Fixture.value(QStringLiteral("connected")).toBool(true))
{
}

void ReplayDriver::Call(const QString& Text)
{
    if (FCalls)
        FCalls->append(Text);
    // Only the first word is compared, so an error_on of GET_VALUE fails reads by frame and by
    // package alike, whatever their arguments.
    if (Text.section(u' ', 0, 0) == F.value(QStringLiteral("error_on")).toString())
        throw std::runtime_error("ORA-00900: fixture error on " + Text.toStdString());
}

void ReplayDriver::Connect()
{
    Call(QStringLiteral("CONNECT"));
    // Without connect_ok the driver ends up disconnected, even if it was connected before. Nothing
    // is thrown for that, so the caller has to ask Connected().
    FConnected = F.value(QStringLiteral("connect_ok")).toBool(false);
}

void ReplayDriver::Execute(const QString& SQL)
{
    Call(QStringLiteral("EXEC ") + SQL);
}

int ReplayDriver::Synchronize()
{
    Call(QStringLiteral("SYNCHRONIZE"));
    return F.value(QStringLiteral("synchronize")).toInt(0);
}

int ReplayDriver::Continue(int Flag, TRInfo& Info)
{
    Call(QStringLiteral("CONTINUE ") + QString::number(Flag));
    const QJsonArray answers = F.value(QStringLiteral("continue")).toArray();
    if (FContinue >= answers.size())
        throw std::runtime_error("continue past the fixture's answers");
    const QJsonObject a = answers.at(FContinue++).toObject();
    // Each field below is assigned, so a member the answer omits becomes 0 or empty instead of
    // keeping the value of the previous stop.
    Info.Line = a.value(QStringLiteral("line")).toInt();
    Info.Terminated = a.value(QStringLiteral("terminated")).toInt();
    Info.Breakpoint = a.value(QStringLiteral("breakpoint")).toInt();
    Info.StackDepth = a.value(QStringLiteral("depth")).toInt();
    Info.InterpreterDepth = a.value(QStringLiteral("intdepth")).toInt();
    Info.Reason = a.value(QStringLiteral("reason")).toInt();
    Info.PRG_Namespace = a.value(QStringLiteral("ns")).toInt();
    Info.PRG_Name = a.value(QStringLiteral("name")).toString();
    Info.PRG_Owner = a.value(QStringLiteral("owner")).toString();
    Info.PRG_DBLink = a.value(QStringLiteral("dblink")).toString();
    return a.value(QStringLiteral("ret")).toInt();
}

int ReplayDriver::SetBreakpoint(int LineNum, int& Break)
{
    Call(QStringLiteral("SET_BREAKPOINT ") + QString::number(LineNum));
    const QJsonArray answers = F.value(QStringLiteral("set_breakpoint")).toArray();
    // Once the list is used up, further calls give 0 for both the result and Break.
    const QJsonObject a = FSetBreak < answers.size() ? answers.at(FSetBreak++).toObject() : QJsonObject();
    Break = a.value(QStringLiteral("break")).toInt(0);
    return a.value(QStringLiteral("ret")).toInt(0);
}

int ReplayDriver::DeleteBreakpoint(int Break)
{
    Call(QStringLiteral("DELETE_BREAKPOINT ") + QString::number(Break));
    return 0;
}

QString ReplayDriver::ShowBreakpoints()
{
    Call(QStringLiteral("SHOW_BREAKPOINTS"));
    const QJsonArray answers = F.value(QStringLiteral("listing")).toArray();
    // An empty list has to leave here, since the index below would otherwise be -1.
    if (answers.isEmpty())
        return QStringLiteral("No breakpoints currently set");
    // With two listings, successive calls read indexes 0, 1, 1, 1.
    return answers.at(std::min(FListing++, int(answers.size()) - 1)).toString();
}

QStringList ReplayDriver::SourceRows(const QString& Owner, const QString& Name)
{
    Call(QStringLiteral("SOURCE ") + Owner + u'.' + Name);
    QStringList rows;
    for (const QJsonValue& v : F.value(QStringLiteral("source")).toObject().value(Owner + u'.' + Name).toArray())
        rows << v.toString();
    return rows;
}

// Shared by both getters, which do the recording. An entry needs its own ret: one holding only a
// value fills Value but still returns 17.
int ReplayDriver::Value(const QString& Key, QString& Value)
{
    const QJsonObject a = F.value(QStringLiteral("values")).toObject().value(Key).toObject();
    Value = a.value(QStringLiteral("value")).toString();
    return a.value(QStringLiteral("ret")).toInt(17);
}

int ReplayDriver::GetValueByFrame(int Frame, const QString& ValName, QString& Value)
{
    Call(QStringLiteral("GET_VALUE ") + QString::number(Frame) + u' ' + ValName);
    // The parameter Value hides the method of that name, hence the explicit this.
    return this->Value(QString::number(Frame) + u'|' + ValName, Value);
}

int ReplayDriver::GetValueByPackage(int NameSpace, const QString& ObjName, const QString& Schema,
                                    const QString& ValName, QString& Value)
{
    // The schema comes before the object here, unlike in the parameter list: namespace 1, object
    // P, schema S and name V give 1|S|P|V.
    const QString key = QString::number(NameSpace) + u'|' + Schema + u'|' + ObjName + u'|' + ValName;
    Call(QStringLiteral("GET_VALUE ") + key);
    return this->Value(key, Value);
}

int ReplayDriver::SetValue(const QString& Key)
{
    const QJsonArray answers = F.value(QStringLiteral("set_values")).toObject().value(Key).toArray();
    // Uses are counted per key, so assignments to different keys do not consume each other's
    // answers. With [5, 0] the first call returns 5, and the second and later ones 0.
    const int used = FSetValueUsed.value(Key);
    FSetValueUsed[Key] = used + 1;
    return used < answers.size() ? answers.at(used).toInt() : 0;
}

int ReplayDriver::SetValueByFrame(int Frame, const QString& Statement)
{
    const QString key = QString::number(Frame) + u'|' + Statement;
    Call(QStringLiteral("SET_VALUE ") + key);
    return SetValue(key);
}

int ReplayDriver::SetValueByPackage(int NameSpace, const QString& ObjName, const QString& Schema,
                                    const QString& Statement)
{
    const QString key = QString::number(NameSpace) + u'|' + Schema + u'|' + ObjName + u'|' + Statement;
    Call(QStringLiteral("SET_VALUE ") + key);
    return SetValue(key);
}

QList<QByteArray> ReplayDriver::VariableNames(const QString& SQL, const QMap<QString, QString>& Params)
{
    QStringList binds;
    // QMap iterates in key order, so the recorded text does not depend on the order in which the
    // parameters were inserted.
    for (auto it = Params.begin(); it != Params.end(); ++it)
        binds << it.key() + u'=' + it.value();
    Call(QStringLiteral("NAMES ") + binds.join(u' ') + QStringLiteral(" | ") + SQL);
    QList<QByteArray> rows;
    for (const QJsonValue& v : F.value(QStringLiteral("names")).toArray())
        rows << QByteArray::fromHex(v.toString().toLatin1());
    if (F.contains(QStringLiteral("names_error")))
        throw std::runtime_error(F.value(QStringLiteral("names_error")).toString().toStdString());
    return rows;
}

void ReplayDriver::KeepAlive()
{
    Call(QStringLiteral("KEEPALIVE"));
    // The loss is silent: this call returns normally and only Connected() shows it. A later
    // Connect can restore the session if connect_ok is true.
    if (F.value(QStringLiteral("lost_after_keepalive")).toBool())
        FConnected = false;
}
