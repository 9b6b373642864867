#pragma once

#include <QString>
#include <QStringList>

namespace tolvi::test {

// Text a screen may show that must never be stored: the private words and
// the shapes of well-known secrets. Each is made of parts, so no real
// credential sits in the source.
inline QStringList secretShapes() {
    const QString digits36 = QStringLiteral("a1B2c3D4e5F6g7H8i9J0k1L2m3N4o5P6q7R8");
    return {
        QStringLiteral("Password manager \u2014 Vault"),
        QStringLiteral("비밀번호 변경"),
        QStringLiteral("인증번호를 입력하세요"),
        QStringLiteral("export API_KEY=abc123"),
        QStringLiteral("New Incognito window"),
        QStringLiteral("Mozilla Firefox Private Browsing"),
        QStringLiteral("InPrivate - Microsoft Edge"),
        QStringLiteral("client_secret=Zm9vYmFy"),
        QStringLiteral("Access Token: 7f3a9c"),
        QStringLiteral("passwd=letmein"),
        QStringLiteral("PWD: /srv/keys"),
        QStringLiteral("aws_secret_access_key = wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY"),
        QStringLiteral("-----BEGIN OPENSSH PRIVATE KEY-----"),
        QStringLiteral("-----BEGIN RSA PRIVATE KEY-----"),
        QStringLiteral("push with ") + QStringLiteral("ghp_") + digits36,
        QStringLiteral("github_pat_") + QStringLiteral("11ABCDEFG0_") + digits36,
        QStringLiteral("glpat-") + QStringLiteral("Xy7_Zq-3Lm9Np2Rs5Tv8"),
        QStringLiteral("xoxb-") + QStringLiteral("123456789012-1234567890123-AbCdEfGhIjKl"),
        QStringLiteral("xoxp-") + QStringLiteral("210987654321-3210987654321-MnOpQrStUvWx"),
        QStringLiteral("OPENAI sk-") + digits36 + QStringLiteral("AbCdEfGhIjKl"),
        QStringLiteral("sk-proj-") + QStringLiteral("Rt5Yu8Io1Pa4Sd7Fg0Hj3Kl6"),
        QStringLiteral("key id ") + QStringLiteral("AKIA") + QStringLiteral("IOSFODNN7EXAMPLE"),
        QStringLiteral("Bearer eyJhbGciOiJIUzI1NiJ9") + QStringLiteral(".eyJzdWIiOiIxMjM0In0") +
            QStringLiteral(".c2lnbmF0dXJl"),
        QStringLiteral("Card 4111 1111 1111 1111"),
        QStringLiteral("card: 5500-0000-0000-0004 exp 12/29"),
        QStringLiteral("Amex 378282246310005"),
        QStringLiteral("4012888888881881"),
    };
}

// Near misses: text with some of the same letters or digits, which stays.
inline QStringList harmlessShapes() {
    return {
        QStringLiteral("Order 123456789012"),
        QStringLiteral("Ticket 4111 1111 1111 1112"),
        QStringLiteral("tokenizer settings"),
        QStringLiteral("Letter to the secretary"),
        QStringLiteral("Mail from mina.kim@example.com"),
        QStringLiteral("Quarterly report"),
        QStringLiteral("task-management-dashboard-for-teams"),
        QStringLiteral("Keynote draft 2024"),
    };
}

}  // namespace tolvi::test
