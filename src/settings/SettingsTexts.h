/*
 * Gathers the Korean and English wording of the settings window and the password dialog as shared
 * constants, with two functions for texts that carry a number. Several texts quote other labels,
 * limits or key names instead of deriving them, so a change to one of those has to be carried into
 * the sentences that mention it. Being inline, each constant is one object for the whole program,
 * however many sources include the header.
 */
#pragma once

#include <QString>

// Every text of the settings window and the password dialog, as the user reads it.
namespace brelwick::SettingsTexts {

// Also the title of the password dialog.
inline const QString windowTitle = QStringLiteral("brelwick");
inline const QString tabGeneral = QStringLiteral("일반");
inline const QString tabAwake = QStringLiteral("깨어 있기");
inline const QString tabLock = QStringLiteral("잠긴 척");

// Headers have constants apart from the tab names because the wording can differ: the awake header
// adds a bracketed explanation that its tab lacks.
inline const QString generalHeader = QStringLiteral("일반");
inline const QString awakeHeader = QStringLiteral("깨어 있기 (잠자기 방지)");
inline const QString lockHeader = QStringLiteral("잠긴 척하기");

// General pane
inline const QString appTitle = QStringLiteral("brelwick");
inline const QString tagline = QStringLiteral("Looks locked. Keeps working.");
// Ends in a space so that a version can follow directly.
inline const QString versionPrefix = QStringLiteral("버전 ");
inline const QString loginLaunch = QStringLiteral("로그인 시 자동 실행");
// The two trailing spaces are part of the layout and set off what follows.
inline const QString websitePrefix = QStringLiteral("웹사이트  ");
inline const QString reportLabel = QStringLiteral("문제 알리기");
inline const QString reportButton = QStringLiteral("메일 쓰기…");
// Tells the user that the mail gets device details and recent records such as lock and unlock
// times, but no password or screen content. It has to change together with what the report
// contains.
inline const QString reportNote =
    QStringLiteral("기기 정보와 최근 기록(잠금·해제 시각 등)을 메일에 자동으로 넣어요. "
                   "비밀번호나 화면 내용은 넣지 않아요.");
// Awake pane
inline const QString awakeFooter =
    QStringLiteral("켜 두면 컴퓨터가 잠자지 않아요. 다운로드, 렌더, 자동화가 끊기지 않습니다.");
inline const QString awakeActive = QStringLiteral("활성화");
// Explains that the display stays on because the idle lock is on, even with keep-awake off. The
// minutes replace %1, so 5 reads "(5분)". The sentence quotes the idle setting and the lock tab by
// name.
inline QString idleKeepsDisplayOn(int idleMinutes) {
    return QStringLiteral("자리 비우면 잠긴 척(%1분)이 켜져 있어서 깨어 있기를 꺼 두어도 화면이 "
                          "꺼지지 않아요. 잠긴 척 탭에서 바꿀 수 있어요.")
        .arg(idleMinutes);
}
inline const QString defaultDuration = QStringLiteral("기본 지속 시간");
inline const QString suppressScreenSaver = QStringLiteral("화면 보호기·화면 꺼짐 막기");
inline const QString clickAction = QStringLiteral("메뉴바 아이콘 왼쪽 클릭");
inline const QString clickMenu = QStringLiteral("메뉴 열기");
inline const QString clickLock = QStringLiteral("잠긴 척하기");
inline const QString clickAwake = QStringLiteral("깨어 있기 켜기/끄기");
inline const QString clickFooter =
    QStringLiteral("왼쪽 클릭을 바꿔도 오른쪽 클릭(또는 Ctrl+클릭)하면 메뉴가 열려요.");
// The 20% is plain text and follows no value in the code, so a different threshold needs a new
// text.
inline const QString stopOnLowBattery = QStringLiteral("배터리 부족 시 비활성화 (20% 이하)");
inline const QString triggersHeader = QStringLiteral("트리거");
// As a row label it also becomes the accessible name of the shortcut field, through
// PaneForm::addRow().
inline const QString keyboardShortcut = QStringLiteral("키보드 단축키");
inline const QString awakeOnLaunch = QStringLiteral("앱 실행 시 켜기");
inline const QString notificationsHeader = QStringLiteral("알림");
inline const QString notify = QStringLiteral("알림 보내기");
inline const QString sound = QStringLiteral("켜고 끌 때 효과음");
inline const QString notificationsFooter = QStringLiteral(
    "깨어 있기가 켜지거나 꺼질 때, 배터리 때문에 꺼질 때, 잠긴 척을 풀었을 때 얼마나 가려져 "
    "있었는지 알려 줘요.");

// Lock pane
inline const QString lockFooter = QStringLiteral(
    "메뉴바 아이콘 왼쪽 클릭을 '잠긴 척하기'로 바꾸면 한 번 클릭으로 가려져요(깨어 있기 탭).");
inline const QString hotCorner = QStringLiteral("핫 코너 (마우스를 모서리에)");
// Serves as the off entry of both the corner picker and the idle picker.
inline const QString off = QStringLiteral("사용 안 함");
inline const QString topLeft = QStringLiteral("왼쪽 위");
inline const QString topRight = QStringLiteral("오른쪽 위");
inline const QString bottomLeft = QStringLiteral("왼쪽 아래");
inline const QString bottomRight = QStringLiteral("오른쪽 아래");
inline const QString idle = QStringLiteral("자리 비우면 잠긴 척");
// Puts the number in front: 5 gives "5분 동안 입력 없으면", after 5 minutes without input. Zero is not
// passed here, since the picker uses the off text for it.
inline QString idleEntry(int minutes) {
    return QString::number(minutes) + QStringLiteral("분 동안 입력 없으면");
}
inline const QString idleFooter = QStringLiteral(
    "자동 잠금을 켜 두면 데스크톱 화면보호기보다 먼저 brelwick 잠금화면이 뜨도록 화면을 켜 둬요. "
    "잠긴 동안에도 작업은 계속 돌아갑니다.");
inline const QString unlockPassword = QStringLiteral("잠금 해제 비밀번호");
inline const QString changeButton = QStringLiteral("바꾸기…");
inline const QString fingerprintUnlock = QStringLiteral("지문으로 풀기");
inline const QString desktopLook = QStringLiteral("데스크톱 잠금화면처럼 보이기");
// Shown while the reader is available; LockPane swaps it with noFingerprintFooter when the answer
// changes.
inline const QString fingerprintFooter = QStringLiteral(
    "잠긴 척 화면을 누르거나 빈 칸에서 return을 누르면 지문 창이 떠요. 센서에 손가락을 대면 "
    "풀려요.");
inline const QString noFingerprintFooter = QStringLiteral("이 컴퓨터에서는 지문을 쓸 수 없어요.");
// Tells the user that this covers the screen and blocks input but is not the desktop's real lock,
// and advises using that one too in public places.
inline const QString lockNote = QStringLiteral(
    "brelwick은 화면을 가리고 입력을 막아요. 데스크톱 진짜 잠금은 아니라서, 공용 장소에서 자리를 "
    "오래 비울 때는 데스크톱 잠금도 함께 쓰세요.");

// Where the desktop takes no global hot keys from programs
inline const QString lockCommand = QStringLiteral("brelwick lock --agent");
// A literal command, like lockCommand: it has to match what the program accepts on its command
// line, so it is not to be translated or reworded.
inline const QString awakeCommand = QStringLiteral("brelwick awake toggle");
inline const QString shortcutCommand = QStringLiteral("단축키에 지정할 명령");
inline const QString copyButton = QStringLiteral("복사");
// Stands below the command row and sends the user to the desktop's keyboard settings.
inline const QString noHotKeysNote = QStringLiteral(
    "이 데스크톱에서는 앱이 전역 단축키를 직접 등록할 수 없어요. 데스크톱의 키보드 설정에서 "
    "이 명령에 단축키를 지정하세요.");

// Where the desktop keeps a trigger from programs
inline const QString noHotCornerNote =
    QStringLiteral("이 데스크톱은 앱이 화면 모서리를 지켜볼 수 없게 해서 핫 코너를 쓸 수 없어요.");
inline const QString noIdleNote = QStringLiteral(
    "이 데스크톱은 자리 비운 시간을 앱에 알려 주지 않아서 자리 비우면 잠긴 척을 쓸 수 없어요.");

// Shortcut field
inline const QString recordingPrompt = QStringLiteral("단축키 입력…");
// States the recording rules: at least one of Ctrl, Alt or Super, and Esc to cancel. They have to
// agree with what the recorder does.
inline const QString recordingTip =
    QStringLiteral("조합키(Ctrl Alt Super 중 하나 이상)와 함께 누르세요. esc는 취소");
inline const QString clearTip = QStringLiteral("단축키 지우기");
inline const QString setShortcut = QStringLiteral("단축키 정하기");
inline const QString recordTip = QStringLiteral("눌러서 새 단축키 입력");

// The dialog shows this when ask() is called in initial mode and passwordChange otherwise.
inline const QString passwordInitial = QStringLiteral("brelwick 잠금 비밀번호를 정해 주세요");
inline const QString passwordChange = QStringLiteral("새 비밀번호");
// The minimum of 4 repeats the limit in acceptablePassword(), so both change together.
inline const QString passwordInfo = QStringLiteral(
    "잠금화면을 풀 때 쓰는 비밀번호예요. 컴퓨터 로그인 비밀번호와 달라도 됩니다. (4자 이상)");
inline const QString passwordPlaceholder = QStringLiteral("비밀번호");
inline const QString passwordAgainPlaceholder = QStringLiteral("한 번 더");
inline const QString saveButton = QStringLiteral("저장");
inline const QString cancelButton = QStringLiteral("취소");
// One message covers both refusals: two equal entries of 3 characters, or two of 4 that differ.
inline const QString passwordRefused = QStringLiteral("두 칸이 같고 4자 이상이어야 해요");
// The alert shows the store's error text along with this.
inline const QString passwordSaveFailed = QStringLiteral("비밀번호를 저장하지 못했어요");

} // namespace brelwick::SettingsTexts
