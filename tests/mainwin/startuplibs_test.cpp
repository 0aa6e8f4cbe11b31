#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

// The first window needs neither the client library, nor the network, nor the workbook writer,
// nor the load test's chart, nor the keychain: their libraries (with the crypto, TLS, Kerberos
// and OpenGL libraries they bring) are loaded when a command first needs them, not at start;
// the program documents' reader needs no XML library beyond Qt Core's. The dynamic loader's own trace tells what it loaded.
TEST(StartUp, TheFirstWindowLoadsNoLibraryOnlyLaterCommandsNeed)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("VLM_EXIT_WHEN_IDLE"), QStringLiteral("1"));
    environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    program.setProcessEnvironment(environment);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.start(QStringLiteral(VLM_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(10000)) << qPrintable(program.errorString());
    if (!program.waitForFinished(120000)) {
        program.kill();
        program.waitForFinished();
        FAIL() << "the program did not reach its first idle moment";
    }
    const QString trace = QString::fromLocal8Bit(program.readAllStandardError());
    ASSERT_TRUE(trace.contains(QStringLiteral("startup: idle after"))) << qPrintable(trace.right(2000));

    static const QRegularExpression loaded(QStringLiteral(R"(\sfile=(\S+) \[)"));
    QStringList files;
    for (auto it = loaded.globalMatch(trace); it.hasNext();)
        files << it.next().captured(1);
    ASSERT_TRUE(files.contains(QStringLiteral("libQt6Widgets.so.6"))) << "the loader's trace lists what it loads";
    for (const char* later : {"libmariadb", "libcrypto", "libssl", "libQt6Network", "libxlsxwriter", "libzip", "libgssapi_krb5",
                              "libQt6Charts", "libQt6OpenGLWidgets", "libqt6keychain", "velmora_keychain",
                              "libQt6Xml",
                              // Qt's image-format plugins (and libjpeg): every picture the first window
                              // shows is a PNG, which Qt reads without any plugin.
                              "imageformats/", "libjpeg"}) {
        for (const QString& file : files)
            EXPECT_FALSE(file.contains(QLatin1String(later))) << qPrintable(file);
    }
}
