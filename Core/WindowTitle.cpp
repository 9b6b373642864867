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

}  // namespace

std::optional<QString> WindowTitle::topic(const QString& title, const QString& app) {
    const QLocale locale = QLocale::system();
    const QString trimmed = title.trimmed();
    // What is left of the title: a view that shrinks from either end. Each
    // test below looks at a name's length of it, never at the whole title, so
    // a title that repeats a name many times (any web page can set one) costs
    // time in proportion to its length.
    QStringView text(trimmed);

    struct Name {
        QString name;
        QString lower;  // in the current locale
        // Per separator: the separator and the name, and the name and the separator.
        QStringList suffixes;
        QStringList prefixes;
    };
    QList<Name> names;
    QStringList all;
    if (!app.isEmpty()) all.append(app);
    for (const QString& name : fixedNames()) all.append(name);
    for (const QString& name : std::as_const(all)) {
        Name n{name, locale.toLower(name), {}, {}};
        for (const QString& separator : separators()) {
            n.suffixes.append(separator + name);
            n.prefixes.append(name + separator);
        }
        names.append(std::move(n));
    }
    // Lower case may change the length of a text, but never beyond this.
    const auto equalsName = [&](const Name& n) {
        return text.size() <= 3 * n.name.size() + 3 && locale.toLower(text.toString()) == n.lower;
    };

    bool removed = true;
    while (removed) {
        removed = false;
        for (const Name& n : std::as_const(names)) {
            for (qsizetype i = 0; i < n.suffixes.size(); ++i) {
                if (equalsName(n)) {
                    text = QStringView();
                    break;
                }
                if (text.endsWith(n.suffixes[i], Qt::CaseInsensitive)) {
                    text.chop(n.suffixes[i].size());
                    removed = true;
                }
                if (text.startsWith(n.prefixes[i], Qt::CaseInsensitive)) {
                    text = text.mid(n.prefixes[i].size());
                    removed = true;
                }
            }
        }
    }

    const QString topic = text.trimmed().toString();
    if (characterCount(topic) < 2 || placeholders().contains(topic.toLower()) ||
        !hasLetter(topic)) {
        return std::nullopt;
    }
    return leadingCharacters(topic, 80);
}

}  // namespace vorodudov
