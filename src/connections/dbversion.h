#pragma once

#include <QString>

/// Server version numbers as the windows compare them: DBVer = major*100+minor,
/// DBVerEx = major*10000+minor*100+patch.
struct TvlDBVersion {
    int DBVer = 0;
    int DBVerEx = 0;
};

/// Parses a version() text ("8.0.35", "5.7.44-log", "10.11.19-MariaDB-0+deb12u1"). Anything after
/// the first "-" is ignored; a part that is not a number makes both numbers 9999 / 999999.
TvlDBVersion ParseDBVersion(const QString& versionText);

/// The numbers the version gates compare for a server's version() text. MariaDB numbers its
/// releases on its own scale ("10.11.19" would pass every MySQL 8 gate) while its catalog is
/// still MySQL 5.7's, so a text naming MariaDB reads as 5.7 (507 / 50799); any other text is
/// ParseDBVersion's.
TvlDBVersion ComparableDBVersion(const QString& versionText);

/// The flavour tests that need only the version text.
bool VersionTextIsTiDB(const QString& versionText);
bool VersionTextIsOCICloud(const QString& versionText);
bool VersionTextIsMariaDB(const QString& versionText);
