// Writes to a defaults store until it is killed, reporting each committed write
// on standard output: "<n>\n" after key "k<n mod 100>" holds n.
#include <QCoreApplication>
#include <cstdio>

#include "Core/DefaultsStore.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    vorodudov::DefaultsStore store(QString::fromLocal8Bit(argv[1]));
    const QByteArray blob(2000, 'x');
    for (long long n = 0;; ++n) {
        const QString key = QStringLiteral("k%1").arg(n % 100);
        if (n % 3 == 0) {
            store.setData(key, QByteArray::number(n) + blob);
        } else {
            store.setInteger(key, n);
        }
        std::printf("%lld\n", n);
        std::fflush(stdout);
    }
}
