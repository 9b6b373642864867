#pragma once

#include "Core/AppLanguage.h"
#include "Core/DefaultsStore.h"
#include "tests/support/TempHome.h"

namespace tolvi::test {

// Sets the interface language for one scope and forgets it afterwards.
class LanguageScope {
public:
    explicit LanguageScope(const char* code) {
        languageStore().setText(vorodudov::AppLanguage::key, QString::fromLatin1(code));
    }
    ~LanguageScope() { languageStore().remove(vorodudov::AppLanguage::key); }
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;
};

}  // namespace tolvi::test
