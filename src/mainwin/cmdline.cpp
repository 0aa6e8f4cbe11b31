#include "mainwin/cmdline.h"

TvlCommandLine ParseCommandLine(const QStringList& args)
{
    TvlCommandLine cl;
    for (const QString& arg : args) {
        const QString upper = arg.toUpper();
        if (upper.startsWith(QLatin1String("/U="))) {
            const QString value = arg.mid(3);
            cl.User.clear();
            cl.Password.clear();
            cl.Database.clear();
            const qsizetype at = value.indexOf(QLatin1Char('@'));
            const qsizetype slash = value.indexOf(QLatin1Char('/'));
            if (slash < 0) {
                cl.User = at < 0 ? value : value.left(at);
            } else {
                cl.User = value.left(slash);
                const QString rest = value.mid(slash + 1);
                const qsizetype restAt = rest.indexOf(QLatin1Char('@'));
                cl.Password = restAt < 0 ? rest : rest.left(restAt);
            }
            if (at >= 0)
                cl.Database = value.mid(at + 1);
        } else if (upper.startsWith(QLatin1String("/CHARSET="))) {
            cl.CharSet = arg.mid(9);
        } else if (upper.startsWith(QLatin1String("/V="))) {
            bool ok = false;
            const int v = arg.mid(3).toInt(&ok);
            cl.VersionOverride = ok && v > 0 ? v : 0;
        }
    }
    return cl;
}
