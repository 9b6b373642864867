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
        // As text recognition really returns them: dashes run into the word
        // before, inserted spaces, stray marks, numbers beside the card's.
        QStringLiteral("terreBEGIN OPENSSH PRIVATE KEY-----"),
        QStringLiteral("BEGIN RSA PRIVATE  KEY"),
        QStringLiteral("-----END OPENSSH PRIVATE KEY"),
        QStringLiteral("b3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQAAAAAAAAABAAAAMwAAAAtzc2gtZW"),
        QStringLiteral("QyNTUxOQAAACB3") + QStringLiteral("vJm8K2kq5pQe7T9wYl4Hc1Vn0sR6uFz2aXbDdE"),
        QStringLiteral("4111 1111 1111 1111 12/27 123"),
        QStringLiteral("Qty 2 4242 4242 4242 4242"),
        QStringLiteral("4111 1111 1111 #1111"),
        QStringLiteral("4111\u20131111\u20131111\u20131111"),
        QStringLiteral("Card number 5500 0000 0000 0004 Exp 08/29 CVC 321"),
        QStringLiteral("ref 99901234 4111111111111111 1227"),
        QStringLiteral("xoxb- ") + QStringLiteral("123456789012 - 1234567890123 -AbCdEfGhIjKl"),
        QStringLiteral("ghp_ ") + QStringLiteral("16C7e42F292c6912E7710c838347Ae178B4a"),
        QStringLiteral("xapp-") + QStringLiteral("1-A0123456789-1234567890123-abcdef0123456789"),
        QStringLiteral("https://hooks.slack.com/services/") +
            QStringLiteral("T00000000/B00000000/XXXXXXXXXXXXXXXXXXXXXXXX"),
        QStringLiteral("key ") + QStringLiteral("ASIA") + QStringLiteral("Y34FZKBOKMUTVV7A"),
        QStringLiteral("Wi-Fi 암호: hunter2"),
        QStringLiteral("현재 암호 : hunter2"),
        QStringLiteral("암호\uff1ahunter2"),
        QStringLiteral("토큰: 9f8e7d6c5b4a39281706"),
        QStringLiteral("{\"access_token\": \"ya29.a0AfH6SM\"}"),
        QStringLiteral("AWS_SECRET wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY"),
        // Tesseract's reading of a private key's body and a card in xterm's
        // default font: the header line lost, spaces and misread letters put in.
        QStringLiteral("b3BlbnNzaClr2xk td jEAAAAABGSvbmUARAAEbmouZ ") +
            QStringLiteral("ARAARAAAABAARAMWAARALZCegt Zl)"),
        QStringLiteral("QuNTUxOQAAACESy.Imak2kqopQe? Tw 1 4Hel vndsRbuFz2axbDdEeF ") +
            QStringLiteral("gAAAJALU yd dvOLs"),
        QStringLiteral("FOAAARALZc29t ZiQYNTUxOQQAAACESy mek 2k qople? Toul ") +
            QStringLiteral("4HelVndsRbuFz2aXblidEeF"),
        QStringLiteral("Card 4111 1111 1111 1111 12727 123"),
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
        QStringLiteral("Invoice 4111111111111112"),
        QStringLiteral("2024-05-06 12:30:45.123456 build 4 started"),
        QStringLiteral("Call 010-1234-5678, 010-9876-5432"),
        QStringLiteral("Total 1,234,567,890,123 won"),
        QStringLiteral("commit 9f86d081884c7d659a2feaa0c55ad015a3bf4f1b"),
        QStringLiteral("/home/mina/Documents/Reports2024/Budget/Summary"),
        QStringLiteral("암호화 설정"),
        QStringLiteral("Tokens: 1,234 used"),
        QStringLiteral("A weekend at the legend's house"),
        // Code and shop pages, with capitals and digits inside words.
        QStringLiteral("const el = document.getElementById(containerId2);"),
        QStringLiteral("if (MAX_RETRY_COUNT > retryCount) throw new IllegalStateException(err);"),
        QStringLiteral("UserRepository userRepository = new UserRepositoryImpl(dataSource);"),
        QStringLiteral("private static final Logger LOG = LoggerFactory.getLogger(Main.class);"),
        QStringLiteral("iPhone 15 Pro Max 256GB MagSafe USB-C Charger 20W Apple Watch SE2 GPS"),
        QStringLiteral("HTTP/1.1 200 OK Content-Type: application/json; charset=utf-8"),
    };
}

}  // namespace tolvi::test
