#include "Core/AppLanguage.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStringView>
#include <QTranslator>
#include <algorithm>
#include <memory>
#include <utility>

#include "Core/DefaultsStore.h"
#include "Core/SettingKeys.h"

namespace vorodudov {

namespace {

// Every .qm file carries its texts in this one context.
constexpr const char* kContext = "Tolvi";
// The language a text falls back to: the keys' own, English.
const QString kDevelopmentLanguage = QStringLiteral("en");

// Catalogues are opened once and kept for the rest of the process.
const QTranslator* catalogue(const QString& file) {
    static QHash<QString, std::shared_ptr<QTranslator>> cache;
    auto it = cache.find(file);
    if (it == cache.end()) {
        auto translator = std::make_shared<QTranslator>();
        if (!translator->load(file)) translator.reset();
        it = cache.insert(file, translator);
    }
    return it->get();
}

QString catalogueFile(const QString& root, const QString& code) {
    return root + QLatin1Char('/') + code + QStringLiteral(".qm");
}

}  // namespace

Bundle::Bundle(QString root, QString language)
    : root_(std::move(root)), language_(std::move(language)) {}

Bundle Bundle::core() {
    static const Bundle bundle = [] {
        const QString root = QStringLiteral(":/tolvi/i18n/core");
        if (!QFileInfo(root).isDir()) qFatal("unable to find bundle named VorodUdov_VorodUdov");
        return Bundle(root);
    }();
    return bundle;
}

Bundle Bundle::main() {
    return Bundle(QStringLiteral(":/tolvi/i18n/app"));
}

QStringList Bundle::localizations() const {
    // The catalogues compiled in never change: their folder is listed once,
    // not at every text looked up with the system language.
    static QHash<QString, QStringList> compiledIn;
    const bool fixed = root_.startsWith(QLatin1String(":/"));
    if (fixed) {
        if (const auto it = compiledIn.constFind(root_); it != compiledIn.cend()) return *it;
    }
    QStringList codes;
    // Filtered here rather than by a name filter, which would compile a
    // regular expression at every start.
    const auto files = QDir(root_).entryList(QDir::Files, QDir::Name);
    for (const QString& file : files) {
        if (file.endsWith(QLatin1String(".qm"), Qt::CaseInsensitive)) codes << file.chopped(3);
    }
    if (fixed) compiledIn.insert(root_, codes);
    return codes;
}

QStringList Bundle::preferredLocalizations() const {
    const QStringList available = localizations();
    QStringList preferred;
    for (const QString& tag : QLocale::system().uiLanguages()) {
        const QString code = tag.section(QLatin1Char('-'), 0, 0).toLower();
        if (available.contains(code) && !preferred.contains(code)) preferred << code;
    }
    return preferred;
}

std::optional<Bundle> Bundle::languageFolder(const QString& code) const {
    if (code.isEmpty() || !language_.isEmpty()) return std::nullopt;
    const QString file = catalogueFile(root_, code);
    if (!QFileInfo::exists(file) || !catalogue(file)) return std::nullopt;
    return Bundle(root_, code);
}

QString Bundle::localizedString(const QString& key) const {
    return localizedString(key, -1);
}

namespace {

// The text of `source` in one catalogue, or nothing when it lacks it.
QString lookUp(const QTranslator* translator, const QByteArray& source, std::int64_t count) {
    if (!translator) return {};
    // The plural rules read an int; a count beyond it, and a text looked up
    // without one, take the form of a large number, the one every language
    // has (Qt would give the first form, English's singular).
    constexpr std::int64_t kLarge = 1'000'000'000;
    const int n = int(count < 0 ? kLarge : std::min(count, kLarge));
    QString text = translator->translate(kContext, source.constData(), nullptr, n);
    // A plain text has one form only, which a count past the first form misses.
    if (text.isEmpty()) text = translator->translate(kContext, source.constData(), nullptr, -1);
    return text;
}

}  // namespace

QString Bundle::localizedString(const QString& key, std::int64_t count) const {
    // A system language with no catalogue of its own (German, "C") reads the
    // development language, as does a text the chosen catalogue lacks: English
    // keeps its plural forms ("1 session") and the keys that are no sentence.
    QString code = language_;
    if (code.isEmpty()) code = preferredLocalizations().value(0, kDevelopmentLanguage);
    const QByteArray source = key.toUtf8();
    QString text = lookUp(catalogue(catalogueFile(root_, code)), source, count);
    if (text.isEmpty() && code != kDevelopmentLanguage)
        text = lookUp(catalogue(catalogueFile(root_, kDevelopmentLanguage)), source, count);
    return text.isEmpty() ? key : text;
}

const QString AppLanguage::key = keys::language.key();

namespace {
// Read on the main thread only, like the rest of the model's state.
DefaultsStore* boundDefaults = nullptr;
}  // namespace

DefaultsStore* AppLanguage::bindDefaults(DefaultsStore* store) {
    return std::exchange(boundDefaults, store);
}

DefaultsStore* AppLanguage::defaults() {
    return boundDefaults;
}

std::optional<AppLanguage> AppLanguage::fromRawValue(const QString& raw) {
    if (raw == QLatin1String("system")) return AppLanguage(system);
    if (raw == QLatin1String("en")) return AppLanguage(en);
    if (raw == QLatin1String("ko")) return AppLanguage(ko);
    return std::nullopt;
}

AppLanguage AppLanguage::current() {
    if (!boundDefaults) return system;
    return fromRawValue(Setting(*boundDefaults, keys::language).value()).value_or(system);
}

Bundle AppLanguage::appBundle() {
    return current().bundle(Bundle::main());
}

QString AppLanguage::rawValue() const {
    switch (value_) {
        case en:
            return QStringLiteral("en");
        case ko:
            return QStringLiteral("ko");
        case system:
            break;
    }
    return QStringLiteral("system");
}

QString AppLanguage::code() const {
    // English and Korean are stored under their own language codes.
    if (value_ != system) return rawValue();
    const QStringList preferred = Bundle::main().preferredLocalizations();
    return preferred.isEmpty() ? QStringLiteral("en") : preferred.first();
}

QLocale AppLanguage::locale() const {
    switch (value_) {
        case en:
            return QLocale(QStringLiteral("en"));
        case ko:
            return QLocale(QStringLiteral("ko"));
        case system:
            break;
    }
    return QLocale::system();
}

Bundle AppLanguage::bundle(const Bundle& in) const {
    if (value_ == system) return in;
    return in.languageFolder(code()).value_or(in);
}

QString coreText(const QString& key) {
    return AppLanguage::current().bundle(Bundle::core()).localizedString(key);
}

QString appText(const QString& key) {
    return AppLanguage::appBundle().localizedString(key);
}

QString appText(const QString& key, std::int64_t count) {
    return AppLanguage::appBundle().localizedString(key, count);
}

QString fill(const QString& text, const QStringList& values) {
    QString out;
    out.reserve(text.size() + 16 * values.size());
    // The length of a value mark at `at` ("@" or "lld"), or 0.
    const auto mark = [&text](qsizetype at) -> qsizetype {
        if (at < text.size() && text.at(at) == QLatin1Char('@')) return 1;
        if (QStringView(text).mid(at, 3) == QLatin1String("lld")) return 3;
        return 0;
    };
    qsizetype next = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('%') || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        if (const qsizetype length = mark(i + 1)) {
            if (next < values.size()) out += values.at(next);
            ++next;
            i += length;
            continue;
        }
        // "%N$@" or "%N$lld": a numbered value, so a translation may reorder them.
        qsizetype j = i + 1;
        int number = 0;
        while (j < text.size() && text.at(j).isDigit() && number < 1000) {
            number = number * 10 + text.at(j).digitValue();
            ++j;
        }
        if (j > i + 1 && j + 1 < text.size() && text.at(j) == QLatin1Char('$') && number >= 1) {
            if (const qsizetype length = mark(j + 1)) {
                if (number <= values.size()) out += values.at(number - 1);
                i = j + length;
                continue;
            }
        }
        out += c;
    }
    return out;
}

}  // namespace vorodudov
