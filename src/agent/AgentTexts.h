/*
 * Holds the agent's Korean texts: constants where the wording is fixed, and small functions where
 * a number, a name or a state goes into it. The functions only format; their callers do the
 * checking and pass minutes as plain numbers, with 0 as a case of its own in the menu choices.
 * Some report constants still contain %1 or %2, which the code using them has to fill with arg().
 * Everything is inline, so several source files can include the header and share one definition.
 */
#pragma once

#include "awake/AwakeTexts.h"

#include <QString>

// Every text the agent shows or logs, as the user reads it.
namespace brelwick::AgentTexts {

inline const QString appName = QStringLiteral("brelwick");

// Log lines
inline QString launched(bool atLogin) {
    return QStringLiteral("시작 (로그인 항목: %1)")
        .arg(atLogin ? QStringLiteral("true") : QStringLiteral("false"));
}
inline const QString lockLog = QStringLiteral("잠금");
inline const QString unlockLog = QStringLiteral("잠금 해제");
inline const QString lockReasonClick = QStringLiteral("잠금 원인: 아이콘 클릭");
// AgentControl::lock() logs this before it calls lockNow(), so the reason stands ahead of the lock
// line in the log.
inline const QString lockReasonCommand = QStringLiteral("잠금 원인: 명령");

// Notifications
inline const QString welcomeTitle = QStringLiteral("다시 오셨네요");
// The tail begins with the word for minutes, so a number must come directly before it. 59 reads as
// 59 minutes, 60 as 1 hour 0 minutes, and 135 as 2 hours 15 minutes.
inline QString welcomeBody(qint64 minutes) {
    const QString tail = QStringLiteral("분 동안 잠긴 척하며 작업을 이어 갔어요.");
    if (minutes < 60)
        return QString::number(minutes) + tail;
    return QStringLiteral("%1시간 %2").arg(minutes / 60).arg(minutes % 60) + tail;
}

// Tooltip
inline QString tooltipAwake(const QString& status) {
    return QStringLiteral("brelwick · 잠자기 방지 ") + status;
}
// The idle lock keeps the display on even with keep-awake off: a second line says why.
inline QString tooltipIdleKeepsDisplayOn(const QString& firstLine, int idleMinutes) {
    return firstLine + QStringLiteral("\n자리 비우면 잠긴 척(%1분)을 위해 화면을 켜 둬요")
                           .arg(idleMinutes);
}

// Status menu
inline const QString lockSection = QStringLiteral("잠긴 척");
inline const QString lockItem = QStringLiteral("잠긴 척하기");
// Zero means the idle lock is off and leaves the number out. A negative value would be printed as
// it is, so the status menu raises it to 0 first.
inline QString idleItem(int minutes) {
    return minutes != 0 ? QStringLiteral("자리 비우면 잠긴 척 · %1분").arg(minutes)
                        : QStringLiteral("자리 비우면 잠긴 척");
}
inline QString idleChoice(int minutes) {
    return minutes == 0 ? QStringLiteral("사용 안 함")
                        : QStringLiteral("%1분 동안 입력 없으면").arg(minutes);
}
inline const QString awakeSection = QStringLiteral("깨어 있기");
inline QString awakeItem(bool active, const QString& shortStatus) {
    return active ? QStringLiteral("깨어 있기 · ") + shortStatus
                  : QStringLiteral("깨어 있기 (잠자기 방지)");
}
inline const QString durationMenu = QStringLiteral("얼마나 깨어 있을까요");
// Zero is tested first because it means no end, not a length of time. From 60 up the division
// drops the remainder: 120 reads as 2 hours, but 90 would read as 1 hour, so longer choices have
// to be whole hours.
inline QString durationChoice(int minutes) {
    if (minutes == 0)
        return QStringLiteral("계속");
    if (minutes >= 60)
        return QString::number(minutes / 60) + AwakeTexts::hoursUnit + QStringLiteral(" 동안");
    return QString::number(minutes) + AwakeTexts::minutesUnit + QStringLiteral(" 동안");
}
inline const QString settingsItem = QStringLiteral("설정…");
inline const QString reportItem = QStringLiteral("문제 알리기…");
inline const QString quitItem = QStringLiteral("brelwick 종료");

// Main menu
inline const QString aboutItem = QStringLiteral("brelwick에 관하여");
// Names both directions because, unlike awakeItem(), it is not given the current state.
inline const QString toggleAwakeItem = QStringLiteral("깨어 있기 켜기/끄기");
inline const QString hideItem = QStringLiteral("brelwick 가리기");
inline const QString editMenu = QStringLiteral("편집");
inline const QString undoItem = QStringLiteral("실행 취소");
inline const QString cutItem = QStringLiteral("오려두기");
inline const QString copyItem = QStringLiteral("복사하기");
inline const QString pasteItem = QStringLiteral("붙여넣기");
inline const QString selectAllItem = QStringLiteral("전체 선택");
inline const QString windowMenu = QStringLiteral("윈도우");
inline const QString minimizeItem = QStringLiteral("최소화");
inline const QString closeItem = QStringLiteral("닫기");
inline const QString helpMenu = QStringLiteral("도움말");
inline const QString websiteItem = QStringLiteral("brelwick 웹사이트");

// Keep-awake while a task runs (another program asked for it)
inline QString taskName(const QString& name, qint64 pid) {
    return QStringLiteral("%1 (PID %2)").arg(name).arg(pid);
}
// The second number leaves out the newest task: with three tasks held, the text names the newest
// and counts 2 others.
inline QString taskNames(const QString& newest, qsizetype others) {
    return QStringLiteral("%1 외 %2개").arg(newest).arg(others);
}
inline QString taskEndedLog(const QString& task) {
    return QStringLiteral("작업 끝남: %1").arg(task);
}
inline const QString taskEndedTitle = QStringLiteral("작업이 끝났어요");
// Says that keep-awake has ended too, so it fits only the end of the last task; earlier ends are
// just logged.
inline QString taskEndedBody(const QString& task) {
    return QStringLiteral("%1 작업이 끝나 깨어 있기도 꺼졌어요. 이제 컴퓨터가 평소처럼 잠들 수 "
                          "있어요.")
        .arg(task);
}

// Requests another program refused, as the command line prints them
inline QString badMinutes(qint64 minutes) {
    // Names the accepted values, which must agree with the test in AgentControl::setAwake(): -1
    // and 0 pass there, -2 is refused.
    return QStringLiteral("분은 -1(끄기), 0(끌 때까지) 또는 양수여야 해요: %1").arg(minutes);
}
// The answer leaves before the dialog is up: the queued lockNow() then finds no usable password
// and opens it.
inline const QString lockNeedsPassword =
    QStringLiteral("비밀번호가 없어 잠그지 않았어요. 비밀번호를 정하는 창을 열었어요.");
inline QString noSuchProcess(qint64 pid) {
    return QStringLiteral("PID %1인 프로세스가 없거나 이미 끝났어요").arg(pid);
}
inline QString notYourProcess(qint64 pid) {
    return QStringLiteral("PID %1인 프로세스는 다른 사용자의 것이라 지켜볼 수 없어요").arg(pid);
}

// Problem report
inline const QString reportLog = QStringLiteral("문제 알리기 열림");
inline const QString reportSubject = QStringLiteral("[brelwick 문의] ");
inline const QString reportOpening =
    QStringLiteral("어떤 문제가 있었는지 적어 주세요:\n\n\n\n"
                   "---- 아래는 자동으로 넣은 정보예요 (지워도 돼요) ----\n");
inline const QString reportRecent = QStringLiteral("\n\n최근 기록:\n");
// A fragment that closes a bracket, so the text put before it in the report has to open one.
inline const QString reportScreens = QStringLiteral("), 화면 %1개");
inline const QString reportIdle = QStringLiteral("\n자동 잠금 %1분, 잠자기 방지 ");
inline const QString reportOn = QStringLiteral("켜짐");
inline const QString reportOff = QStringLiteral("꺼짐");
inline const QString reportKeys = QStringLiteral(", 단축키 ");
inline const QString reportNoKey = QStringLiteral("없음");
inline const QString reportCorner = QStringLiteral(", 핫 코너 %1, 왼쪽 클릭 %2");

// The report's own window, where no mail program can take it
inline const QString reportWindowTitle = QStringLiteral("문제 알리기");
inline const QString reportNoMailProgram = QStringLiteral("메일 프로그램을 찾지 못했어요");
inline QString reportSendTo(const QString& address, const QString& subject) {
    // The two-argument arg() fills both places in one pass, so a percent sign inside the address
    // is not taken for a placeholder. Trimming drops the space that ends reportSubject.
    return QStringLiteral("아래 내용을 복사하거나 저장해서 %1 주소로 보내 주세요. 제목: %2")
        .arg(address, subject.trimmed());
}
inline QString reportLogAt(const QString& path) {
    return QStringLiteral("기록 파일: %1").arg(path);
}
inline const QString reportCopyButton = QStringLiteral("복사하기");
inline const QString reportSaveButton = QStringLiteral("저장하기");
inline const QString reportCloseButton = QStringLiteral("닫기");
inline const QString reportCopied = QStringLiteral("복사했어요");
inline QString reportSaved(const QString& path) {
    return QStringLiteral("저장했어요: %1").arg(path);
}
inline QString reportNotSaved(const QString& error) {
    return QStringLiteral("저장하지 못했어요: %1").arg(error);
}

} // namespace brelwick::AgentTexts
