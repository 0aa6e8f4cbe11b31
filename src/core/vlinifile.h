#pragma once

#include <QString>

#include <utility>
#include <vector>

/// A small ini file of the program's own: sections of name=value lines in file order, section
/// and value names compared without case, written as UTF-8 without a byte-order mark. Lines of
/// other shapes are dropped when the file is written again. A name cannot hold "=" or a line
/// break, and blanks around it are not kept; values keep everything but line breaks, which are
/// written as blanks.
class TvlIniFile {
public:
    /// Reads FileName when it exists; a missing, unreadable or non-UTF-8 file reads as empty.
    explicit TvlIniFile(const QString& FileName);

    QString FileName() const { return FFileName; }
    /// False when the file was missing or unreadable.
    bool Loaded() const { return FLoaded; }

    QString ReadString(const QString& Section, const QString& Name, const QString& Default) const;
    /// The value as a decimal integer; Default when missing or not a number.
    int ReadInteger(const QString& Section, const QString& Name, int Default) const;
    void WriteString(const QString& Section, const QString& Name, const QString& Value);
    void WriteInteger(const QString& Section, const QString& Name, int Value);

    /// Replaces the file atomically. Throws EFileError when it cannot be written.
    void UpdateFile() const;

private:
    struct Section {
        QString Name;
        std::vector<std::pair<QString, QString>> Values;
    };
    const Section* FindSection(const QString& Name) const;
    const QString* FindValue(const QString& Section, const QString& Name) const;

    QString FFileName;
    bool FLoaded = false;
    std::vector<Section> FSections;
};
