#pragma once

#include <QString>
#include <QStringList>

// Facts for the support report, each as a text and none of them failing: what cannot be found
// gives the caller's default. The report's Windows facts become their Linux counterparts:
// distribution and kernel for the product and version, the user's groups, the memory, and the
// bitness of the loaded client library.

/// Version-resource item (0 Comments .. 11 SpecialBuild) of a file. Linux executables and
/// libraries carry no version resource: only the running program answers, with its product name
/// (9), description (2) and the application version (3 and 10); every other file and item
/// gives Default.
QString GetFileVersionString(const QString& FileName, int Item, const QString& Default);
/// The distribution's name from os-release (PRETTY_NAME, else NAME and VERSION); Default when
/// there is none.
QString GetWindowsProductName(const QString& Default);
/// One fact: 0 bitness ("64ビット"/"32ビット") of the machine, 1 kernel patch level, 2 kernel
/// major, 3 kernel minor, 4 distribution name, 5 "Linux", 6-8 service pack ("該当なし": Linux
/// has none), 9 kernel major.minor.patch; any other kind the empty text.
QString GetSystemInfoText(int Kind, const QString& Default);
/// Linux has no user account control: always "未実装".
QString GetUACState();
/// "Administrator" for root or a member of sudo, wheel or admin; "Users" for a member of users
/// or an ordinary login account; "Guests" for nobody; else Default.
QString GetUserGroupName(const QString& Default);
/// Total physical memory in MiB; 0 when unknown.
double GetTotalMemoryMB();
/// "32ビット" or "64ビット" from an ELF or PE header; "Unknown" for other or unreadable files.
QString GetDllBitness(const QString& FileName);
QString GetDllBitnessA(const QString& FileName);
/// Path of the MySQL client library loaded into this program; empty when unknown.
QString GetClientLibraryPath();

/// The value of Key in os-release text (quotes and backslash escapes removed); empty if absent.
QString OsReleaseValue(const QString& Text, const QString& Key);
/// The group name rule of GetUserGroupName for a user id and that user's group names.
QString UserGroupNameOf(unsigned Uid, const QStringList& Groups, const QString& Default);
