#pragma once

#include <QString>
#include <QStringList>

class TvlRegistry;
namespace platform {
class SettingsStore;
}

/// The operating system as found at start-up (/etc/os-release and the kernel).
struct TOSVersionInfo {
    int MajorVersion = 0;    // kernel release "6.8.0-45-generic": 6
    int MinorVersion = 0;    // 8
    int BuildNumber = 0;     // 0
    QString Platform;        // kernel name, "Linux"
    QString CSDVersion;      // the distribution's name and version (PRETTY_NAME)
    QString DistributionId;  // ID of os-release ("debian")
    QString DistributionVersion;  // VERSION_ID of os-release ("12")
};

// State that every window shares; created by VlSubInitialize before the main window exists.
extern TvlRegistry* G_Registry;
extern QString G_sProgramDir;
extern QString G_sDocumentDir;
extern QString G_sDataDir;
extern TOSVersionInfo G_OSVersionInfo;
/// Lines of the statement-history index and of the favourites index.
extern QStringList G_slSQLLogIdx;
extern QStringList G_slSQLLogFIdx;

/// The program's settings root below HKEY_CURRENT_USER.
inline const QString C_REG_ROOT = QStringLiteral("\\Software\\Kestrine\\VLM24");

/// Creates the shared globals and the documents and data folders. Never fails: a folder that
/// cannot be created is reported (VlSubStartupProblems, warning log) and the run goes on with
/// the default paths. A second call does nothing.
void VlSubInitialize();
/// Releases what VlSubInitialize created and clears the option records. A second call does nothing.
void VlSubFinalize();
/// What went wrong during the last VlSubInitialize, one line per problem (empty when nothing).
QStringList VlSubStartupProblems();
/// The user's words for a settings file that could not be read when Store loaded it: where
/// the damaged file was moved, or why it stayed; empty when it loaded.
QString SettingsLoadProblem(const platform::SettingsStore& Store);

/// The record of /etc/os-release text and a kernel release text (the parts VlSubInitialize uses).
TOSVersionInfo ReadOSVersionInfo(const QString& osReleaseText, const QString& kernelName,
                                 const QString& kernelRelease);
