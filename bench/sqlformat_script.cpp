#include "sqlformat_script.h"

#include <cstdint>

namespace {

class Generator {
public:
    QString Next()
    {
        const int i = m_index++;
        const auto n = [this](int mod) { return QString::number(Random() % std::uint32_t(mod)); };
        switch (i % 6) {
        case 0:
            return QStringLiteral(
                       "-- report query %1\nSELECT o.id, o.customer_id, c.name AS customer_name, "
                       "SUM(l.qty * l.price) AS total FROM orders o INNER JOIN customers c ON c.id = "
                       "o.customer_id LEFT JOIN order_lines l ON l.order_id = o.id WHERE o.created_at >= "
                       "'2024-01-%2' AND o.status IN ('open', 'paid') AND c.region = %3 GROUP BY o.id, "
                       "o.customer_id, c.name HAVING SUM(l.qty * l.price) > %4 ORDER BY total DESC, o.id;\n")
                .arg(i)
                .arg(10 + Random() % 18)
                .arg(n(50), n(10000));
        case 1:
            return QStringLiteral("INSERT INTO audit_log (user_id, action, detail, created_at) VALUES (%1, "
                                  "'update', 'row %2 changed -- it''s not a comment', NOW());\n")
                .arg(n(100000))
                .arg(i);
        case 2:
            return QStringLiteral("UPDATE accounts SET balance = balance - %1, updated_at = NOW() WHERE id "
                                  "= %2 AND balance >= %1;\n")
                .arg(n(500), n(100000));
        case 3:
            return QStringLiteral("DELETE FROM sessions WHERE last_seen < DATE_SUB(NOW(), INTERVAL %1 DAY) "
                                  "AND user_id <> %2;\n")
                .arg(n(30), n(100000));
        case 4:
            return QStringLiteral("/* block comment %1 */\nSELECT `order`, `user`.`status`, u.name FROM `user` "
                                  "u WHERE u.id BETWEEN %2 AND %3 ORDER BY `order`;\n")
                .arg(i)
                .arg(n(1000), n(100000));
        default:
            return QStringLiteral("SELECT CASE WHEN a.kind = 1 THEN 'one' WHEN a.kind = 2 THEN 'two' ELSE "
                                  "'many' END AS kind_name, COUNT(*) AS cnt FROM items a WHERE a.flag = %1 "
                                  "GROUP BY a.kind;\n")
                .arg(n(2));
        }
    }

private:
    std::uint32_t Random()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }

    int m_index = 0;
    std::uint32_t m_state = 20240101u;
};

}  // namespace

QString GenerateMySQLScript(qsizetype bytes)
{
    Generator g;
    QString script;
    script.reserve(bytes + 1024);
    // ASCII only, so the character count is the byte count.
    while (script.size() < bytes)
        script += g.Next();
    return script;
}

QString GenerateMySQLStatements(int count)
{
    Generator g;
    QString script;
    for (int i = 0; i < count; ++i)
        script += g.Next();
    return script;
}

QString GenerateParserStatements(int count, int* tableCount)
{
    QString script;
    int tables = 0;
    for (int i = 0; i < count; ++i) {
        switch (i % 3) {
        case 0:
            script += QStringLiteral("select o.id, c.name, o.total from orders o inner join customers c on c.id "
                                     "= o.customer_id where o.total > %1 and c.region = %2;\r\n")
                          .arg(i)
                          .arg(i % 50);
            tables += 2;
            break;
        case 1:
            script += QStringLiteral("update accounts set balance = balance - %1 where id = %2;\r\n").arg(i % 500).arg(i);
            tables += 1;
            break;
        default:
            script += QStringLiteral("delete from sessions where user_id = %1;\r\n").arg(i);
            tables += 1;
            break;
        }
    }
    if (tableCount)
        *tableCount = tables;
    return script;
}
