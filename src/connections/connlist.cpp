#include "connections/connlist.h"

#include "core/connectionroute.h"
#include "core/scramble.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

static const QString C_ROOT = QStringLiteral("VLCON");
static const QString C_ENTRY = QStringLiteral("CONDEF");

static QString Flag(bool Value)
{
    return Value ? QStringLiteral("-1") : QStringLiteral("0");
}

// The scrambled form when it comes back as the same password; empty otherwise.
static QString ScrambledIfFaithful(const QString& Password)
{
    const QString scrambled = ScramblePassword(Password);
    return UnscrambledPassword(scrambled) == Password ? scrambled : QString();
}

TvlConnectionListText ConnectionListXml(const QList<TvlHistoryEntry>& Rows, bool WithPasswords)
{
    TvlConnectionListText out;
    QXmlStreamWriter w(&out.Xml);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(C_ROOT);
    w.writeAttribute(QStringLiteral("VLCON-EDITION"), QStringLiteral("VLM"));
    w.writeAttribute(QStringLiteral("VLCON-VERSION"), QStringLiteral("1.0"));
    for (qsizetype i = 0; i < Rows.size(); ++i) {
        const TvlHistoryEntry& e = Rows[i];
        const TvlSSHSetting& s = e.SSHSetting;
        QString password;
        if (WithPasswords && !e.Password.isEmpty()) {
            password = ScrambledIfFaithful(e.Password);
            if (password.isEmpty())
                ++out.PasswordsLeftOut;
        }
        w.writeEmptyElement(C_ENTRY);
        w.writeAttribute(QStringLiteral("CONDB"), QString::number(i));
        w.writeAttribute(QStringLiteral("CONUSERID"), e.UserID);
        w.writeAttribute(QStringLiteral("SERVER"), e.Server);
        w.writeAttribute(QStringLiteral("PORT"), e.Port);
        w.writeAttribute(QStringLiteral("CONDATABASE"), e.Database);
        w.writeAttribute(QStringLiteral("CONCOMMENT"), e.Comment);
        w.writeAttribute(QStringLiteral("CONPASSWORD"), password);
        w.writeAttribute(QStringLiteral("CONCHARSET"), e.CharSet);
        w.writeAttribute(QStringLiteral("CONFGCOLOR"), QString::number(e.ForegroundColor));
        w.writeAttribute(QStringLiteral("CONBGCOLOR"), QString::number(e.BackgroundColor));
        w.writeAttribute(QStringLiteral("CONSSHUSE"), Flag(s.UseSSH));
        w.writeAttribute(QStringLiteral("CONSSHMODE"), QString::number(int(s.Mode)));
        w.writeAttribute(QStringLiteral("CONSSHFORWARD"), QString::number(int(s.ForwardType)));
        w.writeAttribute(QStringLiteral("CONSSHUSER"), s.User);
        w.writeAttribute(QStringLiteral("CONSSHHOST"), s.Host);
        w.writeAttribute(QStringLiteral("CONSSHPORT"), s.SSHPort);
        w.writeAttribute(QStringLiteral("CONSSHPRIVATEKEY"), s.PrivateKey);
        w.writeAttribute(QStringLiteral("CONSSHWAITHOST"), s.WaitHost);
        w.writeAttribute(QStringLiteral("CONSSHWAITPORT"), s.WaitPort);
        w.writeAttribute(QStringLiteral("CONSSHCOMMAND"), s.Command);
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// An integer text as it is stored: 0 when it is none.
static int IntegerOrZero(const QString& Text)
{
    bool ok = false;
    const int n = Text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

// -1 and any other non-zero integer are true, so are the words True and False as they read.
static bool FlagValue(const QString& Text)
{
    bool ok = false;
    const int n = Text.trimmed().toInt(&ok);
    if (ok)
        return n != 0;
    return Text.trimmed().compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0;
}

// One CONDEF as an entry; false with Why set when a colour is not an integer.
static bool ReadEntry(const QXmlStreamAttributes& A, int Number, TvlHistoryEntry& E, QString& Why)
{
    const auto value = [&A](const char* Name) { return A.value(QLatin1String(Name)).toString(); };
    for (const char* name : {"CONFGCOLOR", "CONBGCOLOR"}) {
        bool ok = false;
        const int color = value(name).trimmed().toInt(&ok);
        if (!ok) {
            Why = QStringLiteral("%1番目の接続先の %2 「%3」は整数ではありません。")
                      .arg(Number)
                      .arg(QLatin1String(name), value(name));
            return false;
        }
        (qstrcmp(name, "CONFGCOLOR") == 0 ? E.ForegroundColor : E.BackgroundColor) = color;
    }
    E.UserID = value("CONUSERID");
    E.Server = value("SERVER");
    E.Port = value("PORT");
    E.Database = value("CONDATABASE");
    E.Comment = value("CONCOMMENT");
    E.Password = UnscrambledPassword(value("CONPASSWORD"));
    E.CharSet = value("CONCHARSET");
    TvlSSHSetting& s = E.SSHSetting;
    s.UseSSH = FlagValue(value("CONSSHUSE"));
    s.Mode = IntegerOrZero(value("CONSSHMODE")) == int(smDirect) ? smDirect : smDetail;
    s.ForwardType = IntegerOrZero(value("CONSSHFORWARD")) == int(ftRemote) ? ftRemote : ftLocal;
    s.User = value("CONSSHUSER");
    s.Host = value("CONSSHHOST");
    s.SSHPort = value("CONSSHPORT");
    s.PrivateKey = value("CONSSHPRIVATEKEY");
    s.WaitHost = value("CONSSHWAITHOST");
    s.WaitPort = value("CONSSHWAITPORT");
    s.Command = value("CONSSHCOMMAND");
    E.CommandConfirmed = false;
    return true;
}

TvlConnectionList ParseConnectionList(const QByteArray& Xml)
{
    TvlConnectionList result;
    QXmlStreamReader r(Xml);
    bool rootSeen = false;
    bool supported = false;
    QString why;
    QList<TvlHistoryEntry> entries;
    // The whole document is read first: a file that is not well-formed is refused as such,
    // whatever its root says.
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (!rootSeen) {
            rootSeen = true;
            const QXmlStreamAttributes a = r.attributes();
            bool ok = false;
            double version = a.value(QLatin1String("VLCON-VERSION")).toString().trimmed().toDouble(&ok);
            if (!ok)
                version = 99.9;
            supported = r.name() == C_ROOT && a.value(QLatin1String("VLCON-EDITION")) == QLatin1String("VLM") &&
                        version <= 1.0;
            continue;
        }
        if (r.name() == C_ENTRY && supported && why.isEmpty()) {
            TvlHistoryEntry e;
            if (ReadEntry(r.attributes(), int(entries.size()) + 1, e, why))
                entries << e;
        }
        r.skipCurrentElement();
    }
    if (r.hasError() || !rootSeen)
        result.Status = TvlConnectionList::Malformed;
    else if (!supported)
        result.Status = TvlConnectionList::Unsupported;
    else if (!why.isEmpty()) {
        result.Status = TvlConnectionList::BadEntry;
        result.Why = why;
    } else
        result.Entries = entries;
    return result;
}

TvlConnectionImport ImportConnectionList(const QList<TvlHistoryEntry>& History, const QList<TvlHistoryEntry>& Entries,
                                         bool Overwrite, platform::SettingsStore* Store)
{
    TvlConnectionImport done;
    for (const TvlHistoryEntry& e : Entries) {
        // The row this entry would overwrite leads the same way; a row that is the same
        // connection by name but leads elsewhere keeps its route and its password.
        const TvlHistoryEntry* match = nullptr;
        const TvlHistoryEntry* elsewhere = nullptr;
        QStringList changed;
        for (const TvlHistoryEntry& row : History) {
            if (!SameConnection(row, e))
                continue;
            const QStringList c = RouteChanges(row, e, false);
            if (c.isEmpty()) {
                match = &row;
                break;
            }
            if (!elsewhere) {
                elsewhere = &row;
                changed = c;
            }
        }
        bool kept = true;
        if (match && !Overwrite) {
            ++done.Skipped;
            continue;
        }
        if (match) {
            kept = ImportHistoryEntry(e, match->KeyName, false, true, Store);
            ++done.Overwritten;
        } else {
            const QString name = NewHistoryKeyName(Store);
            kept = ImportHistoryEntry(e, name, true, true, Store);
            ++done.Added;
            if (elsewhere)
                done.Rerouted << QStringLiteral("%1@%2:%3/%4 (%5 → %6: %7)")
                                     .arg(e.UserID, e.Server, e.Port, e.Database, elsewhere->KeyName, name,
                                          RouteValueLabels(changed));
        }
        if (!kept)
            ++done.PasswordsNotKept;
        for (const QString& host : {e.Server, e.SSHSetting.Host})
            if (HostMixesScripts(host))
                done.Disguised << QStringLiteral("%1@%2:%3/%4 (%5)").arg(e.UserID, e.Server, e.Port, e.Database, HostCodes(host));
    }
    return done;
}
