#pragma once

#include "dormant/debugdriver.h"

#include <QJsonObject>
#include <QMap>
#include <QStringList>

#include <deque>

// A debug driver that answers from a fixture (a JSON object) and writes down every call, as the
// debug session of the other server would see it. Answers given in a list are used in turn; the
// last one of "listing" repeats. A "continue" past its list throws, so that a test that steps
// more often than it meant to fails. Fixture members:
//   connected (bool, default true), connect_ok (bool), synchronize (int),
//   continue: [{ret, line, terminated, breakpoint, depth, intdepth, reason, ns, name, owner, dblink}],
//   set_breakpoint: [{ret, break}], listing: [text], source: {"OWNER.NAME": [rows]},
//   values: {"FRAME|NAME" or "NS|SCHEMA|OBJECT|NAME": {ret, value}} (absent: 17),
//   set_values: {same keys: [ret, ...]} (absent: 0), names: [hex of UTF-16BE bytes],
//   names_error (text: the name query throws), error_on (a call name that throws),
//   lost_after_keepalive (bool: the session is gone after the first keep-alive).
class ReplayDriver : public IDebugDriver {
public:
    explicit ReplayDriver(const QJsonObject& Fixture, QStringList* Calls);
    // The fixture of Name in tests/fixtures/debug/<File>.
    static QJsonObject Fixture(const QString& File, const QString& Name);

    bool Connected() const override { return FConnected; }
    void Connect() override;
    void Execute(const QString& SQL) override;
    int Synchronize() override;
    int Continue(int Flag, TRInfo& Info) override;
    int SetBreakpoint(int LineNum, int& Break) override;
    int DeleteBreakpoint(int Break) override;
    QString ShowBreakpoints() override;
    QStringList SourceRows(const QString& Owner, const QString& Name) override;
    int GetValueByFrame(int Frame, const QString& ValName, QString& Value) override;
    int GetValueByPackage(int NameSpace, const QString& ObjName, const QString& Schema, const QString& ValName,
                          QString& Value) override;
    int SetValueByFrame(int Frame, const QString& Statement) override;
    int SetValueByPackage(int NameSpace, const QString& ObjName, const QString& Schema,
                          const QString& Statement) override;
    QList<QByteArray> VariableNames(const QString& SQL, const QMap<QString, QString>& Params) override;
    void KeepAlive() override;

private:
    void Call(const QString& Text);
    int Value(const QString& Key, QString& Value);
    int SetValue(const QString& Key);

    QJsonObject F;
    QStringList* FCalls;
    bool FConnected;
    int FContinue = 0;
    int FSetBreak = 0;
    int FListing = 0;
    QMap<QString, int> FSetValueUsed;
};
