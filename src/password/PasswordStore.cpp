/*
 * Keeps the unlock password as a salted, iterated hash in a small JSON file and checks typed text
 * against it. Saving draws a salt, derives a key from the composed text and replaces the file in
 * one step. Checking reads the file anew, parses it strictly and derives again with the salt and
 * rounds found there. A damaged record can be renamed out of the way, and leftovers of an
 * interrupted save are removed under a folder lock that writers share.
 */
#include "password/PasswordStore.h"

#include "diag/Diag.h"

#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/RegularFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cmath>
#include <limits>
#include <memory>
#include <thread>

namespace brelwick {
namespace {

std::optional<QByteArray> strictBase64(const QJsonValue& value) {
    if (!value.isString())
        return std::nullopt;
    const QByteArray text = value.toString().toLatin1();
    // The decoder lets missing padding pass, so the length is tested here: 16 bytes encode to 24
    // characters, and the same text cut to 22 is refused.
    if (text.size() % 4 != 0)
        return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

std::optional<quint32> roundsOf(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    const double rounds = value.toDouble();
    // The negated range also refuses NaN, and the floor test refuses fractions such as 1.5. Both
    // come before the conversion, which is undefined for values a quint32 cannot hold.
    if (!(rounds >= 1 && rounds <= double(PasswordStore::kMaxRounds)) ||
        std::floor(rounds) != rounds)
        return std::nullopt;
    return quint32(rounds);
}

bool opensslRandom(unsigned char* buffer, int length) {
    return RAND_bytes(buffer, length) == 1;
}

bool matches(const QString& text, const PasswordStore::Record& record) {
    const QByteArray derived = PasswordStore::derive(text, record.salt, record.rounds);
    // A failed derivation comes back empty and must not match. The comparison below also reads the
    // same number of bytes from both arrays.
    if (derived.size() != record.hash.size())
        return false;
    // Unlike memcmp, this takes the same time wherever the first differing byte is.
    return CRYPTO_memcmp(derived.constData(), record.hash.constData(), size_t(derived.size())) == 0;
}

} // namespace

PasswordStore::PasswordStore(QString dir, RandomSource random)
    : dir_(dir.isEmpty() ? Paths::dataDir() : dir), random_(random ? random : opensslRandom) {}

QString PasswordStore::fileURL() const {
    return dir_ + QStringLiteral("/password.json");
}

bool PasswordStore::hasPassword() const {
    return QFile::exists(fileURL());
}

// An empty result means failure, so callers check the size before they use the key.
QByteArray PasswordStore::derive(const QString& password, const QByteArray& salt, quint32 rounds) {
    // OpenSSL counts iterations in an int; a larger count cannot be derived here.
    if (rounds == 0 || rounds > quint32(std::numeric_limits<int>::max()))
        return {};
    const QByteArray bytes = password.toUtf8();
    QByteArray key(kKeyLength, '\0');
    const int ok = PKCS5_PBKDF2_HMAC(bytes.constData(), int(bytes.size()),
                                     reinterpret_cast<const unsigned char*>(salt.constData()),
                                     int(salt.size()), int(rounds), EVP_sha256(), kKeyLength,
                                     reinterpret_cast<unsigned char*>(key.data()));
    return ok == 1 ? key : QByteArray();
}

std::optional<PasswordStore::Record> PasswordStore::parseRecord(const QByteArray& json) {
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject object = doc.object();
    const auto salt = strictBase64(object.value(QStringLiteral("salt")));
    const auto hash = strictBase64(object.value(QStringLiteral("hash")));
    const auto rounds = roundsOf(object.value(QStringLiteral("rounds")));
    // Only the hash has a fixed length. The salt may have any, because derive() takes its size
    // from the record.
    if (!salt || !hash || !rounds || hash->size() != kKeyLength)
        return std::nullopt;
    return Record{*salt, *hash, *rounds};
}

PasswordStore::RecordState PasswordStore::recordState() const {
    const RegularFile file = RegularFile::read(fileURL(), kMaxRecordBytes);
    // A link whose target is gone reads as missing although the name is taken, so it counts as
    // damaged and can be moved aside.
    if (file.status == RegularFile::Status::Missing)
        return QFileInfo(fileURL()).isSymLink() ? RecordState::Damaged : RecordState::Missing;
    if (file.status == RegularFile::Status::Damaged || !parseRecord(file.bytes))
        return RecordState::Damaged;
    return RecordState::Valid;
}

std::optional<QString> PasswordStore::moveDamagedAside() const {
    const QString stem =
        fileURL() + QStringLiteral(".damaged-") +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = stem;
    // exists() follows links and overlooks a dangling one, hence the second test; rename would
    // silently replace whatever holds the name. A second record moved within the same second gets
    // "-1" after the time, the next "-2".
    for (int n = 1; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = stem + QLatin1Char('-') + QString::number(n);
    // rename moves a link or a special file itself, never what it points to.
    if (::rename(QFile::encodeName(fileURL()).constData(), QFile::encodeName(target).constData()) !=
        0)
        return std::nullopt;
    return target;
}

void PasswordStore::setAsideDamaged() const {
    const auto movedTo = moveDamagedAside();
    Diag::log(movedTo ? QStringLiteral("비밀번호 파일 손상, 옮겨 둠: ") + *movedTo
                      : QStringLiteral("비밀번호 파일 손상, 옮기지 못함: ") + fileURL());
}

void PasswordStore::removeStaleTemporaries() const {
    // This never waits: while a writer holds its shared lock, the exclusive one is refused and the
    // leftovers stay until a later call.
    const FolderLock lock(dir_, FolderLock::Mode::ExclusiveIfFree);
    if (lock.held())
        brelwick::removeStaleTemporaries(fileURL());
}

bool PasswordStore::save(const QString& password, QString* error) const {
    QByteArray salt(kSaltLength, '\0');
    if (!random_(reinterpret_cast<unsigned char*>(salt.data()), kSaltLength)) {
        if (error)
            *error = QStringLiteral("the system random source failed");
        return false;
    }
    // One normal form, so that the same text typed composed or decomposed opens the lock.
    const QByteArray key = derive(password.normalized(QString::NormalizationForm_C), salt, kRounds);
    // Nothing has been written up to here, so the earlier record still stands after this failure
    // or the one above.
    if (key.size() != kKeyLength) {
        if (error)
            *error = QStringLiteral("key derivation failed");
        return false;
    }
    if (!QDir().mkpath(dir_)) {
        if (error)
            *error = QStringLiteral("cannot create ") + dir_;
        return false;
    }
    // Must come before the shared lock below. flock treats two opens of the folder as separate
    // holders even in one process, so that lock would make the exclusive request fail.
    removeStaleTemporaries();
    // Written by hand: the record's format escapes the solidus of the Base64 alphabet.
    const auto escaped = [](const QByteArray& b) { return b.toBase64().replace("/", "\\/"); };
    // The rounds are stored with the hash, so records made with another count can still be
    // checked.
    const QByteArray json = "{\"salt\":\"" + escaped(salt) + "\",\"hash\":\"" + escaped(key) +
                            "\",\"rounds\":" + QByteArray::number(kRounds) + "}";
    // Held while the temporary file exists, so that no other process takes it for stale.
    const FolderLock writing(dir_, FolderLock::Mode::Shared);
    return writeFileAtomically(fileURL(), json, 0600, error);
}

bool PasswordStore::verifyAt(const QString& path, const QString& text) {
    const RegularFile file = RegularFile::read(path, kMaxRecordBytes);
    if (file.status != RegularFile::Status::Read)
        return false;
    const auto record = parseRecord(file.bytes);
    if (!record)
        return false;
    // An "e" followed by a combining acute accent becomes the single character "é", as it did in
    // save(). Text that is already composed costs one derivation, other text up to two.
    const QString composed = text.normalized(QString::NormalizationForm_C);
    if (matches(composed, *record))
        return true;
    // Records saved before texts were composed hold the bytes as they were typed.
    return composed != text && matches(text, *record);
}

bool PasswordStore::verify(const QString& text) const {
    return verifyAt(fileURL(), text);
}

QFuture<bool> PasswordStore::verifyAsync(const QString& text) const {
    // The thread shares the promise and has its own copies of path and text. It uses nothing of
    // this object, which may be gone before the check ends.
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> future = promise->future();
    promise->start();
    // A detached thread rather than a pool: a check still running when the process ends
    // must not hold up its exit.
    std::thread([promise, path = fileURL(), text] {
        promise->addResult(verifyAt(path, text));
        promise->finish();
    }).detach();
    return future;
}

} // namespace brelwick
