/*
 * Sends SQL text to a formatting service over HTTPS and hands back the formatted text or a message
 * to show. RunAISQLFormat checks the connection, then runs TfrmAI modally; its timer sends the
 * request on the first tick, once the dialog's event loop is running. Each outcome is put in
 * SQLFormatAIResult before Finished is set, and only then may the window close. Building the body
 * and reading the answer are free functions that need no window or network.
 */
#include "core/fai.h"

#include "core/inet.h"
#include "core/netmodule.h"
#include "core/sysinfo.h"
#include "core/vlmsg.h"
#include "core/vloption.h"

#include <QApplication>
#include <QCloseEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QStringDecoder>
#include <QTimer>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace {

const QString kApiError = QStringLiteral("APIの実行中にエラーが発生しました。");
const QString kApiTimeout =
    QStringLiteral("APIがタイムアウトとなりました。\r\nしばらく待ってからもう一度実行してください。");

// The check lives in a function-local static, so it is ready whenever it is first asked for.
// Returning a reference lets SetInternetCheck replace it.
std::function<bool()>& internetCheck()
{
    static std::function<bool()> check = IsInternetConnected;
    return check;
}

}  // namespace

// One shared object, returned by reference: changes apply to requests sent afterwards, since
// RequestSQLFormatAI copies the values at each send.
TSQLFormatAITransport& SQLFormatAITransport()
{
    static TSQLFormatAITransport transport;
    return transport;
}

QByteArray SQLFormatAIRequestBody(const QString& SQL, const TFormatOption& Option, const QString& Version)
{
    // ordered_json keeps members in the order they are assigned, where plain nlohmann::json would
    // sort them by name. The order of these assignments is thus the order sent.
    nlohmann::ordered_json option;
    option["ItemReturn"] = Option.ItemReturn;
    option["CommaPos"] = Option.CommaPos;
    option["AndPos"] = Option.AndPos;
    option["ReserveTrans"] = Option.ReserveTrans;
    option["ItemTrans"] = Option.ItemTrans;
    option["ReservePos"] = Option.ReservePos;
    option["Indent"] = Option.Indent;
    nlohmann::ordered_json body;
    body["VLVer"] = Version.toStdString();
    body["LanguageType"] = 1;
    body["Option"] = option;
    body["Sql"] = SQL.toStdString();
    // A stray byte that is not UTF-8 (none should come from QString) must not throw.
    return QByteArray::fromStdString(body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

// Checks status, charset, decoding, JSON syntax and required members in turn; the first that fails
// returns the same general error with an empty MessageID, so no partly read answer gets out.
TSQLFormatAIResult SQLFormatAIAnswer(int HttpStatus, const QByteArray& ContentType, const QByteArray& Body)
{
    TSQLFormatAIResult error{QString(), kApiError};
    if (HttpStatus < 200 || HttpStatus > 299)
        return error;
    QByteArray charset = "UTF-8";
    // The parameter name is matched without regard to case and quotes are removed: in
    // application/json; Charset="utf-8" the value starts after the 8 characters of "charset=" and
    // becomes utf-8.
    for (const QByteArray& part : ContentType.split(';')) {
        const QByteArray p = part.trimmed();
        if (p.toLower().startsWith("charset="))
            charset = p.mid(8).trimmed().replace('"', "");
    }
    QStringDecoder decoder(charset.constData());
    // An encoding name the decoder does not know ends here instead of falling back to UTF-8 and
    // garbling the text.
    if (!decoder.isValid())
        return error;
    const QString text = decoder.decode(Body);
    if (decoder.hasError())
        return error;
    QJsonParseError parseError;
    // QJsonDocument reads UTF-8 only, so the decoded text is encoded again whatever charset it
    // arrived in.
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return error;
    const QJsonObject answer = doc.object();
    if (!answer.contains(QLatin1String("MessageID")) || !answer.contains(QLatin1String("Message")))
        return error;
    // A value that is not a string is converted instead of refused: the number 12 becomes "12",
    // while null becomes an empty text.
    const auto asText = [](const QJsonValue& v) {
        return v.isString() ? v.toString() : v.toVariant().toString();
    };
    return {asText(answer.value(QLatin1String("MessageID"))), asText(answer.value(QLatin1String("Message")))};
}

TfrmAI::TfrmAI(QWidget* AOwner, const QString& ASQL)
    : QDialog(AOwner ? AOwner->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint), SQL(ASQL)
{
    setObjectName(QStringLiteral("frmAI"));
    setWindowTitle(QStringLiteral("ChatGPTの実行"));
    setModal(true);
    setFixedSize(216, 125);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x10, 0xa3, 0x7f));   // $7FA310, stored blue-green-red
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);

    lblGPT = new QLabel(QStringLiteral("SQLを整形中です。しばらくお待ちください。"), this);
    lblGPT->setObjectName(QStringLiteral("lblGPT"));
    lblGPT->setWordWrap(true);
    lblGPT->setAlignment(Qt::AlignCenter);
    indExec = new QProgressBar(this);
    indExec->setObjectName(QStringLiteral("indExec"));
    indExec->setRange(0, 0);   // no end known: the bar runs back and forth
    indExec->setTextVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblGPT);
    layout->addWidget(indExec);

    timSQLFormat = new QTimer(this);
    timSQLFormat->setObjectName(QStringLiteral("timSQLFormat"));
    timSQLFormat->setInterval(500);
    connect(timSQLFormat, &QTimer::timeout, this, &TfrmAI::timSQLFormatTimer);

    // Centred over the editor the text came from.
    QRect area;
    if (AOwner)
        area = QRect(AOwner->mapToGlobal(QPoint(0, 0)), AOwner->size());
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // Centres with integer halves: over an editor at 100,100 sized 800 by 600 the window goes to
    // 100+400-108 = 392 and 100+300-62 = 338. With neither owner nor screen the area is invalid
    // and the position is left alone.
    if (area.isValid())
        move(area.left() + area.width() / 2 - width() / 2, area.top() + area.height() / 2 - height() / 2);
}

