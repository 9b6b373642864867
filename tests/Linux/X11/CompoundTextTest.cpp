#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"

#include "Linux/Platform/X11/CompoundText.h"

using namespace tolvi;

// Byte strings as X toolkits write them (the first ones as xmessage writes
// its titles in a UTF-8 locale).
TEST(CompoundText, DecodesEachSetItSwitchesTo) {
    struct Case {
        const char* what;
        QByteArray bytes;
        QString text;
    };
    const QList<Case> cases = {
        {"Korean in the left half, a space in ASCII", "\x1b$(C:q9P9xH#\x1b(B \x1b$(C:/0f",
         QStringLiteral("비밀번호 변경")},
        {"Japanese", "\x1b$(BF|K\\8l%F%-%9%H", QStringLiteral("日本語テキスト")},
        {"Chinese in two sets", "\x1b$(BCfJ8\x1b$(A1jLb", QStringLiteral("中文标题")},
        {"Korean in the right half", "\x1b$)C\xba\xf1\xb9\xd0", QStringLiteral("비밀")},
        {"ASCII and Latin-1 without any switch", "Caf\xe9 au lait", QStringLiteral("Café au lait")},
        {"Greek", "\x1b-F\xc5\xeb\xeb\xe7\xed\xe9\xea\xdc", QStringLiteral("Ελληνικά")},
        {"Cyrillic", "\x1b-L\xc0\xe3\xe1\xe1\xda\xd8\xd9", QStringLiteral("Русский")},
        {"Latin-9 and back to Latin-1", "\x1b-b\xa4uro \x1b-A\xbd", QStringLiteral("€uro ½")},
        {"half-width katakana", "\x1b)I\xb1\xb2", QStringLiteral("ｱｲ")},
        {"JIS Roman", "\x1b(J\\100", QStringLiteral("¥100")},
        {"a UTF-8 segment", "\x1b%G\xf0\x9f\x98\x80\x1b%@ ok", QStringLiteral("😀 ok")},
        {"a named extended segment", QByteArray("\x1b%/1\x80\x8ciso8859-15\x02\xa4", 18) + "5",
         QStringLiteral("€5")},
        {"direction marks",
         "\x9b"
         "1]abc\x9b]",
         QStringLiteral("abc")},
        {"tabs and new lines", "a\tb\nc", QStringLiteral("a\tb\nc")},
        {"nothing", "", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CompoundText::decode(c.bytes), std::optional<QString>(c.text));
    }
}

TEST(CompoundText, GivesNothingForTextItCannotRead) {
    for (const QByteArray& bytes : {
             QByteArray("\x1b$(Z!!"),                // a set it does not know
             QByteArray("title\x1b$("),              // cut inside a switch
             QByteArray("\x1b$(C:q9"),               // half a character
             QByteArray("\x1b$)C\xa0\xa1"),          // outside a 94-character set
             QByteArray("\x1b%G\xff\xfe\x1b%@"),     // not UTF-8
             QByteArray("\x1b%/1\x80\x85nope\x02"),  // an encoding nobody has
             QByteArray("\x1b%/1\x80\xffshort"),     // a segment longer than the text
             QByteArray("a\x01z"),                   // a control character
             QByteArray("a\x85z"),                   // a C1 control other than CSI
         }) {
        EXPECT_FALSE(CompoundText::decode(bytes)) << bytes.toHex(' ').toStdString();
    }
}
