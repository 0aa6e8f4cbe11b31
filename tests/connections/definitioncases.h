#pragma once

// Views and routines generated with the tables each one names, for the readers of stored
// definitions: joins nested in parentheses (as MariaDB stores a view of three or more tables),
// comma and straight joins, aliases with and without AS named like other tables, derived tables
// and subqueries, names in a second database. The generator knows what each definition names;
// the server stores the text in its own form, and the reader under test gets only that.

#include <QString>
#include <QStringList>

#include <algorithm>
#include <random>

struct TGeneratedObject {
    QString Kind;         ///< VIEW, PROCEDURE or FUNCTION
    QString Name;
    QString Create;       ///< the CREATE statement, run with Home as the current database
    QStringList Tables;   ///< "database.table" of every table it names, sorted
    QStringList Calls;    ///< "database.function" of the stored functions it calls
};

class TDefinitionCases {
public:
    /// Tables t1..t6 in Home and u1..u3 in Other, each with the columns id and v.
    TDefinitionCases(const QString& Home, const QString& Other, unsigned Seed) : FHome(Home), FOther(Other), FRandom(Seed)
    {
        for (int i = 1; i <= 6; ++i)
            FPool << Home + QStringLiteral(".t%1").arg(i);
        for (int i = 1; i <= 3; ++i)
            FPool << Other + QStringLiteral(".u%1").arg(i);
        // A function every routine may call, and views of 3 and 5 tables first, then other sizes.
        Objects.append({QStringLiteral("FUNCTION"), QStringLiteral("f0"),
                        QStringLiteral("create function f0(n int) returns int deterministic return n + 1"), {}, {}});
        // The first two are written as plain chains of joins, which the server keeps nested.
        const int sizes[] = {3, 5, 3, 5, 2, 4, 6, 3, 5, 4, 6, 2, 3, 5, 4, 6, 5, 3, 4, 2};
        int n = 0;
        for (const int size : sizes) {
            FChain = n < 2;
            Objects.append(View(QStringLiteral("v%1").arg(++n), size));
        }
        FChain = false;
        for (int p = 1; p <= 4; ++p)
            Objects.append(Procedure(QStringLiteral("p%1").arg(p)));
        for (int f = 1; f <= 2; ++f)
            Objects.append(Function(QStringLiteral("f%1").arg(f)));
    }

    /// The tables, in Home, Other and (the decoys) the login database.
    QStringList Setup(const QString& Login) const
    {
        QStringList sql;
        for (const QString& table : FPool) {
            const QString name = table.mid(table.indexOf(u'.') + 1);
            sql << QStringLiteral("create table %1 (id int primary key, v int)").arg(Qualified(table));
            sql << QStringLiteral("create table `%1`.`%2` (id int primary key, v int)").arg(Login, name);
        }
        return sql;
    }

    QList<TGeneratedObject> Objects;

private:
    // "db.t" as written in a statement: Other's always qualified, Home's bare or qualified.
    QString Written(const QString& Table)
    {
        const qsizetype dot = Table.indexOf(u'.');
        const QString db = Table.left(dot);
        const QString name = Table.mid(dot + 1);
        if (db == FHome && Pick(2) == 0)
            return Pick(2) == 0 ? name : QStringLiteral("`%1`").arg(name);
        return Qualified(Table);
    }
    static QString Qualified(const QString& Table)
    {
        const qsizetype dot = Table.indexOf(u'.');
        return QStringLiteral("`%1`.`%2`").arg(Table.left(dot), Table.mid(dot + 1));
    }
    int Pick(int Count) { return std::uniform_int_distribution<int>(0, Count - 1)(FRandom); }

    // An alias for a factor: none, or a name of the pool that the definition does not name
    // (so that an alias taken for a table shows), with or without AS.
    QString Alias(const QStringList& Used, bool Required, bool As)
    {
        if (!Required && Pick(3) == 0)
            return QString();
        QString alias;
        for (const QString& table : FPool) {
            const QString name = table.mid(table.indexOf(u'.') + 1);
            if (!Used.contains(table) && !FAliases.contains(name) && Pick(2) == 0) {
                alias = name;
                break;
            }
        }
        if (alias.isEmpty())
            alias = QStringLiteral("q%1").arg(++FAliasCount);
        FAliases << alias;
        return (As || Pick(2) == 0 ? QStringLiteral(" as ") : QStringLiteral(" ")) + alias;
    }

    // One table factor: a table, or a derived table reading one.
    QString Factor(const QString& Table, const QStringList& Used, bool As)
    {
        if (Pick(6) == 0)
            return QStringLiteral("(select id, v from %1)").arg(Written(Table)) + Alias(Used, true, As);
        return Written(Table) + Alias(Used, false, As);
    }

