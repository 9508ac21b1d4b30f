/*
 * Keeps the Korean wording of keep-awake in one place for the log, the status lines, the alerts
 * and the notifications. Fixed texts are inline constants, one object for the whole program; texts
 * with a value in them are functions.
 */
#pragma once

#include <QString>

// Every text of keep-awake, as the user reads it.
namespace brelwick::AwakeTexts {

// Log lines
inline QString awakeOnLog(const QString& label) {
    return QStringLiteral("잠자기 방지 켜짐 (%1)").arg(label);
}
inline const QString awakeOffLog = QStringLiteral("잠자기 방지 꺼짐");

// Durations and the time left
inline const QString unlimited = QStringLiteral("무제한");
// Joined straight to the number, without a space: 60 minutes become "1시간".
inline const QString hoursUnit = QStringLiteral("시간");
inline const QString minutesUnit = QStringLiteral("분");
inline const QString statusOff = QStringLiteral("꺼짐");
inline const QString statusOpenEnded = QStringLiteral("끌 때까지 계속 깨어 있어요");
inline QString hoursMinutesLeft(int h, int m) {
    // Each arg call fills the lowest marker left, so hours must come before minutes: 125 minutes
    // arrive as 2 and 5, and exactly 60 reads "1시간 0분 남음".
    return QStringLiteral("%1시간 %2분 남음").arg(h).arg(m);
}
inline QString minutesLeft(int m) {
    return QStringLiteral("%1분 남음").arg(m);
}
inline const QString shortOpenEnded = QStringLiteral("계속");

// Alerts
inline const QString batteryRefusal =
    QStringLiteral("배터리가 20% 이하라 깨어 있기를 켜지 않았어요");
inline const QString batteryRefusalInfo =
    QStringLiteral("설정 > 깨어 있기에서 '배터리 부족 시 끄기'를 끄면 켤 수 있어요.");

// Notifications
inline const QString awakeOnTitle = QStringLiteral("깨어 있기 켜짐");
// For a real duration only, as in "15분 동안"; a start without an end uses awakeOnOpenEndedBody.
inline QString awakeOnBody(const QString& label) {
    return label + QStringLiteral(" 동안 컴퓨터가 잠들지 않아요.");
}
inline const QString awakeOnOpenEndedBody = QStringLiteral("끌 때까지 컴퓨터가 잠들지 않아요.");
inline const QString awakeOffTitle = QStringLiteral("깨어 있기 꺼짐");
inline const QString awakeOffBody = QStringLiteral("이제 컴퓨터가 평소처럼 잠들 수 있어요.");
inline const QString awakeEndedTitle = QStringLiteral("깨어 있기가 끝났어요");
inline const QString awakeEndedBody =
    QStringLiteral("정한 시간이 지나 이제 컴퓨터가 평소처럼 잠들 수 있어요.");
inline const QString batteryStopTitle = QStringLiteral("배터리가 부족해 깨어 있기를 껐어요");
// The 20% is plain text here and in batteryRefusal, while SleepBlocker::batteryLow decides: a
// change of the limit must reach both texts.
inline const QString batteryStopBody =
    QStringLiteral("배터리 20% 이하예요. 전원을 연결하면 다시 켤 수 있어요.");

// Keep-awake while a task runs (another program asked for it)
inline QString taskStatus(const QString& task) {
    // A marker inside the task's name survives because arg runs once; a second arg chained here
    // could fill it.
    return QStringLiteral("%1 작업이 끝날 때까지 깨어 있어요").arg(task);
}
inline QString taskShortStatus(const QString& task) {
    return QStringLiteral("%1 끝날 때까지").arg(task);
}
inline QString awakeWhileLog(const QString& task) {
    return QStringLiteral("잠자기 방지 켜짐 (작업: %1)").arg(task);
}
inline QString awakeWhileBody(const QString& task) {
    return QStringLiteral("%1 작업이 끝날 때까지 컴퓨터가 잠들지 않아요.").arg(task);
}

} // namespace brelwick::AwakeTexts
