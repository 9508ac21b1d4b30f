/*
 * Checks where an account's picture path and names come from. A non-empty .face in the directory
 * passed as home wins. Failing that, the path comes from a mocked accounts service on a private
 * bus, provided the service answers for this uid and the file exists. The name tests use an
 * unconnected bus, so they read the machine's own account.
 */
#include "platform/linux/LinuxAccounts.h"

#include "support/DBusMock.h"
#include "support/PrivateBus.h"
#include "support/TempDir.h"

#include <QDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace brelwick {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Accounts");

class AccountPicture : public ::testing::Test {
protected:
    // The default bytes are not a decodable image, so these tests hold only while the lookup picks
    // files without decoding them.
    QString picture(const QString& name, const QByteArray& bytes = "picture bytes") {
        dir.write(name, bytes);
        return dir.file(name);
    }
    QJsonObject user(const QString& icon, double delay = 0) {
        return {{QStringLiteral("uid"), double(getuid())},
                {QStringLiteral("icon"), icon},
                {QStringLiteral("reply_delay"), delay}};
    }

    test::TempDir dir;
    test::PrivateBus bus;
};

// Both candidates exist, so the result proves precedence. That needs the mock to be running, or
// .face would win for want of a rival.
TEST_F(AccountPicture, FaceFileFirst) {
    const QString face = picture(QStringLiteral(".face"));
    test::DBusMock service(bus, QStringLiteral("accounts_service"), kService,
                           user(picture(QStringLiteral("icon"))));
    ASSERT_TRUE(service.running());
    EXPECT_EQ(LinuxAccounts(bus.connection(), dir.path()).accountPicturePath(),
              QFileInfo(face).absoluteFilePath());
}

struct ServiceCase {
    const char* name;
    bool emptyFace;  // a zero-length ~/.face, as some tools leave behind
    bool iconExists; // the IconFile the service names is on disk
    bool otherUser;  // the service knows only somebody else
    double delay;    // seconds before the service answers; negative: never
    bool expectIcon;
};

class AccountsServiceCases : public AccountPicture,
                             public ::testing::WithParamInterface<ServiceCase> {};

TEST_P(AccountsServiceCases, IconFileOfTheUser) {
    const ServiceCase& c = GetParam();
    if (c.emptyFace)
        picture(QStringLiteral(".face"), QByteArray());
    const QString icon =
        c.iconExists ? picture(QStringLiteral("icon")) : dir.file(QStringLiteral("gone"));
    // The mock takes its parameters when constructed, so the uid must be changed before that. With
    // uid 1000 it would know only 5242, and as the icon file exists, nullopt can only come from
    // the mismatch.
    QJsonObject parameters = user(icon, c.delay);
    if (c.otherUser)
        parameters[QStringLiteral("uid")] = double(getuid()) + 4242;
    test::DBusMock service(bus, QStringLiteral("accounts_service"), kService, parameters);
    // Several cases expect nullopt, which a mock that failed to start would also produce.
    ASSERT_TRUE(service.running());
    const auto found = LinuxAccounts(bus.connection(), dir.path()).accountPicturePath();
    if (c.expectIcon)
        EXPECT_EQ(found, QFileInfo(icon).absoluteFilePath());
    else
        EXPECT_EQ(found, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Service, AccountsServiceCases,
    ::testing::Values(ServiceCase{"IconFile", false, true, false, 0, true},
                      ServiceCase{"EmptyFaceIsSkipped", true, true, false, 0, true},
                      ServiceCase{"IconFileMissing", false, false, false, 0, false},
                      ServiceCase{"UnknownUser", false, true, true, 0, false},
                      ServiceCase{"ServiceNeverAnswers", false, true, false, -1, false}),
    [](const auto& info) { return std::string(info.param.name); });

// No connection was registered under this name, so QDBusConnection is disconnected, and the fresh
// directory holds no .face.
TEST(AccountPictureWithoutBus, NothingWithoutFaceOrService) {
    test::TempDir dir;
    EXPECT_EQ(LinuxAccounts(QDBusConnection(QStringLiteral("no such bus")), dir.path())
                  .accountPicturePath(),
              std::nullopt);
}

TEST(AccountNames, ComeFromThePasswordDatabase) {
    const LinuxAccounts accounts(QDBusConnection(QStringLiteral("no such bus")));
    EXPECT_FALSE(accounts.shortUserName().isEmpty());
    // Without a full name in the account, the login name stands in.
    EXPECT_FALSE(accounts.fullUserName().isEmpty());
    // The password database's comment field can carry comma-separated details after the full name;
    // they must be cut off.
    EXPECT_FALSE(accounts.fullUserName().contains(u','));
}

} // namespace
} // namespace brelwick
