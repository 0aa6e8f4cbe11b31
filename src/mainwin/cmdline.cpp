#include "mainwin/cmdline.h"

#include <QCoreApplication>

#include <cstring>
#include <optional>

static std::optional<QStringList> s_arguments;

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

// "/U=" in any letter case: the same test ParseCommandLine makes, on the raw bytes.
static bool IsUserArgument(const char* arg)
{
    return arg[0] == '/' && (arg[1] == 'U' || arg[1] == 'u') && arg[2] == '=';
}

void TakeCommandLine(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    s_arguments = args;
    for (int i = 1; i < argc; ++i) {
        char* arg = argv[i];
        if (!IsUserArgument(arg))
            continue;
        // Split as ParseCommandLine does: the password runs from the first "/" after the
        // prefix to the next "@". Both are ASCII, so no multibyte character is cut.
        const size_t length = std::strlen(arg);
        char* slash = std::strchr(arg + 3, '/');
        if (!slash)
            continue;
        char* begin = slash + 1;
        char* end = std::strchr(begin, '@');
        if (!end)
            end = arg + length;
        if (end == begin)
            continue;
        *begin = 'x';
        std::memmove(begin + 1, end, size_t(arg + length - end));
        char* tail = begin + 1 + (arg + length - end);
        std::memset(tail, 0, size_t(arg + length - tail));
    }
}

QStringList CommandLineArguments()
{
    return s_arguments ? *s_arguments : QCoreApplication::arguments().mid(1);
}
