#pragma once

// The server as the judge of formatting: a statement and its formatted text are each sent to the
// sandbox server, which answers with the statement digest it computed while parsing (keyword
// case and literal values normalised, identifier text and token boundaries kept) and with its
// error, whose message names the first table or column it could not use exactly as it read it.
// The account that sends them may only read an empty scratch database and the statement
// history, so nothing a statement asks for changes anything, and the session is reset after
// each one the server ran, so that every statement meets the same state.

#include <QString>
#include <QStringList>

#include <optional>
#include <string>

struct st_mysql;

namespace formatdigest {

struct Outcome {
    bool lost = false;                  ///< the connection broke (the statement killed it)
    unsigned error = 0;                 ///< the server's error number, 0 when it ran
    QString message;                    ///< the server's error message
    std::optional<QString> digest;      ///< none where the statement did not parse
    QString digestText;
};

class Judge {
public:
    /// Makes the account and opens its session on Database (an empty scratch database).
    explicit Judge(const QString& Database);
    ~Judge();
    Judge(const Judge&) = delete;
    Judge& operator=(const Judge&) = delete;

    /// Why the account or its session could not be made; empty when ready.
    QString Error() const { return m_error; }

    Outcome Run(const QString& Statement);

private:
    Outcome RunOnce(const QString& Statement);
    bool Connect();
    bool Open();
    void Limit();
    void Reset();

    QString m_database;
    QString m_user;
    QString m_host;
    QString m_password;
    QString m_threadId;
    QString m_connectionId;
    st_mysql* m_mysql = nullptr;
    QString m_error;
};

/// Empty when the formatted statement reads to the server as the original: the same digest and
/// the same error (the message of a syntax error, which quotes the text around the error, is not
/// compared). With NamesChangeCase a name in another case may name another object: then only
/// digests that both statements have must differ at most in letter case. Otherwise what differs.
std::string Difference(const Outcome& Original, const Outcome& Formatted, bool NamesChangeCase);

/// The statements a script sends as the program's SQL window cuts it (";" and DELIMITER lines).
QStringList ScriptStatements(const QString& Script);

}  // namespace formatdigest
