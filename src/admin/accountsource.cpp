#include "admin/accountsource.h"

#include "core/vlstrutil.h"
#include "editors/common/replacedefinition.h"

#include <QMap>
#include <QSet>

namespace {

using TWords = std::vector<TSqlWord>;

bool IsSymbol(const TWords& W, size_t I, const char* S)
{
    return I < W.size() && W[I].Kind == TSqlWord::Symbol && W[I].Text == QLatin1String(S);
}

// The text from word From up to (not including) word To, as written.
QString Span(const QString& S, const TWords& W, size_t From, size_t To)
{
    if (From >= To || From >= W.size())
        return QString();
    return S.mid(W[From].Start, W[std::min(To, W.size()) - 1].End - W[From].Start);
}

// Words as a key: unquoted words in capitals, quoted ones as they stand, comments and blanks gone.
QString Canon(const TWords& W, size_t From = 0, size_t To = size_t(-1))
{
    QStringList parts;
    for (size_t i = From; i < std::min(To, W.size()); ++i)
        parts << (W[i].Kind == TSqlWord::Word ? W[i].Text.toUpper() : QString::number(int(W[i].Kind)) + W[i].Text);
    return parts.join(u'\x1f');
}

struct TAccountRef {
    QString Text;  // as written
    QString User;
    QString Host;
    bool HasHost = false;
    QString Key() const { return User + u'\x1f' + (HasHost ? Host.toLower() : QString()); }
};

// An account (or role) at word I: the index of the word after it, or 0 when none stands there.
size_t ReadAccount(const QString& S, const TWords& W, size_t I, TAccountRef& A)
{
    if (I >= W.size() || W[I].Kind == TSqlWord::Symbol)
        return 0;
    A = TAccountRef();
    A.User = W[I].Text;
    size_t next = I + 1;
    if (IsSymbol(W, next, "@") && next + 1 < W.size() && W[next + 1].Kind != TSqlWord::Symbol) {
        A.Host = W[next + 1].Text;
        A.HasHost = true;
        next += 2;
    } else if (W[I].Is("current_user") && IsSymbol(W, next, "(") && IsSymbol(W, next + 1, ")")) {
        next += 2;
    }
    A.Text = Span(S, W, I, next);
    return next;
}

// Accounts separated by commas from word I up to End: false when anything else stands there.
bool ReadAccounts(const QString& S, const TWords& W, size_t I, size_t End, QList<TAccountRef>& Out)
{
    while (I < End) {
        TAccountRef a;
        const size_t next = ReadAccount(S, W, I, a);
        if (next == 0 || next > End)
            return false;
        Out << a;
        I = next;
        if (I < End && !IsSymbol(W, I, ","))
            return false;
        ++I;
    }
    return !Out.isEmpty();
}

struct TParsed {
    enum TKind { Other, CreateUser, CreateRole, Privileges, Roles, RevokeRoles, Proxy, DefaultRole };
    TKind Kind = Other;
    QString SQL;
    QString Canon;
    // CreateUser, CreateRole: the account; its clauses as written, the IDENTIFIED one apart.
    TAccountRef Account;
    QString Auth;
    QString AuthCanon;
    QString Clauses;
    // CreateRole: the account WITH ADMIN names.
    QList<TAccountRef> Admin;
    // Privileges, Proxy: the object (Proxy: the account proxied) as written and as a key.
    QString Object;
    QString ObjectKey;
    QList<TAccountRef> Grantees;
    QSet<QString> Items;
    // RevokeRoles: only the admin option is taken.
    bool Option = false;
    // Roles, RevokeRoles, DefaultRole: the roles (DefaultRole: none for NONE).
    QList<TAccountRef> RoleList;
};

// A privilege as a key: its name in capitals, with its column after a separator.
QString ItemKey(const QString& Name, const QString& Column = QString())
{
    return Column.isNull() ? Name : Name + u'\x1f' + Column;
}

// Reads the privilege list of words [From, To): false when it is not one.
bool ReadPrivileges(const TWords& W, size_t From, size_t To, QSet<QString>& Items)
{
    size_t i = From;
    while (i < To) {
        QStringList name;
        while (i < To && W[i].Kind == TSqlWord::Word)
            name << W[i++].Text.toUpper();
        if (name.isEmpty())
            return false;
        QString n = name.join(u' ');
        if (n == QLatin1String("ALL"))
            n = QStringLiteral("ALL PRIVILEGES");
        if (IsSymbol(W, i, "(")) {
            ++i;
            while (i < To && !IsSymbol(W, i, ")")) {
                if (W[i].Kind == TSqlWord::Word || W[i].Kind == TSqlWord::Name)
                    Items.insert(ItemKey(n, W[i].Text));
                else if (!IsSymbol(W, i, ","))
                    return false;
                ++i;
            }
            if (i >= To)
                return false;
            ++i;
        } else if (n != QLatin1String("USAGE")) {
            Items.insert(ItemKey(n));
        }
        if (i < To && !IsSymbol(W, i, ","))
            return false;
        ++i;
    }
    return true;
}

// Where a CREATE USER clause other than IDENTIFIED begins at word I.
bool StartsClause(const TWords& W, size_t I)
{
    if (I >= W.size())
        return true;
    const TSqlWord& w = W[I];
    if (w.Is("require") || w.Is("account") || w.Is("comment") || w.Is("attribute") || w.Is("failed_login_attempts")
        || w.Is("password_lock_time") || IsSymbol(W, I, ","))
        return true;
    if (w.Is("with"))
        return I + 1 < W.size() && W[I + 1].Kind == TSqlWord::Word && W[I + 1].Text.startsWith(QLatin1String("max_"), Qt::CaseInsensitive);
    if (w.Is("password"))
        return I + 1 < W.size()
               && (W[I + 1].Is("expire") || W[I + 1].Is("history") || W[I + 1].Is("reuse") || W[I + 1].Is("require"));
    if (w.Is("default"))
        return I + 1 < W.size() && W[I + 1].Is("role");
    return false;
}

TParsed Parse(const QString& S, const db::detail::LexOptions& Options)
{
    TParsed p;
    p.SQL = S;
    const TWords w = SqlWords(S, Options);
    p.Canon = Canon(w);
    const size_t n = w.size();
    // The top-level word Word from I on (outside parentheses), or n.
    const auto find = [&](const char* Word, size_t I) {
        int depth = 0;
        for (; I < n; ++I) {
            if (IsSymbol(w, I, "("))
                ++depth;
            else if (IsSymbol(w, I, ")"))
                --depth;
            else if (depth == 0 && w[I].Is(Word))
                return I;
        }
        return n;
    };
    if (n == 0)
        return p;
    if (w[0].Is("create")) {
        size_t i = 1;
        if (i + 1 < n && w[i].Is("or") && w[i + 1].Is("replace"))
            i += 2;
        const bool user = i < n && w[i].Is("user");
        const bool role = i < n && w[i].Is("role");
        if (!user && !role)
            return p;
        ++i;
        if (i + 2 < n && w[i].Is("if") && w[i + 1].Is("not") && w[i + 2].Is("exists"))
            i += 3;
        const size_t after = ReadAccount(S, w, i, p.Account);
        if (after == 0 || IsSymbol(w, after, ","))
            return p;
        if (role) {
            if (after < n && !(after + 1 < n && w[after].Is("with") && w[after + 1].Is("admin")
                               && ReadAccounts(S, w, after + 2, n, p.Admin) && p.Admin.size() == 1))
                return p;
            p.Kind = TParsed::CreateRole;
            return p;
        }
        p.Kind = TParsed::CreateUser;
        const size_t auth = find("identified", after);
        size_t authEnd = auth;
        if (auth < n) {
            authEnd = auth + 1;
            while (!StartsClause(w, authEnd))
                ++authEnd;
        }
        p.Auth = Span(S, w, auth, authEnd);
        p.AuthCanon = Canon(w, auth, authEnd);
        QString clauses = after < n ? S.mid(w[after].Start) : QString();
        if (!p.Auth.isEmpty())
            clauses.remove(w[auth].Start - w[after].Start, p.Auth.size());
        p.Clauses = clauses.trimmed();
        return p;
    }
    if (w[0].Is("set") && n > 3 && w[1].Is("default") && w[2].Is("role")) {
        const size_t forAt = find("for", 3);
        if (forAt >= n || !ReadAccounts(S, w, forAt + 1, n, p.Grantees) || p.Grantees.size() != 1)
            return p;
        if (!(forAt == 4 && w[3].Is("none")) && !ReadAccounts(S, w, 3, forAt, p.RoleList))
            return p;
        p.Kind = TParsed::DefaultRole;
        return p;
    }
    if (w[0].Is("revoke")) {
        // REVOKE [ADMIN OPTION FOR] roles FROM accounts; privileges (ON …) are another statement.
        size_t i = 1;
        if (i + 2 < n && w[i].Is("admin") && w[i + 1].Is("option") && w[i + 2].Is("for")) {
            p.Option = true;
            i += 3;
        }
        const size_t from = find("from", i);
        if (from >= n || find("on", i) < from || !ReadAccounts(S, w, i, from, p.RoleList)
            || !ReadAccounts(S, w, from + 1, n, p.Grantees))
            return p;
        p.Kind = TParsed::RevokeRoles;
        return p;
    }
    if (!w[0].Is("grant"))
        return p;
    const size_t on = find("on", 1);
    const size_t to = find("to", on < n ? on + 1 : 1);
    if (to >= n)
        return p;
    // WITH GRANT OPTION / WITH ADMIN OPTION after the grantees; nothing else.
    size_t end = n;
    const size_t with = find("with", to + 1);
    if (with < n) {
        if (!(with + 3 == n && w[with + 2].Is("option") && (w[with + 1].Is("grant") || w[with + 1].Is("admin"))))
            return p;
        p.Option = true;
        end = with;
    }
    if (!ReadAccounts(S, w, to + 1, end, p.Grantees))
        return p;
    if (on < to) {
        if (p.Option && w[with + 1].Is("admin"))
            return p;
        p.Object = Span(S, w, on + 1, to);
        if (on == 2 && w[1].Is("proxy")) {
            QList<TAccountRef> target;
            if (!ReadAccounts(S, w, on + 1, to, target) || target.size() != 1)
                return p;
            p.ObjectKey = target.front().Key();
            p.Kind = TParsed::Proxy;
            return p;
        }
        QStringList key;
        for (size_t i = on + 1; i < to; ++i) {
            const bool kindWord = w[i].Is("table") || w[i].Is("procedure") || w[i].Is("function") || w[i].Is("package")
                                  || w[i].Is("body");
            key << (kindWord ? w[i].Text.toUpper() : w[i].Text);
        }
        p.ObjectKey = key.join(u'\x1f');
        if (p.Object.isEmpty() || !ReadPrivileges(w, 1, on, p.Items))
            return p;
        p.Kind = TParsed::Privileges;
        return p;
    }
    if (p.Option && w[with + 1].Is("grant"))
        return p;
    if (!ReadAccounts(S, w, 1, to, p.RoleList))
        return p;
    p.Kind = TParsed::Roles;
    return p;
}

QString ItemsText(const QSet<QString>& Items)
{
    QMap<QString, QStringList> columns;
    QStringList names;
    QStringList sorted(Items.cbegin(), Items.cend());
    sorted.sort();
    for (const QString& item : sorted) {
        const qsizetype sep = item.indexOf(u'\x1f');
        const QString name = sep < 0 ? item : item.left(sep);
        if (!names.contains(name))
            names << name;
        if (sep >= 0)
            columns[name] << QuoteIdentifier(item.mid(sep + 1));
    }
    QStringList parts;
    for (const QString& name : names)
        parts << (columns.contains(name) ? name + QStringLiteral(" (") + columns[name].join(QStringLiteral(", ")) + u')' : name);
    return parts.join(QStringLiteral(", "));
}

struct TGrant {
    QSet<QString> Items;
    bool Option = false;
    QString Object;
    QString Grantee;
    // The edited statement that grants it.
    qsizetype Statement = -1;
};

struct TMember {
    bool Admin = false;
    QString Role;
    QString Grantee;
};

struct TState {
    QMap<QString, TGrant> Grants;
    QMap<QString, TMember> Members;
    QMap<QString, TMember> Proxies;
    QMap<QString, QString> DefaultRoles;     // grantee -> roles key
    QMap<QString, QString> DefaultRoleText;  // grantee -> statement
    QMap<QString, QString> DefaultRoleFor;   // grantee -> grantee as written
    const TParsed* User = nullptr;
    QList<const TParsed*> Others;
};

TState Collect(const std::vector<TParsed>& Statements, const TAccountRef& Self, bool Role)
{
    TState s;
    for (size_t i = 0; i < Statements.size(); ++i) {
        const TParsed& p = Statements[i];
        switch (p.Kind) {
        case TParsed::CreateUser:
            if (!Role && p.Account.User == Self.User && p.Account.Host.compare(Self.Host, Qt::CaseInsensitive) == 0
                && p.Account.HasHost) {
                s.User = &p;
                continue;
            }
            break;
        case TParsed::CreateRole:
            if (Role && p.Account.User == Self.User) {
                // WITH ADMIN gives the account the role with its admin option.
                for (const TAccountRef& a : p.Admin)
                    s.Members.insert(p.Account.Key() + u'\x1e' + a.Key(), TMember{true, p.Account.Text, a.Text});
                continue;
            }
            break;
        case TParsed::Privileges:
            for (const TAccountRef& g : p.Grantees) {
                TGrant& grant = s.Grants[p.ObjectKey + u'\x1e' + g.Key()];
                grant.Items.unite(p.Items);
                grant.Option = grant.Option || p.Option;
                grant.Object = p.Object;
                grant.Grantee = g.Text;
                grant.Statement = qsizetype(i);
            }
            continue;
        case TParsed::Roles:
            for (const TAccountRef& r : p.RoleList)
                for (const TAccountRef& g : p.Grantees) {
                    TMember& m = s.Members[r.Key() + u'\x1e' + g.Key()];
                    m.Admin = m.Admin || p.Option;
                    m.Role = r.Text;
                    m.Grantee = g.Text;
                }
            continue;
        case TParsed::RevokeRoles:
            // Taken back further down the text: the text holds what is left.
            for (const TAccountRef& r : p.RoleList)
                for (const TAccountRef& g : p.Grantees) {
                    const auto member = s.Members.find(r.Key() + u'\x1e' + g.Key());
                    if (member == s.Members.end())
                        continue;
                    if (p.Option)
                        member->Admin = false;
                    else
                        s.Members.erase(member);
                }
            continue;
        case TParsed::Proxy:
            for (const TAccountRef& g : p.Grantees) {
                TMember& m = s.Proxies[p.ObjectKey + u'\x1e' + g.Key()];
                m.Admin = m.Admin || p.Option;
                m.Role = p.Object;
                m.Grantee = g.Text;
            }
            continue;
        case TParsed::DefaultRole: {
            QStringList roles;
            for (const TAccountRef& r : p.RoleList)
                roles << r.Key();
            const QString grantee = p.Grantees.front().Key();
            s.DefaultRoles.insert(grantee, roles.join(u'\x1d'));
            s.DefaultRoleText.insert(grantee, p.SQL);
            s.DefaultRoleFor.insert(grantee, p.Grantees.front().Text);
            continue;
        }
        case TParsed::Other:
            break;
        }
        s.Others << &p;
    }
    return s;
}

QString MemberGrant(const TMember& M, const char* Option)
{
    return QStringLiteral("grant ") + M.Role + QStringLiteral(" to ") + M.Grantee
           + (M.Admin ? QStringLiteral(" with ") + QLatin1String(Option) + QStringLiteral(" option") : QString());
}

}  // namespace

