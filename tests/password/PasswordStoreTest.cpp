/*
 * Checks a password store that keeps one salted, many-round hash in password.json inside a given
 * folder, and asks it both to make records and to judge records written by hand. Save draws a
 * fresh salt, derives the hash and swaps the new file in through a temporary one; verify reads the
 * salt and round count back from disk and derives again. Nearly every test works in its own
 * temporary folder and looks at the file itself as well as at the store's answers. The later tests
 * make a save fail at different stages and expect the earlier record, and the list of files beside
 * it, to stay as they were.
 */
#include "password/PasswordStore.h"

#include "TempDir.h"
#include "platform/AtomicFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

using brelwick::PasswordStore;
using brelwick::test::TempDir;

namespace {

// A path that cannot be opened reads as empty bytes, so the tests assert a successful save before
// they rely on what this returns.
QByteArray readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// A record made with few rounds, as another version of the program might have written it.
QByteArray record(const QString& password, quint32 rounds) {
    // The last salt byte, 0xff, puts a solidus into the Base64 text (it ends in "/w=="), so the
    // escaping in the returned record has something to act on.
    const QByteArray salt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    const QByteArray hash = PasswordStore::derive(password, salt, rounds);
    // The member order, the unknown "extra" member and the unescaped hash all differ from what
    // save writes; a reader has to accept them.
    return "{\"rounds\":" + QByteArray::number(rounds) + ",\"extra\":[1,2],\"hash\":\"" +
           hash.toBase64() + "\",\"salt\":\"" + salt.toBase64().replace("/", "\\/") + "\"}";
}

} // namespace

TEST(PasswordStore, SavedPasswordVerifiesAndNothingElseDoes) {
    TempDir tmp;
    const PasswordStore store(tmp.file(QStringLiteral("brelwick")));
    EXPECT_FALSE(store.hasPassword());
    // With no file there is nothing to match, so verify must answer false and not treat a missing
    // password as an open door.
    EXPECT_FALSE(store.verify(QStringLiteral("secret")));

    QString error;
    ASSERT_TRUE(store.save(QStringLiteral("비밀번호1"), &error)) << error.toStdString();
    EXPECT_TRUE(store.hasPassword());
    EXPECT_TRUE(store.verify(QStringLiteral("비밀번호1")));
    // Each wrong text is close to the right one: a space added, the last character dropped,
    // nothing at all, the last digit changed. Trimming the input or comparing only a prefix would
    // let one through.
    for (const char* wrong : {"비밀번호1 ", "비밀번호", "", "비밀번호2"})
        EXPECT_FALSE(store.verify(QString::fromUtf8(wrong))) << wrong;

    // fileURL() is a plain local path despite its name. The same store object must notice the
    // removal, so neither the record nor its presence may be cached from the save above.
    QFile::remove(store.fileURL());
    EXPECT_FALSE(store.hasPassword());
    EXPECT_FALSE(store.verify(QStringLiteral("비밀번호1")));
}

