#pragma once

// Every window of the program that hooks itself into another registers here, once, before the
// main window is built: the program and the tests that drive its windows run the same list.
#include "admin/fgrant.h"
#include "admin/fuser.h"
#include "admin/fstorage.h"
#include "admin/ftbs.h"
#include "admin/fuserlist.h"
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

inline void RegisterWindows()
{
    TfrmTable::Register();
    TfrmSQL::Register();
    TfrmTrigger::Register();
    TfrmIndex::Register();
    TfrmConst::Register();
    TfrmSource::Register();
    TfrmView::Register();
    TfrmExecProc::Register();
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
}