    // The factors joined in a random tree, each side in parentheses at random (a right side of
    // more than one factor always).
    QString Tree(const QStringList& Factors)
    {
        if (Factors.size() == 1)
            return Factors.front();
        if (FChain)
            return Tree(Factors.mid(0, Factors.size() - 1)) + QStringLiteral(" join ") + Factors.back()
                   + QStringLiteral(" on 1 = 1");
        const int split = 1 + Pick(int(Factors.size()) - 1);
        QString left = Tree(Factors.mid(0, split));
        QString right = Tree(Factors.mid(split));
        if (split > 1 && Pick(2) == 0)
            left = u'(' + left + u')';
        if (Factors.size() - split > 1)
            right = u'(' + right + u')';
        switch (Pick(5)) {
        case 0: return left + QStringLiteral(" join ") + right + QStringLiteral(" on 1 = 1");
        case 1: return left + QStringLiteral(" left join ") + right + QStringLiteral(" on (1 = 1)");
        case 2: return left + QStringLiteral(" straight_join ") + right;
        case 3: return left + QStringLiteral(" cross join ") + right;
        default: return left + QStringLiteral(", ") + right;
        }
    }

    // Count tables of the pool, in a random order, and the FROM list naming them; a last one
    // may stand in a WHERE subquery instead.
    QString From(int Count, bool As, QStringList& Tables)
    {
        QStringList pool = FPool;
        std::shuffle(pool.begin(), pool.end(), FRandom);
        Tables = pool.mid(0, Count);
        FAliases.clear();
        const bool sub = Count > 2 && Pick(3) == 0;
        QStringList factors;
        for (int i = 0; i < Count - (sub ? 1 : 0); ++i)
            factors << Factor(Tables[i], Tables, As);
        QString from = Tree(factors);
        if (sub)
            from += QStringLiteral(" where exists (select 1 from %1%2)").arg(Written(Tables.last()),
                                                                              Alias(Tables, false, As));
        Tables.sort();
        return from;
    }

    TGeneratedObject View(const QString& Name, int Size)
    {
        TGeneratedObject view{QStringLiteral("VIEW"), Name, QString(), {}, {}};
        const bool call = Pick(3) == 0;
        const QString from = From(Size, false, view.Tables);
        view.Create = QStringLiteral("create view %1 as select %2 as c from %3")
                          .arg(Name, call ? QStringLiteral("`%1`.f0(1)").arg(FHome) : QStringLiteral("1"), from);
        if (call)
            view.Calls << FHome + QStringLiteral(".f0");
        return view;
    }

    // A body of every statement kind, aliases written with AS.
    TGeneratedObject Procedure(const QString& Name)
    {
        TGeneratedObject proc{QStringLiteral("PROCEDURE"), Name, QString(), {}, {}};
        QStringList tables, all;
        QStringList body;
        body << QStringLiteral("select count(*) into @n from ") + From(3 + Pick(3), true, tables);
        all += tables;
        QStringList pair = FPool;
        std::shuffle(pair.begin(), pair.end(), FRandom);
        body << QStringLiteral("insert into %1 (id, v) select x.id, f0(x.v) from %2 as x where x.id < 0")
                    .arg(Written(pair[0]), Written(pair[1]));
        body << QStringLiteral("update %1 as a join %2 as b on a.id = b.id set a.v = b.v").arg(Written(pair[2]),
                                                                                              Written(pair[3]));
        body << QStringLiteral("delete a from %1 as a join (%2 as b, %3 as c) on a.id = b.id and b.id = c.id")
                    .arg(Written(pair[4]), Written(pair[5]), Written(pair[6]));
        all += pair.mid(0, 7);
        all.removeDuplicates();
        all.sort();
        proc.Tables = all;
        proc.Calls << FHome + QStringLiteral(".f0");
        proc.Create = QStringLiteral("create procedure %1()\nbegin\n  %2;\nend").arg(Name, body.join(QStringLiteral(";\n  ")));
        return proc;
    }

    TGeneratedObject Function(const QString& Name)
    {
        TGeneratedObject function{QStringLiteral("FUNCTION"), Name, QString(), {}, {}};
        const QString from = From(3 + Pick(3), true, function.Tables);
        function.Create =
            QStringLiteral("create function %1() returns int reads sql data return (select count(*) from %2)").arg(Name, from);
        return function;
    }

    QString FHome;
    QString FOther;
    std::mt19937 FRandom;
    QStringList FPool;
    QStringList FAliases;
    int FAliasCount = 0;
    bool FChain = false;
};
