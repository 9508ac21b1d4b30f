#include "platform/linux/FprintdBiometrics.h"

#include "support/BiometricAnswers.h"
#include "support/DBusMock.h"
#include "support/Eventually.h"
#include "support/PrivateBus.h"
#include "support/TempDir.h"

#include <QDBusVariant>
#include <QFile>
#include <QTest>
#include <gmock/gmock.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace brelwick;
using namespace brelwick::test;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// The real daemon, with libfprint's virtual reader (driven through a socket) in place of
// hardware, and polkit played by dbusmock allowing what a local desktop session may do.
const QString kDaemon = QStringLiteral("/usr/libexec/fprintd");
const QString kService = QStringLiteral("net.reactivated.Fprint");
const QString kDevice = QStringLiteral("/net/reactivated/Fprint/Device/0");
const QString kDeviceIface = QStringLiteral("net.reactivated.Fprint.Device");
const QString kReason = QStringLiteral("잠긴 척을 풀어요");

class RealFprintdTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFile::exists(kDaemon))
            GTEST_SKIP() << "fprintd is not installed";
        polkit = std::make_unique<DBusMock>(bus, QStringLiteral("polkitd"),
                                            QStringLiteral("org.freedesktop.PolicyKit1"));
        QDBusMessage allow = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.PolicyKit1"),
            QStringLiteral("/org/freedesktop/PolicyKit1/Authority"),
            QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("SetAllowed"));
        allow << QStringList{QStringLiteral("net.reactivated.fprint.device.verify"),
                             QStringLiteral("net.reactivated.fprint.device.enroll")};
        ASSERT_EQ(bus.connection().call(allow).type(), QDBusMessage::ReplyMessage);

        startDaemon();
    }
    void TearDown() override {
        daemon.kill();
        daemon.waitForFinished(5000);
    }

    void startDaemon() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus.address());
        env.insert(QStringLiteral("FP_VIRTUAL_DEVICE"), dir.path() + QStringLiteral("/reader"));
        env.insert(QStringLiteral("STATE_DIRECTORY"), dir.path());
        daemon.setProcessEnvironment(env);
        daemon.setStandardOutputFile(QProcess::nullDevice());
        daemon.setStandardErrorFile(QProcess::nullDevice());
        // Never outlives a test that dies half-way: it was told not to leave on its own.
        daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        daemon.start(kDaemon, {QStringLiteral("--no-timeout")});
        ASSERT_TRUE(eventually([&] { return bus.hasOwner(kService); }));
    }

    /// One command to the virtual reader: "SCAN <print>", "RETRY <n>", "ERROR <n>", "UNPLUG".
    void reader(const QByteArray& command) {
        const QByteArray path = QFile::encodeName(dir.path() + QStringLiteral("/reader"));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.constData(),
                    std::min<size_t>(size_t(path.size()), sizeof addr.sun_path - 1));
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0)
            << std::strerror(errno) << " " << path.constData();
        const QByteArray line = command + '\n';
        ASSERT_EQ(::write(fd, line.constData(), size_t(line.size())), line.size());
        ::close(fd);
    }

    QDBusMessage device(const QString& method, const QVariantList& args = {}) {
        QDBusMessage msg = QDBusMessage::createMethodCall(kService, kDevice, kDeviceIface, method);
        msg.setArguments(args);
        return bus.connection().call(msg);
    }
    /// fprintd waits for a finger: the reader is scanning for some client.
    bool scanning() {
        QDBusMessage get = QDBusMessage::createMethodCall(
            kService, kDevice, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        get << kDeviceIface << QStringLiteral("finger-needed");
        return bus.connection()
            .call(get)
            .arguments()
            .value(0)
            .value<QDBusVariant>()
            .variant()
            .toBool();
    }
    /// Enrols one finger as the print "alice" through fprintd's own enrolment.
    void enrol() {
        ASSERT_EQ(device(QStringLiteral("Claim"), {QString()}).type(), QDBusMessage::ReplyMessage);
        ASSERT_EQ(
            device(QStringLiteral("EnrollStart"), {QStringLiteral("right-index-finger")}).type(),
            QDBusMessage::ReplyMessage);
        const auto enrolled = [&] {
            const QDBusMessage list = device(QStringLiteral("ListEnrolledFingers"), {QString()});
            return list.type() == QDBusMessage::ReplyMessage &&
                   !list.arguments().value(0).toStringList().isEmpty();
        };
        // The virtual reader asks for five presses.
        for (int i = 0; i < 5 && !enrolled(); ++i) {
            ASSERT_TRUE(eventually([&] { return scanning(); }));
            reader("SCAN alice");
            QTest::qWait(50);
        }
        ASSERT_TRUE(eventually(enrolled));
        device(QStringLiteral("EnrollStop"));
        ASSERT_EQ(device(QStringLiteral("Release")).type(), QDBusMessage::ReplyMessage);
    }
    /// One request, fed by the reader commands once fprintd scans for it.
    std::pair<bool, int> request(FprintdBiometrics& bio, const QList<QByteArray>& commands) {
        BiometricAnswers answers;
        bio.evaluate(kReason, answers.reply());
        EXPECT_TRUE(eventually([&] { return scanning(); }));
        for (const QByteArray& c : commands)
            reader(c);
        EXPECT_TRUE(eventually([&] { return !answers.got.isEmpty(); }));
        // Given back: another program can claim the reader again.
        EXPECT_TRUE(eventually([&] { return free(); }));
        EXPECT_EQ(answers.got.size(), 1);
        return answers.got.value(0, {false, 1});
    }
    bool free() {
        QDBusConnection other =
            bus.newConnection(QStringLiteral("probe") + QString::number(++probes));
        QDBusMessage claim = QDBusMessage::createMethodCall(kService, kDevice, kDeviceIface,
                                                            QStringLiteral("Claim"));
        claim << QString();
        if (other.call(claim).type() != QDBusMessage::ReplyMessage)
            return false;
        other.call(QDBusMessage::createMethodCall(kService, kDevice, kDeviceIface,
                                                  QStringLiteral("Release")));
        return true;
    }

    TempDir dir;
    PrivateBus bus;
    std::unique_ptr<DBusMock> polkit;
    QProcess daemon;
    int probes = 0;
};

