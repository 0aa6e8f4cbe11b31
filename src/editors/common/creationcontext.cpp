#include "editors/common/creationcontext.h"

#include "core/vlstrutil.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/textcodec.h"
#include "editors/common/servertext.h"

#include <memory>

TCreationContext ReadCreationContext(db::Connection& Connection, const QString& Kind, const QString& Schema,
                                     const QString& Name)
{
    const QString kind = Kind.toUpper();
    const std::vector<QStringList> rows = ReadWholeCatalogRows(
        Connection, QStringLiteral("show create ") + kind.toLower() + u' ' + QuoteIdentifier(Schema) + u'.' + QuoteIdentifier(Name));
    TCreationContext context;
    if (rows.empty())
        return context;
    const QStringList& row = rows.front();
    // A view records no sql_mode: its row is name, text, character set, collation.
    if (kind == QLatin1String("VIEW")) {
        context.CharacterSetClient = row.value(2);
        context.CollationConnection = row.value(3);
    } else {
        context.SqlMode = row.value(1);
        context.CharacterSetClient = row.value(3);
        context.CollationConnection = row.value(4);
    }
    return context;
}

void RunUnderContext(db::Connection& Connection, const TCreationContext& Context, const std::function<void()>& Work)
{
    if (Context.IsNull()) {
        Work();
        return;
    }
    QString mode, client, collation, results;
    bool resultsNull = false;
    {
        const std::unique_ptr<db::DataSet> ds = Connection.openDataSet(
            QStringLiteral("select @@session.sql_mode, @@session.character_set_client, @@session.collation_connection, "
                           "@@session.character_set_results"));
        ds->fetchAll();
        if (ds->recordCount() > 0) {
            mode = ds->value(0, 0).toString();
            client = ds->value(0, 1).toString();
            collation = ds->value(0, 2).toString();
            resultsNull = ds->isNull(0, 3);
            results = ds->value(0, 3).toString();
        }
    }
    const QString ownSet = Connection.codec().name();
    // The text must reach the server in the set it records; a set the client library cannot
    // speak keeps the session's, and only the collation of the literals follows the object.
    const bool setClient = !Context.CharacterSetClient.isEmpty()
                           && Context.CharacterSetClient.compare(client, Qt::CaseInsensitive) != 0
                           && db::detail::TextCodec::isKnown(Context.CharacterSetClient);
    const bool setCollation = !Context.CollationConnection.isEmpty()
                              && (setClient || Context.CollationConnection.compare(collation, Qt::CaseInsensitive) != 0);
    const bool setMode = !Context.SqlMode.isNull() && Context.SqlMode != mode;
    bool clientSet = false, collationSet = false, modeSet = false;
    const auto putBack = [&] {
        if (clientSet) {
            Connection.setCharacterSet(ownSet);
            if (resultsNull)
                Connection.execute(QStringLiteral("set session character_set_results = NULL"));
            else if (results.compare(ownSet, Qt::CaseInsensitive) != 0)
                Connection.execute(QStringLiteral("set session character_set_results = ") + QuoteString(results, false));
        }
        if (collationSet || clientSet)
            Connection.execute(QStringLiteral("set session collation_connection = ") + QuoteString(collation, false));
        if (modeSet)
            Connection.execute(QStringLiteral("set session sql_mode = ") + QuoteString(mode, false));
    };
    try {
        if (setMode) {
            Connection.execute(QStringLiteral("set session sql_mode = ") + QuoteString(Context.SqlMode, false));
            modeSet = true;
        }
        if (setClient) {
            clientSet = true;
            Connection.setCharacterSet(Context.CharacterSetClient);
        }
        if (setCollation) {
            collationSet = true;
            Connection.execute(QStringLiteral("set session collation_connection = ")
                               + QuoteString(Context.CollationConnection, false));
        }
        Work();
    } catch (...) {
        try {
            if (Connection.isOpen())
                putBack();
        } catch (...) {
        }
        throw;
    }
    putBack();
}
