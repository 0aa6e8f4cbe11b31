#include "editors/common/dataselect.h"

#include "core/vlstrutil.h"

#include <algorithm>

QString BacktickName(const QString& Name)
{
    QString doubled = Name;
    doubled.replace(QLatin1Char('`'), QStringLiteral("``"));
    return QLatin1Char('`') + doubled + QLatin1Char('`');
}

bool RowLimitRefused(const QString& Text)
{
    if (Text.isEmpty())
        return false;
    bool ok = false;
    const int value = Text.toInt(&ok);
    return !ok || value == 0;
}

namespace {

struct SortEntry {
    QString Key;
    size_t Row;
    bool Desc;
};

void AppendConditions(QString& S, const std::vector<TWhereRow>& Rows)
{
    bool wrote = false;
    for (const TWhereRow& row : Rows) {
        const auto& c = row.Cells;
        if (c[TWhereRow::wcEqual].isEmpty() && c[TWhereRow::wcNotEqual].isEmpty() && c[TWhereRow::wcLower].isEmpty()
            && c[TWhereRow::wcUpper].isEmpty() && c[TWhereRow::wcLike].isEmpty())
            continue;
        if (!wrote)
            S += QStringLiteral(" where ");
        wrote = true;
        const QString n = QuoteIdentifierIfNeeded(c[TWhereRow::wcName]);
        const auto term = [&](const QString& op, const QString& value) {
            if (!value.isEmpty())
                S += n + op + value + QStringLiteral(" and ");
        };
        term(QStringLiteral(" = "), c[TWhereRow::wcEqual]);
        term(QStringLiteral(" <> "), c[TWhereRow::wcNotEqual]);
        term(QStringLiteral(" like "), c[TWhereRow::wcLike]);
        if (!c[TWhereRow::wcLower].isEmpty() && !c[TWhereRow::wcUpper].isEmpty()) {
            S += n + QStringLiteral(" between ") + c[TWhereRow::wcLower] + QStringLiteral(" and ")
                + c[TWhereRow::wcUpper] + QStringLiteral(" and ");
        } else {
            term(QStringLiteral(" >= "), c[TWhereRow::wcLower]);
            term(QStringLiteral(" <= "), c[TWhereRow::wcUpper]);
        }
    }
    // The last separator loses "and " but keeps its leading blank, so a free text that follows
    // is joined after two blanks.
    if (wrote)
        S.chop(4);
}

bool HasConditions(const std::vector<TWhereRow>& Rows)
{
    return std::any_of(Rows.begin(), Rows.end(), [](const TWhereRow& r) {
        for (int c = TWhereRow::wcEqual; c <= TWhereRow::wcLike; ++c)
            if (!r.Cells[size_t(c)].isEmpty())
                return true;
        return false;
    });
}

void AppendOrder(QString& S, std::vector<TWhereRow>& Rows)
{
    std::vector<SortEntry> entries;
    for (size_t r = 0; r < Rows.size(); ++r) {
        QString& cell = Rows[r].Cells[TWhereRow::wcSort];
        const QString t = cell.trimmed();
        if (t.isEmpty())
            continue;
        const bool desc = t.toLower().contains(QLatin1String("desc"));
        QString digits;
        for (const QChar ch : t)
            if (ch >= u'0' && ch <= u'9')
                digits += ch;
        if (!digits.isEmpty() || desc) {
            bool ok = false;
            qint64 value = digits.toLongLong(&ok);
            if (!ok)
                value = 0;
            entries.push_back({QString::asprintf("%.5lld", value), r, desc});
        }
        cell.clear();
    }
    if (entries.empty())
        return;
    // Keys compare as text: 100000 sorts before 20000, as the user's numbers always have.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const SortEntry& a, const SortEntry& b) { return a.Key < b.Key; });
    S += QStringLiteral(" order by ");
    for (size_t i = 0; i < entries.size(); ++i) {
        const SortEntry& e = entries[i];
        if (i > 0)
            S += QLatin1Char(',');
        S += QuoteIdentifierIfNeeded(Rows[e.Row].Cells[TWhereRow::wcName]);
        if (e.Desc)
            S += QStringLiteral(" desc");
        Rows[e.Row].Cells[TWhereRow::wcSort] = QString::number(i + 1) + (e.Desc ? QStringLiteral(" desc") : QString());
    }
}

}  // namespace

