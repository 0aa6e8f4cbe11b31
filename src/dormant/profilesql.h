#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// A resource and password profile of another database server as a plain value: its catalog
// query, the limits as the profile window shows them, and the CREATE, ALTER and DROP PROFILE
// statements made from them. Nothing here sends them: no server this program reaches has
// profiles.

class IDormantCatalog;

/// The version from which the password limits exist, and the rollover limit.
constexpr int C_PROFILE_PASSWORD_VER = 80000;
constexpr int C_PROFILE_ROLLOVER_VER = 210000;

enum TProfileGroup { pgUser, pgSession, pgCall, pgPassword };

/// One limit: its catalog name (also the statements' keyword), its control, label, group and
/// drop-down items. ProfileLimits() lists them in the order the statements write them.
struct TProfileLimit {
    QString Name;
    const char* Control;
    QString Label;
    TProfileGroup Group;
    QStringList Items;
};
const std::vector<TProfileLimit>& ProfileLimits();
/// Indexes into ProfileLimits().
enum : int { plPrivateSGA = 5, plVerifyFunction = 15, plRollover = 16 };

/// The limits' texts, one per entry of ProfileLimits(), and the profile's name.
struct TProfileDef {
    QString Name;
    QStringList Limits = QStringList(17, QStringLiteral("DEFAULT"));
};

QString ProfileQuery();
/// Base with every limit that Rows (RESOURCE_NAME, LIMIT) names: PRIVATE_SGA from bytes to
/// kilobytes, a verify function "UNLIMITED" as "NULL", a rollover time ".5" as "0.5".
TProfileDef ProfileFromRows(TProfileDef Base, const std::vector<QStringList>& Rows);
/// The profile Name from Catalog onto Base; nothing when the catalog does not list it.
std::optional<TProfileDef> ReadProfile(IDormantCatalog& Catalog, const QString& Name, const TProfileDef& Base);

/// Whether the limit is written on a server of DBVer.
bool ProfileLimitWritten(int Index, int DBVer);
/// "NAME value"; PRIVATE_SGA with "K" when its value is a whole number above 0.
QString ProfileLimitLine(int Index, const QString& Text);

/// CREATE PROFILE with every limit of the version that is not empty, then ";".
void BuildProfileCreate(const TProfileDef& Def, int DBVer, QStringList& SQL);
/// ALTER PROFILE with the limits whose text differs from Saved; an emptied limit is left out, as
/// CREATE leaves it out. Nothing when no limit is to be written.
void BuildProfileAlter(const TProfileDef& Saved, const TProfileDef& Def, int DBVer, QStringList& SQL);
void BuildProfileDrop(const QString& Name, QStringList& SQL);
/// The delete command's statement, sent as it stands.
QString ProfileDropStatement(const QString& Name, bool Cascade);
