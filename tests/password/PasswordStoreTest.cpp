#include "password/PasswordStore.h"

#include "TempDir.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <sys/stat.h>

using brelwick::PasswordStore;
using brelwick::test::TempDir;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// A record made with few rounds, as another version of the program might have written it.
QByteArray record(const QString& password, quint32 rounds) {
    const QByteArray salt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    const QByteArray hash = PasswordStore::derive(password, salt, rounds);
    return "{\"rounds\":" + QByteArray::number(rounds) + ",\"extra\":[1,2],\"hash\":\"" +
           hash.toBase64() + "\",\"salt\":\"" + salt.toBase64().replace("/", "\\/") + "\"}";
}

} // namespace

TEST(PasswordStore, SavedPasswordVerifiesAndNothingElseDoes) {
    TempDir tmp;
    const PasswordStore store(tmp.file(QStringLiteral("brelwick")));
    EXPECT_FALSE(store.hasPassword());
    EXPECT_FALSE(store.verify(QStringLiteral("secret")));

    QString error;
    ASSERT_TRUE(store.save(QStringLiteral("비밀번호1"), &error)) << error.toStdString();
    EXPECT_TRUE(store.hasPassword());
    EXPECT_TRUE(store.verify(QStringLiteral("비밀번호1")));
    for (const char* wrong : {"비밀번호1 ", "비밀번호", "", "비밀번호2"})
        EXPECT_FALSE(store.verify(QString::fromUtf8(wrong))) << wrong;

    QFile::remove(store.fileURL());
    EXPECT_FALSE(store.hasPassword());
    EXPECT_FALSE(store.verify(QStringLiteral("비밀번호1")));
}

TEST(PasswordStore, FileFormatAndPermissions) {
    TempDir tmp;
    const PasswordStore store(tmp.file(QStringLiteral("a/b")));
    ASSERT_TRUE(store.save(QStringLiteral("pw")));

    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(store.fileURL()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const QByteArray text = readAll(store.fileURL());
    EXPECT_FALSE(text.contains('\n'));
    EXPECT_FALSE(text.contains(' '));
    // Every solidus is escaped, and only the three members are written.
    EXPECT_FALSE(QString::fromLatin1(text).contains(QRegularExpression(QStringLiteral("[^\\\\]/"))));
    const QJsonObject obj = QJsonDocument::fromJson(text).object();
    EXPECT_EQ(obj.keys(), (QStringList{"hash", "rounds", "salt"}));
    EXPECT_EQ(obj.value("rounds").toInteger(), 200000);
    EXPECT_EQ(obj.value("salt").toString().size(), 24);
    EXPECT_TRUE(obj.value("salt").toString().endsWith("=="));
    EXPECT_EQ(obj.value("hash").toString().size(), 44);
    EXPECT_TRUE(obj.value("hash").toString().endsWith("="));
    EXPECT_FALSE(obj.value("hash").toString().endsWith("=="));

    // A fresh salt each time: the same password never gives the same record.
    ASSERT_TRUE(store.save(QStringLiteral("pw")));
    EXPECT_NE(readAll(store.fileURL()), text);
    EXPECT_TRUE(store.verify(QStringLiteral("pw")));
}

TEST(PasswordStore, RoundsComeFromTheFile) {
    TempDir tmp;
    const PasswordStore store(tmp.path());
    tmp.write(QStringLiteral("password.json"), record(QStringLiteral("old"), 1000));
    EXPECT_TRUE(store.verify(QStringLiteral("old")));
    EXPECT_FALSE(store.verify(QStringLiteral("new")));
}

TEST(PasswordStore, UnicodeCompositionIsNotNormalised) {
    const QByteArray salt(16, 'x');
    const QString composed = QStringLiteral("caf\u00e9");
    const QString decomposed = QStringLiteral("cafe\u0301");
    EXPECT_NE(PasswordStore::derive(composed, salt, 1000), PasswordStore::derive(decomposed, salt, 1000));
}

TEST(PasswordStore, DerivesTheKnownVector) {
    // PBKDF2-HMAC-SHA256("password", "salt", 1, 32), RFC 7914 test vector family.
    EXPECT_EQ(PasswordStore::derive(QStringLiteral("password"), "salt", 1).toHex(),
              "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
}

TEST(PasswordStore, DamagedRecordsVerifyFalseButCountAsSet) {
    const QByteArray good = record(QStringLiteral("pw"), 1000);
    const QByteArray salt = QByteArray::fromHex("00112233445566778899aabbccddeeff").toBase64();
    const QByteArray hash = PasswordStore::derive(QStringLiteral("pw"),
        QByteArray::fromHex("00112233445566778899aabbccddeeff"), 1000).toBase64();
    const auto with = [&](const QByteArray& s, const QByteArray& h, const QByteArray& r) {
        return "{\"salt\":" + s + ",\"hash\":" + h + ",\"rounds\":" + r + "}";
    };
    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"empty file", ""},
        {"empty object", "{}"},
        {"truncated", good.left(good.size() / 2)},
        {"array", "[1,2,3]"},
        {"invalid utf-8", "{\"salt\":\"\xff\xfe\"}"},
        {"rounds missing", "{\"salt\":\"" + salt + "\",\"hash\":\"" + hash + "\"}"},
        {"rounds as text", with('"' + salt + '"', '"' + hash + '"', "\"1000\"")},
        {"rounds negative", with('"' + salt + '"', '"' + hash + '"', "-1")},
        {"rounds fractional", with('"' + salt + '"', '"' + hash + '"', "1000.5")},
        {"rounds huge", with('"' + salt + '"', '"' + hash + '"', "1e300")},
        {"rounds above 32 bits", with('"' + salt + '"', '"' + hash + '"', "4294968296")},
        {"rounds zero", with('"' + salt + '"', '"' + hash + '"', "0")},
        {"salt not a string", with("12", '"' + hash + '"', "1000")},
        {"salt invalid base64", with("\"!!notbase64!!\"", '"' + hash + '"', "1000")},
        {"hash without padding", with('"' + salt + '"', '"' + hash.left(43) + '"', "1000")},
        {"hash too short", with('"' + salt + '"', '"' + hash.left(40) + '"', "1000")},
    };
    for (const auto& c : cases) {
        TempDir tmp;
        const PasswordStore store(tmp.path());
        tmp.write(QStringLiteral("password.json"), c.content);
        EXPECT_TRUE(store.hasPassword()) << c.name;
        EXPECT_FALSE(store.verify(QStringLiteral("pw"))) << c.name;
    }
}

