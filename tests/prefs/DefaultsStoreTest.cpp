/*
 * Checks a store of keyed values kept in one JSON file: whether values keep their kind after
 * reopening, how they convert when read as another kind, and what happens to files that cannot be
 * used. Tests mostly put a file in place, open a DefaultsStore over its folder and compare both
 * the answers and the bytes on disk. Setters write at once, so the file can be examined right
 * after a call. Reading leaves the disk alone; it is the first write that creates the folder or
 * moves a damaged file aside.
 */
#include "prefs/DefaultsStore.h"

#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include <sys/stat.h>

namespace brelwick {
namespace {

class DefaultsStoreTest : public ::testing::Test {
protected:
    // Only names the folder and does not create it, which the test for the first write depends on.
    QString folder() const { return tmp.file(QStringLiteral("brelwick")); }
    QString path() const { return folder() + QStringLiteral("/defaults.json"); }
    void writeFile(const QByteArray& bytes) const {
        tmp.write(QStringLiteral("brelwick/defaults.json"), bytes);
    }
    QByteArray readFile(const QString& name = QStringLiteral("defaults.json")) const {
        QFile f(folder() + u'/' + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A missing file and one that does not parse both come out as an empty object, so a test has
    // to compare with the content it expects and not just look for an absent key.
    QJsonObject fileObject() const { return QJsonDocument::fromJson(readFile()).object(); }
    QStringList damagedCopies() const {
        // QDir::Files leaves out folders, FIFOs and links to devices, so this finds only copies
        // that are regular files.
        return QDir(folder()).entryList({QStringLiteral("defaults.json.damaged-*")}, QDir::Files,
                                        QDir::Name);
    }

    test::TempDir tmp;
};

TEST_F(DefaultsStoreTest, ValuesKeepTheirKindAcrossARestart) {
    // Every byte value once, including zero and bytes that are not valid UTF-8, which a JSON
    // string could not carry as they are.
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    {
        // The block ends this store before the next one opens, so the values below can only have
        // come from the file.
        DefaultsStore d(folder());
        d.setInteger(42, "int");
        d.setInteger(std::numeric_limits<qint64>::min(), "min");
        d.setBool(true, "bool");
        d.setObject(2.5, "double");
        d.setObject(QStringLiteral("잠긴 척 \"quoted\""), "text");
        d.setObject(bytes, "data");
        d.setObject(QByteArray(), "empty");
        d.setObject(QStringLiteral("gone"), "removed");
        d.removeObjectForKey("removed");
    }
    const DefaultsStore d(folder());
    EXPECT_EQ(d.objectForKey("int"), QVariant(qint64(42)));
    EXPECT_EQ(d.objectForKey("min"), QVariant(std::numeric_limits<qint64>::min()));
    EXPECT_EQ(d.objectForKey("bool"), QVariant(true));
    EXPECT_EQ(d.objectForKey("double"), QVariant(2.5));
    EXPECT_EQ(d.objectForKey("text"), QVariant(QStringLiteral("잠긴 척 \"quoted\"")));
    EXPECT_EQ(d.objectForKey("data"), QVariant(bytes));
    // Empty data is a value of its own: the optional holds an empty array here, while an absent
    // key would give nullopt.
    EXPECT_EQ(d.dataForKey("empty"), QByteArray());
    EXPECT_FALSE(d.objectForKey("removed").isValid());
    EXPECT_FALSE(d.objectForKey("never").isValid());
    // Text is not converted to data; asking for the wrong kind gives nothing, even though the key
    // exists.
    EXPECT_EQ(d.dataForKey("text"), std::nullopt);

    const QJsonObject file = fileObject();
    EXPECT_TRUE(file.value("bool").isBool());
    // Data is written as an object with the single member $data in base64, which keeps it apart
    // from plain text in the file.
    EXPECT_EQ(file.value("empty").toObject(), (QJsonObject{{"$data", ""}}));
    EXPECT_EQ(QFileInfo(path()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
    // The atomic replace leaves no temporary files behind.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList{"defaults.json"});
}

TEST_F(DefaultsStoreTest, IntegerAndBooleanReadingsConvertLikeTheDefaultsStore) {
    writeFile(R"({"int": 7, "whole": 5.0, "frac": 2.9, "negfrac": -2.9, "true": true,
        "false": false, "huge": 1e30, "hugeneg": -1e30, "zero": 0, "half": 0.5,
        "s2": "2", "sneg": " -12abc", "splus": "+007", "sten": "ten", "sempty": "",
        "sYES": "YES", "syes": "yes", "strue": "true", "sT": "T", "sNO": "NO",
        "sfalse": "false", "s0": "0", "s00": "00", "s10": "10",
        "sover": "99999999999999999999", "smax": "9223372036854775807",
        "smax1": "9223372036854775808", "snegmax": "-9223372036854775807",
        "smin": "-9223372036854775808", "smin1": "-9223372036854775809",
        "nmax": 9223372036854775807, "nmax1": 9223372036854775808, "data": {"$data": "AQI="},
        "array": [1], "null": null, "object": {"a": 1}})");
    const DefaultsStore d(folder());
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    // Fractions are cut toward zero, so 2.9 gives 2 and -2.9 gives -2, yet 0.5 is true as a
    // boolean while its integer is 0. Text gives its leading number, so " -12abc" is -12 and "ten"
    // is 0. As a boolean, "ten" is true, while an empty text, "NO", "false", "0" and "00" are
    // false. Data, arrays, objects and null read as 0 and false. Values beyond 64 bits stop at the
    // nearest limit.
    const struct {
        const char* key;
        qint64 integer;
        bool boolean;
    } cases[] = {
        {"int", 7, true},     {"whole", 5, true},   {"frac", 2, true},    {"negfrac", -2, true},
        {"true", 1, true},    {"false", 0, false},  {"huge", max, true},  {"hugeneg", min, true},
        {"zero", 0, false},   {"half", 0, true},    {"s2", 2, true},      {"sneg", -12, true},
        {"splus", 7, true},   {"sten", 0, true},    {"sempty", 0, false}, {"sYES", 0, true},
        {"syes", 0, true},    {"strue", 0, true},   {"sT", 0, true},      {"sNO", 0, false},
        {"sfalse", 0, false}, {"s0", 0, false},     {"s00", 0, false},    {"s10", 10, true},
        {"sover", max, true}, {"data", 0, false},   {"array", 0, false},  {"null", 0, false},
        // The overflow guard at its edge: the largest number is read, the next one saturates.
        {"smax", max, true},  {"smax1", max, true},  {"snegmax", -max, true}, {"smin", min, true},
        {"smin1", min, true}, {"nmax", max, true},   {"nmax1", max, true},
        {"object", 0, false}, {"absent", 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(d.integerForKey(c.key), c.integer) << c.key;
        EXPECT_EQ(d.boolForKey(c.key), c.boolean) << c.key;
    }
    // A whole number comes back as an integer even when the file says 5.0. 1e30 is whole too but
    // does not fit in 64 bits, so it stays a double.
    EXPECT_EQ(d.objectForKey("whole").typeId(), QMetaType::LongLong);
    EXPECT_EQ(d.objectForKey("frac").typeId(), QMetaType::Double);
    EXPECT_EQ(d.objectForKey("huge").typeId(), QMetaType::Double);
}

TEST_F(DefaultsStoreTest, DamagedFileReadsEmptyAndIsKeptAsideOnTheNextWrite) {
    // The binary row passes its length, since its first byte is zero and would otherwise end the
    // string at once.
    const struct {
        const char* family;
        QByteArray bytes;
    } cases[] = {
        {"truncated", R"({"idleMinutes": 7, "sou)"},
        {"not an object", "[1, 2, 3]"},
        {"bare text", R"("idleMinutes")"},
        {"null", "null"},
        {"invalid UTF-8", "{\"idleMinutes\": 7, \"name\": \"\xc3\x28\"}"},
        {"number too large for a double", R"({"idleMinutes": 1e999})"},
        {"binary", QByteArray("\x00\x01\x02{", 4)},
        {"only blanks", "   \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        // Removes the copy set aside by the previous row, which would spoil the count below.
        QDir(folder()).removeRecursively();
        writeFile(c.bytes);
        DefaultsStore d(folder());
        EXPECT_FALSE(d.objectForKey("idleMinutes").isValid());
        EXPECT_EQ(d.integerForKey("idleMinutes"), 0);
        EXPECT_EQ(readFile(), c.bytes) << "reading must not touch the file";

        // The write starts over from an empty store: nothing is rescued from the damaged text, not
        // even the complete idleMinutes entry at the start of the truncated row. The old bytes
        // live on only in the copy.
        d.setBool(false, "sound");
        EXPECT_EQ(fileObject(), (QJsonObject{{"sound", false}}));
        const QStringList copies = damagedCopies();
        ASSERT_EQ(copies.size(), 1);
        EXPECT_EQ(readFile(copies.first()), c.bytes);

        d.setBool(true, "sound");
        EXPECT_EQ(damagedCopies().size(), 1) << "a sound file is not moved aside";
    }
}

// Opening a FIFO for reading normally blocks until a writer appears, and /dev/zero never ends. A
// store that simply opened the path and read to the end would hang or run out of memory here.
TEST_F(DefaultsStoreTest, SpecialAndHugeFilesAreDamagedWithoutWaitingOrFillingMemory) {
    // Blanks after the object are valid JSON, so padding this record changes nothing but the size
    // of the file.
    const QByteArray record = R"({"idleMinutes": 7})";
    const struct {
        const char* family;
        std::function<void(const QString&)> make;
        bool read; // the values are used
    } cases[] = {
        {"padded to the cap",
         [&](const QString& p) {
             QFile f(p);
             f.open(QIODevice::WriteOnly);
             // Fills the file to exactly kMaxFileBytes, which is still accepted; the next row adds
             // one blank and is refused.
             f.write(record + QByteArray(DefaultsStore::kMaxFileBytes - record.size(), ' '));
         },
         true},
        {"one byte past the cap",
         [&](const QString& p) {
             QFile f(p);
             f.open(QIODevice::WriteOnly);
             f.write(record + QByteArray(DefaultsStore::kMaxFileBytes - record.size() + 1, ' '));
         },
         false},
        {"a link to /dev/zero", [](const QString& p) { QFile::link("/dev/zero", p); }, false},
        {"a FIFO", [](const QString& p) { ::mkfifo(QFile::encodeName(p).constData(), 0600); },
         false},
        {"a folder", [](const QString& p) { QDir().mkpath(p); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        QDir(folder()).removeRecursively();
        QDir().mkpath(folder());
        c.make(path());
        DefaultsStore d(folder());
        EXPECT_EQ(d.integerForKey("idleMinutes"), c.read ? 7 : 0);
        d.setBool(false, "sound");
        EXPECT_EQ(fileObject().value("sound"), QJsonValue(false));
        // Whatever was moved aside may itself be a FIFO, a folder or a link to a device, so this
        // search needs wider filters than damagedCopies().
        EXPECT_EQ(QDir(folder())
                      .entryList({QStringLiteral("defaults.json.damaged-*")},
                                 QDir::AllEntries | QDir::System)
                      .size(),
                  c.read ? 0 : 1);
    }
}

TEST_F(DefaultsStoreTest, EmptyFileIsReplacedWithoutACopy) {
    // A file of zero bytes holds nothing worth keeping, unlike one with only blanks, which counts
    // as damaged.
    writeFile(QByteArray());
    DefaultsStore d(folder());
    EXPECT_FALSE(d.objectForKey("sound").isValid());
    d.setBool(true, "sound");
    EXPECT_EQ(fileObject(), (QJsonObject{{"sound", true}}));
    EXPECT_TRUE(damagedCopies().isEmpty());
}

TEST_F(DefaultsStoreTest, SecondDamageDoesNotOverwriteTheFirstCopy) {
    writeFile("{broken one");
    // The temporary store is gone at the end of the statement, so each of the two writes belongs
    // to a separate start that finds its own damaged file.
    DefaultsStore(folder()).setInteger(1, "a");
    writeFile("{broken two");
    DefaultsStore(folder()).setInteger(2, "a");
    const QStringList copies = damagedCopies();
    ASSERT_EQ(copies.size(), 2);
    QStringList contents{readFile(copies[0]), readFile(copies[1])};
    // Sorted so that the check does not depend on how the names of the copies are ordered.
    contents.sort();
    EXPECT_EQ(contents, (QStringList{"{broken one", "{broken two"}));
}

TEST_F(DefaultsStoreTest, UnreadableValuesAreAbsentButSurviveARewrite) {
    // The file as a whole is sound and only single values cannot be used: an array, text that is
    // not base64, a $data object with a second member, and null. That must not count as damage to
    // the file.
    const QJsonObject original{{"idleMinutes", QJsonArray{1, 2}},
                               {"lockKey", QJsonObject{{"$data", "not base64!"}}},
                               {"awakeKey", QJsonObject{{"$data", "AA=="}, {"more", 1}}},
                               {"notify", QJsonValue::Null},
                               {"hotCorner", "2"}};
    writeFile(QJsonDocument(original).toJson());
    DefaultsStore d(folder());
    EXPECT_FALSE(d.objectForKey("idleMinutes").isValid());
    EXPECT_EQ(d.dataForKey("lockKey"), std::nullopt);
    EXPECT_EQ(d.dataForKey("awakeKey"), std::nullopt);
    EXPECT_FALSE(d.objectForKey("notify").isValid());
    EXPECT_EQ(d.integerForKey("hotCorner"), 2);

    d.setBool(true, "sound");
    // Everything that was not set is written back as it stood. hotCorner, for example, remains the
    // text "2" although it reads as the integer 2.
    QJsonObject expected = original;
    expected.insert("sound", true);
    EXPECT_EQ(fileObject(), expected);
    EXPECT_TRUE(damagedCopies().isEmpty());
}

TEST_F(DefaultsStoreTest, UnwritableFolderFailsQuietlyAndKeepsTheValueInMemory) {
    // A file where the folder should be: even root cannot write below it.
    tmp.write(QStringLiteral("brelwick"), "not a folder");
    DefaultsStore d(folder());
    d.setInteger(3, "hotCorner");
    d.setObject(QByteArray("x"), "lockKey");
    // Neither value could reach the disk, so both answers come from what this store holds in
    // memory.
    EXPECT_EQ(d.integerForKey("hotCorner"), 3);
    EXPECT_EQ(d.dataForKey("lockKey"), QByteArray("x"));
    // In this test folder() is the path of a regular file, which must come through the failed
    // writes unchanged.
    QFile blocker(folder());
    ASSERT_TRUE(blocker.open(QIODevice::ReadOnly));
    EXPECT_EQ(blocker.readAll(), QByteArray("not a folder"));
}

TEST_F(DefaultsStoreTest, ALinkedFileStaysALink) {
    tmp.write(QStringLiteral("dotfiles/defaults.json"), R"({"hotCorner": 1})");
    QDir().mkpath(folder());
    ASSERT_TRUE(QFile::link(tmp.file(QStringLiteral("dotfiles/defaults.json")), path()));
    DefaultsStore d(folder());
    EXPECT_EQ(d.integerForKey("hotCorner"), 1);
    d.setInteger(4, "hotCorner");
    // Replacing the file by renaming a new one over this path would turn the link into a regular
    // file and cut it off from its target, so the write has to land where the link points.
    EXPECT_TRUE(QFileInfo(path()).isSymLink());
    EXPECT_EQ(fileObject(), (QJsonObject{{"hotCorner", 4}}));
}

TEST_F(DefaultsStoreTest, CreatesTheFolderOnTheFirstWrite) {
    EXPECT_FALSE(QFileInfo::exists(folder()));
    DefaultsStore d(folder());
    EXPECT_FALSE(QFileInfo::exists(folder())) << "reading creates nothing";
    d.setInteger(5, "idleMinutes");
    EXPECT_EQ(fileObject(), (QJsonObject{{"idleMinutes", 5}}));
}

} // namespace
} // namespace brelwick
