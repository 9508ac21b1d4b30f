/*
 * Times a password check through the store against the bare PBKDF2 derivation underneath it. Both
 * benchmarks share one record, which the first call of store() writes, so they work with the same
 * salt and round count. The difference between the two figures is what the store adds.
 */
#include "password/PasswordStore.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

using brelwick::PasswordStore;

namespace {

const QString kPassword = QStringLiteral("비밀번호 1234");

// Function-local statics are initialised once, so the record is saved on the first call only;
// saved exists just to trigger that.
const PasswordStore& store() {
    static const PasswordStore s(QDir::homePath() + QStringLiteral("/bench-password"));
    static const bool saved = s.save(kPassword);
    (void)saved;
    return s;
}

// What verify costs at least: reading nothing, one derivation of the same record.
void BM_BarePbkdf2(benchmark::State& state) {
    // store() has to run before the file is opened, since it creates the record. Reading and
    // decoding stay outside the timed loop.
    QFile file(store().fileURL());
    file.open(QIODevice::ReadOnly);
    const QJsonObject record = QJsonDocument::fromJson(file.readAll()).object();
    const QByteArray salt = QByteArray::fromBase64(record.value("salt").toString().toLatin1());
    const QByteArray hash = QByteArray::fromBase64(record.value("hash").toString().toLatin1());
    const int rounds = record.value("rounds").toInt();
    const QByteArray pw = kPassword.toUtf8();
    // SHA-256 yields 32 bytes, the length derived and compared below.
    unsigned char out[32];
    for (auto _ : state) {
        PKCS5_PBKDF2_HMAC(pw.constData(), int(pw.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()),
                          rounds, EVP_sha256(), 32, out);
        benchmark::DoNotOptimize(CRYPTO_memcmp(out, hash.constData(), 32));
    }
}
BENCHMARK(BM_BarePbkdf2)->Unit(benchmark::kMillisecond);

void BM_PasswordStoreVerify(benchmark::State& state) {
    // Fetched before the loop so that saving the record is not timed.
    const PasswordStore& s = store();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.verify(kPassword));
}
BENCHMARK(BM_PasswordStoreVerify)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
