// Reading and writing a settings file with many keys (a long connection history, many saved
// layouts): one level of subkeys under a common parent with a value in each. The keys come
// in an order other than the sorted one, as in a file edited or merged by hand.
//   settingsstore_bench [benchmark flags]

#include "platform/settingsstore.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QString SettingsText(int keys)
{
    QString text = QStringLiteral("Windows Registry Editor Version 5.00\n\n");
    text.reserve(keys * 80);
    // An odd multiplier permutes 0..keys-1 when keys is a power of two.
    for (int i = 0; i < keys; ++i)
        text += QStringLiteral("[HKEY_CURRENT_USER\\Software\\Kestrine\\VLM24\\DBHISTORY\\DB%1]\n"
                               "\"Server\"=\"db%1.example\"\n\n")
                    .arg(int((qint64(i) * 40503) % keys), 6, 10, QLatin1Char('0'));
    return text + QStringLiteral("; end of settings\n");
}

void BM_ParseSettings(benchmark::State& state)
{
    const int keys = int(state.range(0));
    const QString text = SettingsText(keys);
    for (auto _ : state) {
        platform::SettingsKey root;
        QString error;
        if (!platform::SettingsStore::parseText(text, root, &error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        benchmark::DoNotOptimize(root.subkeys.size());
    }
    state.counters["keys"] = keys;
}
BENCHMARK(BM_ParseSettings)->Arg(64 * 1024)->Arg(256 * 1024)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A change to one value of such a file: read under the lock, merge, write.
void BM_SyncOneChange(benchmark::State& state)
{
    const int keys = int(state.range(0));
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/settings.reg");
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(SettingsText(keys).toUtf8()) < 0) {
            state.SkipWithError("cannot write the settings file");
            return;
        }
    }
    platform::SettingsStore store(file);
    platform::SettingsValue v;
    v.type = platform::SettingsValue::Dword;
    if (!store.lastError().isEmpty()) {
        state.SkipWithError(qPrintable(store.lastError()));
        return;
    }
    for (auto _ : state) {
        ++v.dword;
        store.createKey(QStringLiteral("Software\\Kestrine\\VLM24\\GUI"))->setValue(QStringLiteral("Width"), v);
        store.markDirty();
        if (!store.sync()) {
            state.SkipWithError(qPrintable(store.lastError()));
            break;
        }
    }
    state.counters["keys"] = keys;
}
BENCHMARK(BM_SyncOneChange)->Arg(64 * 1024)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
