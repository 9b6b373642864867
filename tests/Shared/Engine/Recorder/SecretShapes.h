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
        // Cards of the shortest and the longest length.
        QStringLiteral("Card 4222222222222"),
        QStringLiteral("Card 4111111111111111110"),
        // A digit the recognizer read as a mark.
        QStringLiteral("41111111111/1111"),
        // Generated secrets whose prefix no list names: a payment provider's
        // live and webhook keys, a CI runner's token, a model hub's token, an
        // encryption tool's secret key.
        QStringLiteral("sk_live_") + QStringLiteral("51HxQ2eLkT9vBn3Rz8WpYc4Ud7Mf0Ga6Js"),
        QStringLiteral("STRIPE_WEBHOOK whsec_") + QStringLiteral("Q7m2Xk9LpR4vT8nB3cY6wZ1dF5gH0jKa"),
        QStringLiteral("runner glrt-") + QStringLiteral("2CR8_eVxiioB1QmzPZwa"),
        QStringLiteral("hf_") + QStringLiteral("xQ3mT9vR2kL7pW4nB8cY5zD1fG6hJ0sKa"),
        QStringLiteral("AGE-SECRET-KEY-1") +
            QStringLiteral("QYZ8X3KQ5MHXJ0VN2E9D7W4C6G8FJ3LP5R2T7Y9U0K4N6M8Q2S4V7X9Z"),
        // Credentials in addresses, headers and command lines.
        QStringLiteral("postgres://admin:") + QStringLiteral("s3cr3t-Pa55") +
            QStringLiteral("@db.internal:5432/app"),
        QStringLiteral("DATABASE_URL=mysql://app:") + QStringLiteral("hunter2@localhost/app"),
        QStringLiteral("Authorization: Basic ") + QStringLiteral("YWxhZGRpbjpvcGVuc2VzYW1l"),
        QStringLiteral("authorization: bearer ") + QStringLiteral("mF_9.B5f-4.1JqM"),
        QStringLiteral("Cookie: sessionid=") + QStringLiteral("38afes7a8e2c"),
        QStringLiteral("session_id=") + QStringLiteral("a8f3k29dk3l2m4n5"),
        QStringLiteral("mysql -u root -p") + QStringLiteral("S3cretPass app"),
        QStringLiteral("sshpass -p 'hunter2' ssh deploy@build"),
        QStringLiteral("curl -u admin:") + QStringLiteral("hunter2 https://api.example.com"),
        QStringLiteral("WIFI:T:WPA;S:HomeNet;P:") + QStringLiteral("correct-horse;;"),
        // The word for a password in other languages, and a password
        // manager's revealed entry.
        QStringLiteral("Neues Passwort festlegen"),
        QStringLiteral("Kennwort: hunter2"),
        QStringLiteral("Mot de passe oublié ?"),
        QStringLiteral("Contraseña incorrecta"),
        QStringLiteral("パスワードを入力してください"),
        QStringLiteral("请输入密码"),
        QStringLiteral("密碼錯誤"),
        QStringLiteral("mina@example.com ") + QStringLiteral("xK9#mQ2$vL7!pR4&wT"),
        // One-time codes in a sentence, setup keys.
        QStringLiteral("Your verification code is 482913"),
        QStringLiteral("482913 is your sign-in code"),
        QStringLiteral("Use code 739201 to sign in"),
        QStringLiteral("Your code: 5521"),
        QStringLiteral("Ihr Bestätigungscode lautet 482913"),
        QStringLiteral("您的验证码是 482913"),
        QStringLiteral("Setup key JBSW Y3DP EHPK 3PXP"),
        QStringLiteral("jbsw y3dp ehpk 3pxp gq2t 4nzk"),
        // IBANs, grouped and run together; a recovery phrase.
        QStringLiteral("IBAN DE89 3704 0044 0532 0130 00 BIC COBADEFFXXX"),
        QStringLiteral("GB82WEST") + QStringLiteral("12345698765432"),
        QStringLiteral("witch collapse practice feed shame open despair creek road again ice least"),
        QStringLiteral("1. legal 2. winner 3. thank 4. year 5. wave 6. sausage 7. worth 8. useful ") +
            QStringLiteral("9. legal 10. winner 11. thank 12. yellow"),
        QStringLiteral("Write down your secret recovery phrase"),
        // Characters drawn as nothing inside a word or a number.
        QStringLiteral("pass\u200bword"),
        QStringLiteral("Pass\u00adwort"),
        QStringLiteral("4111\u200b1111\u200b1111\u200b1111"),
        QStringLiteral("sk_live_") + QStringLiteral("51HxQ2eLkT9\u2060vBn3Rz8WpYc4Ud7Mf0Ga6Js"),
        QStringLiteral("in\ufeffcog\u200dnito"),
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
        // Numbers of a card's length that are none: too short or too long,
        // time stamps (also where a stretch of a longer run passes the
        // check), the digits of pi.
        QStringLiteral("Card 411111111117"),
        QStringLiteral("Card 41111111111111111115"),
        QStringLiteral("build 20240506123007 done"),
        QStringLiteral("t=1715000000123456701 ns"),
        QStringLiteral("trace 20240506123007000001 ok"),
        QStringLiteral("pi 3.14159265358979323846264338327950288419716939937510"),
        QStringLiteral("digits 31415926535897932384626433832795"),
        // Numbers and identifiers of other kinds.
        QStringLiteral("Begin private key rotation next week"),
        QStringLiteral("id 123e4567-e89b-12d3-a456-426614174000"),
        QStringLiteral("Call +1 (415) 555-0132 or +49 30 901820"),
        QStringLiteral("ISBN 978-3-16-148410-0 and 9783161484100"),
        QStringLiteral("2024-05-06T12:30:07.123456+09:00"),
        QStringLiteral("IMG_20240506_123007_HDR2.jpg"),
        QStringLiteral("x86_64-linux-gnu ubuntu-22.04.4-desktop-amd64.iso mysql-server-plugins"),
        QStringLiteral("docker run -u 1000:1000 app"),
        QStringLiteral("Visual Studio Code 1.85 \u00b7 Status code 404"),
        QStringLiteral("The code is on the shared drive"),
        QStringLiteral("DE89 is the room number"),
        QStringLiteral("Meeting notes for the team about the plan and the budget of next year"),
        QStringLiteral("Kennzahlen und Passfotos \u00b7 mot de la fin \u00b7 contrato"),
    };
}

}  // namespace tolvi::test
