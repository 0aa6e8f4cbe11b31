#include "db/connectparams.h"

namespace db {

static bool is(const QString& name, const char* candidate)
{
    return name.compare(QLatin1String(candidate), Qt::CaseInsensitive) == 0;
}

QString ConnectParams::value(const QString& name) const
{
    if (is(name, "User_Name"))
        return user;
    if (is(name, "Password"))
        return password;
    if (is(name, "Database"))
        return database;
    if (is(name, "CharacterSet"))
        return characterSet;
    if (is(name, "Server"))
        return host;
    if (is(name, "Port"))
        return port ? QString::number(port) : QString();
    return QString();
}

bool ConnectParams::setValue(const QString& name, const QString& value)
{
    if (is(name, "User_Name"))
        user = value;
    else if (is(name, "Password"))
        password = value;
    else if (is(name, "Database"))
        database = value;
    else if (is(name, "CharacterSet"))
        characterSet = value;
    else if (is(name, "Server"))
        host = value;
    else if (is(name, "Port")) {
        if (value.trimmed().isEmpty()) {
            port = 0;
            return true;
        }
        bool ok = false;
        const uint p = value.trimmed().toUInt(&ok);
        if (!ok || p > 65535)
            return false;
        port = p;
    } else
        return false;
    return true;
}

void ConnectParams::setValues(const QStringList& nameValueLines)
{
    for (const QString& line : nameValueLines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            setValue(line.left(eq).trimmed(), line.mid(eq + 1));
    }
}

}  // namespace db