TEST(PasswordStore, FileFormatAndPermissions) {
    TempDir tmp;
    // The test itself creates neither "a" nor "b"; save has to make the whole chain of folders.
    const PasswordStore store(tmp.file(QStringLiteral("a/b")));
    ASSERT_TRUE(store.save(QStringLiteral("pw")));

    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(store.fileURL()).constData(), &info), 0);
    // The mask drops the file-type bits that st_mode also carries. What is left must be read and
    // write for the owner and nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const QByteArray text = readAll(store.fileURL());
    EXPECT_FALSE(text.contains('\n'));
    EXPECT_FALSE(text.contains(' '));
    // Every solidus is escaped, and only the three members are written.
    EXPECT_FALSE(
        QString::fromLatin1(text).contains(QRegularExpression(QStringLiteral("[^\\\\]/"))));
    const QJsonObject obj = QJsonDocument::fromJson(text).object();
    // QJsonObject gives its keys sorted, so this checks which members exist and not the order in
    // which they were written.
    EXPECT_EQ(obj.keys(), (QStringList{"hash", "rounds", "salt"}));
    EXPECT_EQ(obj.value("rounds").toInteger(), 200000);
    // Base64 turns 3 bytes into 4 characters. A 16-byte salt is five groups and one byte over: 6 *
    // 4 = 24 characters, ending in "==".
    EXPECT_EQ(obj.value("salt").toString().size(), 24);
    EXPECT_TRUE(obj.value("salt").toString().endsWith("=="));
    // A 32-byte hash is ten groups and two bytes over: 11 * 4 = 44 characters with a single "=". A
    // 31-byte hash would also give 44 characters but end in "==", which is why the double sign is
    // ruled out below.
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
    // The record was derived with 1000 rounds while save uses 200000, so the right password
    // matches only if verify takes the count from the file. That keeps existing records usable
    // when the program's own count changes.
    tmp.write(QStringLiteral("password.json"), record(QStringLiteral("old"), 1000));
    EXPECT_TRUE(store.verify(QStringLiteral("old")));
    EXPECT_FALSE(store.verify(QStringLiteral("new")));
}

TEST(PasswordStore, EverySolidusIsEscaped) {
    // All-ones salt bytes give a Base64 text of solidi; "pw" was picked so that its hash
    // over that salt holds some too.
    TempDir tmp;
    // The second constructor argument replaces the random source: it fills exactly length bytes
    // and returns true for success. A fixed salt makes the saved text predictable.
    const PasswordStore store(tmp.path(), [](unsigned char* buffer, int length) {
        std::fill(buffer, buffer + length, 0xff);
        return true;
    });
    const QByteArray hash =
        PasswordStore::derive(QStringLiteral("pw"), QByteArray(16, '\xff'), PasswordStore::kRounds)
            .toBase64();
    // Without a solidus in the hash the later checks on it would pass while proving nothing, so
    // the test stops here if the chosen password no longer gives one.
    ASSERT_TRUE(hash.contains('/')) << hash.toStdString();
    ASSERT_TRUE(store.save(QStringLiteral("pw")));
    const QByteArray text = readAll(store.fileURL());
    // Sixteen 0xff bytes are 128 one-bits: 21 full groups of six, each a solidus, then two bits
    // over. 16 * 4 / 3 is 21 in whole numbers, so the text looked for ends just before the "w=="
    // that closes the salt.
    EXPECT_TRUE(text.contains("\"salt\":\"" + QByteArray(16 * 4 / 3, '/').replace("/", "\\/")))
        << text.toStdString();
    // QByteArray::replace changes the array in place, hence the copy of the constant hash.
    EXPECT_TRUE(text.contains(QByteArray(hash).replace("/", "\\/"))) << text.toStdString();
    // The pattern needs a character before the solidus. That misses nothing, because the text
    // begins with a brace.
    EXPECT_FALSE(
        QString::fromLatin1(text).contains(QRegularExpression(QStringLiteral("[^\\\\]/"))));
    EXPECT_TRUE(store.verify(QStringLiteral("pw")));
}

TEST(PasswordStore, ComposedAndDecomposedTextsOpenTheSameRecord) {
    const QString composed = QStringLiteral("caf\u00e9!");
    const QString decomposed = QStringLiteral("cafe\u0301!");
    // Saving either form and verifying with both shows that the text is composed on both sides.
    // Different keyboards and input methods can produce either form for the same visible word.
    for (const QString& saved : {composed, decomposed}) {
        TempDir tmp;
        const PasswordStore store(tmp.path());
        ASSERT_TRUE(store.save(saved));
        EXPECT_TRUE(store.verify(composed));
        EXPECT_TRUE(store.verify(decomposed));
        // Composing must not go as far as dropping the accent, or different passwords would become
        // equal.
        EXPECT_FALSE(store.verify(QStringLiteral("cafe!")));
    }
    // A record written before texts were composed holds the decomposed bytes as typed.
    TempDir tmp;
    const PasswordStore store(tmp.path());
    tmp.write(QStringLiteral("password.json"), record(decomposed, 1000));
    // Derive does not compose, so this hash belongs to the decomposed bytes alone. Verify
    // therefore has to try the text as given too, not just its composed form.
    EXPECT_TRUE(store.verify(decomposed));
}

