#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstring>

namespace tolvi::test {

// Writes ustar archives member by member, hostile ones included: any path,
// type, mode or declared size.
class TarWriter {
public:
    struct Member {
        Member(QByteArray name, char type, int mode, QByteArray data = {})
            : name(std::move(name)), type(type), mode(mode), data(std::move(data)) {}
        QByteArray name;
        char type = '0';
        int mode = 0644;
        QByteArray data;
        // Declared size when it must differ from the data's.
        qint64 declaredSize = -1;
        QByteArray link;
        QByteArray prefix;
        QByteArray magic = QByteArray(
            "ustar\0"
            "00",
            8);
    };

    TarWriter& file(const QByteArray& name, const QByteArray& data, int mode = 0644) {
        return add({name, '0', mode, data});
    }
    TarWriter& folder(const QByteArray& name) { return add({name, '5', 0755, {}}); }
    TarWriter& add(const Member& member) {
        char header[512];
        std::memset(header, 0, sizeof header);
        std::memcpy(header, member.name.constData(),
                    size_t(qMin<qsizetype>(member.name.size(), 100)));
        octal(header + 100, 8, member.mode);
        octal(header + 108, 8, 0);
        octal(header + 116, 8, 0);
        const qint64 size = member.declaredSize >= 0 ? member.declaredSize : member.data.size();
        octal(header + 124, 12, size);
        octal(header + 136, 12, 1700000000);
        header[156] = member.type;
        std::memcpy(header + 157, member.link.constData(),
                    size_t(qMin<qsizetype>(member.link.size(), 100)));
        std::memcpy(header + 257, member.magic.constData(),
                    size_t(qMin<qsizetype>(member.magic.size(), 8)));
        std::memcpy(header + 345, member.prefix.constData(),
                    size_t(qMin<qsizetype>(member.prefix.size(), 155)));
        std::memset(header + 148, ' ', 8);
        unsigned sum = 0;
        for (unsigned char c : header) sum += c;
        std::snprintf(header + 148, 8, "%06o", sum);
        header[155] = ' ';
        bytes_.append(header, 512);
        bytes_.append(member.data);
        const qint64 pad = (512 - member.data.size() % 512) % 512;
        bytes_.append(QByteArray(int(pad), '\0'));
        return *this;
    }

    // The archive with its end marker.
    QByteArray finish() const { return bytes_ + QByteArray(1024, '\0'); }
    bool save(const QString& path) const {
        QFile out(path);
        return out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               out.write(finish()) == finish().size();
    }

private:
    static void octal(char* field, int length, qint64 value) {
        std::snprintf(field, size_t(length), "%0*llo", length - 1, static_cast<long long>(value));
    }
    QByteArray bytes_;
};

}  // namespace tolvi::test
