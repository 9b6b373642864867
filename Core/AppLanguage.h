#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace vorodudov {

class DefaultsStore;

// A set of text catalogues, one per language folder, like an application
// bundle with its language folders. A catalogue is a compiled Qt Linguist file
// "<code>.qm" in the bundle's folder (a resource folder or a real one). A
// bundle opened on one language folder looks texts up there only; the whole
// bundle picks the first of its localizations that the user prefers.
class Bundle {
public:
    explicit Bundle(QString root = {}, QString language = {});

    // The core library's own texts. Stops the process when they are missing,
    // as the installation is then broken.
    static Bundle core();
    // The application's texts.
    static Bundle main();

    QString root() const { return root_; }
    // The language folder this bundle is opened on; empty for the whole bundle.
    QString language() const { return language_; }

    // The language codes that have a catalogue, sorted.
    QStringList localizations() const;
    // The localizations ordered by the user's language preferences; those the
    // user does not prefer are left out.
    QStringList preferredLocalizations() const;
    // The bundle opened on the folder of `code`, or nothing when it has none.
    std::optional<Bundle> languageFolder(const QString& code) const;

    // The text of `key` in this bundle; the key itself when it is missing.
    QString localizedString(const QString& key) const;
    // The form of the counted text `key` that the catalogue's language uses
    // for `count` ("1 session", "2 sessions"); the key itself when missing.
    QString localizedString(const QString& key, std::int64_t count) const;

    bool operator==(const Bundle&) const = default;

private:
    QString root_;
    QString language_;
};

// The interface language: follow the system, English or Korean.
class AppLanguage {
public:
    enum Case : std::uint8_t { system, en, ko };

    constexpr AppLanguage(Case value = system) : value_(value) {}
    constexpr operator Case() const { return value_; }

    static QList<AppLanguage> allCases() { return {system, en, ko}; }
    static std::optional<AppLanguage> fromRawValue(const QString& raw);

    // The defaults key of the stored choice.
    static const QString key;
    // The store the choice is read from: the model's, bound while it lives.
    // Returns the store bound before, so the caller can put it back.
    static DefaultsStore* bindDefaults(DefaultsStore* store);
    static DefaultsStore* defaults();

    // The stored choice, read anew at every call; `system` when missing or
    // unknown, or when no store is bound.
    static AppLanguage current();
    // `current().bundle(in: Bundle::main())`, computed at every call.
    static Bundle appBundle();

    QString rawValue() const;
    // "en" or "ko"; for `system` the first of the application's preferred
    // localizations, "en" when there is none.
    QString code() const;
    // English, Korean, or the system's current locale.
    QLocale locale() const;
    // For English or Korean the language folder of `bundle`, else (or when the
    // folder is missing) `bundle` itself.
    Bundle bundle(const Bundle& in) const;

private:
    Case value_;
};

// The core library's text of `key` in the current interface language.
QString coreText(const QString& key);
// The application's text of `key` in the current interface language.
QString appText(const QString& key);
// The application's counted text `key` in the form for `count`; the numbers
// still have to be filled in.
QString appText(const QString& key, std::int64_t count);

// Puts `values` into `text` in one pass: each "%@" or "%lld" takes the next
// value, "%N$@" or "%N$lld" takes value N. Inserted values are never scanned
// again, so a value that itself holds "%@" or "%1" stays as it is.
QString fill(const QString& text, const QStringList& values);

}  // namespace vorodudov
