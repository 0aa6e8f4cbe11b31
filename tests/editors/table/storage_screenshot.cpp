// The storage tab on a RANGE table with HASH subpartitions, for docs/storage.png. Not a test
// (no CTest entry): run it under xvfb-run with the sandbox's environment and
// VLM_STORAGE_SHOT=<png file>.
#include "editors/table/rstorage.h"

#include "connections/fobjectfixture.h"
#include "core/vlconst.h"
#include "ui/vlforms.h"

#include <QPixmap>
#include <QTest>
#include <QVBoxLayout>

class StorageShot : public ObjectWindowTest {};

TEST_F(StorageShot, RangeHashTable)
{
    const QString file = qEnvironmentVariable("VLM_STORAGE_SHOT");
    ASSERT_FALSE(file.isEmpty());
    Admin(QStringLiteral("create table ") + Quoted(m_database) + QStringLiteral(
        ".受注 (id int, d date) partition by range(year(d)) subpartition by hash(id) subpartitions 2"
        " (partition p2023 values less than (2024) comment '前年度', partition p2024 values less than (2025),"
        " partition pmax values less than maxvalue)"));
    Admin(QStringLiteral("insert into ") + Quoted(m_database)
          + QStringLiteral(".受注 select seq, '2023-01-01' + interval seq day from ") + Quoted(m_database)
          + QStringLiteral(".seq_1_to_900"));
    Admin(QStringLiteral("analyze table ") + Quoted(m_database) + QStringLiteral(".受注"));
    TfrmObject* con = OpenWindow();
    ASSERT_NE(con, nullptr);
    TvlForm owner(con);
    owner.SetObjType(otTable);
    owner.setWindowTitle(QStringLiteral("領域情報"));
    auto* frame = new TfraStorage(&owner, &owner);
    (new QVBoxLayout(&owner))->addWidget(frame);
    frame->Init(m_database, QStringLiteral("受注"), false);
    frame->ShowDefine();
    frame->Save();
    owner.resize(980, 560);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    QTest::qWait(300);
    ASSERT_TRUE(owner.grab().save(file));
}