TAccountChange BuildAccountSourceChange(const QStringList& Current, const QStringList& Edited, const QString& User,
                                        const QString& Host, bool Role, const db::detail::LexOptions& Options,
                                        const TAccountHeld& Held)
{
    TAccountChange change;
    std::vector<TParsed> current, edited;
    for (const QString& s : Current)
        current.push_back(Parse(s, Options));
    for (const QString& s : Edited)
        edited.push_back(Parse(s, Options));
    TAccountRef self;
    self.User = User;
    self.Host = Host;
    self.HasHost = !Role;
    const TState before = Collect(current, self, Role);
    const TState after = Collect(edited, self, Role);

    // What the program cannot take back must stay in the text.
    QSet<QString> editedOthers;
    for (const TParsed* p : after.Others)
        editedOthers.insert(p->Canon);
    for (const TParsed* p : before.Others) {
        if (!editedOthers.contains(p->Canon)) {
            change.Refusal = QStringLiteral("次の文をソースから除いた変更は、元に戻す方法がわからないため適用できません。\r\n\r\n")
                             + p->SQL.trimmed();
            return change;
        }
    }
    // Four parts, sent in this order (TAccountChange::Steps).
    std::vector<TAccountStep> additions, others, own, removals;
    const QString all = QStringLiteral("ALL PRIVILEGES");

    // The account's own clauses, by one ALTER USER: what the text leaves out keeps its value. The
    // password is set again only when its clause changed, so that it keeps its age.
    if (before.User && after.User && before.User->Canon != after.User->Canon) {
        const bool auth = !after.User->Auth.isEmpty() && after.User->AuthCanon != before.User->AuthCanon;
        QString clauses = (auth ? after.User->Auth + u'\n' : QString()) + after.User->Clauses;
        clauses = clauses.trimmed();
        if (!clauses.isEmpty())
            own.push_back({QStringLiteral("alter user ") + after.User->Account.Text + u'\n' + clauses, {}});
    }

    // What the text adds: its own statements, each once.
    QSet<qsizetype> run;
    for (auto it = after.Grants.cbegin(); it != after.Grants.cend(); ++it) {
        const TGrant& now = it.value();
        const TGrant was = before.Grants.value(it.key());
        const QSet<QString> added = QSet<QString>(now.Items).subtract(was.Items);
        const bool option = now.Option && !was.Option;
        if ((added.isEmpty() && !option) || was.Items.contains(all))
            continue;
        // ALL over privileges held before cannot be taken back exactly (it names none of them):
        // such a grant goes with the account's own clauses, which are not taken back either.
        const bool exact = !added.contains(all) || was.Items.isEmpty();
        QStringList undo;
        if (exact && !added.isEmpty())
            undo << QStringLiteral("revoke ") + ItemsText(added) + QStringLiteral(" on ") + now.Object + QStringLiteral(" from ")
                        + now.Grantee;
        if (exact && option)
            undo << QStringLiteral("revoke grant option on ") + now.Object + QStringLiteral(" from ") + now.Grantee;
        std::vector<TAccountStep>& part = exact ? additions : own;
        if (run.contains(now.Statement)) {
            for (std::vector<TAccountStep>* steps : {&additions, &own})
                for (TAccountStep& s : *steps)
                    if (s.SQL == edited[size_t(now.Statement)].SQL)
                        s.Undo << undo;
            continue;
        }
        run.insert(now.Statement);
        part.push_back({edited[size_t(now.Statement)].SQL, undo});
    }
    for (auto it = after.Members.cbegin(); it != after.Members.cend(); ++it) {
        const bool was = before.Members.contains(it.key());
        const bool wasAdmin = was && before.Members.value(it.key()).Admin;
        if (was && (wasAdmin || !it->Admin))
            continue;
        additions.push_back({MemberGrant(*it, "admin"),
                             {was ? QStringLiteral("revoke admin option for ") + it->Role + QStringLiteral(" from ") + it->Grantee
                                  : QStringLiteral("revoke ") + it->Role + QStringLiteral(" from ") + it->Grantee}});
    }
    for (auto it = after.Proxies.cbegin(); it != after.Proxies.cend(); ++it) {
        const bool was = before.Proxies.contains(it.key());
        if (was && (before.Proxies.value(it.key()).Admin || !it->Admin))
            continue;
        // A proxy right given again with its grant option replaces the one without.
        additions.push_back({QStringLiteral("grant proxy on ") + it->Role + QStringLiteral(" to ") + it->Grantee
                                 + (it->Admin ? QStringLiteral(" with grant option") : QString()),
                             {was ? QStringLiteral("grant proxy on ") + it->Role + QStringLiteral(" to ") + it->Grantee
                                  : QStringLiteral("revoke proxy on ") + it->Role + QStringLiteral(" from ") + it->Grantee}});
    }
    for (auto it = after.DefaultRoles.cbegin(); it != after.DefaultRoles.cend(); ++it)
        if (before.DefaultRoles.value(it.key(), QStringLiteral("\x1c")) != it.value())
            own.push_back({after.DefaultRoleText.value(it.key()), {}});
    for (auto it = before.DefaultRoles.cbegin(); it != before.DefaultRoles.cend(); ++it)
        if (!after.DefaultRoles.contains(it.key()))
            own.push_back({QStringLiteral("set default role none for ") + before.DefaultRoleFor.value(it.key()), {}});

    // What the text takes away.
    for (auto it = before.Grants.cbegin(); it != before.Grants.cend(); ++it) {
        const TGrant& was = it.value();
        const TGrant now = after.Grants.value(it.key());
        const QString on = QStringLiteral(" on ") + was.Object;
        if (was.Items.contains(all) && !now.Items.contains(all)) {
            // ALL narrowed: what ALL holds there, as the server lists it, less what the text keeps.
            const std::optional<QSet<QString>> held = Held ? Held(was.Object) : std::nullopt;
            if (held && !held->isEmpty()) {
                QSet<QString> kept;
                for (const QString& item : now.Items)
                    kept.insert(item.section(u'\x1f', 0, 0));
                const QSet<QString> removed = QSet<QString>(*held).subtract(kept);
                const QSet<QString> beyond = QSet<QString>(now.Items).subtract(*held);
                if (!beyond.isEmpty())
                    additions.push_back({QStringLiteral("grant ") + ItemsText(beyond) + on + QStringLiteral(" to ") + was.Grantee,
                                         {QStringLiteral("revoke ") + ItemsText(beyond) + on + QStringLiteral(" from ")
                                          + was.Grantee}});
                if (!removed.isEmpty())
                    removals.push_back({QStringLiteral("revoke ") + ItemsText(removed) + on + QStringLiteral(" from ") + was.Grantee, {}});
            } else {
                // ALL names no privilege one by one: it goes, and what the text keeps is granted again.
                removals.push_back({QStringLiteral("revoke all privileges") + on + QStringLiteral(" from ") + was.Grantee, {}});
                if (now.Statement >= 0 && (!now.Items.isEmpty() || now.Option))
                    removals.push_back({edited[size_t(now.Statement)].SQL, {}});
            }
            if (was.Option && !now.Option)
                removals.push_back({QStringLiteral("revoke grant option") + on + QStringLiteral(" from ") + was.Grantee, {}});
            continue;
        }
        // ALL keeps every privilege it stands for.
        const QSet<QString> removed =
            now.Items.contains(all) ? QSet<QString>() : QSet<QString>(was.Items).subtract(now.Items);
        if (!removed.isEmpty())
            removals.push_back({QStringLiteral("revoke ") + ItemsText(removed) + on + QStringLiteral(" from ") + was.Grantee, {}});
        if (was.Option && !now.Option)
            removals.push_back({QStringLiteral("revoke grant option") + on + QStringLiteral(" from ") + was.Grantee, {}});
    }
    for (auto it = before.Members.cbegin(); it != before.Members.cend(); ++it) {
        if (!after.Members.contains(it.key()))
            removals.push_back({QStringLiteral("revoke ") + it->Role + QStringLiteral(" from ") + it->Grantee, {}});
        else if (it->Admin && !after.Members.value(it.key()).Admin)
            removals.push_back({QStringLiteral("revoke admin option for ") + it->Role + QStringLiteral(" from ") + it->Grantee, {}});
    }
    for (auto it = before.Proxies.cbegin(); it != before.Proxies.cend(); ++it) {
        if (!after.Proxies.contains(it.key()))
            removals.push_back({QStringLiteral("revoke proxy on ") + it->Role + QStringLiteral(" from ") + it->Grantee, {}});
        else if (it->Admin && !after.Proxies.value(it.key()).Admin)
            removals.push_back({QStringLiteral("revoke grant option on ") + it->Role + QStringLiteral(" from ") + it->Grantee, {}});
    }

    // The text's own further statements, as written.
    QSet<QString> currentOthers;
    for (const TParsed* p : before.Others)
        currentOthers.insert(p->Canon);
    for (const TParsed* p : after.Others)
        if (!currentOthers.contains(p->Canon) && !p->Canon.isEmpty())
            others.push_back({p->SQL, {}});

    for (std::vector<TAccountStep>* part : {&additions, &others, &own, &removals})
        change.Steps.insert(change.Steps.end(), part->begin(), part->end());
    return change;
}