TEST(PasswordStore, TheAsynchronousCheckGivesTheSameAnswer) {
    TempDir tmp;
    const PasswordStore store(tmp.path());
    ASSERT_TRUE(store.save(QStringLiteral("pw")));
    // Both checks are started before either result is taken, so they may overlap and must not
    // disturb each other. The wrong password differs only in the case of one letter.
    auto right = store.verifyAsync(QStringLiteral("pw"));
    auto wrong = store.verifyAsync(QStringLiteral("pW"));
    EXPECT_TRUE(right.result());
    EXPECT_FALSE(wrong.result());
}

TEST(PasswordStore, UnicodeCompositionIsNotNormalised) {
    const QByteArray salt(16, 'x');
    const QString composed = QStringLiteral("caf\u00e9");
    const QString decomposed = QStringLiteral("cafe\u0301");
    // Derive hashes the text as it is given; composing is left to save and verify. If it composed
    // by itself, records made from decomposed text could no longer be matched.
    EXPECT_NE(PasswordStore::derive(composed, salt, 1000),
              PasswordStore::derive(decomposed, salt, 1000));
}

TEST(PasswordStore, DerivesTheKnownVector) {
    // PBKDF2-HMAC-SHA256("password", "salt", 1, 32), RFC 7914 test vector family.
    EXPECT_EQ(PasswordStore::derive(QStringLiteral("password"), "salt", 1).toHex(),
              "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
}

TEST(PasswordStore, DamagedRecordsVerifyFalseButCountAsSet) {
    const QByteArray good = record(QStringLiteral("pw"), 1000);
    const QByteArray salt = QByteArray::fromHex("00112233445566778899aabbccddeeff").toBase64();
    const QByteArray hash =
        PasswordStore::derive(QStringLiteral("pw"),
                              QByteArray::fromHex("00112233445566778899aabbccddeeff"), 1000)
            .toBase64();
    // The parts go in as raw JSON, so the caller brings the quotation marks. That is what lets a
    // case give a number where a text belongs, or a text where a number does.
    const auto with = [&](const QByteArray& s, const QByteArray& h, const QByteArray& r) {
        return "{\"salt\":" + s + ",\"hash\":" + h + ",\"rounds\":" + r + "}";
    };
    // Where a case uses the true salt and hash, a lenient reader would accept the right password.
    // For example, 4294968296 is 2^32 + 1000 and becomes the correct 1000 if cut to 32 bits, and
    // 1000.5 does the same if its fraction is dropped. Cutting the hash text to 43 characters
    // removes only its "=", while 40 characters decode to 30 bytes.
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
        // A damaged record still counts as a password being set; otherwise spoiling the file would
        // be the same as having no password.
        EXPECT_TRUE(store.hasPassword()) << c.name;
        EXPECT_FALSE(store.verify(QStringLiteral("pw"))) << c.name;
        EXPECT_EQ(store.recordState(), PasswordStore::RecordState::Damaged) << c.name;
    }
}

