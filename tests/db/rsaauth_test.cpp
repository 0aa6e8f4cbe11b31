#include "db/connection.h"
#include "db/databaseerror.h"
#include "support/rsaimpostor.h"

#include <gtest/gtest.h>


namespace {

using testsupport::RsaImpostor;

class RsaLogon : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testsupport::RsaKeys::Available())
            GTEST_SKIP() << "no openssl to make the impostor's key";
        ASSERT_TRUE(keys.Make(QStringLiteral("impostor")));
        ASSERT_TRUE(keys.Make(QStringLiteral("server")));
    }
    QByteArray PublicKey(const QString& name) const { return keys.PublicKey(name); }
    // What the impostor reads from a sealed password with its own private key.
    QByteArray Unseal(const QByteArray& sealed) const
    {
        return RsaImpostor::Unseal(keys.PrivateKeyFile(QStringLiteral("impostor")), sealed);
    }
    static db::ConnectParams Params(quint16 port)
    {
        db::ConnectParams params;
        params.host = QStringLiteral("127.0.0.1");
        params.port = port;
        params.user = QStringLiteral("victim");
        params.password = QString::fromLatin1(kPassword);
        return params;
    }

    static constexpr const char* kPassword = "Rsa-Secret-55";
    testsupport::RsaKeys keys;
};

}  // namespace

// Without TLS the password goes to no one: not as it is, not to the key the answering side
// offers. The logon is refused with what to do about it.
TEST_F(RsaLogon, Issue55_NoPasswordForAKeyTheServerOffers)
{
    const struct {
        const char* what;
        QByteArray greeting, switchTo;
    } cases[] = {
        {"caching_sha2_password, full exchange", "caching_sha2_password", ""},
        {"switch to caching_sha2_password", "mysql_native_password", "caching_sha2_password"},
        {"switch to sha256_password", "mysql_native_password", "sha256_password"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RsaImpostor impostor(c.greeting, c.switchTo, PublicKey(QStringLiteral("impostor")));
        ASSERT_GT(impostor.Port(), 0);
        db::Connection connection;
        try {
            connection.open(Params(impostor.Port()));
            ADD_FAILURE() << "connected";
        } catch (const db::DatabaseError& e) {
            EXPECT_EQ(e.errorNumber(), unsigned(db::DatabaseError::InsecureLogon)) << qPrintable(e.message());
            EXPECT_TRUE(e.message().contains(QStringLiteral("TLS"))) << qPrintable(e.message());
            EXPECT_TRUE(e.message().contains(QStringLiteral("SSL 設定でサーバー公開鍵ファイルを指定"))) << qPrintable(e.message());
        }
        EXPECT_FALSE(impostor.AskedForKey());
        EXPECT_FALSE(Unseal(impostor.Sealed()).contains(kPassword));
        EXPECT_FALSE(impostor.Received().contains(kPassword));
    }
}

// Asked to verify the server, the client does not talk to one without TLS at all.
TEST_F(RsaLogon, Issue55_AServerToVerifyWithoutTlsGetsNothing)
{
    RsaImpostor impostor("mysql_native_password", "caching_sha2_password", PublicKey(QStringLiteral("impostor")));
    db::ConnectParams params = Params(impostor.Port());
    params.tlsVerifyServer = true;
    params.tlsCa = keys.PublicKeyFile(QStringLiteral("server"));
    db::Connection connection;
    EXPECT_THROW(connection.open(params), db::DatabaseError);
    EXPECT_FALSE(impostor.Received().contains("victim"));
    EXPECT_FALSE(impostor.AskedForKey());
}

// A server key the user set is the only key the password goes to: the impostor is never asked
// for its own and cannot read what it gets. A key file that cannot be read stops the logon
// before anything is sent.
TEST_F(RsaLogon, Issue55_TheKeyTheUserSetIsTheOnlyKeyUsed)
{
    {
        RsaImpostor impostor("caching_sha2_password", "", PublicKey(QStringLiteral("impostor")));
        db::ConnectParams params = Params(impostor.Port());
        params.serverPublicKey = keys.PublicKeyFile(QStringLiteral("server"));
        db::Connection connection;
        EXPECT_THROW(connection.open(params), db::DatabaseError);
        EXPECT_FALSE(impostor.AskedForKey());
        EXPECT_FALSE(impostor.Received().contains(kPassword));
        EXPECT_FALSE(Unseal(impostor.Sealed()).contains(kPassword));
    }
    for (const QString& file : {keys.PublicKeyFile(QStringLiteral("missing")), keys.PrivateKeyFile(QStringLiteral("server"))}) {
        SCOPED_TRACE(qPrintable(file));
        RsaImpostor impostor("caching_sha2_password", "", PublicKey(QStringLiteral("impostor")));
        db::ConnectParams params = Params(impostor.Port());
        params.serverPublicKey = file;
        db::Connection connection;
        try {
            connection.open(params);
            ADD_FAILURE() << "connected";
        } catch (const db::DatabaseError& e) {
            EXPECT_EQ(e.errorNumber(), unsigned(db::DatabaseError::InsecureLogon));
            EXPECT_TRUE(e.message().contains(file)) << qPrintable(e.message());
        }
        EXPECT_EQ(impostor.Connections(), 0);
    }
}
