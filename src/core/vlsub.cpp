#include "core/vlsub.h"

#include "core/vlregistry.h"

#include <QCoreApplication>

TvlRegistry* G_Registry = nullptr;
QString G_sProgramDir;
QString G_sDocumentDir;
QString G_sDataDir;

static int s_initCount = 0;

void VlSubInitialize()
{
    if (s_initCount++ > 0)
        return;
    G_Registry = new TvlRegistry();
    G_sProgramDir = QCoreApplication::applicationDirPath();
    if (!G_sProgramDir.endsWith(QLatin1Char('/')))
        G_sProgramDir += QLatin1Char('/');
}

void VlSubFinalize()
{
    if (s_initCount == 0 || --s_initCount > 0)
        return;
    delete G_Registry;
    G_Registry = nullptr;
    G_sProgramDir.clear();
    G_sDocumentDir.clear();
    G_sDataDir.clear();
}