TEST(PasswordStore, SaveFailureLeavesTheOldRecordAndSaysWhy) {
    TempDir tmp;
    const PasswordStore store(tmp.path());
    ASSERT_TRUE(store.save(QStringLiteral("first")));
    const QByteArray before = readAll(store.fileURL());

    ASSERT_EQ(::chmod(QFile::encodeName(tmp.path()).constData(), 0500), 0);
    QString error;
    const bool saved = store.save(QStringLiteral("second"), &error);
    ::chmod(QFile::encodeName(tmp.path()).constData(), 0700);
    if (::geteuid() == 0)
        GTEST_SKIP() << "root ignores folder permissions";
    EXPECT_FALSE(saved);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(store.fileURL()), before);
    EXPECT_TRUE(store.verify(QStringLiteral("first")));
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), QStringList{"password.json"});
}

TEST(PasswordStore, UnwritableHomeFailsWithAnError) {
    TempDir tmp;
    tmp.write(QStringLiteral("blocker"), "a file where a folder should be");
    const PasswordStore store(tmp.file(QStringLiteral("blocker/brelwick")));
    QString error;
    EXPECT_FALSE(store.save(QStringLiteral("pw"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(store.hasPassword());
}

TEST(PasswordStore, FailingRandomSourceWritesNothing) {
    TempDir tmp;
    const PasswordStore good(tmp.path());
    ASSERT_TRUE(good.save(QStringLiteral("kept")));
    const QByteArray before = readAll(good.fileURL());

    const PasswordStore broken(tmp.path(), [](unsigned char*, int) { return false; });
    QString error;
    EXPECT_FALSE(broken.save(QStringLiteral("new"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(good.fileURL()), before);
}
