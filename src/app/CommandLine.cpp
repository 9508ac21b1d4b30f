#include "app/CommandLine.h"

#include "app/AppTexts.h"
#include "password/PasswordStore.h"
#include "platform/SecretPrompt.h"

#include <QTextBoundaryFinder>

namespace brelwick::CommandLine {

Mode selectMode(const QStringList& arguments) {
    QString mode = QStringLiteral("agent");
    if (arguments.size() >= 2 && !arguments.at(1).startsWith(QStringLiteral("-psn")))
        mode = arguments.at(1);
    if (mode == QStringLiteral("preview") && arguments.size() >= 3)
        return Mode::Preview;
    if (mode == QStringLiteral("set-password"))
        return Mode::SetPassword;
    if (mode == QStringLiteral("agent"))
        return Mode::Agent;
    if (mode == QStringLiteral("lock"))
        return Mode::Lock;
    if (mode == QStringLiteral("--help") || mode == QStringLiteral("-h"))
        return Mode::Help;
    if (mode == QStringLiteral("--version"))
        return Mode::Version;
    return Mode::Usage;
}

std::optional<QString> argumentValue(const QStringList& arguments, const QString& key) {
    const qsizetype at = arguments.indexOf(key);
    if (at < 0 || at + 1 >= arguments.size())
        return std::nullopt;
    return arguments.at(at + 1);
}

bool hasArgument(const QStringList& arguments, const QString& word) {
    return arguments.contains(word);
}

std::optional<double> devDelay(const QStringList& arguments) {
    const auto text = argumentValue(arguments, QStringLiteral("--dev"));
    if (!text)
        return std::nullopt;
    // The whole text must be a number; QString::toDouble alone would forgive blanks.
    if (text->isEmpty() || text->front().isSpace() || text->back().isSpace())
        return 180.0;
    bool ok = false;
    const double value = text->toDouble(&ok);
    return ok ? value : 180.0;
}

int perceivedLength(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

std::optional<int> refuseLock(QTextStream& out, const PasswordStore& store) {
    switch (store.recordState()) {
    case PasswordStore::RecordState::Valid:
        return std::nullopt;
    case PasswordStore::RecordState::Missing:
        out << AppTexts::noPassword << Qt::endl;
        return 1;
    case PasswordStore::RecordState::Damaged:
        break;
    }
    store.setAsideDamaged();
    out << AppTexts::damagedRecord << Qt::endl;
    return 1;
}

int setPassword(QTextStream& out, SecretPrompt& prompt, const PasswordStore& store) {
    const auto first = prompt.readSecret(AppTexts::newPasswordPrompt);
    if (!first || perceivedLength(*first) < 4) {
        out << AppTexts::tooShort << Qt::endl;
        return 1;
    }
    const auto second = prompt.readSecret(AppTexts::againPrompt);
    if (!second || second->normalized(QString::NormalizationForm_D) !=
                       first->normalized(QString::NormalizationForm_D)) {
        out << AppTexts::mismatch << Qt::endl;
        return 1;
    }
    QString error;
    if (!store.save(*first, &error)) {
        out << AppTexts::saveFailed << error << Qt::endl;
        return 1;
    }
    out << AppTexts::saved << store.fileURL() << Qt::endl;
    return 0;
}

} // namespace brelwick::CommandLine
