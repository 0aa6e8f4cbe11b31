#include "core/scriptfile.h"

#include "core/vlfileutil.h"
#include "core/vloption.h"

#include <QFile>
#include <QFileInfo>

QIODevice::OpenMode GetScriptFileMode(const QString& FileName)
{
    if (G_ScriptOption.SameName || !QFileInfo::exists(FileName))
        return QIODevice::WriteOnly | QIODevice::Truncate;
    return QIODevice::ReadWrite;
}

void OpenScriptFile(QFile& File, const QString& FileName, QIODevice::OpenMode Mode)
{
    File.close();
    File.setFileName(FileName);
    if (!File.open(Mode) || !File.seek(File.size()))
        throw EFileError(QStringLiteral("ファイルを作成できません: ") + FileName + QStringLiteral("\r\n") + File.errorString());
}