QStringList OwnGrantStatements(const QStringList& Lines, const QString& User, const QString& Host,
                               const db::detail::LexOptions& Options)
{
    QStringList own;
    for (const QString& line : Lines) {
        const TWords w = SqlWords(line, Options);
        // The grantee follows the first TO outside parentheses (a column list has none).
        size_t to = 0;
        int depth = 0;
        for (size_t i = 1; i < w.size() && to == 0; ++i) {
            if (IsSymbol(w, i, "("))
                ++depth;
            else if (IsSymbol(w, i, ")"))
                --depth;
            else if (depth == 0 && w[i].Is("to"))
                to = i;
        }
        TAccountRef grantee;
        if (w.empty() || !w[0].Is("grant") || to == 0 || ReadAccount(line, w, to + 1, grantee) == 0) {
            own << line;
            continue;
        }
        // A role is written without a host.
        const QString host = grantee.HasHost ? grantee.Host : QString();
        if (grantee.User == User && host.compare(Host, Qt::CaseInsensitive) == 0)
            own << line;
    }
    return own;
}

QString CreateUserAuthClause(const QString& Statement, const db::detail::LexOptions& Options)
{
    const TParsed p = Parse(Statement, Options);
    return p.Kind == TParsed::CreateUser ? p.Auth : QString();
}
