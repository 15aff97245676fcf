// The installer download over TLS from a server on this computer: throughput, and how much the
// process's peak memory grows while a large installer streams to disk and through the digest.
// The server sends one shared 64 KiB block again and again, so the growth is the client's.
#include "features/updater/infrastructure/bitbucket_update_remote_data_source.h"

#include "core/config/app_config.h"
#include "support/await_task.h"
#include "support/fake_backend.h"

#include <QCoreApplication>
#include <QCryptographicHash>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace pellacorda {
namespace {

constexpr qint64 blockSize = 64 * 1024;

long peakKibibytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void downloadInstaller(benchmark::State &state)
{
    const qint64 blocks = state.range(0) * 1024 * 1024 / blockSize;
    const QByteArray block(blockSize, 'M');
    QCryptographicHash digest(QCryptographicHash::Sha256);
    fixtures::FakeResponse answer =
        fixtures::FakeResponse::text(200, {}, "application/octet-stream");
    for (qint64 index = 0; index < blocks; ++index) {
        answer.chunks.push_back(block);
        digest.addData(block);
    }
    const QString sha256 = QString::fromLatin1(digest.result().toHex());

    fixtures::FakeBackend::trustTestAuthority();
    fixtures::FakeBackend site;
    site.on(QStringLiteral("GET"), QStringLiteral("/desktop-releases/setup.exe"), answer);
    qputenv("PELLACORDA_RELEASES_URL",
            (site.baseAddress() + QStringLiteral("/desktop-releases")).toUtf8());
    BitbucketUpdateRemoteDataSource source(AppConfig::updateManifestUrl());
    const QString url = site.baseAddress() + QStringLiteral("/desktop-releases/setup.exe");

    const long before = peakKibibytes();
    for (auto _ : state) {
        std::optional<DownloadedInstaller> file = fixtures::awaitTask(source.downloadUpdateFile(
            url, sha256, QStringLiteral("Pellacorda_Setup_v1.0.12+70.exe"), {}));
        if (!file)
            state.SkipWithError("the download failed");
    }
    state.SetBytesProcessed(state.iterations() * blocks * blockSize);
    state.counters["peak_growth_MiB"] = double(peakKibibytes() - before) / 1024.0;
}

BENCHMARK(downloadInstaller)->Arg(16)->Arg(128)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace pellacorda

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
