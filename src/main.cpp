#include "admin/fgrant.h"
#include "admin/fuser.h"
#include "admin/fstorage.h"
#include "admin/ftbs.h"
#include "admin/fuserlist.h"
#include "core/vlsub.h"
#include "datatools/fexp.h"
#include "datatools/fdatagen.h"
#include "datatools/fimp.h"
#include "datatools/floader.h"
#include "editors/index/fconst.h"
#include "editors/index/findex.h"
#include "editors/routine/fexecproc.h"
#include "editors/routine/fsample.h"
#include "editors/routine/fsource.h"
#include "editors/database/fdatabase.h"
#include "editors/table/ftable.h"
#include "editors/trigger/ftrigger.h"
#include "editors/view/fview.h"
#include "mainwin/cmdline.h"
#include "mainwin/fmain.h"
#include "reports/fmatrix.h"
#include "monitor/fdbtest.h"
#include "monitor/findexadviser.h"
#include "monitor/flock.h"
#include "monitor/freplication.h"
#include "monitor/fperform.h"
#include "monitor/fserverinfo.h"
#include "monitor/fsession.h"
#include "monitor/fsqlcatch.h"
#include "monitor/fsqlcrud.h"
#include "admin/fdblist.h"
#include "admin/fresourcegroup.h"
#include "admin/fresourcegrouplist.h"
#include "sqlexec/fexecscript.h"
#include "sqlexec/fnametbl.h"
#include "sqlexec/fsql.h"
#include "ui/startupprobe.h"
#include "ui/vlappstyle.h"

#include <QApplication>
#include <QElapsedTimer>

// Started before main() so that the start-up benchmark counts the whole of start-up after loading.
static const QElapsedTimer G_StartClock = [] {
    QElapsedTimer t;
    t.start();
    return t;
}();

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // A password given on the command line must not stay readable by every user through ps.
    TakeCommandLine(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora for MySQL"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velmora for MySQL"));
    QApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    InstallAppStyle();
    VlSubInitialize();
    TfrmTable::Register();
    TfrmSQL::Register();
    TfrmTrigger::Register();
    TfrmIndex::Register();
    TfrmConst::Register();
    TfrmSource::Register();
    TfrmView::Register();
    TfrmExecProc::Register();
    InstallSampleFiles();
    TfrmDatabase::Register();
    TfrmExecScript::Register();
    TfrmNameTable::Register();
    TfrmSession::Register();
    TfrmLock::Register();
    TfrmDBTest::Register();
    TfrmServer::Register();
    TfrmSQLCatch::Register();
    TfrmSQLCRUD::Register();
    TfrmReplication::Register();
    TfrmIndexAdviser::Register();
    TfrmPerform::Register();
    TfrmDatabaseList::Register();
    TfrmUser::Register();
    TfrmUserList::Register();
    TfrmTBS::Register();
    TfrmStorage::Register();
    TfrmResourceGroup::Register();
    TfrmResourceGroupList::Register();
    TfrmGrant::Register();
    TfrmExp::Register();
    TfrmImp::Register();
    TfrmDataGenerate::Register();
    TfrmLoader::Register();
    TfrmMatrix::Register();
    int rc = 0;
    {
        TfrmMain window;
        window.show();
        ExitWhenIdleIfAsked(&window, G_StartClock);
        rc = app.exec();
    }
    VlSubFinalize();
    return rc;
}
