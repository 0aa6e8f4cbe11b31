#pragma once

#include "sqltext/vlformat.h"

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class QLabel;
class QProgressBar;
struct TNetAnswer;
class QTimer;

/// The answer of the SQL formatting service: MessageID "OK" means Message is the formatted
/// text; anything else (empty for failures here) means Message is the text to show.
struct TSQLFormatAIResult {
    QString MessageID;
    QString Message;
};

/// How requests to the formatting service travel. The program uses the defaults; a test may
/// trust its own certificate authority here and shorten the time-out.
struct TSQLFormatAITransport {
    /// PEM certificates trusted in place of the system's authorities; empty: the system's.
    /// Certificates are always verified.
    QList<QByteArray> CaCertificates;
    /// The longest wait for the connection and for each part of the answer.
    int TimeoutMs = 120000;
};
TSQLFormatAITransport& SQLFormatAITransport();

/// The JSON request body for SQL with the format settings Option, members in the service's
/// order: "VLVer" (Version), "LanguageType" 1, "Option" (ItemReturn, CommaPos, AndPos,
/// ReserveTrans, ItemTrans, ReservePos, Indent), "Sql". UTF-8 without a byte-order mark.
QByteArray SQLFormatAIRequestBody(const QString& SQL, const TFormatOption& Option, const QString& Version);

/// The result of an answer: the members "MessageID" and "Message" of a JSON object sent with
/// a 2xx status, in the charset the answer declares (UTF-8 when none); anything else is the
/// error text.
TSQLFormatAIResult SQLFormatAIAnswer(int HttpStatus, const QByteArray& ContentType, const QByteArray& Body);

/// The small modal waiting window "ChatGPTの実行" that sends SQL to the formatting service
/// with the user's format settings and waits for the answer, showing an activity indicator.
/// The SQL goes only to an https:// address whose certificate verifies; another address
/// gives the error text without any connection. Blank SQL gives "OK" and an empty text
/// without any traffic. The window has no cancel: it closes when the answer, an error or
/// the time-out arrived.
class TfrmAI : public QDialog {
    Q_OBJECT
public:
    /// AOwner: the focused editor; the window is centred over it.
    TfrmAI(QWidget* AOwner, const QString& ASQL);
    ~TfrmAI() override;

    QString SQL;
    TSQLFormatAIResult SQLFormatAIResult;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void timSQLFormatTimer();
    void RequestSQLFormatAI();
    void SQLFormatAIRequestCompleted(const TNetAnswer& Answer);
    void Fail(const QString& Message);

    QLabel* lblGPT = nullptr;
    QProgressBar* indExec = nullptr;
    QTimer* timSQLFormat = nullptr;

    /// The request in flight (see INetModule::Send); deleting it cancels it.
    QPointer<QObject> Request;
    bool IsFirst = true;
    bool Finished = false;
};

/// Formats Text through the formatting window when the computer is online; offline it shows
/// "インターネットに接続できないため、実行することができません。" and returns empty fields.
TSQLFormatAIResult RunAISQLFormat(const QString& Text);
/// The online check RunAISQLFormat asks (IsInternetConnected unless a test replaced it).
void SetInternetCheck(std::function<bool()> Check);
