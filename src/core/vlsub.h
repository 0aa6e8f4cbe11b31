#pragma once

#include <QString>

class TvlRegistry;

// State that every window shares; created by VlSubInitialize before the main window exists.
extern TvlRegistry* G_Registry;
extern QString G_sProgramDir;
extern QString G_sDocumentDir;
extern QString G_sDataDir;

/// The program's settings root below HKEY_CURRENT_USER.
inline const QString C_REG_ROOT = QStringLiteral("\\Software\\Kestrine\\VLM24");

/// Creates the shared globals. A second call does nothing.
void VlSubInitialize();
/// Releases what VlSubInitialize created. A second call does nothing.
void VlSubFinalize();