TEST_F(RealFprintdTest, VerifiesWithTheRealDaemon) {
    FprintdBiometrics bio(bus.newConnection(QStringLiteral("adapter")));
    EXPECT_FALSE(bio.available()) << "no finger enrolled yet";
    enrol();
    EXPECT_TRUE(bio.available());

    EXPECT_EQ(request(bio, {"SCAN alice"}), std::pair(true, 0));
    EXPECT_EQ(request(bio, {"SCAN mallory"}), std::pair(false, int(FprintdBiometrics::NoMatch)));
    EXPECT_EQ(request(bio, {"RETRY 0", "SCAN alice"}), std::pair(true, 0));
    // libfprint's protocol error: fprintd reports verify-disconnected.
    EXPECT_EQ(request(bio, {"ERROR 5"}), std::pair(false, int(FprintdBiometrics::NotAvailable)));

    // fprintd has no lockout; the adapter asks for the password after too many misreads.
    for (int i = 1; i < FprintdBiometrics::kTriesBeforeLockout; ++i)
        EXPECT_EQ(request(bio, {"SCAN mallory"}),
                  std::pair(false, int(FprintdBiometrics::NoMatch)));
    EXPECT_EQ(request(bio, {"SCAN mallory"}), std::pair(false, int(FprintdBiometrics::LockedOut)));

    // Abandoned while scanning: answered as cancelled, and the reader is free again.
    BiometricAnswers cancelled;
    bio.evaluate(kReason, cancelled.reply());
    ASSERT_TRUE(eventually([&] { return scanning(); }));
    bio.invalidate();
    ASSERT_TRUE(eventually([&] { return !cancelled.got.isEmpty(); }));
    EXPECT_TRUE(eventually([&] { return free(); }));
    EXPECT_THAT(cancelled.got, ElementsAre(std::pair{false, int(FprintdBiometrics::Cancelled)}));

    // Held by another program.
    QDBusConnection other = bus.newConnection(QStringLiteral("other-program"));
    QDBusMessage claim =
        QDBusMessage::createMethodCall(kService, kDevice, kDeviceIface, QStringLiteral("Claim"));
    claim << QString();
    ASSERT_EQ(other.call(claim).type(), QDBusMessage::ReplyMessage);
    BiometricAnswers refused;
    bio.evaluate(kReason, refused.reply());
    ASSERT_TRUE(eventually([&] { return !refused.got.isEmpty(); }));
    EXPECT_THAT(refused.got,
                ElementsAre(std::pair{false, int(FprintdBiometrics::ClaimedElsewhere)}));
    other.call(
        QDBusMessage::createMethodCall(kService, kDevice, kDeviceIface, QStringLiteral("Release")));

    // The daemon dies while scanning; once it is back (prints are kept on disk), so is the
    // adapter.
    BiometricAnswers crashed;
    bio.evaluate(kReason, crashed.reply());
    ASSERT_TRUE(eventually([&] { return scanning(); }));
    daemon.kill();
    ASSERT_TRUE(eventually([&] { return !crashed.got.isEmpty(); }));
    EXPECT_THAT(crashed.got, ElementsAre(std::pair{false, int(FprintdBiometrics::NotAvailable)}));
    daemon.waitForFinished(5000);
    startDaemon();
    EXPECT_TRUE(bio.available());
    EXPECT_EQ(request(bio, {"SCAN alice"}), std::pair(true, 0));

    // Unplugged while scanning.
    BiometricAnswers unplugged;
    bio.evaluate(kReason, unplugged.reply());
    ASSERT_TRUE(eventually([&] { return scanning(); }));
    reader("UNPLUG");
    ASSERT_TRUE(eventually([&] { return !unplugged.got.isEmpty(); }));
    QTest::qWait(100);
    // fprintd 1.94 first ends the scan with verify-unknown-error, then drops the reader's
    // object; either way a failure that changes nothing visible, and only one.
    EXPECT_THAT(unplugged.got, ElementsAre(testing::AnyOf(
                                   std::pair{false, int(FprintdBiometrics::Unknown)},
                                   std::pair{false, int(FprintdBiometrics::NotAvailable)})));
    EXPECT_FALSE(bio.available());
}

} // namespace
