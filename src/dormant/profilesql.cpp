#include "dormant/profilesql.h"

#include "core/vlstrutil.h"
#include "dormant/dormantcatalog.h"

namespace {

// The number a limit text holds when it is a whole number; 0 otherwise.
qint64 WholeNumber(const QString& Text)
{
    bool ok = false;
    const qint64 n = Text.trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

}  // namespace

const std::vector<TProfileLimit>& ProfileLimits()
{
    static const QStringList unlimited{QStringLiteral("UNLIMITED"), QStringLiteral("DEFAULT")};
    static const std::vector<TProfileLimit> limits{
        {QStringLiteral("SESSIONS_PER_USER"), "cmbSessionsPerUser", QStringLiteral("セッション数"), pgUser, unlimited},
        {QStringLiteral("CPU_PER_SESSION"), "cmbCPUPerSession", QStringLiteral("CPU時間(秒)"), pgSession, unlimited},
        {QStringLiteral("CONNECT_TIME"), "cmbConnectTime", QStringLiteral("接続時間(分)"), pgSession, unlimited},
        {QStringLiteral("IDLE_TIME"), "cmbIdleTime", QStringLiteral("待機時間(分)"), pgSession, unlimited},
        {QStringLiteral("LOGICAL_READS_PER_SESSION"), "cmbLogicalReadsPerSession", QStringLiteral("読込ブロック数"), pgSession,
         unlimited},
        {QStringLiteral("PRIVATE_SGA"), "cmbPrivateSGA", QStringLiteral("占有SGAサイズ(KB)"), pgSession, unlimited},
        {QStringLiteral("COMPOSITE_LIMIT"), "cmbCompositeLimit", QStringLiteral("総リソースコスト"), pgSession, unlimited},
        {QStringLiteral("CPU_PER_CALL"), "cmbCPUPerCall", QStringLiteral("ＣＰＵ時間(秒)"), pgCall, unlimited},
        {QStringLiteral("LOGICAL_READS_PER_CALL"), "cmbLogicalReadsPerCall", QStringLiteral("読込ブロック数"), pgCall, unlimited},
        {QStringLiteral("FAILED_LOGIN_ATTEMPTS"), "cmbFailedLoginAttempts", QStringLiteral("LOGIN失敗可能数"), pgPassword,
         unlimited},
        {QStringLiteral("PASSWORD_LOCK_TIME"), "cmbPasswordLockTime", QStringLiteral("アカウントロック期間(日)"), pgPassword,
         unlimited},
        {QStringLiteral("PASSWORD_LIFE_TIME"), "cmbPasswordLifeTime", QStringLiteral("使用可能期間(日)"), pgPassword, unlimited},
        {QStringLiteral("PASSWORD_REUSE_TIME"), "cmbPasswordReuseTime", QStringLiteral("再使用可能期間(日)"), pgPassword,
         unlimited},
        {QStringLiteral("PASSWORD_REUSE_MAX"), "cmbPasswordReuseMax", QStringLiteral("変更回数"), pgPassword, unlimited},
        {QStringLiteral("PASSWORD_GRACE_TIME"), "cmbPasswordGraceTime", QStringLiteral("変更猶予期間(日)"), pgPassword,
         unlimited},
        {QStringLiteral("PASSWORD_VERIFY_FUNCTION"), "cmbPasswordVerifyFunction", QStringLiteral("認証用関数"), pgPassword,
         {QStringLiteral("NULL"), QStringLiteral("DEFAULT")}},
        {QStringLiteral("PASSWORD_ROLLOVER_TIME"), "cmbPasswordRolloverTime", QStringLiteral("ROLLOVER TIME"), pgPassword,
         {QStringLiteral("DEFAULT")}},
    };
    return limits;
}

QString ProfileQuery()
{
    return QStringLiteral("SELECT RESOURCE_NAME,LIMIT FROM DBA_PROFILES WHERE PROFILE = :NAME");
}

TProfileDef ProfileFromRows(TProfileDef Base, const std::vector<QStringList>& Rows)
{
    const std::vector<TProfileLimit>& limits = ProfileLimits();
    for (const QStringList& row : Rows) {
        for (std::size_t i = 0; i < limits.size(); ++i)
            if (row.value(0) == limits[i].Name)
                Base.Limits[int(i)] = row.value(1);
        if (Base.Limits[plRollover].startsWith(QLatin1Char('.')))
            Base.Limits[plRollover].prepend(QLatin1Char('0'));
    }
    // The catalog gives bytes; the box shows kilobytes.
    if (const qint64 bytes = WholeNumber(Base.Limits[plPrivateSGA]); bytes > 0)
        Base.Limits[plPrivateSGA] = QString::number(double(bytes) / 1024.0, 'g', 15);
    if (Base.Limits[plVerifyFunction] == QLatin1String("UNLIMITED"))
        Base.Limits[plVerifyFunction] = QStringLiteral("NULL");
    return Base;
}

std::optional<TProfileDef> ReadProfile(IDormantCatalog& Catalog, const QString& Name, const TProfileDef& Base)
{
    const std::vector<QStringList> rows = Catalog.Rows(ProfileQuery(), {Name});
    if (rows.empty())
        return std::nullopt;
    TProfileDef def = ProfileFromRows(Base, rows);
    def.Name = Name;
    return def;
}

bool ProfileLimitWritten(int Index, int DBVer)
{
    if (Index == plRollover)
        return DBVer >= C_PROFILE_ROLLOVER_VER;
    return ProfileLimits()[std::size_t(Index)].Group != pgPassword || DBVer >= C_PROFILE_PASSWORD_VER;
}

QString ProfileLimitLine(int Index, const QString& Text)
{
    const QString& name = ProfileLimits()[std::size_t(Index)].Name;
    if (Index == plPrivateSGA && WholeNumber(Text) > 0)
        return name + QLatin1Char(' ') + Text + QLatin1Char('K');
    return name + QLatin1Char(' ') + Text;
}

void BuildProfileCreate(const TProfileDef& Def, int DBVer, QStringList& SQL)
{
    SQL << QStringLiteral("CREATE PROFILE ") + QuoteIdentifierIfNeeded(Def.Name) + QStringLiteral(" LIMIT");
    for (int i = 0; i < Def.Limits.size(); ++i)
        if (ProfileLimitWritten(i, DBVer) && !Def.Limits[i].trimmed().isEmpty())
            SQL << ProfileLimitLine(i, Def.Limits[i]);
    SQL << QStringLiteral(";");
}

void BuildProfileAlter(const TProfileDef& Saved, const TProfileDef& Def, int DBVer, QStringList& SQL)
{
    QStringList lines;
    for (int i = 0; i < Def.Limits.size(); ++i)
        if (ProfileLimitWritten(i, DBVer) && Def.Limits[i] != Saved.Limits.value(i) && !Def.Limits[i].trimmed().isEmpty())
            lines << ProfileLimitLine(i, Def.Limits[i]);
    if (lines.isEmpty())
        return;
    SQL << QStringLiteral("ALTER PROFILE ") + QuoteIdentifierIfNeeded(Def.Name) + QStringLiteral(" LIMIT") << lines
        << QStringLiteral(";");
}

void BuildProfileDrop(const QString& Name, QStringList& SQL)
{
    SQL << QStringLiteral("DROP PROFILE ") + QuoteIdentifierIfNeeded(Name) << QStringLiteral(";");
}

QString ProfileDropStatement(const QString& Name, bool Cascade)
{
    return QStringLiteral("DROP PROFILE ") + QuoteIdentifierIfNeeded(Name) + (Cascade ? QStringLiteral(" CASCADE") : QString());
}