// Deleting a request still in flight cancels it, so its callback cannot reach a destroyed dialog.
// After completion the pointer is null and the delete does nothing.
TfrmAI::~TfrmAI()
{
    delete Request;
}

// Resets the state for a new run. The request waits for the first tick, 500 ms later, because an
// outcome known at once must call accept while exec is already running.
void TfrmAI::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    IsFirst = true;
    Finished = false;
    timSQLFormat->start();
}

void TfrmAI::keyPressEvent(QKeyEvent* e)
{
    // No cancel: Esc must not close the window while the request runs.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// Refuses closing by the window system, such as Alt+F4, until an outcome is recorded; otherwise
// the caller would get an empty result.
void TfrmAI::closeEvent(QCloseEvent* e)
{
    if (!Finished) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

// IsFirst is cleared before the call so that no later tick sends again. The check of Finished
// closes the window for outcomes reached without traffic: blank SQL, a refused address or no
// network module. While a request is in flight the ticks do nothing.
void TfrmAI::timSQLFormatTimer()
{
    if (IsFirst) {
        IsFirst = false;
        RequestSQLFormatAI();
    }
    if (Finished) {
        timSQLFormat->stop();
        accept();
    }
}

// Only records the failure; the tick that called RequestSQLFormatAI then sees Finished and closes
// the window.
void TfrmAI::Fail(const QString& Message)
{
    SQLFormatAIResult = {QString(), Message};
    Finished = true;
}

void TfrmAI::RequestSQLFormatAI()
{
    if (SQL.trimmed().isEmpty()) {
        SQLFormatAIResult = {QStringLiteral("OK"), QString()};
        Finished = true;
        return;
    }
    // The text may hold passwords or data: it goes only to an https address whose
    // certificate verifies, whatever the settings say.
    const QUrl url(GetAISqlFormatURL(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 ||
        url.host().isEmpty()) {
        Fail(kApiError);
        return;
    }
    // Without a network module the reason is added on a second line, so the user sees more than
    // the general error.
    INetModule* net = NetModule();
    if (!net) {
        Fail(kApiError + QStringLiteral("\r\n") + NetModuleError());
        return;
    }
    const TSQLFormatAITransport& transport = SQLFormatAITransport();
    TNetRequest request;
    request.Method = "POST";
    request.Url = url;
    request.ContentType = "application/json; charset=UTF-8";
    request.CaCertificates = transport.CaCertificates;
    request.TimeoutMs = transport.TimeoutMs;
    // A redirect would send the text on to another address: it counts as a failed answer.
    request.FollowRedirects = false;
    request.Body = SQLFormatAIRequestBody(
        SQL, G_FormatOption, GetFileVersionString(QCoreApplication::applicationFilePath(), 3, QStringLiteral("Unknown")));
    // The handle is kept so that the destructor can cancel the request if the dialog goes first.
    Request = net->Send(request, this, [this](const TNetAnswer& a) { SQLFormatAIRequestCompleted(a); });
}

void TfrmAI::SQLFormatAIRequestCompleted(const TNetAnswer& Answer)
{
    // This runs inside the request's own callback, so deletion is put off until control is back in
    // the event loop. Clearing the pointer keeps the destructor from deleting the object too.
    Request->deleteLater();
    Request = nullptr;
    // The time-out is tested first so that it gets its own text whatever status comes with it;
    // status 0 means there is no HTTP answer to read.
    if (Answer.TimedOut)
        SQLFormatAIResult = {QString(), kApiTimeout};
    else if (Answer.HttpStatus == 0)
        SQLFormatAIResult = {QString(), kApiError};
    else
        SQLFormatAIResult = SQLFormatAIAnswer(Answer.HttpStatus, Answer.ContentType, Answer.Body);
    // Must be set before accept, as closeEvent turns away any close while it is false.
    Finished = true;
    timSQLFormat->stop();
    accept();
}

void SetInternetCheck(std::function<bool()> Check)
{
    // An empty function restores the standard check; stored as it is, it would throw at the next
    // call.
    internetCheck() = Check ? std::move(Check) : std::function<bool()>(IsInternetConnected);
}

TSQLFormatAIResult RunAISQLFormat(const QString& Text)
{
    // The first pair of brackets fetches the stored check, the second runs it.
    if (!internetCheck()()) {
        MsgBox(QStringLiteral("インターネットに接続できないため、実行することができません。"), MB_ICONERROR | MB_OK);
        return {};
    }
    // With no focused widget the owner is null and the window is centred on the primary screen.
    // The result is copied out before the dialog on the stack is destroyed.
    TfrmAI frm(QApplication::focusWidget(), Text);
    frm.exec();
    return frm.SQLFormatAIResult;
}
