#include "connections/scriptoutput.h"

#include "core/vlfileutil.h"
#include "core/vloption.h"

#include <QDir>
#include <QFileInfo>

QString ScriptFolderName(const QString& Name)
{
    const QString s = SanitizeFileName(Name);
    return s.isEmpty() ? QStringLiteral("_") : s;
}

QString PathInsideFolder(const QString& Base, const QString& Path)
{
    const QString root = QDir::cleanPath(QFileInfo(Base + u'x').absolutePath());
    const QString file = QDir::cleanPath(QFileInfo(Path).absoluteFilePath());
    if (root != QLatin1String("/") && !file.startsWith(root + u'/'))
        return QString();
    return Path;
}

namespace {

// The file name component; empty when a name of the script-name table names a path.
QString FileComponent(const TScriptPlace& Place)
{
    if (Place.NamedByTable) {
        const QString name = Place.FileName.trimmed();
        const bool onlyDots = !name.isEmpty() && name.count(u'.') == name.size();
        if (name.isEmpty() || onlyDots || name.contains(u'/') || name.contains(u'\\'))
            return QString();
    }
    return SanitizeFileName(Place.FileName);
}

QString Base(const TScriptOption& Option)
{
    QString base = Option.Path;
    if (!base.endsWith(u'/'))
        base += u'/';
    return base;
}

}  // namespace

QString ScriptFilePath(const TScriptOption& Option, const TScriptPlace& Place)
{
    const QString file = FileComponent(Place);
    if (file.isEmpty())
        return QString();
    const QString base = Base(Option);
    QString folder = base;
    if (Option.Dir) {
        const QString schema = ScriptFolderName(Place.Schema);
        const QString type = ScriptFolderName(Place.TypeName);
        folder += Place.DatabasesFirst ? schema + u'/' + type + u'/' : type + u'/' + schema + u'/';
    }
    return PathInsideFolder(base, folder + file);
}

QString GrantFilePath(const TScriptOption& Option, const TScriptPlace& Place)
{
    const QString base = Base(Option);
    const QString schema = ScriptFolderName(Place.Schema);
    switch (Option.GrantMode) {
    case 1: {
        const QString file = FileComponent(Place);
        if (file.isEmpty())
            return QString();
        const QString folder = Place.DatabasesFirst ? schema + QStringLiteral("/GRANT/")
                                                    : QStringLiteral("GRANT/") + schema + u'/';
        return PathInsideFolder(base, base + folder + file);
    }
    case 2: {
        QString folder = base;
        if (Option.Dir)
            folder += (Place.DatabasesFirst ? schema : ScriptFolderName(Place.TypeName)) + u'/';
        return PathInsideFolder(base, folder + QStringLiteral("_GRANT.SQL"));
    }
    default:
        return QString();
    }
}
