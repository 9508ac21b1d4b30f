/*
 * Checks how an argument list becomes a mode, how the words after awake and the value of --dev are
 * parsed, and what the password commands print, return and leave on disk. The parsing tests are
 * tables of lists built by args(), which puts a program path first. The password tests give each
 * case its own TempDir with a real PasswordStore in it, and judge the outcome by the returned
 * status, the text caught in a QString and the state of the store afterwards.
 */
#include "app/AppTexts.h"
#include "app/CommandLine.h"
#include "diag/Diag.h"
#include "password/PasswordStore.h"

#include "FakeSecretPrompt.h"
#include "TempDir.h"

#include <gtest/gtest.h>

using namespace brelwick;
using brelwick::test::FakeSecretPrompt;
using brelwick::test::TempDir;
using Mode = CommandLine::Mode;

namespace {
// Index 0 holds the program path, so args({}) is a list of one entry and args({""}) a list of two.
// Those differ below: no word at all selects Agent, an empty word selects Usage.
QStringList args(std::initializer_list<const char*> list) {
    QStringList out{QStringLiteral("/usr/bin/brelwick")};
    for (const char* a : list)
        out << QString::fromUtf8(a);
    return out;
}
} // namespace

// Matching is exact and case-sensitive, so Lock, --HELP and --versions end in Usage. Later words
// count for some modes: awake's must parse, and preview needs a file name.
TEST(CommandLine, SelectsTheMode) {
    const struct {
        QStringList arguments;
        Mode mode;
    } cases[] = {
        {args({}), Mode::Agent},
        {args({"-psn_0_12345"}), Mode::Agent},
        {args({"-psn"}), Mode::Agent},
        {args({"agent"}), Mode::Agent},
        {args({"agent", "--login-item"}), Mode::Agent},
        {args({"set-password"}), Mode::SetPassword},
        {args({"lock"}), Mode::Lock},
        {args({"lock", "--dev", "5"}), Mode::Lock},
        {args({"lock", "--agent"}), Mode::AgentLock},
        // Only the exact words ask the agent; anything more stays the terminal lock.
        {args({"lock", "--agent", "--dev", "5"}), Mode::Lock},
        {args({"lock", "--dev", "--agent"}), Mode::Lock},
        {args({"awake"}), Mode::Awake},
        {args({"awake", "toggle"}), Mode::Awake},
        {args({"awake", "nonsense"}), Mode::Usage},
        {args({"preview", "out.png"}), Mode::Preview},
        {args({"preview"}), Mode::Usage},
        {args({"Lock"}), Mode::Usage},
        {args({"--help"}), Mode::Help},
        {args({"-h"}), Mode::Help},
        {args({"--help", "lock"}), Mode::Help},
        {args({"--version"}), Mode::Version},
        {args({"help"}), Mode::Usage},
        {args({"--HELP"}), Mode::Usage},
        {args({"-help"}), Mode::Usage},
        {args({"-v"}), Mode::Usage},
        {args({"--versions"}), Mode::Usage},
        {args({""}), Mode::Usage},
    };
    // The rows have no name of their own, so the joined arguments identify a failing one.
    for (const auto& c : cases)
        EXPECT_EQ(CommandLine::selectMode(c.arguments), c.mode)
            << c.arguments.join(' ').toStdString();
}