QString BuildDataSelectText(const QStringList& ShowFld, TSelectNames Names, const QString& FromTarget,
                            std::vector<TWhereRow>& Rows, const QString& FreeWhere)
{
    QStringList names;
    for (const QString& f : ShowFld)
        names.append(Names == TSelectNames::Backtick ? BacktickName(f) : QuoteIdentifierIfNeeded(f));
    QString s = QStringLiteral("select ") + names.join(QStringLiteral(", ")) + QStringLiteral(" from ") + FromTarget;
    AppendConditions(s, Rows);
    // The free text joins the grid's terms in parentheses, so that an "or" in it stays inside.
    if (!FreeWhere.isEmpty())
        s += HasConditions(Rows) ? QStringLiteral(" and (") + FreeWhere + QLatin1Char(')')
                                 : QStringLiteral(" where ") + FreeWhere;
    AppendOrder(s, Rows);
    return s;
}

void AddWhereHistory(QStringList& Items, const QString& Text)
{
    const qsizetype at = Items.indexOf(Text);
    if (at >= 0)
        Items.removeAt(at);
    Items.prepend(Text);
}

static void QuoteCells(TWhereRow& Row, bool KeepDateFormat, bool BackslashEscapes)
{
    for (int c : {TWhereRow::wcEqual, TWhereRow::wcLower, TWhereRow::wcUpper, TWhereRow::wcNotEqual, TWhereRow::wcLike}) {
        QString& cell = Row.Cells[size_t(c)];
        if (cell.isEmpty() || cell.startsWith(QLatin1Char('\'')))
            continue;
        if (KeepDateFormat && cell.toLower().contains(QLatin1String("date_format")))
            continue;
        cell = QuoteString(cell, BackslashEscapes);
    }
}

std::vector<TWhereRow> RefreshWhereRows(const std::vector<TWhereRow>& Old, const QList<TWhereColumn>& Columns,
                                        bool AutoQuote, bool BackslashEscapes)
{
    static const QStringList textTypes{QStringLiteral("char"), QStringLiteral("varchar"), QStringLiteral("binary"),
                                       QStringLiteral("varbinary"), QStringLiteral("blob"), QStringLiteral("text")};
    static const QStringList timeTypes{QStringLiteral("date"), QStringLiteral("datetime"), QStringLiteral("timestamp"),
                                       QStringLiteral("time"), QStringLiteral("year")};
    std::vector<TWhereRow> rows;
    rows.reserve(size_t(Columns.size()));
    for (const TWhereColumn& column : Columns) {
        TWhereRow row;
        const auto old = std::find_if(Old.begin(), Old.end(),
                                      [&](const TWhereRow& r) { return r.Cells[TWhereRow::wcName] == column.first; });
        if (old != Old.end())
            row = *old;
        row.Cells[TWhereRow::wcName] = column.first;
        if (AutoQuote) {
            if (IsInStringArray(column.second, textTypes))
                QuoteCells(row, false, BackslashEscapes);
            else if (IsInStringArrayEx(column.second, timeTypes, false))
                QuoteCells(row, true, BackslashEscapes);
        }
        rows.push_back(row);
    }
    return rows;
}

void PruneShowFields(QStringList& ShowFld, const QStringList& Columns)
{
    for (qsizetype i = ShowFld.size() - 1; i >= 0; --i)
        if (!Columns.contains(ShowFld[i]))
            ShowFld.removeAt(i);
    if (ShowFld.isEmpty())
        ShowFld = Columns;
}