TEST(PasswordStore, RecordStateAndSpecialFiles) {
    using State = PasswordStore::RecordState;
    // The sizes are right but the bytes come from no derivation: enough for recordState, which
    // judges the form of a record and needs no password.
    const QByteArray salt = QByteArray(16, 's').toBase64();
    const QByteArray hash = QByteArray(32, 'h').toBase64();
    const auto rounds = [&](const QByteArray& r) {
        return "{\"salt\":\"" + salt + "\",\"hash\":\"" + hash + "\",\"rounds\":" + r + "}";
    };
    // Builds a function that writes the given bytes at the store's path. The bytes are captured by
    // value because the argument is gone by the time the loop calls it. A failed ASSERT inside
    // leaves only that inner function, not the test.
    const auto file = [](const QByteArray& bytes) {
        return [bytes](const TempDir&, const QString& path) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
    };
    const auto link = [](const char* target) {
        return [target](const TempDir&, const QString& path) {
            ASSERT_TRUE(QFile::link(QString::fromUtf8(target), path));
        };
    };
    // Rounds are valid from 1 to 10000000. The record with 1000 rounds is 103 bytes, so the first
    // padding brings the file to 97 bytes under 1 MiB and the second takes it 103 bytes over. A
    // 31-byte hash has as many Base64 characters as a 32-byte one, so the decoded length is what
    // must be checked.
    const struct {
        const char* name;
        std::function<void(const TempDir&, const QString&)> make;
        State state;
    } cases[] = {
        {"no file", [](const TempDir&, const QString&) {}, State::Missing},
        {"a record", file(rounds("200000")), State::Valid},
        {"one round", file(rounds("1")), State::Valid},
        {"the most rounds", file(rounds("10000000")), State::Valid},
        {"one round too many", file(rounds("10000001")), State::Damaged},
        {"2^31-1 rounds", file(rounds("2147483647")), State::Damaged},
        {"a record padded to 1 MiB", file(rounds("1000") + QByteArray((1 << 20) - 200, ' ')),
         State::Valid},
        {"past 1 MiB", file(rounds("1000") + QByteArray(1 << 20, ' ')), State::Damaged},
        {"hash of 31 bytes", file(rounds("1000").replace(hash, QByteArray(31, 'h').toBase64())),
         State::Damaged},
        {"a folder", [](const TempDir&, const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); },
         State::Damaged},
        {"a link to /dev/zero", link("/dev/zero"), State::Damaged},
        {"a link to /dev/null", link("/dev/null"), State::Damaged},
        {"a dangling link", link("/nonexistent/password.json"), State::Damaged},
        {"a FIFO",
         [](const TempDir&, const QString& path) {
             // Nobody opens this FIFO for writing, so an ordinary blocking open for reading would
             // never return. The kind of file has to be found out without waiting on it.
             ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
         },
         State::Damaged},
    };
    for (const auto& c : cases) {
        TempDir tmp;
        const PasswordStore store(tmp.path());
        c.make(tmp, store.fileURL());
        EXPECT_EQ(store.recordState(), c.state) << c.name;
        // Skipping them also spares the test a derivation of ten million rounds.
        if (c.state != State::Valid) { // the records above match no password anyway
            EXPECT_FALSE(store.verify(QStringLiteral("pw"))) << c.name;
        }
        if (c.state != State::Damaged)
            continue;
        // Moved aside, as it is: a link stays a link, a folder a folder.
        const bool wasLink = QFileInfo(store.fileURL()).isSymLink();
        // The link question above has to be asked before the move, since afterwards nothing is
        // left under the old name.
        const auto moved = store.moveDamagedAside();
        ASSERT_TRUE(moved) << c.name;
        EXPECT_TRUE(moved->startsWith(store.fileURL() + ".damaged-")) << c.name;
        // exists() follows a link and says false for a dangling one, so isSymLink() is asked as
        // well to prove that the name itself is free.
        EXPECT_FALSE(QFileInfo(store.fileURL()).exists() || QFileInfo(store.fileURL()).isSymLink());
        EXPECT_EQ(QFileInfo(*moved).isSymLink(), wasLink) << c.name;
        EXPECT_EQ(store.recordState(), State::Missing) << c.name;
    }
}