// For Kind::set the minutes carry three meanings: 0 is on, -1 is off, and a positive number is a
// time. So "awake 0" equals "awake on", while a typed -1 is refused and cannot pass as off. The
// upper bound is that of a 32-bit int: 2147483647 parses, 2147483648 does not.
TEST(CommandLine, AwakeWords) {
    using Kind = CommandLine::AwakeWords::Kind;
    // The trailing defaults let a row stop early, yet the loop still compares those fields: "awake
    // toggle" must also leave minutes and pid at 0 and command empty.
    const struct {
        QStringList arguments;
        std::optional<Kind> kind;
        int minutes = 0;
        qint64 pid = 0;
        QStringList command = {};
    } cases[] = {
        {args({"awake"}), Kind::status},
        {args({"awake", "on"}), Kind::set, 0},
        {args({"awake", "off"}), Kind::set, -1},
        {args({"awake", "toggle"}), Kind::toggle},
        {args({"awake", "45"}), Kind::set, 45},
        {args({"awake", "0"}), Kind::set, 0},
        {args({"awake", "2147483647"}), Kind::set, 2147483647},
        {args({"awake", "--while", "1234"}), Kind::whilePid, 0, 1234},
        {args({"awake", "--", "make", "-j4"}), Kind::run, 0, 0, {"make", "-j4"}},
        // The command's own words are its business, --while and -- included.
        {args({"awake", "--", "--while", "--"}), Kind::run, 0, 0, {"--while", "--"}},
        {args({"awake", "2147483648"}), std::nullopt},
        {args({"awake", "-1"}), std::nullopt},
        {args({"awake", "+5"}), std::nullopt},
        {args({"awake", " 5"}), std::nullopt},
        {args({"awake", "5분"}), std::nullopt},
        {args({"awake", "On"}), std::nullopt},
        {args({"awake", "on", "off"}), std::nullopt},
        {args({"awake", "--while"}), std::nullopt},
        {args({"awake", "--while", "0"}), std::nullopt},
        {args({"awake", "--while", "-3"}), std::nullopt},
        {args({"awake", "--while", "12", "13"}), std::nullopt},
        {args({"awake", "--"}), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto w = CommandLine::awakeWords(c.arguments);
        const std::string name = c.arguments.join(' ').toStdString();
        // Fatal, because the dereferences below need both optionals set. A mismatch here ends the
        // whole test, so the rows after it do not run.
        ASSERT_EQ(w.has_value(), c.kind.has_value()) << name;
        if (!w)
            continue;
        EXPECT_EQ(w->kind, *c.kind) << name;
        EXPECT_EQ(w->minutes, c.minutes) << name;
        EXPECT_EQ(w->pid, c.pid) << name;
        EXPECT_EQ(w->command, c.command) << name;
    }
}

TEST(CommandLine, ArgumentLookups) {
    // --dev stands twice with different values, and --name is last with nothing behind it.
    const QStringList a = args({"lock", "--dev", "5", "--dev", "9", "--name"});
    // The first occurrence wins: 5, not 9.
    EXPECT_EQ(CommandLine::argumentValue(a, "--dev"), QStringLiteral("5"));
    // A flag in last place has no word to return and answers like an absent one; hasArgument()
    // below tells the two apart.
    EXPECT_EQ(CommandLine::argumentValue(a, "--name"), std::nullopt);
    EXPECT_EQ(CommandLine::argumentValue(a, "--time"), std::nullopt);
    // The search starts at index 0, so even the program path is matched and yields the word after
    // it.
    EXPECT_EQ(CommandLine::argumentValue(a, "/usr/bin/brelwick"), QStringLiteral("lock"));
    EXPECT_TRUE(CommandLine::hasArgument(a, "/usr/bin/brelwick"));
    EXPECT_TRUE(CommandLine::hasArgument(a, "--name"));
    EXPECT_FALSE(CommandLine::hasArgument(a, "--generic-avatar"));
}

// Three outcomes: nothing when --dev is absent or ends the list, the number when the whole word is
// one, and 180 when a word is there but does not parse. A negative number passes through
// unchanged, and a space on either side is enough to get 180.
TEST(CommandLine, DevDelay) {
    const struct {
        QStringList arguments;
        std::optional<double> delay;
    } cases[] = {
        {args({"lock"}), std::nullopt},         {args({"lock", "--dev"}), std::nullopt},
        {args({"lock", "--dev", "5"}), 5.0},    {args({"lock", "--dev", "2.5"}), 2.5},
        {args({"lock", "--dev", "-3"}), -3.0},  {args({"lock", "--dev", "5", "--dev", "9"}), 5.0},
        {args({"lock", "--dev", "x"}), 180.0},  {args({"lock", "--dev", ""}), 180.0},
        {args({"lock", "--dev", " 5"}), 180.0}, {args({"lock", "--dev", "5 "}), 180.0},
        {args({"lock", "--dev", "5s"}), 180.0},
    };
    // Comparing doubles with == works here because 5, 2.5, -3 and 180 are exact in binary.
    for (const auto& c : cases)
        EXPECT_EQ(CommandLine::devDelay(c.arguments), c.delay)
            << c.arguments.join(' ').toStdString();
}

TEST(CommandLine, PerceivedLengthCountsCharactersNotBytes) {
    // Four characters, though twelve bytes in UTF-8.
    EXPECT_EQ(CommandLine::perceivedLength(QStringLiteral("비밀번호")), 4);
    // The e and its combining accent count as one: five code units, four characters.
    EXPECT_EQ(CommandLine::perceivedLength(QStringLiteral("cafe\u0301")), 4);
    // A thumb and its skin tone: two code points, four UTF-16 units, one character.
    EXPECT_EQ(CommandLine::perceivedLength(QStringLiteral("\U0001F44D\U0001F3FD")), 1);
    EXPECT_EQ(CommandLine::perceivedLength(QString()), 0);
}

// A failed first read is reported like a short password, and a failed second read like a mismatch.
// Precomposed é and e with a combining accent compare as equal, although the two strings are five
// and six code units long.
TEST(CommandLine, SetPassword) {
    const struct {
        const char* name;
        std::deque<std::optional<QString>> answers;
        int status;
        const char* message; // the printed line without its path
        bool stored;
    } cases[] = {
        {"korean four characters", {"비밀번호", "비밀번호"}, 0, "저장했어요: ", true},
        {"three characters", {"abc", "abc"}, 1, "4자 이상 입력하세요", false},
        {"four code units, three characters",
         {"ab\U0001F600", "ab\U0001F600"},
         1,
         "4자 이상 입력하세요",
         false},
        {"first read fails", {std::nullopt}, 1, "4자 이상 입력하세요", false},
        {"different", {"abcd", "abce"}, 1, "두 번 입력한 값이 달라요", false},
        {"second read fails", {"abcd", std::nullopt}, 1, "두 번 입력한 값이 달라요", false},
        {"canonically equal", {"caf\u00e9!", "cafe\u0301!"}, 0, "저장했어요: ", true},
    };
    for (const auto& c : cases) {
        // A fresh directory for each case, so that hasPassword() cannot see a record stored by an
        // earlier row.
        TempDir tmp;
        const PasswordStore store(tmp.path());
        FakeSecretPrompt prompt(c.answers);
        QString printed;
        QTextStream out(&printed);
        EXPECT_EQ(CommandLine::setPassword(out, prompt, store), c.status) << c.name;
        // Success adds the location of the record to the message; a refusal prints the message
        // alone.
        const QString expected =
            QString::fromUtf8(c.message) + (c.status == 0 ? store.fileURL() : QString()) + '\n';
        EXPECT_EQ(printed, expected) << c.name;
        EXPECT_EQ(store.hasPassword(), c.stored) << c.name;
        if (c.stored) { // the first entry is what is stored, unnormalised
            // The row is const, so its answers are still complete after the prompt has used its
            // own, and front() is the first entry.
            EXPECT_TRUE(store.verify(*c.answers.front())) << c.name;
        }
    }
}

TEST(CommandLine, SetPasswordPromptsAndReportsStoreFailure) {
    TempDir tmp;
    // A regular file stands where the store's path needs a directory, so saving fails with a real
    // file system error, even for root, whom missing write permission would not stop.
    tmp.write(QStringLiteral("blocker"), "x");
    const PasswordStore store(tmp.file(QStringLiteral("blocker/brelwick")));
    FakeSecretPrompt prompt({"abcd", "abcd"});
    QString printed;
    QTextStream out(&printed);
    EXPECT_EQ(CommandLine::setPassword(out, prompt, store), 1);
    // Both prompts were shown, in this order, so the failure comes from saving and not from the
    // input.
    EXPECT_EQ(prompt.prompts, (QStringList{"새 비밀번호: ", "한 번 더: "}));
    EXPECT_TRUE(printed.startsWith(QStringLiteral("저장 실패: "))) << printed.toStdString();
    // Longer than the bare prefix with its line end: a reason must follow, whatever its wording.
    EXPECT_GT(printed.size(), QStringLiteral("저장 실패: \n").size());
}

// refuseLock() returns nothing when the lock may go ahead and an exit status when it may not. A
// missing record is refused with nothing to move; a damaged one is refused and renamed.
TEST(CommandLine, TheTestLockNeedsAUsableRecordAndMovesADamagedOneAside) {
    // Valid Base64 of 16 and 32 bytes, so in the rows about rounds that value alone is wrong.
    const QByteArray salt = QByteArray(16, 's').toBase64();
    const QByteArray hash = QByteArray(32, 'h').toBase64();
    // The text goes into the JSON unquoted, so the caller picks its type: 1000 becomes a number,
    // "1000" in quotes a string. Cutting the record to 30 bytes ends it 21 characters into the 24
    // of the salt.
    const auto withRounds = [&](const char* rounds) {
        return "{\"salt\":\"" + salt + "\",\"hash\":\"" + hash + "\",\"rounds\":" + rounds + "}";
    };
    const struct {
        const char* name;
        std::optional<QByteArray> content; // nothing: no file at all
        std::optional<int> status;
        QString message;
    } cases[] = {
        {"no record", std::nullopt, 1, AppTexts::noPassword},
        {"a record", withRounds("1000"), std::nullopt, QString()},
        {"empty", QByteArray(), 1, AppTexts::damagedRecord},
        {"truncated", withRounds("1000").left(30), 1, AppTexts::damagedRecord},
        {"mistyped rounds", withRounds("\"1000\""), 1, AppTexts::damagedRecord},
        {"rounds 0", withRounds("0"), 1, AppTexts::damagedRecord},
        {"rounds negative", withRounds("-5"), 1, AppTexts::damagedRecord},
        {"rounds 2^31-1", withRounds("2147483647"), 1, AppTexts::damagedRecord},
    };
    for (const auto& c : cases) {
        TempDir tmp;
        const PasswordStore store(tmp.path());
        // No content means no file, while an empty array still writes an empty file, which counts
        // as damaged.
        if (c.content)
            tmp.write(QStringLiteral("password.json"), *c.content);
        QString printed;
        QTextStream out(&printed);
        EXPECT_EQ(CommandLine::refuseLock(out, store), c.status) << c.name;
        EXPECT_EQ(printed, c.message.isEmpty() ? QString() : c.message + '\n') << c.name;
        const QStringList aside =
            QDir(tmp.path()).entryList({QStringLiteral("password.json.damaged-*")}, QDir::Files);
        const bool damaged = c.message == AppTexts::damagedRecord;
        EXPECT_EQ(aside.size(), damaged ? 1 : 0) << c.name;
        if (damaged) {
            EXPECT_FALSE(store.hasPassword()) << c.name;
            // value(0) gives an empty string instead of reading out of range if nothing was moved
            // aside; the open below then fails the test.
            QFile kept(tmp.file(aside.value(0)));
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            // The bytes are unchanged: the record was moved, not rewritten.
            EXPECT_EQ(kept.readAll(), *c.content) << c.name;
            EXPECT_TRUE(Diag::recent(1).contains(QStringLiteral("비밀번호 파일 손상, 옮겨 둠: ") +
                                                 tmp.file(aside.value(0))))
                << c.name;
        }
    }
}
