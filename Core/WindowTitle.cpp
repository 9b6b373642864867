#include "Core/WindowTitle.h"

#include <QLocale>
#include <QSet>
#include <QStringList>

#include "Core/LocaleText.h"

namespace vorodudov {

namespace {

// Tried in this order, each with one space on either side.
const QStringList& separators() {
    static const QStringList list{QStringLiteral(" — "), QStringLiteral(" – "),
                                  QStringLiteral(" - "), QStringLiteral(" | "),
                                  QStringLiteral(" · ")};
    return list;
}

// Browsers, editors and system indicators that put their name in a title.
const QStringList& fixedNames() {
    static const QStringList list{
        QStringLiteral("Google Chrome"),
        QStringLiteral("Safari"),
        QStringLiteral("Firefox"),
        QStringLiteral("Microsoft Edge"),
        QStringLiteral("Arc"),
        QStringLiteral("Brave"),
        QStringLiteral("Visual Studio Code"),
        QStringLiteral("Cursor"),
        QStringLiteral("Xcode"),
        QStringLiteral("Audio playing"),
        QStringLiteral("Camera or microphone recording"),
    };
    return list;
}

// Titles that name no topic (lower case).
const QSet<QString>& placeholders() {
    static const QSet<QString> set{
        QStringLiteral("new tab"),   QStringLiteral("새 탭"),      QStringLiteral("untitled"),
        QStringLiteral("제목 없음"), QStringLiteral("start page"), QStringLiteral("시작 페이지"),
        QStringLiteral("favorites"), QStringLiteral("즐겨찾기"),   QStringLiteral("home"),
        QStringLiteral("홈"),        QStringLiteral("settings"),   QStringLiteral("설정"),
        QStringLiteral("inbox"),     QStringLiteral("받은편지함"), QStringLiteral("받은 편지함"),
        QStringLiteral("loading…"),  QStringLiteral("loading..."), QStringLiteral("finder"),
        QStringLiteral("recents"),   QStringLiteral("최근 항목"),
    };
    return set;
}

bool hasLetter(const QString& text) {
    for (char32_t c : text.toUcs4()) {
        if (QChar::isLetter(c)) return true;
    }
    return false;
}

// `text` without its last `count` user-perceived characters.
QString dropLast(const QString& text, qsizetype count) {
    return leadingCharacters(text, std::max<qsizetype>(0, characterCount(text) - count));
}

// `text` without its first `count` user-perceived characters.
QString dropFirst(const QString& text, qsizetype count) {
    const QString head = leadingCharacters(text, count);
    return text.mid(head.size());
}

}  // namespace

std::optional<QString> WindowTitle::topic(const QString& title, const QString& app) {
    const QLocale locale = QLocale::system();
    QString text = title.trimmed();

    QStringList names;
    if (!app.isEmpty()) names.append(app);
    for (const QString& name : fixedNames()) names.append(name);

    // The lower-case forms of `text` change only when `text` does. Lowering
    // them again at every test would make a title that repeats a name many
    // times (any web page can set one) cost seconds.
    QString lower = text.toLower();
    QString localeLower = locale.toLower(text);
    const auto changed = [&] {
        lower = text.toLower();
        localeLower = locale.toLower(text);
    };

    bool removed = true;
    while (removed) {
        removed = false;
        for (const QString& name : names) {
            const QString lowerName = name.toLower();
            const QString localeLowerName = locale.toLower(name);
            for (const QString& separator : separators()) {
                if (localeLower == localeLowerName) {
                    text.clear();
                    changed();
                    break;
                }
                if (lower.endsWith(separator + lowerName)) {
                    text = dropLast(text, characterCount(separator + name));
                    changed();
                    removed = true;
                }
                if (lower.startsWith(lowerName + separator)) {
                    text = dropFirst(text, characterCount(name + separator));
                    changed();
                    removed = true;
                }
            }
        }
    }

    text = text.trimmed();
    if (characterCount(text) < 2 || placeholders().contains(text.toLower()) || !hasLetter(text)) {
        return std::nullopt;
    }
    return leadingCharacters(text, 80);
}

}  // namespace vorodudov
