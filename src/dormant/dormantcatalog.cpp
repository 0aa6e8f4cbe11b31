/*
 * Answers catalog queries from a connection window's main session, or from an installed
 * replacement that takes precedence. It also hides passwords in statements meant for display.
 */
#include "dormant/dormantcatalog.h"

#include "connections/fobject.h"
#include "core/iconnectionwindow.h"
#include "editors/common/catalogrows.h"

#include <QPointer>
#include <QRegularExpression>

namespace {

class TConnectionCatalog : public IDormantCatalog {
public:
    explicit TConnectionCatalog(IConnectionWindow& Owner) : FOwner(&Owner), FWidget(Owner.Widget()) {}

    std::vector<QStringList> Rows(const QString& SQL, const QStringList& Params) override
    {
        // FOwner dangles once the window is gone, so the guarded widget pointer is tested before
        // each use; a closed window gives no rows and an empty user.
        if (!FWidget)
            return {};
        return ReadCatalogRows(FOwner->dbsMain(), SQL, Params);
    }

    QString LoginUser() override
    {
        const auto* object = FWidget ? dynamic_cast<const TfrmObject*>(FOwner) : nullptr;
        return object ? object->UserName() : QString();
    }

private:
    IConnectionWindow* FOwner;
    // The connection window may close first: its widget tells.
    QPointer<QWidget> FWidget;
};

std::shared_ptr<IDormantCatalog>& Installed()
{
    static std::shared_ptr<IDormantCatalog> catalog;
    return catalog;
}

}  // namespace

std::shared_ptr<IDormantCatalog> DormantCatalog(IConnectionWindow& Owner)
{
    if (Installed())
        return Installed();
    return std::make_shared<TConnectionCatalog>(Owner);
}

void SetDormantCatalog(std::shared_ptr<IDormantCatalog> Catalog)
{
    Installed() = std::move(Catalog);
}

QString FirstValue(const std::vector<QStringList>& Rows)
{
    return Rows.empty() || Rows.front().isEmpty() ? QString() : Rows.front().first();
}

// The keywords are kept as written and only the secret is replaced: "identified by abc;" becomes
// "identified by '***';". Quoted forms are tried before the bare word, so a password with blanks
// or doubled quotes is covered whole.
QString MaskIdentifiedBy(const QString& Statement)
{
    // Blanks and tabs only: a bare "IDENTIFIED BY" at the end of its line keeps the next line.
    static const QRegularExpression secret(
        QStringLiteral(R"((\bIDENTIFIED[ \t]+BY[ \t]+)(`(?:[^`]|``)*`|'(?:[^'\\]|''|\\.)*'|"(?:[^"\\]|""|\\.)*"|[^\s;]+))"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = Statement;
    out.replace(secret, QStringLiteral("\\1'***'"));
    return out;
}
