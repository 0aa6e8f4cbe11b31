#pragma once

#include "core/iconnectionwindow.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "dormant/dormantcatalog.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QWidget>

#include <stdexcept>

// What the dormant windows' tests give them in place of the other server: a connection window
// whose version and account kind the test sets and which records what it is asked to run, and a
// catalog that answers from a fixture file.

/// Fails a statement as the other server would.
inline db::DatabaseError OtherServerError(const QString& Statement)
{
    return db::DatabaseError(942, QStringLiteral("42000"), QStringLiteral("ORA-00942: table or view does not exist"), Statement);
}

class TStandInConnection : public QWidget, public IConnectionWindow {
public:
    int Ver = 1900;
    bool Admin = false;
    QString Database = QStringLiteral("ORCL");
    QStringList Databases{QStringLiteral("HR"), QStringLiteral("SCOTT")};
    /// Every statement run, in order; those in FailOn throw after they are recorded.
    QStringList Executed;
    QSet<QString> FailOn;

    QWidget* Widget() override { return this; }
    int MYSID() const override { return 9501; }
    QString SID() const override { return Database + QStringLiteral("/other:1521"); }
    int DBVer() const override { return Ver; }
    int DBVerEx() const override { return Ver * 100; }
    bool DBAMODE() const override { return Admin; }
    bool IsTiDB() const override { return false; }
    QString LoginDatabase() const override { return Database; }
    db::Connection& dbsMain() override { return m_connection; }
    void ExecuteSQL(const QString& SQLText) override
    {
        Executed << SQLText;
        if (FailOn.contains(SQLText))
            throw OtherServerError(SQLText);
    }
    void ExecuteSQL(const QStringList& SQLText, bool) override { ExecuteSQL(SQLText.join(QLatin1Char('\n'))); }
    db::DataSet& OpenSQL(const QString& SQLText) override { throw OtherServerError(SQLText); }
    db::DataSet& OpenSQL(const QString& SQLText, const QStringList&) override { throw OtherServerError(SQLText); }
    void GetDatabase(QStringList& ListData) override { ListData = Databases; }
    void GetObject(QStringList&, const QString&, const QString&, const QString&) override {}
    QWidget* OpenObject(int, const QString&, const QString&, TOpenMode, bool, int, const QString&) override { return nullptr; }
    void ShowTree() override {}
    void SetOptionKeepAlive() override {}

private:
    db::Connection m_connection;  // never opened
};

/// The catalog of a fixture file (tests/dormant/fixtures/catalog.txt describes the form).
class TFixtureCatalog : public IDormantCatalog {
public:
    QString Login = QStringLiteral("SCOTT");
    /// Queries (with their parameters) in the order asked.
    QStringList Asked;
    /// Queries that fail, by text.
    QSet<QString> FailOn;
    /// Rows of queries the file does not hold, by key (Key()).
    QHash<QString, std::vector<QStringList>> Extra;

    explicit TFixtureCatalog(const QString& File)
    {
        QFile file(File);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            throw std::runtime_error("no fixture " + File.toStdString());
        QString sql;
        QStringList params;
        std::vector<QStringList> rows;
        const auto flush = [&] {
            if (!sql.isEmpty())
                m_rows.insert(Key(sql, params), rows);
            sql.clear();
            params.clear();
            rows.clear();
        };
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1Char('#')))
                continue;
            if (line.isEmpty())
                flush();
            else if (line.startsWith(QLatin1String("@ ")))
                sql = line.mid(2);
            else if (line.startsWith(QLatin1String("? ")))
                params = line.mid(2).split(QLatin1Char('\t'));
            else
                rows.push_back(line.split(QLatin1Char('\t')));
        }
        flush();
    }

    static QString Key(const QString& SQL, const QStringList& Params) { return SQL + QStringLiteral(" | ") + Params.join(u'\t'); }

    std::vector<QStringList> Rows(const QString& SQL, const QStringList& Params) override
    {
        Asked << Key(SQL, Params);
        if (FailOn.contains(SQL))
            throw OtherServerError(SQL);
        if (Extra.contains(Key(SQL, Params)))
            return Extra.value(Key(SQL, Params));
        return m_rows.value(Key(SQL, Params));
    }
    QString LoginUser() override { return Login; }

private:
    QHash<QString, std::vector<QStringList>> m_rows;
};
