/*
 * Sets up and tears down the state the windows share: the settings registry, the folder paths, the
 * system record and the statement-index lists. VlSubInitialize fills these globals, and settings
 * or folder failures add a line to one problem list instead of stopping the run. Calls are
 * counted, so VlSubFinalize releases only when the last initialisation is undone. The registry
 * pointer is null outside that span, so code that reads settings has to run within it.
 */
#include "core/vlsub.h"

#include "core/vloption.h"
#include "core/vlregistry.h"
#include "core/workspace.h"
#include "platform/settingsstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include <sys/utsname.h>

TvlRegistry* G_Registry = nullptr;
QString G_sProgramDir;
QString G_sDocumentDir;
QString G_sDataDir;
TOSVersionInfo G_OSVersionInfo;
QStringList G_slSQLLogIdx;
QStringList G_slSQLLogFIdx;

// Initialisations not yet undone: set-up runs on the step from 0 to 1, release on the step from 1
// to 0.
static int s_initCount = 0;
static QStringList s_problems;

static QString WithSlash(QString dir)
{
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

static void MakeFolder(const QString& dir, bool privateToUser)
{
    if (!QDir().mkpath(dir)) {
        s_problems << QStringLiteral("フォルダを作成できません: %1").arg(dir);
        qWarning("cannot create folder %s", qPrintable(dir));
        return;
    }
    // Owner-only rights are set at every start, also on a folder that was already there, because
    // mkpath succeeds for it. A failure is only recorded and the folder stays in use.
    if (privateToUser &&
        !QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        s_problems << QStringLiteral("フォルダの権限を設定できません: %1").arg(dir);
        qWarning("cannot restrict folder %s", qPrintable(dir));
    }
}

static QString Unquote(QString value)
{
    value = value.trimmed();
    // Strips one matching pair; the size check keeps a lone quote character from being taken as
    // both ends.
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value;
}

TOSVersionInfo ReadOSVersionInfo(const QString& osReleaseText, const QString& kernelName,
                                 const QString& kernelRelease)
{
    TOSVersionInfo info;
    info.Platform = kernelName;
    // Minor and build parts are optional: "5.15-rc1" gives 5, 15 and 0, since toInt turns the
    // empty text of an unmatched group into 0.
    static const QRegularExpression numbers(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const auto m = numbers.match(kernelRelease);
    if (m.hasMatch()) {
        info.MajorVersion = m.captured(1).toInt();
        info.MinorVersion = m.captured(2).toInt();
        info.BuildNumber = m.captured(3).toInt();
    }
    QString name;
    QString version;
    for (const QString& line : osReleaseText.split(QLatin1Char('\n'))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0 || line.startsWith(QLatin1Char('#')))
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = Unquote(line.mid(eq + 1));
        if (key == QLatin1String("PRETTY_NAME"))
            info.CSDVersion = value;
        else if (key == QLatin1String("ID"))
            info.DistributionId = value;
        else if (key == QLatin1String("VERSION_ID"))
            info.DistributionVersion = value;
        else if (key == QLatin1String("NAME"))
            name = value;
        else if (key == QLatin1String("VERSION"))
            version = value;
    }
    // Trimming drops the joining blank when NAME or VERSION is missing, so the text is then the
    // one present, or empty.
    if (info.CSDVersion.isEmpty())
        info.CSDVersion = (name + QLatin1Char(' ') + version).trimmed();
    return info;
}

static TOSVersionInfo CurrentOSVersionInfo()
{
    QString text;
    // The first file that opens is used alone; the second is not read to fill in missing keys.
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        QFile f(QString::fromLatin1(path));
        if (f.open(QIODevice::ReadOnly)) {
            text = QString::fromUtf8(f.readAll());
            break;
        }
    }
    struct utsname un {};
    QString sysname;
    QString release;
    if (uname(&un) == 0) {
        sysname = QString::fromLocal8Bit(un.sysname);
        release = QString::fromLocal8Bit(un.release);
    }
    return ReadOSVersionInfo(text, sysname, release);
}

void VlSubInitialize()
{
    if (s_initCount++ > 0)
        return;
    s_problems.clear();
    G_slSQLLogIdx.clear();
    G_slSQLLogFIdx.clear();
    ClearOptions();
    G_Registry = new TvlRegistry();
    const QString settings = SettingsLoadProblem(G_Registry->Store());
    if (!settings.isEmpty())
        s_problems << settings;

    G_sProgramDir = WithSlash(QCoreApplication::applicationDirPath());

    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    G_sDocumentDir = documents.isEmpty() ? G_sProgramDir : WithSlash(documents) + QStringLiteral("VLM24/");
    MakeFolder(G_sDocumentDir, false);

    // Per user, not machine-wide: it holds the statement history and the WHERE histories.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    G_sDataDir = data.isEmpty() ? G_sProgramDir : WithSlash(data) + QStringLiteral("VLM24/");
    // Without a data location G_sDataDir is the program folder, whose rights must not be narrowed
    // to the owner, so this step is skipped.
    if (!data.isEmpty())
        MakeFolder(G_sDataDir, true);

    G_OSVersionInfo = CurrentOSVersionInfo();
}

void VlSubFinalize()
{
    // A surplus call returns before the decrement, so the count never drops below zero and the
    // next initialisation still pairs with its own release.
    if (s_initCount == 0 || --s_initCount > 0)
        return;
    delete G_Registry;
    G_Registry = nullptr;
    G_slSQLLogIdx.clear();
    G_slSQLLogFIdx.clear();
    G_WorkSpace.clear();
    ClearOptions();
    G_sProgramDir.clear();
    G_sDocumentDir.clear();
    G_sDataDir.clear();
    G_OSVersionInfo = TOSVersionInfo();
}

QStringList VlSubStartupProblems()
{
    return s_problems;
}

// A file that was moved aside takes precedence over an error text, so only one of the two messages
// is returned.
QString SettingsLoadProblem(const platform::SettingsStore& Store)
{
    if (!Store.setAsidePath().isEmpty())
        return QStringLiteral("設定ファイルが壊れていたため読み込めませんでした。初期設定で起動します。\n"
                              "元のファイルは次の場所に移しました: %1")
            .arg(QDir::toNativeSeparators(Store.setAsidePath()));
    if (!Store.lastError().isEmpty())
        return QStringLiteral("設定ファイルを読み込めませんでした。初期設定で起動します。\n詳細: %1")
            .arg(Store.lastError());
    return QString();
}