TEST(PasswordStore, SaveFailureLeavesTheOldRecordAndSaysWhy) {
    TempDir tmp;
    const PasswordStore store(tmp.path());
    ASSERT_TRUE(store.save(QStringLiteral("first")));
    const QByteArray before = readAll(store.fileURL());

    // A file-size limit stops the write of the temporary file, for root too.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of SIGXFSZ ends the process. When it is ignored, the write past the limit
    // fails with an error that save can report.
    const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = saved;
    // Only the soft limit is lowered; with the hard one kept, it can be raised again without
    // privileges. Sixteen bytes is far less than a record, so the write must stop short.
    tiny.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    QString error;
    // The result is kept and checked later, because the limit holds for the whole process and has
    // to be lifted before anything else writes a file.
    const bool saved_ok = store.save(QStringLiteral("second"), &error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved_ok);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(store.fileURL()), before);
    EXPECT_TRUE(store.verify(QStringLiteral("first")));
    // Hidden files are listed too, so a leftover temporary file would show under any name.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"password.json"});
}

TEST(PasswordStore, AFailedRenameLeavesNoTemporaryFile) {
    TempDir tmp;
    const PasswordStore store(tmp.path());
    // A folder with something in it cannot be replaced by a file, whoever asks.
    tmp.write(QStringLiteral("password.json/keep"), "x");
    QString error;
    EXPECT_FALSE(store.save(QStringLiteral("pw"), &error));
    // The message shows that the save got as far as the rename, and did not fail earlier for some
    // other reason.
    EXPECT_TRUE(error.contains(QStringLiteral("cannot replace"))) << error.toStdString();
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"password.json"});
}

TEST(PasswordStore, StaleTemporaryFilesGoAtTheNextSaveButNotWhileAnotherSaves) {
    TempDir tmp;
    const PasswordStore store(tmp.path());
    // A temporary name is password.json, a dot and six letters or digits. The foreign names each
    // miss that: a suffix of three or five characters, another base name, or a record that was
    // moved aside.
    const QStringList stale{"password.json.Ab3xYz", "password.json.000000"};
    const QStringList foreign{"password.json.bak", "password.json.Ab3xY", "other.json.Ab3xYz",
                              "password.json.damaged-20260101-000000"};
    for (const QString& name : stale + foreign)
        tmp.write(name, "{\"salt\":\"x\"}");

    {
        // Another process in the middle of its save holds the folder shared.
        const brelwick::FolderLock saving(tmp.path(), brelwick::FolderLock::Mode::Shared);
        // The shared lock is held by this very thread, so a cleanup that waited for its turn would
        // hang. It has to give up at once and leave the files for a later call.
        store.removeStaleTemporaries();
        for (const QString& name : stale)
            EXPECT_TRUE(QFile::exists(tmp.file(name))) << name.toStdString();
    }
    store.removeStaleTemporaries();
    for (const QString& name : stale)
        EXPECT_FALSE(QFile::exists(tmp.file(name))) << name.toStdString();

    // Here nobody calls the cleanup directly: save has to do it.
    tmp.write(stale.first(), "left by a killed save");
    ASSERT_TRUE(store.save(QStringLiteral("pw")));
    QStringList expected = foreign;
    expected << QStringLiteral("password.json");
    expected.sort();
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
}

TEST(PasswordStore, UnwritableHomeFailsWithAnError) {
    TempDir tmp;
    tmp.write(QStringLiteral("blocker"), "a file where a folder should be");
    // A path that runs through a regular file cannot be made into a folder by any user. Permission
    // bits would not do here, as root passes over them.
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

    // This store shares the folder with the good one, and its random source reports failure
    // without filling the buffer. Save must stop there, before a record with an unset salt can
    // replace the good one.
    const PasswordStore broken(tmp.path(), [](unsigned char*, int) { return false; });
    QString error;
    EXPECT_FALSE(broken.save(QStringLiteral("new"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(good.fileURL()), before);
}
