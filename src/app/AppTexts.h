/*
 * Supplies the Korean wording that the command line prints and the desktop code logs, fixed at
 * compile time with no translation lookup. Constant texts are inline variables, so the including
 * sources share one object for each, and texts with a value inside are small functions that return
 * a new QString. Desktop builds its log lines by pairing a service name with a reason or a backend
 * through unoffered() and uses(). Texts that end in a colon and a space expect the caller to write
 * the detail straight after them.
 */
#pragma once

#include <QString>

// Every text the command line and the modes show or log, as the user reads it.
namespace brelwick::AppTexts {

// Usage and help
inline const QString usage =
    QStringLiteral("사용법: Brelwick [agent] | set-password | lock [--dev 초]");
// Every mode with its options, for --help; the usage line above stays as it is for errors.
inline const QString help = QStringLiteral(
    "사용법: brelwick [명령]\n"
    "  agent                트레이 에이전트를 실행해요 (명령이 없을 때도)\n"
    "  set-password         잠금 해제 비밀번호를 정해요\n"
    "  lock [--dev 초]      시험 잠금을 바로 띄워요 (--dev 초: 그 뒤 스스로 풀려요)\n"
    "       --agent         실행 중인 에이전트가 잠긴 척하게 해요\n"
    "  awake                깨어 있기 상태를 보여 줘요\n"
    "    on | off | toggle  끌 때까지 켜요 | 꺼요 | 켜져 있으면 끄고 꺼져 있으면 켜요\n"
    "    분                 그 분 동안 켜요\n"
    "    --while PID        그 프로세스가 끝날 때까지 깨어 있어요\n"
    "    -- 명령 [인수…]    명령을 실행하고 끝날 때까지 깨어 있어요 (명령의 종료 상태로 끝나요)\n"
    "  preview 파일 [옵션]  잠금 화면을 PNG 파일로 그려요\n"
    "    옵션: --wallpaper 그림, --name 이름, --time 시각, --generic-avatar\n"
    "  --help, -h           이 도움말을 보여 줘요\n"
    "  --version            버전을 보여 줘요");
inline QString versionLine(const QString& version) {
    return QStringLiteral("brelwick ") + version;
}

// set-password
inline const QString newPasswordPrompt = QStringLiteral("새 비밀번호: ");
inline const QString againPrompt = QStringLiteral("한 번 더: ");
// Names the limit that CommandLine::setPassword() checks by itself as perceivedLength() < 4, so
// change both together.
inline const QString tooShort = QStringLiteral("4자 이상 입력하세요");
inline const QString mismatch = QStringLiteral("두 번 입력한 값이 달라요");
// The store's error text follows directly, so the closing space is part of the message.
inline const QString saveFailed = QStringLiteral("저장 실패: ");
inline const QString saved = QStringLiteral("저장했어요: ");

// lock
inline const QString noPassword =
    QStringLiteral("먼저 'Brelwick set-password'로 비밀번호를 정하세요");
inline const QString damagedRecord =
    QStringLiteral("비밀번호 파일이 손상되었어요. 'Brelwick set-password'로 다시 정하세요");
// The value is put in as given; an empty one leaves DISPLAY= with nothing after it.
inline QString noDisplay(const QString& display) {
    return QStringLiteral("화면에 연결할 수 없어요 (DISPLAY=%1)").arg(display);
}
inline const QString testLockLog = QStringLiteral("시험 잠금 (터미널 lock 명령)");
inline const QString testLockDevLog = QStringLiteral("시험 잠금 (터미널 lock 명령, 자동 해제)");

// The words that ask the running agent
inline const QString noAgent = QStringLiteral("실행 중인 brelwick 에이전트가 없어요");
inline QString commandNotFound(const QString& command) {
    return QStringLiteral("명령을 찾을 수 없어요: %1").arg(command);
}
inline QString commandNotRun(const QString& command, const QString& reason) {
    // Both values go into one arg() call: a command named `%2` stays as it is, where chained calls
    // would replace it with the reason.
    return QStringLiteral("명령을 실행할 수 없어요: %1 (%2)").arg(command, reason);
}
// Printed to standard error by awakeWhile() once the PID is being watched, before the hold is
// taken.
inline QString holdingWithoutAgent(qint64 pid) {
    return QStringLiteral("에이전트가 없어 이 명령이 PID %1 프로세스가 끝날 때까지 잠자기를 "
                          "막아요")
        .arg(pid);
}

// preview
inline const QString previewFailed = QStringLiteral("미리보기를 저장하지 못했어요: ");
inline const QString previewNoScreen = QStringLiteral("화면이 없음");
inline const QString previewNoView = QStringLiteral("잠금 화면을 만들 수 없음");
inline const QString previewSaved = QStringLiteral("미리보기 저장: ");

// agent
inline const QString runningUnreachable = QStringLiteral(
    "brelwick이 이미 실행 중이지만 세션 버스에 닿지 않아 설정을 열어 달라고 전하지 못했어요");
inline const QString unguardedLog =
    QStringLiteral("단일 실행 확인 불가: agent.lock도 세션 버스도 쓸 수 없음");
inline const QString unguarded =
    QStringLiteral("brelwick: agent.lock도 세션 버스도 두 번째 에이전트를 막을 수 없어 "
                   "시작하지 않아요");

// The desktop found at start (log lines)
inline const QString sessionX11 = QStringLiteral("데스크톱 세션: X11");
inline const QString sessionXWayland =
    QStringLiteral("데스크톱 세션: Wayland (XWayland로 X11 사용)");
inline const QString sessionWayland = QStringLiteral("데스크톱 세션: Wayland");
// sessionLine() uses this for both Headless and None, so Qt's platform name is the only part of
// the text that can differ.
inline QString sessionNone(const QString& qtPlatform) {
    return QStringLiteral("데스크톱 세션: 없음 (Qt 플랫폼 %1)").arg(qtPlatform);
}
// Why a service has no backend here.
inline const QString noXServer = QStringLiteral("X 서버 없음");
// Desktop::unoffered() picks this for a pure Wayland session; under XWayland without an X
// connection it gives noXServer.
inline const QString notOnWayland = QStringLiteral("Wayland에서는 앱에 허용되지 않음");
inline const QString noDesktop = QStringLiteral("데스크톱 없음");
// With inputGrabService and noXServer this gives `쓸 수 없음: 입력 잡기 (X 서버 없음)`.
inline QString unoffered(const QString& service, const QString& why) {
    return QStringLiteral("쓸 수 없음: %1 (%2)").arg(service, why);
}
// Which backend a service found, where the desktop offers more than one.
inline QString uses(const QString& service, const QString& backend) {
    return QStringLiteral("사용: %1 (%2)").arg(service, backend);
}
// Kept apart from the reasons below, which are for a compositor that is connected but lacks a
// protocol.
inline const QString noCompositor = QStringLiteral("Wayland 컴포지터에 연결할 수 없음");
inline const QString compositorGone =
    QStringLiteral("Wayland 컴포지터와의 연결이 끊김: 컴포지터에 기대던 기능을 멈춰요");
// Logged only after both WaylandIdleTime and MutterIdleTime have turned out not to be offered,
// with a compositor connected.
inline const QString noIdleProtocol =
    QStringLiteral("컴포지터가 유휴 알림 프로토콜도 GNOME 유휴 감시도 제공하지 않음");
inline const QString layerShellCorners = QStringLiteral("wlr-layer-shell 표면");
inline const QString noLayerShell =
    QStringLiteral("컴포지터가 레이어 셸(wlr-layer-shell)을 제공하지 않음");
// The version is what the portal reported and is above 0 here, since chooseHotKeys() reads 0 as no
// portal.
inline QString shortcutsPortal(uint version) {
    return QStringLiteral("전역 단축키 포털 %1판").arg(version);
}
inline const QString noShortcutsPortal =
    QStringLiteral("데스크톱 포털에 전역 단축키(org.freedesktop.portal.GlobalShortcuts)가 없음: "
                   "데스크톱의 키보드 설정에서 명령에 단축키를 지정해야 함");
// The services a desktop may lack, as the log names them.
inline const QString frontmostService = QStringLiteral("맨 앞 앱 확인");
inline const QString inputGrabService = QStringLiteral("입력 잡기");
inline const QString obscuredService = QStringLiteral("잠금 창 가림 감시");
inline const QString idleService = QStringLiteral("유휴 시간");
inline const QString pointerService = QStringLiteral("핫 코너의 포인터 위치");
inline const QString hotKeysService = QStringLiteral("전역 단축키");

} // namespace brelwick::AppTexts
